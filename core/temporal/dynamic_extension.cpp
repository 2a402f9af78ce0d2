// KVR_dynamicExtension: the temporal structure (definitions, copies, arcs and the rules that
// keep them in step with the owner's edits). The unrolling is in unrolling.cpp.
//
// Invariants the operations keep: the parents of D(N, k) are the static part (one copy per
// normal-or-plate parent of N) followed by the own parts of every existing order j <= k,
// ascending, so that a temporal parent keeps its index in every higher order; no definition
// has an empty own part and no copy serves no definition (pruning); every private node has
// an origin entry, and its outcome count is brought to its origin's before it is used.
#include "core/temporal/dynamic_extension.h"

#include <climits>
#include <iterator>

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/temporal/temporal_types.h"

namespace {

// Nothing reads the values of private and scratch nodes, so they skip the relevance work
// that every arc and outcome edit would otherwise start over the whole network.
void SilenceNotifications(KVR_network& net) {
    net.SetRelevanceFlags(0);
}

KVR_nodeDefinition* DefinitionOf(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    return node ? node->GetDefinition() : nullptr;
}

int OutcomeCount(const KVR_network& net, int h) {
    KVR_nodeDefinition* definition = DefinitionOf(net, h);
    return definition ? definition->GetNumberOfOutcomes() : kWrongNodeType;
}

}  // namespace

KVR_dynamicExtension::KVR_dynamicExtension(KVR_network* owner)
    : owner_(owner), private_(new KVR_network()) {
    SilenceNotifications(*private_);
}

// The maps hold handles and are taken over as they stand, which relies on the copied network
// keeping its nodes under the same handles; entries whose handle is not valid in the copy are
// dropped at the end. The new owner must already have its nodes, arcs and dynamic types, because
// the pruning in that last step counts parents there.
KVR_dynamicExtension::KVR_dynamicExtension(KVR_network* owner, const KVR_dynamicExtension& other)
    : owner_(owner),
      private_(new KVR_network(*other.private_)),
      definitions_(other.definitions_),
      copies_(other.copies_),
      origins_(other.origins_),
      slices_(other.slices_),
      plate_(other.plate_),
      leftWidth_(other.leftWidth_),
      rightWidth_(other.rightWidth_) {
    SilenceNotifications(*private_);
    DropDanglingEntries();
}

KVR_dynamicExtension::~KVR_dynamicExtension() = default;

// ---- small queries ----

bool KVR_dynamicExtension::IsPlateNode(int node) const {
    return owner_->IsValidNodeHandle(node) && owner_->GetDynamicType(node) == kTemporalPlate;
}

bool KVR_dynamicExtension::IsNormalOrPlate(int node) const {
    int type = owner_->GetDynamicType(node);
    return type == kTemporalNormal || type == kTemporalPlate;
}

bool KVR_dynamicExtension::AnyParentOfType(const KVR_intArray& list, int typeA, int typeB) const {
    for (int i = 0; i < list.NumItems(); ++i) {
        int type = owner_->GetDynamicType(list[i]);
        if (type == typeA || type == typeB) return true;
    }
    return false;
}

int KVR_dynamicExtension::CountNormalOrPlateParents(int node) const {
    const KVR_intArray& parents = *owner_->GetParents(node);
    int count = 0;
    for (int i = 0; i < parents.NumItems(); ++i)
        if (IsNormalOrPlate(parents[i])) ++count;
    return count;
}

int KVR_dynamicExtension::Origin(int privateHandle) const {
    auto it = origins_.find(privateHandle);
    return it == origins_.end() ? kOutOfRange : it->second;
}

// An error code from the network becomes 0, so callers can use the result as a list position or
// compare it without meeting a negative count.
int KVR_dynamicExtension::PrivateParentCount(int privateHandle) const {
    int n = private_->NumberOfParents(privateHandle);
    return n < 0 ? 0 : n;
}

// The keys sort by node and then by order, so the walk starts at the node's lowest order and the
// result is ascending. It is a snapshot: callers may erase from definitions_ while they go through
// it.
std::vector<std::pair<int, int>> KVR_dynamicExtension::DefinitionsOf(int node) const {
    std::vector<std::pair<int, int>> out;
    for (auto it = definitions_.lower_bound({node, INT_MIN});
         it != definitions_.end() && it->first.first == node; ++it)
        out.emplace_back(it->first.second, it->second);
    return out;
}

