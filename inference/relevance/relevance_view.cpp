#include "inference/relevance/relevance_view.h"

#include <algorithm>

#include "core/network/network.h"
#include "core/node/node.h"
#include "core/values/node_value.h"
#include "inference/relevance/relevance_component.h"
#include "inference/relevance/relevance_graph.h"

RelevanceNode* RelevanceView::Record(int i) const {
    if (!component_ || i < 0 || i >= component_->GetNumberOfRecords()) return nullptr;
    return component_->GetRecord(i);
}

int RelevanceView::PositionOf(const RelevanceNode* r) const {
    int p = r->position;
    return p >= 0 && p < component_->GetNumberOfRecords() && component_->GetRecord(p) == r
               ? p
               : kNotInComponent;
}

int RelevanceView::GetNumberOfNodes() const {
    return component_ ? component_->GetNumberOfRecords() : 0;
}

void RelevanceView::SortNodes() {
    if (!component_) return;
    RelevanceGraph::SortTopologically(component_->Records());
}

int RelevanceView::GetNumberOfOutcomes(int i) const {
    RelevanceNode* r = Record(i);
    return r ? r->GetNumberOfOutcomes() : 0;
}

const KVR_Dmatrix* RelevanceView::GetPotential(int i) const {
    RelevanceNode* r = Record(i);
    return r ? r->GetTable() : nullptr;
}

int RelevanceView::GetEvidence(int i) const {
    RelevanceNode* r = Record(i);
    return r ? r->GetEvidence() : -1;
}

void RelevanceView::MarkValueValid(int i) {
    RelevanceNode* r = Record(i);
    KVR_nodeValue* value = r && r->GetNode() ? r->GetNode()->GetValue() : nullptr;
    if (value) value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
}

int RelevanceView::GetNumberOfParents(int i) const {
    RelevanceNode* r = Record(i);
    return r ? r->parents.NumItems() : 0;
}

int RelevanceView::GetNumberOfChildren(int i) const {
    RelevanceNode* r = Record(i);
    return r ? r->children.NumItems() : 0;
}

void RelevanceView::GetParents(int i, std::vector<int>& out) const {
    RelevanceNode* r = Record(i);
    out.resize(r ? static_cast<size_t>(r->parents.NumItems()) : 0);
    for (size_t k = 0; k < out.size(); ++k) out[k] = PositionOf(r->parents[static_cast<int>(k)]);
}

void RelevanceView::GetChildren(int i, std::vector<int>& out) const {
    RelevanceNode* r = Record(i);
    out.resize(r ? static_cast<size_t>(r->children.NumItems()) : 0);
    for (size_t k = 0; k < out.size(); ++k) out[k] = PositionOf(r->children[static_cast<int>(k)]);
}

int RelevanceView::GetNodeHandle(int i) const {
    RelevanceNode* r = Record(i);
    return r && r->GetNode() ? r->GetNode()->GetHandle() : kOutOfRange;
}

bool RelevanceView::IsTarget(int i) const {
    RelevanceNode* r = Record(i);
    if (!r || !r->GetNode()) return false;
    KVR_network* net = component_->GetNetwork();
    return net->GetNumberOfTargets() == 0 || net->IsTarget(r->GetNode()->GetHandle()) == 1;
}

double* RelevanceView::PrepareValueItems(int i) {
    RelevanceNode* r = Record(i);
    KVR_Dmatrix* table = r ? r->PrepareValue(r->GetNumberOfOutcomes()) : nullptr;
    return table ? table->GetItems().Items() : nullptr;
}

int RelevanceView::GetNumberOfSamples() const {
    return component_ ? component_->GetNetwork()->GetNumSamples() : 0;
}

int RelevanceView::GetLongestPath() const {
    if (!component_) return 0;
    KVR_network* net = component_->GetNetwork();
    net->ComputeDepths();
    int longest = 0;
    for (int h = net->GetFirstNode(); h >= 0; h = net->GetNextNode(h))
        longest = std::max(longest, net->GetEntry(h)->depth);
    return longest;
}

const KVR_episParams* RelevanceView::GetAlgorithmParameters() const {
    return component_ ? &component_->GetNetwork()->GetEpisParams() : nullptr;
}
