/*
 * Answers parent and outcome edits with status codes alone: no costs are stored here, so an
 * accepted edit ends in CheckReadiness, which just sets the ready flag. AddParent and RemoveParent
 * first look up the parent's definition type through the network link. Copying likewise carries
 * over only what TakeLinkFrom takes.
 */
#include "core/node_cost.h"

#include "core/network.h"
#include "core/node.h"

namespace {
constexpr int kUtilityType = 8;
}

KVR_nodeCost::KVR_nodeCost(int handle, KVR_network* net) : KVR_nodePart(handle, net) {
    SetFlags(kConsistent);
    Reinit();
    SetReady();
}

KVR_nodeCost::KVR_nodeCost(const KVR_nodeCost& other) : KVR_nodePart(other) {
    SetFlags(kConsistent);
    SetReady();
    Copy(other);
}

int KVR_nodeCost::Copy(const KVR_nodeCost& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    CleanUp(1);
    TakeLinkFrom(other);
    return 0;
}

int KVR_nodeCost::CleanUp(int) {
    return CheckReadiness(0);
}

int KVR_nodeCost::CheckReadiness(int) {
    SetReady();
    return 0;
}

int KVR_nodeCost::CheckConsistency(int) {
    SetConsistent();
    return 0;
}

int KVR_nodeCost::HandleEvent(int code) {
    if (code == KVR_network::kEventHandled && GetNetwork())
        GetNetwork()->OnNodeChanged(GetHandle(), KVR_network::kEventHandled);
    return 0;
}

bool KVR_nodeCost::AcceptsParentType(int type) {
    return type == 17 || type == 18 || type == 20 || type == 146 || type == 274;
}

int KVR_nodeCost::ParentType(int parent) const {
    KVR_node* node = GetNetwork() ? GetNetwork()->GetNode(parent) : nullptr;
    return node ? node->GetType() : 0;
}

int KVR_nodeCost::Reinit() {
    return 0;
}

int KVR_nodeCost::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    // A missing network or node gives type 0, which is not an accepted type, so it is refused just
    // as a utility parent (type 8) is.
    if (!AcceptsParentType(ParentType(parent))) return kOutOfRange;
    return CheckReadiness(0);
}

int KVR_nodeCost::RemoveParent(int parent) {
    if (!IsReady()) return kNotReady;
    // Only type 8 is refused here. An absent node gives type 0 and passes, so a removal still
    // succeeds when the parent no longer exists.
    if (ParentType(parent) == kUtilityType) return kOutOfRange;
    return CheckReadiness(0);
}

int KVR_nodeCost::AddOutcome(int, int) {
    if (!IsReady()) return kNotReady;
    return CheckReadiness(0);
}

int KVR_nodeCost::DeleteOutcome(int, int) {
    return CheckReadiness(0);
}

int KVR_nodeCost::ChangeOrderOfOutcomes(int, const KVR_intArray&) {
    if (!IsReady()) return kNotReady;
    return CheckReadiness(0);
}

int KVR_nodeCost::SetCosts(const KVR_doubleArray&) {
    if (!IsReady()) return kNotReady;
    // Even a ready part refuses, because it has no table to receive the numbers.
    return kWrongNodeType;
}