int KVR_dynamicExtension::FindDefinition(int node, int order) const {
    auto it = definitions_.find({node, order});
    return it == definitions_.end() ? -1 : it->second;
}

// The own part starts where the parent list of the next lower existing order ends, or after the
// static part for the lowest order. With 2 static parents, D(N, 1) holding 3 parents and D(N, 3)
// holding 4, the starts are 2 and 3. The answer is -1 when the definition does not exist.
int KVR_dynamicExtension::OwnPartStart(int node, int order) const {
    auto it = definitions_.find({node, order});
    if (it == definitions_.end()) return -1;
    if (it != definitions_.begin()) {
        auto lower = std::prev(it);
        if (lower->first.first == node) return PrivateParentCount(lower->second);
    }
    return CountNormalOrPlateParents(node);
}

// Pairs of order and owner-side parent, orders ascending. Starting at the own part lists an arc
// once, under the order it was added for, although the higher definitions repeat its parent.
std::vector<std::pair<int, int>> KVR_dynamicExtension::TemporalArcsOf(int node) const {
    std::vector<std::pair<int, int>> arcs;
    for (const auto& [order, d] : DefinitionsOf(node)) {
        const KVR_intArray& parents = *private_->GetParents(d);
        for (int i = std::max(OwnPartStart(node, order), 0); i < parents.NumItems(); ++i)
            arcs.emplace_back(order, Origin(parents[i]));
    }
    return arcs;
}

// Static parts are skipped because they mirror ordinary arcs of the owner and say nothing about
// temporal ones.
bool KVR_dynamicExtension::IsTemporalParentAnywhere(int node) const {
    for (const auto& [key, d] : definitions_) {
        const KVR_intArray& parents = *private_->GetParents(d);
        for (int i = std::max(OwnPartStart(key.first, key.second), 0); i < parents.NumItems(); ++i)
            if (Origin(parents[i]) == node) return true;
    }
    return false;
}

// Copies come first and definitions after them; OnOutcomeRemoved walks the result backwards and
// depends on this order.
std::vector<int> KVR_dynamicExtension::PrivateNodesOf(int node) const {
    std::vector<int> out;
    for (auto it = copies_.lower_bound({node, INT_MIN}); it != copies_.end() && it->first == node;
         ++it)
        out.push_back(it->second);
    for (const auto& [order, d] : DefinitionsOf(node)) out.push_back(d);
    return out;
}

// ---- private nodes ----

int KVR_dynamicExtension::AddNodeCopy(KVR_network& target, const KVR_network& source, int node,
                                      const char* id, bool withNames) {
    KVR_node* original = source.GetNode(node);
    if (!original) return kOutOfRange;
    // Type and outcomes are all that goes over. Arcs are up to the caller, and the table can
    // follow through CopyTableBetweenNetworks once the new node has its parents.
    int h = target.AddNode(original->GetType(), id);
    if (h < 0) return h;
    KVR_nodeDefinition* from = original->GetDefinition();
    KVR_nodeDefinition* to = DefinitionOf(target, h);
    if (!from || !to) return h;
    KVR_idArray* names = withNames ? from->GetOutcomesNames() : nullptr;
    int n = from->GetNumberOfOutcomes();
    // The names give the count as well; a type without outcomes takes neither.
    if (names && n >= 1)
        to->SetNumberOfOutcomes(*names);
    else if (n >= 1)
        to->SetNumberOfOutcomes(n);
    return h;
}

void KVR_dynamicExtension::CopyTableBetweenNetworks(KVR_network& a, int nodeA, const KVR_network& b,
                                                    int nodeB) {
    KVR_nodeDefinition* target = DefinitionOf(a, nodeA);
    KVR_nodeDefinition* source = DefinitionOf(b, nodeB);
    if (!target || !source) return;
    // Just the number of parents is compared. Callers add the target's parents in the source's
    // order beforehand, so that the dimensions of both tables correspond.
    if (a.NumberOfParents(nodeA) != b.NumberOfParents(nodeB)) return;
    source->CallCopyTableTo(target);
}

