/*
 * Supplies the base behaviour of node definitions and spreads outcome changes to whatever depends
 * on them. Most operations here just answer kWrongNodeType, and a definition class overrides those
 * it supports. ReplaceOutcomes is built on such overrides: it turns one outcome list into another
 * by adding, removing, reordering and renaming. The Notify methods run after a definition has
 * changed its outcomes, except that NotifyOutcomeDeleted also removes the name itself. They pass
 * the change to the network, the child definitions, the cost tables of cost children and the extra
 * definition, and the first refusal ends the round.
 */
#include "core/node/node_definition.h"

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/values/table_value.h"

KVR_nodeDefinition::KVR_nodeDefinition(int handle, KVR_network* net) : KVR_nodePart(handle, net) {
    SetFlags(kConsistent);
    // The call is qualified because the derived part does not exist yet, so no override could run
    // from here.
    KVR_nodeDefinition::CheckReadiness(0);
}

KVR_nodeDefinition::KVR_nodeDefinition(const KVR_nodeDefinition& other) : KVR_nodePart(other) {
    SetFlags(kConsistent);
    if (other.IsReady()) TakeLinkFrom(other);
    KVR_nodeDefinition::CheckReadiness(0);
}

KVR_nodeDefinition::~KVR_nodeDefinition() = default;

int KVR_nodeDefinition::CleanUp(int) {
    SetReady();
    return 0;
}

int KVR_nodeDefinition::CheckReadiness(int) {
    // Ready here means no more than being attached: a network is set and knows the handle. What a
    // derived class stores is for its own override to judge.
    SetReadyBit(GetNetwork() && GetNetwork()->IsValidNodeHandle(GetHandle()));
    return 0;
}

int KVR_nodeDefinition::CheckConsistency(int) {
    SetConsistent();
    return 0;
}

int KVR_nodeDefinition::AddParent(int) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::RemoveParent(int) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::AbsorbParentEvidence(int) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::MarginalizeParent(int) {
    return kWrongNodeType;
}
// TellChildren takes this answer as a refusal and stops, so a class whose nodes can have parents
// with outcomes needs its own version of the three methods for parent outcomes.
int KVR_nodeDefinition::ParentOutcomeInserted(int, int) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::ParentOutcomeRemoved(int, int) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::ParentOutcomesReordered(int, const KVR_intArray&) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::ReorderParents(const KVR_intArray&) {
    return kWrongNodeType;
}
// There is no status to answer, so a definition that stores no parent identifiers can leave this
// empty.
void KVR_nodeDefinition::ParentIdChanged(int, const char*, const char*) {}
int KVR_nodeDefinition::SpareIntHook(int) {
    return 0;
}

int KVR_nodeDefinition::HandleEvent(int code) {
    if (code == KVR_network::kEventHandled && GetNetwork())
        GetNetwork()->OnNodeChanged(GetHandle(), KVR_network::kEventHandled);
    return 0;
}

int KVR_nodeDefinition::GetSize() {
    return kWrongNodeType;
}
int KVR_nodeDefinition::CopyFrom(KVR_nodeDefinition*) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::RebuildFromParents() {
    return kWrongNodeType;
}

// Takes over only the network and handle; contents are left to overrides. KVR_node::ChangeType
// calls it while the old definition still exists, so src must not be kept afterwards.
int KVR_nodeDefinition::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    TakeLinkFrom(*src);
    return 0;
}

void KVR_nodeDefinition::SendEvent(int event) {
    if (GetNetwork()) GetNetwork()->OnNodeChanged(GetHandle(), event);
}

// The flags are brought up to date before the event goes out, so that whoever reacts to it finds
// the definition's present state. Pass false to refresh the flags without an event.
int KVR_nodeDefinition::FinishConversion(bool tellNetwork) {
    CheckReadiness(1);
    CheckConsistency(1);
    if (tellNetwork) SendEvent(KVR_network::kEventStructureChanged);
    return kNoError;
}

int KVR_nodeDefinition::RemoveInvalidParents() {
    return kWrongNodeType;
}
int KVR_nodeDefinition::AddOutcome(const char*) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::InsertOutcome(int, const char*) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::RemoveOutcome(int) {
    return kWrongNodeType;
}
// ReplaceOutcomes tests for this answer before it uses the result as a count; other callers must
// not take it for a number of outcomes either.
int KVR_nodeDefinition::GetNumberOfOutcomes() {
    return kWrongNodeType;
}
int KVR_nodeDefinition::RenameOutcome(int, const char*) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::RenameOutcomes(const KVR_stringArray&) {
    return kWrongNodeType;
}
KVR_idArray* KVR_nodeDefinition::GetOutcomesNames() {
    return nullptr;
}
int KVR_nodeDefinition::SetNumberOfOutcomes(const KVR_stringArray&) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::SetNumberOfOutcomes(int) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::ChangeOrderOfOutcomes(const KVR_intArray&) {
    return kWrongNodeType;
}

