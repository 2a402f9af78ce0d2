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

    // For the utility parent's value: one coordinate per indexing parent of that value, taken
    // from coords (coordinates of this value) at the same node's position here. -2 when the
    // parent has no value, or indexes a node this value is not indexed by.
    int MapCoordinates(int parent, const KVR_intArray& coords, KVR_intArray& out) const;
    // The utility of decision combination index for the parent utilities u: kUnsetMarker when
    // any of them is unset. The weights and expressions of the combination come from the
    // multi-attribute definition; while the engine holds none, every combination is unset.
    double ComputeCombinationUtility(const KVR_doubleArray& u, int index) const;
    // Fills the whole table from the parents' values. Needs the multi-attribute definition
    // and the expression language; until they are part of the engine it answers -51 and
    // leaves the table as it is.
    int AssembleFromParents();

  protected:
    int OwnDimensionSize() const override { return 1; }
};