// An owner node can have several copies. A definition that has the same node as parent at order 1
// and again at order 2 needs two distinct private nodes for it, while different definitions can
// share one copy.
int KVR_dynamicExtension::MakePrivateCopy(int node) {
    int h = AddNodeCopy(*private_, *owner_, node, nullptr, false);
    if (h < 0) return h;
    copies_.insert({node, h});
    origins_[h] = node;
    return h;
}

// Serves copies and definitions alike: for a definition the erase in copies_ finds nothing. The
// entry in definitions_ stays for the caller to erase, since PruneTemporalDefinitions is holding
// an iterator to it. The origin is read first because the key in copies_ needs it.
void KVR_dynamicExtension::DeletePrivateNode(int privateHandle) {
    int origin = Origin(privateHandle);
    private_->DeleteNode(privateHandle);
    copies_.erase({origin, privateHandle});
    origins_.erase(privateHandle);
}

// Copies that served just these definitions remain until the next PruneTemporalDefinitions.
void KVR_dynamicExtension::DeleteDefinitionsOf(int node) {
    for (const auto& [order, d] : DefinitionsOf(node)) {
        DeletePrivateNode(d);
        definitions_.erase({node, order});
    }
}

void KVR_dynamicExtension::DropDanglingEntries() {
    for (auto it = definitions_.begin(); it != definitions_.end();)
        it = private_->IsValidNodeHandle(it->second) ? std::next(it) : definitions_.erase(it);
    for (auto it = copies_.begin(); it != copies_.end();)
        it = private_->IsValidNodeHandle(it->second) ? std::next(it) : copies_.erase(it);
    for (auto it = origins_.begin(); it != origins_.end();)
        it = private_->IsValidNodeHandle(it->first) ? std::next(it) : origins_.erase(it);
    // Pruning goes last, when the maps name valid private nodes alone, and removes definitions and
    // copies that lost their arcs' other end.
    PruneTemporalDefinitions(-1);
}

// Returns the existing definition or makes one with the static part and all temporal parents of
// lower orders. A new one still has an empty own part, which breaks the pruning invariant, so the
// caller must add a temporal parent or take the definition away again.
int KVR_dynamicExtension::AddTemporalDefinitionNode(int node, int order) {
    int existing = FindDefinition(node, order);
    if (existing >= 0) return existing;
    int d = AddNodeCopy(*private_, *owner_, node, nullptr, false);
    if (d < 0) return d;
    origins_[d] = node;
    definitions_[{node, order}] = d;

    int lower = -1;
    // The orders ascend, so the last match is the nearest lower one. The new definition is already
    // in the map, and the strict comparison keeps it from being its own source.
    for (const auto& [k, h] : DefinitionsOf(node))
        if (k < order) lower = h;
    if (lower >= 0) {
        // The same private parents as the next lower order, and its table.
        KVR_intArray parents(*private_->GetParents(lower));
        for (int i = 0; i < parents.NumItems(); ++i) private_->AddArc(parents[i], d);
        // The table follows the arcs, because the copy is skipped while the parent counts differ.
        CopyTableBetweenNetworks(*private_, d, *private_, lower);
        return d;
    }
    KVR_intArray parents(*owner_->GetParents(node));
    for (int i = 0; i < parents.NumItems(); ++i) {
        int x = parents[i];
        if (!IsNormalOrPlate(x)) continue;
        // The copy's outcome count is a dimension of the new table, so it has to match the owner's
        // before the arc is added and the owner's table is copied.
        KeepOutcomesInStep(x);
        auto first = copies_.lower_bound({x, INT_MIN});
        int copy = first != copies_.end() && first->first == x ? first->second : MakePrivateCopy(x);
        if (copy >= 0) private_->AddArc(copy, d);
    }
    CopyOwnTableInto(node, d);
    return d;
}

