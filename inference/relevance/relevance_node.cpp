/*
 * Holds the table arithmetic of a single record: fixing a parent at its evidence, summing a parent
 * out, and writing results to the node's value. A table borrowed from a definition is copied on
 * the first change and then replaced or edited as the record's own. Dimensions are found by
 * position in the parent list, so callers change the table first and the list afterwards.
 */
#include "inference/relevance/relevance_node.h"

#include <new>

#include "core/base/status_codes.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/node_value.h"
#include "inference/value_table.h"

namespace {

template <typename List>
int PositionIn(const List& list, const RelevanceNode* r) {
    for (int i = 0; i < list.NumItems(); ++i)
        if (list[i] == r) return i;
    return -1;
}

}  // namespace

RelevanceNode::RelevanceNode(KVR_node* node, int evidence, const KVR_Dmatrix* definitionTable)
    : node_(node), evidence_(evidence), tableKind_(kDefinitionTable), table_(definitionTable) {}

RelevanceNode::RelevanceNode(int evidence, std::unique_ptr<KVR_Dmatrix> table)
    : evidence_(evidence) {
    TakeTable(std::move(table));
}

int RelevanceNode::GetNumberOfOutcomes() const {
    // The definition's count wins when there is one. Otherwise, as for an auxiliary record, the
    // table's last dimension gives it, or 0 without a table.
    if (node_)
        if (KVR_nodeDefinition* definition = node_->GetDefinition()) {
            int n = definition->GetNumberOfOutcomes();
            if (n >= 0) return n;
        }
    if (!table_ || table_->GetNumberOfDimensions() == 0) return 0;
    return table_->GetSizeOfDimension(table_->GetNumberOfDimensions() - 1);
}

int RelevanceNode::SetEvidenceOutcome(int outcome) {
    if (outcome < 0 || outcome >= GetNumberOfOutcomes()) return kOutOfRange;
    evidence_ = outcome;
    return kNoError;
}

// The table owned before is freed here, so a pointer taken earlier from GetTable() may dangle.
// Passing null leaves the record without a table.
void RelevanceNode::TakeTable(std::unique_ptr<KVR_Dmatrix> table) {
    owned_ = std::move(table);
    table_ = owned_.get();
    tableKind_ = kOwnedTable;
}

KVR_Dmatrix* RelevanceNode::OwnTable() {
    if (tableKind_ != kOwnedTable) {
        std::unique_ptr<KVR_Dmatrix> copy(table_ ? new KVR_Dmatrix(*table_) : new KVR_Dmatrix());
        // A copy with fewer cells than its source means the allocation failed, and going on would
        // index past its end.
        if (table_ && copy->GetNumberOfItems() != table_->GetNumberOfItems())
            throw std::bad_alloc();
        TakeTable(std::move(copy));
    }
    return owned_.get();
}

// With 3 outcomes and evidence 1 the table becomes 0, 1, 0. The caller has to empty the parent
// list to match.
int RelevanceNode::BuildPotential() {
    int n = GetNumberOfOutcomes();
    if (evidence_ < 0 || evidence_ >= n) return kOutOfRange;
    std::unique_ptr<KVR_Dmatrix> table(new KVR_Dmatrix());
    if (int status = table->Setup(&n, 1)) return status;
    table->FillWith(0.0);
    (*table)[evidence_] = 1.0;
    TakeTable(std::move(table));
    return kNoError;
}

bool RelevanceNode::IsSliceConstant(int dim, int outcome, int own, double value) const {
    // With fewer than two dimensions there is no parent dimension to fix.
    if (!table_ || table_->GetNumberOfDimensions() < 2) return false;
    return table_->IsAllEqual(value, dim, outcome, table_->GetNumberOfDimensions() - 1, own) == 1;
}

int RelevanceNode::AbsorbParentEvidence(const RelevanceNode* parent) {
    int dim = ParentPosition(parent);
    // The last dimension is the record's own outcomes and must not be dropped as a parent.
    if (dim < 0 || !table_ || dim >= table_->GetNumberOfDimensions() - 1) return kOutOfRange;
    return OwnTable()->RemoveDimension(dim, parent->GetEvidence());
}

int RelevanceNode::MarginalizeParent(const RelevanceNode* parent) {
    int dim = ParentPosition(parent);
    const KVR_Dmatrix* weights = parent->GetTable();
    if (dim < 0 || !table_ || !weights || dim >= table_->GetNumberOfDimensions() - 1)
        return kOutOfRange;
    int n = table_->GetSizeOfDimension(dim);
    // Each outcome of the parent needs a weight. Weights 0.3 and 0.7 on cells 0.5 and 0.1 sum to
    // 0.15 + 0.07 = 0.22.
    if (weights->GetNumberOfItems() < n) return kOutOfRange;
    KVR_doubleArray w;
    if (int status = w.SetSize(n)) return status;
    for (int k = 0; k < n; ++k) w[k] = (*weights)[k];
    return OwnTable()->Marginalize(dim, w);
}

KVR_Dmatrix* RelevanceNode::PrepareValue(int n) {
    return vorne::OneDimensionalValueTable(node_, n);
}

int RelevanceNode::CopyPotentialToValue() {
    int n = GetNumberOfOutcomes();
    KVR_Dmatrix* target = PrepareValue(n);
    if (!target) return kNoError;
    // Outcomes beyond the table's cells get 0.0, and so do all of them when there is no table.
    for (int i = 0; i < n; ++i)
        (*target)[i] = table_ && i < table_->GetNumberOfItems() ? (*table_)[i] : 0.0;
    KVR_nodeValue* value = node_->GetValue();
    value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
    return kNoError;
}

int RelevanceNode::WriteOneHotValue(int outcome) {
    int n = GetNumberOfOutcomes();
    KVR_Dmatrix* target = PrepareValue(n);
    if (!target || outcome < 0 || outcome >= n) return kOutOfRange;
    target->FillWith(0.0);
    (*target)[outcome] = 1.0;
    KVR_nodeValue* value = node_->GetValue();
    // The flag is added to those already set, so evidence flags on the value survive.
    value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
    return kNoError;
}

int RelevanceNode::ParentPosition(const RelevanceNode* parent) const {
    return PositionIn(parents, parent);
}

void RelevanceNode::RemoveParent(const RelevanceNode* parent) {
    parents.Delete(PositionIn(parents, parent));
}

void RelevanceNode::RemoveChild(const RelevanceNode* child) {
    children.Delete(PositionIn(children, child));
}
