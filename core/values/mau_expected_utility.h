// KVR_mauExpectedUtility: the value of a multi-attribute utility node: one utility per
// combination of its indexing (decision) parents' outcomes, assembled from the expected
// utilities of its utility parents by the node's multi-attribute definition, as a weighted
// sum or by one expression per decision combination.
#pragma once

#include "core/values/table_value.h"

class KVR_doubleArray;

class KVR_mauExpectedUtility : public KVR_tableValue {
  public:
    static constexpr int kType = 7;

    KVR_mauExpectedUtility(int handle, KVR_network* net);
    KVR_mauExpectedUtility(const KVR_mauExpectedUtility& other);

    int GetType() const override { return kType; }

    // For a utility parent's value: one coordinate per indexing parent of that value that owns
    // a dimension of its table, taken from coords (coordinates of this value's table) at the
    // same node's dimension here. -2 when the parent has no value, or its table runs along a
    // node that has no dimension here.
    int MapCoordinates(int parent, const KVR_intArray& coords, KVR_intArray& out) const;
    // The same in two steps, for a walk over many cells: the dimensions of this value's table
    // that the parent's coordinates come from (-2 as above), which depend on the parents
    // alone; then the coordinates picked from coords at those dimensions (-2 for a dimension
    // coords does not reach).
    int MapDimensions(int parent, KVR_intArray& out) const;
    static int PickCoordinates(const KVR_intArray& dimensions, const KVR_intArray& coords,
                               KVR_intArray& out);

    // ---- the assembly: defined in definitions/mau/mau_expected_utility_assembly.cpp ----
    // It needs the multi-attribute definition and the expression language, which sit above
    // the core; the core never calls these (inference does, after the utility parents have
    // their values).
    // The utility of decision combination index for the utilities u of the node's utility
    // parents (one each, in parent order): kUnsetMarker when any of them is unset, when u does
    // not hold one per utility parent, or when index names no combination. By weights: the
    // sum of u[i] x weights cell (index + i); by expressions: the combination's expression
    // with each utility parent's identifier bound to its utility.
    double ComputeCombinationUtility(const KVR_doubleArray& u, int index) const;
    // Fills the whole table from the parents' values: every cell is the combination utility
    // of the parents' utilities at the same coordinates, for the decision combination that
    // the cell's coordinates (or a decision without a dimension here, its evidence) give; a
    // cell without a combination or a parent utility holds kUnsetMarker. -51 for a node that
    // is not defined as a multi-attribute utility.
    int AssembleFromParents();

  protected:
    int OwnDimensionSize() const override { return 1; }
};
