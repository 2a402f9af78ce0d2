/*
 * Turns stored likelihoods into observed child nodes and takes them away again. The constructor
 * first lists the nodes with virtual evidence, then replaces each entry of handles_ by its
 * temporary child. The destructor works from the same list, so the network must outlive the
 * object.
 */
#include "inference/virtual_evidence.h"

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "inference/relevance_flag_off.h"

KVR_virtualEvidence::KVR_virtualEvidence(KVR_network* network) : network_(network) {
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        KVR_nodeValue* value = network_->GetNode(h)->GetValue();
        if (!value || !(value->GetValueFlags() & KVR_nodeValue::kVirtualEvidence)) continue;
        if (handles_.empty())
            handles_.reserve(static_cast<size_t>(network_->GetNumberOfNodes() / 2 + 1));
        handles_.push_back(h);
    }
    // The list is complete before the first AddNode, so the walk above never runs over a changing
    // network.
    if (handles_.empty()) return;
    // Relevance off while the temporary nodes come and go.
    vorne::RelevanceFlagOff silenced(*network_, KVR_network::kRelevanceOn);
    // Rewritten in place: kept never passes i, so no unread handle is lost. One refusal among
    // three leaves two handles.
    size_t kept = 0;
    for (size_t i = 0; i < handles_.size(); ++i) {
        int t = AddTemporaryNode(handles_[i]);
        if (t >= 0) handles_[kept++] = t;
    }
    handles_.resize(kept);
}

int KVR_virtualEvidence::AddTemporaryNode(int h) {
    int t = network_->AddNode(kTypeCpt, "@");
    if (t < 0) return t;
    // A refused arc (the temporal-type rule, a child that will not take the parent) leaves a
    // node that observes nothing: it goes again before anything is written into it.
    int status = network_->AddArc(h, t);
    std::vector<double> likelihoods;
    KVR_nodeDefinition* definition = network_->GetNode(t)->GetDefinition();
    KVR_Dmatrix* table = definition ? definition->GetDefinitionMatrixPointer() : nullptr;
    if (status == kNoError)
        status = network_->GetNode(h)->GetValue()->GetVirtualEvidence(likelihoods);
    int n = static_cast<int>(likelihoods.size());
    // The table needs one row per likelihood and two columns, or the writes below would not match
    // its cells.
    if (status == kNoError &&
        (!table || table->GetNumberOfDimensions() != 2 || table->GetSizeOfDimension(0) != n ||
         table->GetSizeOfDimension(1) != 2))
        status = kOutOfRange;
    if (status != kNoError) {
        network_->DeleteNode(t);
        return status;
    }
    for (int i = 0; i < n; ++i) {
        (*table)[2 * i] = likelihoods[static_cast<size_t>(i)];
        (*table)[2 * i + 1] = 1.0 - likelihoods[static_cast<size_t>(i)];
    }
    // Outcome 0 holds the likelihood: 0.8 was stored as the row (0.8, 0.2), so observing it
    // weights that parent outcome by 0.8.
    network_->GetNode(t)->GetValue()->SetEvidence(0);
    return t;
}

KVR_virtualEvidence::~KVR_virtualEvidence() {
    if (handles_.empty()) return;
    vorne::RelevanceFlagOff silenced(*network_, KVR_network::kRelevanceOn);
    for (auto t = handles_.rbegin(); t != handles_.rend(); ++t) network_->DeleteNode(*t);
}
