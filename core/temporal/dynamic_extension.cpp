#include "core/temporal/dynamic_extension.h"

#include "core/network/network.h"
#include "core/temporal/temporal_types.h"

KVR_dynamicExtension::KVR_dynamicExtension(KVR_network* owner) : owner_(owner) {}

KVR_dynamicExtension::KVR_dynamicExtension(KVR_network* owner, const KVR_dynamicExtension& other)
    : owner_(owner),
      slices_(other.slices_),
      plate_(other.plate_),
      leftWidth_(other.leftWidth_),
      rightWidth_(other.rightWidth_) {}

bool KVR_dynamicExtension::IsPlateNode(int node) const {
    return owner_->IsValidNodeHandle(node) && owner_->GetDynamicType(node) == kTemporalPlate;
}

// No temporal definition exists yet, so no temporal arc either.
int KVR_dynamicExtension::AddTemporalArc(int parent, int child, int order) {
    if (order < 1 || !IsPlateNode(parent) || !IsPlateNode(child)) return kOutOfRange;
    return kWrongNodeType;
}

bool KVR_dynamicExtension::HasTemporalArc(int, int, int) const {
    return false;
}

int KVR_dynamicExtension::GetTemporalOrders(int node, KVR_intArray& out) const {
    if (!IsPlateNode(node)) return kOutOfRange;
    out.Flush();
    return 0;
}

int KVR_dynamicExtension::GetTemporalParents(int node, int order, KVR_intArray& out) const {
    if (order < 1 || !IsPlateNode(node)) return kOutOfRange;
    out.Flush();
    return 0;
}

KVR_nodeDefinition* KVR_dynamicExtension::GetTemporalDefinition(int, int) const {
    return nullptr;
}

int KVR_dynamicExtension::SetNumberOfSlices(int n) {
    if (n < 1) return kInconsistentNumbers;
    slices_ = n;
    return 0;
}

int KVR_dynamicExtension::ValidateDynamicType(int node, int newType) {
    if (newType < kTemporalNormal || newType > kTemporalPlate) return kInconsistentNumbers;
    KVR_intArray parents(*owner_->GetParents(node));
    KVR_intArray children(*owner_->GetChildren(node));
    auto any = [this](const KVR_intArray& list, int a, int b, int c) {
        for (int i = 0; i < list.NumItems(); ++i) {
            int t = owner_->GetDynamicType(list[i]);
            if (t == a || t == b || t == c) return true;
        }
        return false;
    };
    switch (newType) {
        case kTemporalNormal:
        case kTemporalAnchor:
            if (any(parents, kTemporalPlate, kTemporalTerminal, kTemporalTerminal)) return kOutOfRange;
            break;
        case kTemporalTerminal:
            if (any(children, kTemporalPlate, kTemporalNormal, kTemporalAnchor)) return kOutOfRange;
            break;
        case kTemporalPlate:
            if (any(parents, kTemporalTerminal, kTemporalTerminal, kTemporalTerminal) ||
                any(children, kTemporalNormal, kTemporalAnchor, kTemporalAnchor))
                return kOutOfRange;
            break;
    }
    return 0;
}

int KVR_dynamicExtension::UpdateBeliefs() {
    return kWrongNodeType;
}

void KVR_dynamicExtension::OnArcAdded(int, int) {}
void KVR_dynamicExtension::OnArcRemoved(int, int) {}
void KVR_dynamicExtension::OnNodeDeleted(int) {}
void KVR_dynamicExtension::OnDefinitionTypeChanged(int) {}
void KVR_dynamicExtension::OnOutcomeInserted(int, int) {}
void KVR_dynamicExtension::OnOutcomeRemoved(int, int) {}

int KVR_dynamicExtension::SetPlateLayout(const KVR_rectangle& rect, int leftWidth, int rightWidth) {
    leftWidth_ = leftWidth;
    rightWidth_ = rightWidth;
    return plate_.Assign(rect);
}

void KVR_dynamicExtension::GetPlateLayout(KVR_rectangle& rect, int& leftWidth,
                                          int& rightWidth) const {
    rect = plate_;
    leftWidth = leftWidth_;
    rightWidth = rightWidth_;
}