void KVR_dynamicExtension::CopyOwnTableInto(int node, int definition) {
    KVR_intArray parents(*owner_->GetParents(node));
    if (!AnyParentOfType(parents, kTemporalAnchor, kTemporalTerminal)) {
        CopyTableBetweenNetworks(*private_, definition, *owner_, node);
        return;
    }
    // The anchors are left out of every temporal definition: the node's table is taken over
    // all its parents in a scratch network, and the anchors' dimensions are dropped there by
    // the definition's own rule before the rest goes into the definition.
    KVR_network scratch;
    SilenceNotifications(scratch);
    int copy = AddNodeCopy(scratch, *owner_, node, nullptr, false);
    if (copy < 0) return;
    // One entry per parent, failed ones included, so that index i means the same parent in blanks
    // and in parents.
    std::vector<int> blanks;
    for (int i = 0; i < parents.NumItems(); ++i) {
        int blank = AddNodeCopy(scratch, *owner_, parents[i], nullptr, false);
        blanks.push_back(blank);
        if (blank >= 0) scratch.AddArc(blank, copy);
    }
    CopyTableBetweenNetworks(scratch, copy, *owner_, node);
    // Example: with parents P of 2 outcomes and anchor A of 3, the scratch table covers 6 parent
    // configurations. Removing the arc from A leaves the 2 of P, which is the shape of a
    // definition whose one static parent is P.
    for (int i = 0; i < parents.NumItems(); ++i)
        if (!IsNormalOrPlate(parents[i]) && blanks[static_cast<size_t>(i)] >= 0)
            scratch.RemoveArc(blanks[static_cast<size_t>(i)], copy);
    CopyTableBetweenNetworks(*private_, definition, scratch, copy);
}

// Adds a private copy of the node as parent and moves it to the given position; a negative
// position leaves it at the end. The first copy that is not yet a parent of this definition is
// used, and a new one is made when all are taken. Arcs run from copies to definitions, so the
// private network stays free of cycles even when a node is its own temporal parent.
int KVR_dynamicExtension::AddTemporalParent(int node, int definition, int position) {
    KeepOutcomesInStep(node);
    const KVR_intArray& parents = *private_->GetParents(definition);
    int copy = -1;
    for (auto it = copies_.lower_bound({node, INT_MIN}); it != copies_.end() && it->first == node;
         ++it) {
        if (!parents.IsInList(it->second)) {
            copy = it->second;
            break;
        }
    }
    bool fresh = copy < 0;
    if (fresh) copy = MakePrivateCopy(node);
    if (copy < 0) return copy;
    if (int status = private_->AddArc(copy, definition)) {
        // The definition refused the parent: the parent list is as it was, so nothing may
        // be reordered, and a copy made for it serves nobody.
        if (fresh) DeletePrivateNode(copy);
        return status;
    }
    int n = PrivateParentCount(definition);
    if (position < 0 || position >= n - 1) return 0;
    // AddArc has put the new parent last. With n = 4 and position = 1 the list becomes {0, 3, 1,
    // 2}: the new parent, index 3, goes to place 1 and those from there on shift back by one.
    KVR_intArray order;
    for (int i = 0; i < n; ++i) order.Add(i < position ? i : (i == position ? n - 1 : i - 1));
    private_->ChangeOrderOfParents(definition, order);
    return 0;
}

// Has to run while the owner still has the arc and the parent's old type. Counted afterwards, n
// would be one too small and the last static parent would fall outside the searched range.
bool KVR_dynamicExtension::RemoveStaticParent(int parent, int child) {
    int n = CountNormalOrPlateParents(child);
    bool removed = false;
    for (const auto& [order, d] : DefinitionsOf(child)) {
        KVR_intArray parents(*private_->GetParents(d));
        // The search stops at the static part because the same node may also be a temporal parent
        // further on, and that arc has to stay. The list is a copy since RemoveArc changes the
        // original.
        for (int i = 0; i < n && i < parents.NumItems(); ++i) {
            if (Origin(parents[i]) != parent) continue;
            private_->RemoveArc(parents[i], d);
            removed = true;
            break;
        }
    }
    return removed;
}

