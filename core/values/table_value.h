// KVR_tableValue: the common part of the node values that hold a table (beliefs, expected
// utilities, decisions, multi-attribute utilities). The table has one dimension per indexing
// parent that owns one, in the order they were added, and the value's own dimension last.
// It also carries the evidence flow shared by the two outcome-holding classes.
#pragma once

#include <cfloat>

#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"

class KVR_tableValue : public KVR_nodeValue {
  public:
    // Twice the smallest normal double: a utility cell that no result was written into.
    static constexpr double kUnsetMarker = 2 * DBL_MIN;

    int CleanUp(int deep) override;
    int Assign(const KVR_nodeValue* src) override { return CopyFrom(src); }
    // -567 for a source that is not ready; the base members, and the table of a source of
    // the same class (else ReCreate). The outcome-holding classes add their evidence.
    int CopyFrom(const KVR_nodeValue* src) override;
    // Empties flags and indexing parents and sets the table up with only its own dimension.
    int ReCreate() override;
    // The table is brought in step with its parents first, so that the new parent's
    // dimension lands just before the value's own one.
    int AddIndexingParent(int handle) override;
    // The table in step with the indexing parents and the node's outcomes.
    int GetMatrix(KVR_Dmatrix** out) override;
    // -2 unless m has the sizes the parents and outcomes call for. A plate node's value may
    // also hold one such table per time slice, slice 0 first (sizes: the number of slices,
    // then those): the temporal update leaves it so.
    int SetMatrix(const KVR_Dmatrix& m) override;

    const KVR_Dmatrix& GetTable() const { return table_; }
    // The sizes the table must have: the outcome count of each indexing parent that owns a
    // dimension (a table type with outcomes, while the table stays within its size limit), in
    // the order they were added, then the value's own size; none when that is 0.
    KVR_intArray ExpectedSizes() const;
    // Rebuilds a table that does not have the expected sizes: every cell 0.0, the valid flag
    // cleared; held evidence is shown again where the table allows, and dropped when its
    // outcome is gone.
    int FollowParents();
    // After the node's outcomes changed: evidence whose outcome index the node no longer has
    // is dropped with its flags, so that the flags never claim evidence GetEvidence denies.
    // Evidence whose index still exists stays.
    void DropEvidenceOutsideOutcomes();

  protected:
    KVR_tableValue(int handle, KVR_network* net) : KVR_nodeValue(handle, net) {}
    KVR_tableValue(const KVR_tableValue& other) : KVR_nodeValue(other) {}

    // The size of the last dimension: the outcome count, or 1 for the utility values.
    virtual int OwnDimensionSize() const = 0;
    // Sets the table up with only its own dimension; empty when that has no size.
    int ShapeOwnDimension();
    KVR_Dmatrix& Table() { return table_; }

    // The first steps of every table class's CopyFrom, for a ready source that is not this
    // value: CleanUp(1), the base copy, then the source's table when it is of the same class,
    // else ReCreate.
    int CopyTableFrom(const KVR_nodeValue& src);
    int FinishCopy();

    // ---- the evidence flow of the outcome-holding classes ----
    // The outcome held while flag 1 or 4 is set.
    virtual int StoredOutcome() const { return kOutOfRange; }
    // Makes o the held outcome (its table or choice), setting the valid flag; -2 for an
    // outcome outside the node's.
    virtual int ApplyOutcome(int /*o*/) { return kWrongNodeType; }
    // Called when outcome evidence replaces whatever else the value held.
    virtual void DropOtherEvidence() {}

    int GetOutcomeEvidence() const;
    // User evidence: checked first, so that a refusal leaves the value as it was; a refusal
    // of the network undoes it through ClearEvidence.
    int SetOutcomeEvidence(int o);
    int SetPropagatedOutcome(int o);
    // -2 without flag 1; else flags 1 and 2 cleared and the network told.
    int ClearUserEvidence();
    int ClearPropagatedOutcome();
    // The evidence of a copied source, applied without a word to any network: a copy is not
    // an observation, and the source network must not hear of it.
    void CopyOutcomeEvidence(const KVR_nodeValue& src, bool sameClass);

  private:
    // m holds one table of the given sizes per slice, and this is a plate node's value.
    bool HasSliceRows(const KVR_intArray& sizes, const KVR_Dmatrix& m) const;
    // m has the sizes, or holds one table of them per slice.
    bool Fits(const KVR_intArray& sizes, const KVR_Dmatrix& m) const;

    KVR_Dmatrix table_;
};
