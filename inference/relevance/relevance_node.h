// RelevanceNode: one record of the relevance decomposition, standing for a network node (or,
// in the noisy-MAX decomposition, for one parent's share of an observed noisy-MAX node: an
// auxiliary record without a node). It holds the record's parents and children as records,
// its evidence and a table over its parents and its own outcomes (the layout of every
// definition table). The table is the definition's own, read only, until a reduction changes
// it: then the record takes an owned copy, so no definition table is ever written.
#pragma once

#include <memory>

#include "core/base/small_array.h"
#include "core/tables/dmatrix.h"

class KVR_node;

class RelevanceNode {
  public:
    using List8 = KVR_smallArray<RelevanceNode*, 8>;
    using List16 = KVR_smallArray<RelevanceNode*, 16>;

    static constexpr int kOwnedTable = 1;
    static constexpr int kDefinitionTable = 2;
    // Marks.
    static constexpr int kUnmarked = 0;
    static constexpr int kOnSortPath = 1;
    static constexpr int kEvidenceAbsorbed = 2;
    static constexpr int kAbsorbedIntoChild = 10;
    static constexpr int kPlaced = 16;
    static constexpr int kBarren = 20;

    // A record of a node; definitionTable may be null for a node without a table.
    RelevanceNode(KVR_node* node, int evidence, const KVR_Dmatrix* definitionTable);
    // An auxiliary record owning its table.
    RelevanceNode(int evidence, std::unique_ptr<KVR_Dmatrix> table);
    RelevanceNode(RelevanceNode&&) = default;
    RelevanceNode(const RelevanceNode&) = delete;
    RelevanceNode& operator=(const RelevanceNode&) = delete;

    KVR_node* GetNode() const { return node_; }
    bool IsAuxiliary() const { return node_ == nullptr; }
    int GetNumberOfOutcomes() const;
    const KVR_Dmatrix* GetTable() const { return table_; }
    int GetTableKind() const { return tableKind_; }
    bool HasEvidence() const { return evidence_ >= 0; }
    int GetEvidence() const { return evidence_; }

    // -2 and nothing changed for an outcome outside the record's range. The one-hot value it
    // stands for is written by the decomposition once it knows it will not be refused.
    int SetEvidenceOutcome(int outcome);
    // The record's table becomes its own one-dimensional one-hot table at its evidence.
    int BuildPotential();
    // Whether every cell with dimension dim at outcome and the own dimension at own equals
    // value.
    bool IsSliceConstant(int dim, int outcome, int own, double value) const;
    // Fixes parent's dimension at parent's evidence and drops it. The parent lists are the
    // caller's.
    int AbsorbParentEvidence(const RelevanceNode* parent);
    // Sums parent's dimension out, weighted by parent's one-dimensional table.
    int MarginalizeParent(const RelevanceNode* parent);
    // Replaces the table by an owned one.
    void TakeTable(std::unique_ptr<KVR_Dmatrix> table);

    // The node value's table made one-dimensional with n cells; null when there is none.
    KVR_Dmatrix* PrepareValue(int n);
    // The first cells of the record's table into the node's value, which becomes valid.
    int CopyPotentialToValue();
    // The node's value becomes one-hot at outcome and valid.
    int WriteOneHotValue(int outcome);

    // Position of parent in the parent list (its dimension in the table), or -1.
    int ParentPosition(const RelevanceNode* parent) const;
    void RemoveParent(const RelevanceNode* parent);
    void RemoveChild(const RelevanceNode* child);

    List8 parents;
    List16 children;
    int mark = kUnmarked;
    // Position in the component once partitioned (the algorithms' index of the record).
    int position = -1;
    // A scratch count of the sorts.
    double zeroShare = 0.0;

  private:
    // A writable table: the definition's table is copied first.
    KVR_Dmatrix* OwnTable();

    KVR_node* node_ = nullptr;
    int evidence_ = -1;
    int tableKind_ = kDefinitionTable;
    const KVR_Dmatrix* table_ = nullptr;
    std::unique_ptr<KVR_Dmatrix> owned_;
};