// Deletes definitions with an empty own part, then copies without children. removedParent names a
// parent whose copies have left the static parts while the owner may still list it; -1 means the
// owner's parent lists can be taken as they are.
void KVR_dynamicExtension::PruneTemporalDefinitions(int removedParent) {
    int node = -1;
    int lowerCount = -1;
    for (auto it = definitions_.begin(); it != definitions_.end();) {
        if (it->first.first != node) {
            node = it->first.first;
            lowerCount = -1;
        }
        int expected = lowerCount;
        if (expected < 0) {
            // Example: the owner lists 2 static parents, one of them about to go, and D(N, 1) has
            // shrunk from 3 parents to 2. Measured against 2 it would look empty and be deleted;
            // with the correction it is measured against 1 and kept.
            expected = CountNormalOrPlateParents(node);
            // Only a parent that is counted above can be the one about to go.
            if (removedParent >= 0 && IsNormalOrPlate(removedParent) &&
                owner_->GetParents(node)->IsInList(removedParent))
                --expected;
        }
        int count = PrivateParentCount(it->second);
        // No more parents than the part below it means an empty own part. lowerCount is not
        // updated on deletion, so the next order is measured against the last definition that was
        // kept.
        if (count <= expected) {
            DeletePrivateNode(it->second);
            it = definitions_.erase(it);
            continue;
        }
        lowerCount = count;
        ++it;
    }
    // Copies are swept after the definitions, because a definition deleted above may have been a
    // copy's last child.
    for (auto it = copies_.begin(); it != copies_.end();) {
        int h = it->second;
        if (private_->NumberOfChildren(h) > 0) {
            ++it;
            continue;
        }
        // DeletePrivateNode is not used here: it would erase the very element of copies_ that the
        // iterator stands on.
        private_->DeleteNode(h);
        origins_.erase(h);
        it = copies_.erase(it);
    }
}

// ---- outcomes in step ----

void KVR_dynamicExtension::KeepOutcomesInStep(int node) {
    // Brings the count of each private node of this owner node to the owner's, whatever caused the
    // difference. From 2 to 4 it appends twice; from 5 to 2 it removes indices 4, 3 and 2. The
    // place of a change is not known here, so the handlers for inserted and removed outcomes apply
    // their position first and call this afterwards.
    int n = OutcomeCount(*owner_, node);
    if (n < 1) return;
    for (int h : PrivateNodesOf(node)) {
        KVR_nodeDefinition* definition = DefinitionOf(*private_, h);
        int have = definition ? definition->GetNumberOfOutcomes() : kWrongNodeType;
        if (have < 1) continue;
        // One outcome at a time at the end, so that the children's tables follow by their
        // parent-outcome rules; a refusal ends the walk for this node.
        for (int steps = n - have; steps > 0; --steps)
            if (definition->AddOutcome(nullptr) != 0) break;
        for (int steps = n - have; steps < 0; ++steps)
            if (definition->RemoveOutcome(definition->GetNumberOfOutcomes() - 1) != 0) break;
    }
}

// The set reduces the private nodes to their owner nodes, so one with many copies and definitions
// is handled once.
void KVR_dynamicExtension::KeepAllOutcomesInStep() {
    std::set<int> nodes;
    for (const auto& [h, origin] : origins_) nodes.insert(origin);
    for (int node : nodes) KeepOutcomesInStep(node);
}

// ---- operations ----

int KVR_dynamicExtension::AddTemporalArc(int parent, int child, int order) {
    if (order < 1 || !IsPlateNode(parent) || !IsPlateNode(child)) return kOutOfRange;
    if (HasTemporalArc(parent, child, order)) return kOutOfRange;
    // Comes before the definition is made, so that a lower definition whose table is copied has
    // the same outcome count as the new node.
    KeepOutcomesInStep(child);
    bool made = FindDefinition(child, order) < 0;
    int d = AddTemporalDefinitionNode(child, order);
    if (d < 0) return d;
    // The end of this order's parent list, which is also where the own parts of higher orders
    // begin.
    int position = PrivateParentCount(d);
    if (AddTemporalParent(parent, d, position) != 0) {
        // A definition without its one temporal parent is no definition.
        if (made) {
            DeletePrivateNode(d);
            definitions_.erase({child, order});
            PruneTemporalDefinitions(-1);
        }
        return kWrongNodeType;
    }
    // Higher orders take the parent at the same index, which keeps each list a prefix of the next.
    // With D(N, 1) = {S, A} and D(N, 2) = {S, A, B}, adding C at order 1 uses position 2 and gives
    // {S, A, C} and {S, A, C, B}.
    for (const auto& [k, h] : DefinitionsOf(child))
        if (k > order) AddTemporalParent(parent, h, position);
    return 0;
}

