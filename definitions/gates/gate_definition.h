// KVR_gateDefinition: what the DeMorgan and CAST gates share: a binary chance node ("True",
// "False") whose table is computed from a few numbers per parent, over parents of the gate's
// own type only. The table has one dimension of size 2 per parent entry, then the node's own;
// every column is recomputed from the parents' outcomes whenever a number or a parent changes.
#pragma once

#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"

class KVR_gateDefinition : public KVR_nodeDefinition {
  public:
    KVR_gateDefinition(int handle, KVR_network* net);
    KVR_gateDefinition(const KVR_gateDefinition& other);

    // Deep: the table and the per-parent lists.
    int CleanUp(int deep) override;
    // A gate is always ready and always consistent.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    int AddParent(int parent) override;
    int RemoveParent(int parent) override;
    int ReorderParents(const KVR_intArray& order) override;
    int GetSize() override { return table_.GetNumberOfItems(); }
    int CopyFrom(KVR_nodeDefinition* src) override { return ConvertFrom(src); }
    // Only a gate of the same type converts (-51 otherwise): its table, lists and prior or
    // baseline are copied.
    int ConvertFrom(KVR_nodeDefinition* src) override;
    int GetNumberOfOutcomes() override { return 2; }
    int GetDefinitionItems(KVR_doubleArray** out) override;
    int GetDefinitionMatrix(KVR_Dmatrix** out) override;
    void CopyTableTo(KVR_nodeDefinition* target) override;

  protected:
    // The replacement rule of the gate setters: as many items as the list replaced, else -2.
    template <class List>
    static int ReplaceSameLength(List& list, const List& with) {
        if (with.NumItems() != list.NumItems()) return kOutOfRange;
        List copy;
        for (int i = 0; i < with.NumItems(); ++i)
            if (int status = copy.Add(with[i])) return status;
        list.Swap(copy);
        return kNoError;
    }
    // The process-wide outcome list of one gate class, filled when found empty.
    static KVR_idArray* TrueFalse(KVR_idArray& list);
    // Rebuilds the table over TableParentCount parent dimensions, then recomputes it; a shape
    // that cannot be held leaves the table as it was.
    int RebuildTable();
    // Every column again from the parents' outcomes; the table keeps its shape.
    void Recompute();
    // One parent entry per table dimension: the length of the gate's weights list.
    virtual int TableParentCount() const = 0;
    // P(True) of the column whose parent outcomes are x (0 "True", 1 "False"), one per table
    // dimension; a gate reads only as many entries as its own lists hold.
    virtual double TrueProbability(const std::vector<unsigned char>& x) const = 0;
    virtual int InsertParentEntry(int pos) = 0;
    virtual void RemoveParentEntry(int pos) = 0;
    virtual int ReorderParentEntries(const KVR_intArray& order) = 0;
    virtual void ClearParentLists() = 0;
    // The lists and the prior or baseline into a gate of the same class.
    virtual void CopyNumbersTo(KVR_gateDefinition& target) const = 0;
    // The node's parent count, 0 without a network.
    int NumberOfNodeParents() const;

  private:
    KVR_Dmatrix table_;
};