// newToOld[j] is the old position of new outcome j, or kNewOutcome, and is rewritten on the way.
// Take old A, B, C with names C, X, B and newToOld 2, new, 1. Removing A gives 1, new, 0; adding X
// behind B, C gives 1, 2, 0; reordering by that yields C, X, B. Bad input is refused before the
// first change, but when a later step fails its status is returned and the steps before it stay
// done.
int KVR_nodeDefinition::ReplaceOutcomes(const KVR_stringArray& names, KVR_intArray& newToOld) {
    int n = GetNumberOfOutcomes();
    if (n == kWrongNodeType) return kWrongNodeType;
    if (n < 0) return n;
    int count = names.NumItems();
    if (newToOld.NumItems() != count) return kOutOfRange;
    // Every old position may be named once at most, and only positions that exist: anything
    // else would remove outcomes and then fail in the middle, half replaced.
    std::vector<char> named(static_cast<size_t>(n), 0);
    int kept = 0;
    for (int j = 0; j < count; ++j) {
        int old = newToOld[j];
        if (old == kNewOutcome) continue;
        if (old < 0 || old >= n || named[static_cast<size_t>(old)]) return kOutOfRange;
        named[static_cast<size_t>(old)] = 1;
        ++kept;
    }

    // While old outcomes go, temporary ones keep the count at two at least.
    int extra = kept < 2 ? 2 - kept : 0;
    std::string temporary = "tmpStateUI";
    for (int t = 0; t < extra; ++t) {
        // The suffix grows by one zero each time, so two temporary outcomes never share a name.
        // They are added before the first removal, when the count is still whole.
        temporary += '0';
        int status = AddOutcome(temporary.c_str());
        if (status) return status;
    }
    // Going from the highest position down keeps the lower ones where named has them. Entries
    // above k then move down by one to follow their outcomes.
    for (int k = n - 1; k >= 0; --k) {
        if (named[static_cast<size_t>(k)]) continue;
        int status = RemoveOutcome(k);
        if (status) return status;
        for (int j = 0; j < count; ++j)
            if (newToOld[j] > k) --newToOld[j];
    }
    int added = 0;
    for (int j = 0; j < count; ++j) {
        if (newToOld[j] != kNewOutcome) continue;
        int status = AddOutcome(names[j]);
        if (status) return status;
        // The temporary outcomes still stand between the kept and the added ones, but the position
        // recorded is the one after they are gone. With one kept and one temporary, the first new
        // outcome sits at 2 and is recorded as 1.
        newToOld[j] = kept + added++;
    }
    for (int t = 0; t < extra; ++t) {
        // The temporary outcomes stand together right behind the kept ones, so after each removal
        // the next has moved to the same position.
        int status = RemoveOutcome(kept);
        if (status) return status;
    }
    bool identity = true;
    for (int j = 0; j < count; ++j)
        if (newToOld[j] != j) identity = false;
    // When every outcome already stands in its place, no reordering is asked for.
    if (!identity) {
        int status = ChangeOrderOfOutcomes(newToOld);
        if (status) return status;
    }
    // Names come last because only now does position j hold the outcome that names[j] is meant
    // for; kept outcomes may get a new name here.
    return RenameOutcomes(names);
}

// The base getters do not touch the output pointer, so callers must look at the status before
// using it.
int KVR_nodeDefinition::GetDefinitionStrings(KVR_stringArray**) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::SparePointerHook(void*) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::GetDefinitionItems(KVR_doubleArray**) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::GetDefinitionMatrix(KVR_Dmatrix**) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::SetDefinitionMatrix(const KVR_Dmatrix&) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::SetDefinitionStrings(const KVR_stringArray&) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::SetDefinitionInts(const KVR_intArray&) {
    return kWrongNodeType;
}
int KVR_nodeDefinition::SetDefinitionItems(const KVR_doubleArray&) {
    return kWrongNodeType;
}
void KVR_nodeDefinition::CopyTableTo(KVR_nodeDefinition*) {}

KVR_Dmatrix* KVR_nodeDefinition::GetDefinitionMatrixPointer() {
    KVR_Dmatrix* matrix = nullptr;
    // Folds the status into the pointer: null when the definition has no matrix to give or
    // refuses.
    return GetDefinitionMatrix(&matrix) == 0 ? matrix : nullptr;
}

KVR_node* KVR_nodeDefinition::GetNode() const {
    return GetNetwork() ? GetNetwork()->GetNode(GetHandle()) : nullptr;
}

// ---- outcome notifications ----

namespace {

// Tells each child (normal or cost arcs) in list order and stops at the first refusal. The
// list is copied first: a child told of the change may edit arcs.
template <class Tell>
int TellChildren(KVR_network& net, int h, int kind, Tell tell) {
    KVR_intArray children(*net.GetChildren(h, kind));
    for (int i = 0; i < children.NumItems(); ++i) {
        KVR_node* child = net.GetNode(children[i]);
        // A handle without a node is passed over and does not count as a refusal.
        if (!child) continue;
        if (int status = tell(*child)) return status;
    }
    return 0;
}

template <class Tell>
int TellExtraDefinition(KVR_network& net, int h, Tell tell) {
    KVR_node* node = net.GetNode(h);
    KVR_extraDefinition* extra = node ? node->ExtraDefinitionIfMade() : nullptr;
    return extra ? tell(*extra) : 0;
}

}  // namespace

