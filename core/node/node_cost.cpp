#include "core/node/node_cost.h"

#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/parent_table.h"

namespace {
constexpr int kNoFocus = -1;
}  // namespace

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
    KVR_Dmatrix table;
    if (int status = table.Assign(other.costs_)) return status;
    CleanUp(1);
    costs_.Swap(table);
    TakeLinkFrom(other);
    return 0;
}

int KVR_nodeCost::CleanUp(int deep) {
    if (deep) costs_.CleanUp();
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

KVR_nodeCost::Shape KVR_nodeCost::ExpectedShape(int focus, int delta, bool leaveOut) const {
    Shape shape;
    KVR_network* net = GetNetwork();
    KVR_intArray none;
    const KVR_intArray& parents = net ? *net->GetParents(GetHandle(), KVR_network::kCostArc) : none;
    KVR_intArray dimensionOf;
    shape.dims = KVR_parentTable::DimensionSizes(
        net, parents, 1,
        [&](int p) {
            if (p != focus) return OutcomeCountOf(net, p);
            return leaveOut ? 0 : OutcomeCountOf(net, p) + delta;
        },
        &dimensionOf);
    int at = parents.FindPosition(focus);
    if (at >= 0) {
        // The dimension the focus has, or the one it would take: after those of the cost
        // parents listed before it.
        shape.focusDim = 0;
        for (int i = 0; i < at; ++i)
            if (dimensionOf[i] >= 0) ++shape.focusDim;
        shape.focusOwns = dimensionOf[at] >= 0;
    }
    return shape;
}

bool KVR_nodeCost::Matches(const Shape& shape) const {
    return KVR_parentTable::HasSizes(costs_, shape.dims);
}

int KVR_nodeCost::Rebuild(int without) {
    int one = 1;
    if (int status = costs_.Setup(&one, 1)) return status;
    costs_[0] = 0.0;
    KVR_network* net = GetNetwork();
    if (!net) return 0;
    // The list is copied: logging a refusal must not be able to change it under the loop.
    KVR_intArray parents(*net->GetParents(GetHandle(), KVR_network::kCostArc));
    for (int i = 0; i < parents.NumItems(); ++i) {
        int p = parents[i];
        if (p == without) continue;
        int status = AcceptsParentType(ParentType(p)) ? 0 : kOutOfRange;
        int n = OutcomeCountOf(net, p);
        if (!status && n >= 1) status = costs_.AddDimension(costs_.GetNumberOfDimensions() - 1, n);
        if (status) KVR_errorLog::Instance()->ReportError(status, "Parent could not be added");
    }
    return 0;
}

int KVR_nodeCost::FollowOrRefuse() {
    // A table that already matches the parents as they are was told of a change that did not
    // happen (or was told twice): it keeps its costs. Any other mismatch means the parents
    // changed in ways it never heard of, and only a rebuild makes it match them again.
    if (Matches(ExpectedShape(kNoFocus, 0, false))) return kOutOfRange;
    return Rebuild(kNoFocus);
}

int KVR_nodeCost::Reinit() {
    return Rebuild(kNoFocus);
}

int KVR_nodeCost::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    if (!AcceptsParentType(ParentType(parent))) return kOutOfRange;
    Shape before = ExpectedShape(parent, 0, true);
    if (before.focusDim < 0) return kOutOfRange;
    if (!Matches(before)) return FollowOrRefuse();
    int n = OutcomeCountOf(GetNetwork(), parent);
    if (n >= 1)
        if (int status = costs_.AddDimension(before.focusDim, n)) return status;
    return CheckReadiness(0);
}

int KVR_nodeCost::RemoveParent(int parent) {
    if (!IsReady()) return kNotReady;
    int type = ParentType(parent);
    if (type == kTypeTable) return kOutOfRange;
    if (!AcceptsParentType(type)) return CheckReadiness(0);
    Shape now = ExpectedShape(parent, 0, false);
    if (now.focusDim < 0) return kOutOfRange;
    if (!Matches(now)) return Rebuild(parent);
    if (now.focusOwns)
        if (int status = costs_.RemoveDimension(now.focusDim, 0)) return status;
    return CheckReadiness(0);
}

int KVR_nodeCost::AddOutcome(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int type = ParentType(parent);
    if (type == kTypeTable) return kOutOfRange;
    if (!AcceptsParentType(type)) return CheckReadiness(0);
    Shape before = ExpectedShape(parent, -1, false);
    if (before.focusDim < 0) return kOutOfRange;
    if (!Matches(before)) return FollowOrRefuse();
    int status;
    if (!before.focusOwns) {
        // The parent's first outcome: the costs so far become the costs of that outcome.
        status = costs_.AddDimension(before.focusDim, 1);
    } else {
        int d = before.focusDim;
        if (pos < 0 || pos > costs_.GetSizeOfDimension(d)) return kOutOfRange;
        status = costs_.AddOutcome(d);
        if (!status) status = costs_.ShiftDataUpwards(d, pos, 0.0);
    }
    if (status) return status;
    return CheckReadiness(0);
}

int KVR_nodeCost::DeleteOutcome(int parent, int pos) {
    int type = ParentType(parent);
    if (type == kTypeTable) return kOutOfRange;
    if (!AcceptsParentType(type)) return CheckReadiness(0);
    Shape before = ExpectedShape(parent, +1, false);
    if (before.focusDim < 0) return kOutOfRange;
    if (!Matches(before)) return FollowOrRefuse();
    int d = before.focusDim;
    if (!before.focusOwns) return kOutOfRange;
    if (pos < 0 || pos >= costs_.GetSizeOfDimension(d)) return kOutOfRange;
    int status;
    if (costs_.GetSizeOfDimension(d) == 1) {
        // The parent's last outcome goes, and its dimension with it.
        status = costs_.RemoveDimension(d, 0);
    } else {
        status = costs_.ShiftDataDownwards(d, pos);
        if (!status) status = costs_.ShrinkDimension(d);
    }
    if (status) return status;
    return CheckReadiness(0);
}

int KVR_nodeCost::ChangeOrderOfOutcomes(int parent, const KVR_intArray& order) {
    if (!IsReady()) return kNotReady;
    if (!AcceptsParentType(ParentType(parent))) return CheckReadiness(0);
    Shape now = ExpectedShape(parent, 0, false);
    if (now.focusDim < 0) return kOutOfRange;
    if (!Matches(now)) return Rebuild(kNoFocus);
    if (now.focusOwns)
        if (int status = costs_.ChangeOrderWithinDimension(now.focusDim, order)) return status;
    return CheckReadiness(0);
}

int KVR_nodeCost::SetCosts(const KVR_doubleArray& costs) {
    if (!IsReady()) return kNotReady;
    GetCosts();
    // Every cell must be given: a list with fewer items than slots would leave cells holding
    // whatever its unused slots held. A list filled by slot gives every slot.
    const int cells = costs_.GetNumberOfItems();
    if (PrescribedLength(costs) != cells) return kOutOfRange;
    for (int i = 0; i < cells; ++i) costs_[i] = costs[i];
    CheckReadiness(1);
    CheckConsistency(1);
    return 0;
}

const KVR_Dmatrix& KVR_nodeCost::GetCosts() {
    if (!Matches(ExpectedShape(kNoFocus, 0, false))) Rebuild(kNoFocus);
    return costs_;
}