// Looks at the own part alone: a parent taken over from a lower order belongs to that order and
// does not count as an arc of this one.
bool KVR_dynamicExtension::HasTemporalArc(int parent, int child, int order) const {
    if (order < 1 || !IsPlateNode(parent) || !IsPlateNode(child)) return false;
    int d = FindDefinition(child, order);
    if (d < 0) return false;
    const KVR_intArray& parents = *private_->GetParents(d);
    for (int i = std::max(OwnPartStart(child, order), 0); i < parents.NumItems(); ++i)
        if (Origin(parents[i]) == parent) return true;
    return false;
}

int KVR_dynamicExtension::GetTemporalOrders(int node, KVR_intArray& out) const {
    if (!IsPlateNode(node)) return kOutOfRange;
    out.Flush();
    for (const auto& [order, d] : DefinitionsOf(node))
        if (int status = out.Add(order)) return status;
    return 0;
}

int KVR_dynamicExtension::GetTemporalParents(int node, int order, KVR_intArray& out) const {
    if (order < 1 || !IsPlateNode(node)) return kOutOfRange;
    out.Flush();
    int d = FindDefinition(node, order);
    // An order without a definition is no error; the list is empty and the status 0.
    if (d < 0) return 0;
    const KVR_intArray& parents = *private_->GetParents(d);
    for (int i = std::max(OwnPartStart(node, order), 0); i < parents.NumItems(); ++i)
        if (int status = out.Add(Origin(parents[i]))) return status;
    return 0;
}

// The pointer leads into a private node, so it should be fetched again after structural edits,
// which can delete that node or change its type.
KVR_nodeDefinition* KVR_dynamicExtension::GetTemporalDefinition(int node, int order) {
    int d = FindDefinition(node, order);
    if (d < 0) return nullptr;
    // The caller may read or set the table: its shape must follow the outcome counts as they
    // are now, also after a change that the extension is not told of (SetNumberOfOutcomes).
    KVR_intArray parents(*private_->GetParents(d));
    for (int i = 0; i < parents.NumItems(); ++i) KeepOutcomesInStep(Origin(parents[i]));
    KeepOutcomesInStep(node);
    return DefinitionOf(*private_, d);
}

int KVR_dynamicExtension::SetNumberOfSlices(int n) {
    if (n < 1) return kInconsistentNumbers;
    slices_ = n;
    return 0;
}

// More than a check: on success the private definitions are already changed to suit newType. It
// must run before the owner stores the new type, since the helpers read the old one, and the owner
// has to store it after a 0. A plate node that takes part in a temporal arc is refused whatever
// the new type, even plate again.
int KVR_dynamicExtension::ValidateDynamicType(int node, int newType) {
    if (!owner_->IsValidNodeHandle(node)) return kOutOfRange;
    if (IsPlateNode(node) && (!DefinitionsOf(node).empty() || IsTemporalParentAnywhere(node)))
        return kOutOfRange;
    if (newType < kTemporalNormal || newType > kTemporalPlate) return kInconsistentNumbers;
    const KVR_intArray& parents = *owner_->GetParents(node);
    const KVR_intArray& children = *owner_->GetChildren(node);
    // Together the cases allow these arcs: normal and anchor nodes to any type, plate nodes to
    // plate or terminal, terminal nodes to terminal. A case tests the side of the node where its
    // new type could break this. AnyParentOfType works on child lists too, and a type passed twice
    // stands for a single one.
    switch (newType) {
        case kTemporalNormal:
        case kTemporalAnchor:
            if (AnyParentOfType(parents, kTemporalPlate, kTemporalTerminal)) return kOutOfRange;
            break;
        case kTemporalTerminal:
            if (AnyParentOfType(children, kTemporalPlate, kTemporalNormal) ||
                AnyParentOfType(children, kTemporalAnchor, kTemporalAnchor))
                return kOutOfRange;
            break;
        case kTemporalPlate:
            if (AnyParentOfType(parents, kTemporalTerminal, kTemporalTerminal) ||
                AnyParentOfType(children, kTemporalNormal, kTemporalAnchor))
                return kOutOfRange;
            break;
    }
    // All refusals lie above, so a refused change leaves the private network as it was. A terminal
    // node needs no step here, because the check has just shown that it has no plate children
    // whose definitions could hold it.
    if (newType == kTemporalAnchor)
        RemoveFromTemporalDefinitions(node);
    else if (newType != kTemporalTerminal)
        AddToTemporalDefinitions(node);
    return 0;
}