// The order shared by an inserted and a removed outcome: the network (cases, temporal
// extension), the children's definitions, the cost tables of the cost children, the extra
// definition; then the definition's own readiness and the outcome event. The first refusal
// stops it.
template <class Network, class Child, class Cost, class Extra>
int KVR_nodeDefinition::NotifyOutcomeChange(Network tellNetwork, Child tellChild, Cost tellCost,
                                            Extra tellExtra) {
    // Runs before anyone is told, so that evidence on an outcome that no longer exists is gone
    // when the network and the children react.
    DropEvidenceOutsideOutcomes();
    KVR_network* network = GetNetwork();
    int h = GetHandle();
    if (network && network->IsValidNodeHandle(h)) {
        tellNetwork(*network);
        int status = TellChildren(*network, h, KVR_network::kNormalArc, [&](KVR_node& c) {
            // A child without a definition has nothing to adapt and counts as agreeing.
            return c.GetDefinition() ? tellChild(*c.GetDefinition()) : 0;
        });
        if (!status)
            status = TellChildren(*network, h, KVR_network::kCostArc, [&](KVR_node& c) {
                // A cost table not made yet is skipped, as GetCost will build it from the outcome
                // counts of that time.
                return c.CostIfMade() ? tellCost(*c.CostIfMade()) : 0;
            });
        if (!status) status = TellExtraDefinition(*network, h, tellExtra);
        // After a refusal no outcome event is sent, and those already told keep the change.
        if (status) return status;
    }
    CheckReadiness(0);
    // Also reached when the network does not know the handle: nobody was told above, yet the event
    // still goes out.
    if (network) network->OnNodeChanged(h, KVR_network::kEventOutcomesChanged);
    return 0;
}

void KVR_nodeDefinition::DropEvidenceOutsideOutcomes() {
    KVR_node* node = GetNode();
    // Only the table values hold outcome evidence.
    if (auto* value = node ? dynamic_cast<KVR_tableValue*>(node->GetValue()) : nullptr)
        value->DropEvidenceOutsideOutcomes();
}

// The new outcome must already be counted when this is called. With four outcomes now, a cost
// child expects its table to have 4 - 1 = 3 entries for this parent before it inserts one at pos.
int KVR_nodeDefinition::NotifyOutcomeAdded(int pos) {
    int h = GetHandle();
    return NotifyOutcomeChange(
        [&](KVR_network& net) { net.OnOutcomeInserted(h, pos); },
        [&](KVR_nodeDefinition& child) { return child.ParentOutcomeInserted(h, pos); },
        [&](KVR_nodeCost& cost) { return cost.AddOutcome(h, pos); },
        [&](KVR_extraDefinition& extra) { return extra.OnOutcomeAdded(pos); });
}

int KVR_nodeDefinition::NotifyOutcomeDeleted(int pos, KVR_idArray& ids) {
    // The name goes first because listeners compare with the reduced count: with three outcomes
    // cut to two, a cost child looks for 2 + 1 = 3 entries. A position that cannot be deleted ends
    // here, before anyone is told.
    if (int status = ids.Delete(pos)) return status;
    int h = GetHandle();
    return NotifyOutcomeChange(
        [&](KVR_network& net) { net.OnOutcomeRemoved(h, pos); },
        [&](KVR_nodeDefinition& child) { return child.ParentOutcomeRemoved(h, pos); },
        [&](KVR_nodeCost& cost) { return cost.DeleteOutcome(h, pos); },
        [&](KVR_extraDefinition& extra) { return extra.OnOutcomeDeleted(pos); });
}

// order[k] is the old position of new outcome k: 2, 0, 1 turns A, B, C into C, A, B. The count
// stays the same, so no evidence is dropped, and neither readiness nor the outcome event is
// handled here.
int KVR_nodeDefinition::NotifyOutcomesReordered(const KVR_intArray& order) {
    int h = GetHandle();
    if (!GetNetwork() || !GetNetwork()->IsValidNodeHandle(h)) return 0;
    KVR_network& net = *GetNetwork();
    int status = TellExtraDefinition(
        net, h, [&](KVR_extraDefinition& e) { return e.OnOutcomesReordered(order); });
    if (!status)
        status = TellChildren(net, h, KVR_network::kNormalArc, [&](KVR_node& c) {
            return c.GetDefinition() ? c.GetDefinition()->ParentOutcomesReordered(h, order) : 0;
        });
    if (!status)
        status = TellChildren(net, h, KVR_network::kCostArc, [&](KVR_node& c) {
            return c.CostIfMade() ? c.CostIfMade()->ChangeOrderOfOutcomes(h, order) : 0;
        });
    if (status) return status;
    // Unlike for an added or removed outcome, the network hears last, and only if the extra
    // definition and all children told have accepted the order.
    net.OnOutcomesReordered(h, order);
    return 0;
}
