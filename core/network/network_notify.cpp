// The network's change notifications: arcs, evidence and definition events reach inference
// here. Each handler is gated by the relevance flags and the change-event mask, and ends with
// a belief update when the network asks for one after every change.
//
// The relevance walk itself (which values a change can affect, by d-separation) and the
// conflicting-evidence test belong to inference. Until they are in place PropagateRelevance
// takes the safe side: every value without evidence is marked no longer valid, which is never
// less than the walk would mark.
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"

namespace {

constexpr int kEvidenceBeingCleared = 0x200;

bool IsObserved(const KVR_nodeValue* value) {
    return value && (value->GetValueFlags() &
                     (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence));
}

}  // namespace

bool KVR_network::IsImpossibleEvidence(int h) {
    KVR_node* node = GetNode(h);
    KVR_nodeDefinition* definition = node->GetDefinition();
    KVR_nodeValue* value = node->GetValue();
    KVR_Dmatrix* table = definition ? definition->GetDefinitionMatrixPointer() : nullptr;
    if (!table || !value) return false;
    // The slice of the node's table at the observed outcomes of its parents (a parent
    // without evidence leaves its coordinate free) and at the node's own outcome.
    KVR_intArray coordinates;
    const KVR_intArray& parents = Entry(h).parents;
    for (int i = 0; i < parents.NumItems(); ++i) {
        KVR_node* parent = GetNode(parents[i]);
        KVR_nodeValue* parentValue = parent ? parent->GetValue() : nullptr;
        coordinates.Add(IsObserved(parentValue) ? parentValue->GetEvidence() : -1);
    }
    int outcome = value->GetEvidence();
    coordinates.Add(outcome);
    // A table of another shape, or an outcome outside it, answers -2 here: nothing to refuse.
    return table->IsAllEqual(0.0, coordinates) == 1 && outcome >= 0;
}

int KVR_network::OnArcAdded(int /*parent*/, int child) {
    if (!(relevanceFlags_ & kRelevanceOn) || !(changeEventMask_ & kEventArcAdded)) return 0;
    int status = PropagateRelevance(child);
    if (relevanceFlags_ & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnArcRemoved(int /*parent*/, int child) {
    if (!(relevanceFlags_ & kRelevanceOn) || !(changeEventMask_ & kEventArcRemoved)) return 0;
    int status = PropagateRelevance(child);
    if (relevanceFlags_ & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnNodeChanged(int h, int event) {
    if (!(relevanceFlags_ & kRelevanceOn) || !(changeEventMask_ & event)) return 0;
    int status = 0;
    if (event == kEventOutcomesChanged || event == kEventNumbersChanged ||
        event == kEventStructureChanged)
        status = PropagateRelevance(h);
    if (relevanceFlags_ & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnEvidenceSet(int h) {
    if (!(relevanceFlags_ & kRelevanceOn) || !(changeEventMask_ & kEventEvidenceSet)) return 0;
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    if (IsImpossibleEvidence(h)) {
        KVR_node* node = GetNode(h);
        int outcome = node->GetValue()->GetEvidence();
        KVR_idArray* names = node->GetDefinition()->GetOutcomesNames();
        const char* name = names ? (*names)[outcome] : nullptr;
        std::string message = "Outcome [";
        message += name ? name : "";
        message += "] of node [";
        message += node->GetId() ? node->GetId() : "";
        message += "] is impossible";
        return KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());
    }
    int status = PropagateRelevance(h);
    if (relevanceFlags_ & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnEvidenceCleared(int h) {
    if (!(relevanceFlags_ & kRelevanceOn) || !(changeEventMask_ & kEventEvidenceCleared)) return 0;
    KVR_nodeEntry* e = IsValidNodeHandle(h) ? GetEntry(h) : nullptr;
    if (e) e->flags |= kEvidenceBeingCleared;
    int status = PropagateRelevance(h);
    if (KVR_nodeEntry* again = GetEntry(h)) again->flags &= ~kEvidenceBeingCleared;
    if (relevanceFlags_ & kAutoUpdate) UpdateBeliefs();
    return status;
}

int KVR_network::OnEvidenceClearedAll(int /*h*/) {
    if (!(relevanceFlags_ & kRelevanceOn)) return 0;
    InvalidateValues();
    if (relevanceFlags_ & kAutoUpdate) UpdateBeliefs();
    return 0;
}

int KVR_network::InvalidateValues() {
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        KVR_nodeValue* value = GetNode(h)->GetValue();
        if (!value) continue;
        int flags = value->GetValueFlags();
        if (flags & (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence)) continue;
        value->SetValueFlags(flags & ~KVR_nodeValue::kValid);
    }
    return 0;
}

int KVR_network::PropagateRelevance(int h) {
    if (!(relevanceFlags_ & kRelevanceOn)) return 0;
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    return InvalidateValues();
}