void KVR_dynamicExtension::AddToTemporalDefinitions(int node) {
    // The owner still reports the old type. An anchor is missing from its children's definitions
    // and has to go in, while normal and plate nodes already stand in the static parts, so a
    // change between those two edits nothing.
    if (owner_->GetDynamicType(node) != kTemporalAnchor) return;
    KVR_intArray children(*owner_->GetChildren(node));
    for (int c = 0; c < children.NumItems(); ++c) {
        int child = children[c];
        if (!IsPlateNode(child)) continue;
        const KVR_intArray& parents = *owner_->GetParents(child);
        // The node itself is not counted, being still an anchor. With owner parents P (normal),
        // the node, and Q (plate), position is 1 and the static part goes from {P, Q} to {P, node,
        // Q}, in the owner's order.
        int position = 0;
        for (int i = 0; i < parents.NumItems() && parents[i] != node; ++i)
            if (IsNormalOrPlate(parents[i])) ++position;
        for (const auto& [order, d] : DefinitionsOf(child)) AddTemporalParent(node, d, position);
    }
}

void KVR_dynamicExtension::RemoveFromTemporalDefinitions(int node) {
    KVR_intArray children(*owner_->GetChildren(node));
    bool removed = false;
    for (int c = 0; c < children.NumItems(); ++c)
        if (IsPlateNode(children[c]) && RemoveStaticParent(node, children[c])) removed = true;
    // The node is passed on because the owner still lists it under its old type, so pruning has to
    // count one static parent less for its children.
    if (removed) PruneTemporalDefinitions(node);
}

// Expects the owner to have the arc already, with the parent last in the child's list. If that
// makes 3 static parents, position is 2: behind the 2 older ones and in front of the first own
// part.
void KVR_dynamicExtension::OnArcAdded(int parent, int child) {
    if (!IsPlateNode(child) || !IsNormalOrPlate(parent)) return;
    int position = CountNormalOrPlateParents(child) - 1;
    for (const auto& [order, d] : DefinitionsOf(child)) AddTemporalParent(parent, d, position);
}

// Called while the owner still has the arc, as RemoveStaticParent requires. An anchor parent, or a
// child without definitions, has nothing to remove and no pruning follows.
void KVR_dynamicExtension::OnArcRemoved(int parent, int child) {
    if (RemoveStaticParent(parent, child)) PruneTemporalDefinitions(parent);
}

void KVR_dynamicExtension::OnNodeDeleted(int node) {
    DeleteDefinitionsOf(node);
    // Deleting a copy takes it out of every definition it served.
    for (auto it = copies_.lower_bound({node, INT_MIN});
         it != copies_.end() && it->first == node;) {
        int h = it->second;
        private_->DeleteNode(h);
        origins_.erase(h);
        it = copies_.erase(it);
    }
    // Definitions whose own part consisted of the deleted node go here. With -1 the owner's lists
    // are taken as final, so the node's outgoing arcs must be gone there already; otherwise a
    // definition with one remaining temporal parent would count as empty.
    PruneTemporalDefinitions(-1);
}

// The arcs must be collected before anything changes and come in ascending order, so a lower
// definition is complete when a higher one copies its parents. Tables of the old definitions are
// not carried over: new ones start from the owner's table or the next lower order. An arc that is
// refused is left out and the rest still go in.
void KVR_dynamicExtension::RebuildDefinitions(int node,
                                              const std::vector<std::pair<int, int>>& arcs) {
    DeleteDefinitionsOf(node);
    for (const auto& [order, parent] : arcs)
        if (!HasTemporalArc(parent, node, order)) AddTemporalArc(parent, node, order);
}

