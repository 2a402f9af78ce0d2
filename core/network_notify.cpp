// The network's change notifications: arcs, evidence and definition events reach inference
// here. Each handler is gated by the relevance flags and the change-event mask, and ends with
// a belief update when the network asks for one after every change.
//
// The relevance walk itself (which values a change can affect, by d-separation) and the
// evidence checks belong to inference. Until they are in place PropagateRelevance takes the
// safe side: every value without evidence is marked no longer valid, which is never less than
// the walk would mark.
#include "core/network.h"
#include "core/node.h"
#include "core/node_value.h"

namespace {
constexpr int kEvidenceBeingCleared = 0x200;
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
