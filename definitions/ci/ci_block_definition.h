// KVR_ciBlockDefinition: what the noisy-MAX and the noisy-adder share beyond the
// causal-independence base: a parameter table with one block of rows per parent (in parent
// order) and a leak row last, the parents that own the blocks, and the parent operations that
// add, remove and reorder whole blocks. Each subclass says which rows are constrained and what
// it keeps per parent.
#pragma once

#include <vector>

#include "core/node/ci_definition.h"
#include "definitions/ci/ci_support.h"

class KVR_ciBlockDefinition : public KVR_ciDefinition {
  public:
    KVR_ciBlockDefinition(int handle, KVR_network* net) : KVR_ciDefinition(handle, net) {}
    KVR_ciBlockDefinition(const KVR_ciBlockDefinition& other) : KVR_ciDefinition(other) {}

    int CleanUp(int deep) override;
    int AddParent(int parent) override;
    int RemoveParent(int parent) override;
    // The network has already reordered the parent list; the blocks follow that list (which
    // also covers parents that own no block), so the order argument is not needed.
    int ReorderParents(const KVR_intArray& order) override;
    // A table of another shape would stop matching the parents; it is refused with -2.
    int SetDefinitionMatrix(const KVR_Dmatrix& m) override;
    int SetDefinitionItems(const KVR_doubleArray& items) override;
    void CopyTableTo(KVR_nodeDefinition* target) override;
    KVR_Dmatrix* GetCpt() override;
    int CopyFrom(KVR_nodeDefinition* src) override { return ConvertFrom(src); }
    // Outcomes from any discrete source (a decision list's node loses its parents), a rebuild
    // over the node's parents, then what TakeParametersFrom takes; nothing from an equation;
    // -2 for any other source. Ends with event 256.
    int ConvertFrom(KVR_nodeDefinition* src) override { return Convert(src, true); }

    // Number of parents that own a block of rows (the parents with outcomes).
    int GetNumberOfParents() const { return blocks_.Count(); }
    // The handle of the parent that owns block i, -2 outside the blocks.
    int GetBlockParent(int i) const;
    // First parameter row of parent i's block; -2 for an index outside the parents.
    int GetParentRowOffset(int i) const;
    virtual int IsConstrainedRow(int row) const = 0;
    int IsConstrainedCell(int index) const;

  protected:
    // ConvertFrom without the change event: a copy must not tell the source's network.
    int Convert(KVR_nodeDefinition* src, bool notify);
    // The subclass's share of a conversion, after outcomes and rebuild.
    virtual void TakeParametersFrom(KVR_nodeDefinition* src) = 0;
    int ExpectedRows() const;
    int BlockSize(int i) const { return sizes_[static_cast<size_t>(i)]; }
    const std::vector<int>& BlockSizes() const { return sizes_; }
    int FindBlock(int parent) const { return blocks_.Find(parent); }
    // Grows or shrinks block i by delta rows; the caller edits the rows themselves.
    void ResizeBlock(int i, int delta) { sizes_[static_cast<size_t>(i)] += delta; }
    void RemoveBlock(int i);
    void ClearBlocks();
    // Adds every parent of the node through AddParent; a refusal is logged and skipped.
    void AddParentsOfNode();
    // The answer for a parent-outcome insertion of a parent without a block: a parent that
    // now has outcomes gets its first block.
    int OutcomeInsertedWithoutBlock(int parent);
    // Takes over the blocks of another definition of the same class.
    void CopyBlocksFrom(const KVR_ciBlockDefinition& other);
    bool HasSameBlocks(const KVR_ciBlockDefinition& other) const;

    // The subclass's part of the block edits, called after the rows changed. A refused new
    // block (its lists could not take an entry, and are as they were) is taken out again.
    virtual int OnBlockAdded(int i, int firstRow, int rows) = 0;
    virtual void OnBlockRemoved(int i) = 0;
    virtual void OnBlocksReordered(const std::vector<int>& newToOld) = 0;

  private:
    ci_support::BlockParents blocks_;
    std::vector<int> sizes_;
};