void KVR_dynamicExtension::OnDefinitionTypeChanged(int node) {
    KVR_node* changed = owner_->GetNode(node);
    if (!changed) return;
    int type = changed->GetType();
    // Both records are taken for all definitions, not just this node's, because its copies may be
    // parents in the definitions of other nodes. They must precede ChangeType: once arcs are lost,
    // OwnPartStart no longer finds where an own part begins.
    std::map<int, int> countBefore;
    std::map<int, std::vector<std::pair<int, int>>> arcsBefore;
    for (const auto& [key, d] : definitions_) {
        countBefore[d] = PrivateParentCount(d);
        if (!arcsBefore.count(key.first)) arcsBefore[key.first] = TemporalArcsOf(key.first);
    }
    for (int h : PrivateNodesOf(node))
        if (KVR_node* privateNode = private_->GetNode(h)) privateNode->ChangeType(type);
    // A conversion may have dropped private arcs the owner keeps (a parent the new type
    // refuses in one definition): such definitions no longer start with their static part,
    // so they are made again from the owner's parents and their temporal arcs.
    std::set<int> broken;
    for (const auto& [key, d] : definitions_) {
        auto before = countBefore.find(d);
        if (before != countBefore.end() && PrivateParentCount(d) < before->second)
            broken.insert(key.first);
    }
    // Rebuilding inserts into and erases from definitions_, so it waits until the loop over that
    // map is done.
    for (int n : broken) RebuildDefinitions(n, arcsBefore[n]);
    PruneTemporalDefinitions(-1);
    KeepOutcomesInStep(node);
}

// Called after the owner has the new outcome, so n includes it. Private nodes exactly one behind
// take it at the same position; with n = 4, pos 3 is an append and pos 1 an insertion. Nodes
// further out of step are levelled at the end by KeepOutcomesInStep.
void KVR_dynamicExtension::OnOutcomeInserted(int node, int pos) {
    int n = OutcomeCount(*owner_, node);
    for (int h : PrivateNodesOf(node)) {
        KVR_nodeDefinition* definition = DefinitionOf(*private_, h);
        if (!definition || definition->GetNumberOfOutcomes() != n - 1) continue;
        if (pos + 1 == n)
            definition->AddOutcome(nullptr);
        else
            definition->InsertOutcome(pos, nullptr);
    }
    KeepOutcomesInStep(node);
}

// Called after the owner has dropped the outcome. A private node with exactly one more than the
// owner loses the same position, so the remaining rows stay matched; any other difference is
// levelled at the end.
void KVR_dynamicExtension::OnOutcomeRemoved(int node, int pos) {
    int n = OutcomeCount(*owner_, node);
    std::vector<int> nodes = PrivateNodesOf(node);
    // The definitions first, then the copies.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        KVR_nodeDefinition* definition = DefinitionOf(*private_, *it);
        if (definition && definition->GetNumberOfOutcomes() == n + 1)
            definition->RemoveOutcome(pos);
    }
    KeepOutcomesInStep(node);
}

void KVR_dynamicExtension::OnOutcomesReordered(int node, const KVR_intArray& order) {
    // Counts are levelled first, since the order has one entry per outcome of the owner. A private
    // node that still differs is passed over, as the permutation would not fit it.
    KeepOutcomesInStep(node);
    for (int h : PrivateNodesOf(node)) {
        KVR_nodeDefinition* definition = DefinitionOf(*private_, h);
        if (definition && definition->GetNumberOfOutcomes() == order.NumItems())
            definition->ChangeOrderOfOutcomes(order);
    }
}

int KVR_dynamicExtension::SetPlateLayout(const KVR_rectangle& rect, int leftWidth, int rightWidth) {
    leftWidth_ = leftWidth;
    rightWidth_ = rightWidth;
    // The widths are stored by now, so the returned status concerns the rectangle alone.
    return plate_.Assign(rect);
}

void KVR_dynamicExtension::GetPlateLayout(KVR_rectangle& rect, int& leftWidth,
                                          int& rightWidth) const {
    rect = plate_;
    leftWidth = leftWidth_;
    rightWidth = rightWidth_;
}
