// The node table of KVR_network: lookup, identifiers, nodes, arcs, cost arcs and targets.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/ascii.h"
#include "core/base/error_log.h"
#include "core/cases/evidence_case.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "core/values/node_value.h"

namespace {

constexpr const char* kTestGroupCost = "DIAG_TESTGROUPCOST";

// The arc lists of one end: the cost lists for kind 1, the normal ones for any other kind.
KVR_intArray& ParentList(KVR_nodeEntry& e, int kind) {
    return kind == KVR_network::kCostArc ? e.costParents : e.parents;
}
KVR_intArray& ChildList(KVR_nodeEntry& e, int kind) {
    return kind == KVR_network::kCostArc ? e.costChildren : e.children;
}

}  // namespace

// ---- table access ----

KVR_nodeEntry* KVR_network::GetEntry(int h) {
    return (h >= 0 && h < GetCapacity()) ? &Entry(h) : nullptr;
}

const KVR_nodeEntry* KVR_network::GetEntry(int h) const {
    return (h >= 0 && h < GetCapacity()) ? &Entry(h) : nullptr;
}

int KVR_network::IsValidNodeHandle(int h) const {
    return h >= 0 && h < GetCapacity() && !Entry(h).IsFree();
}

KVR_node* KVR_network::GetNode(int h) const {
    return IsValidNodeHandle(h) ? Entry(h).node.get() : nullptr;
}

int KVR_network::FirstOccupiedFrom(int from) const {
    for (int i = from; i < GetCapacity(); ++i)
        if (!Entry(i).IsFree()) return i;
    return kOutOfRange;
}

int KVR_network::GetFirstNode() const {
    return FirstOccupiedFrom(0);
}

int KVR_network::GetNextNode(int h) const {
    if (h < 0) return kOutOfRange;
    return FirstOccupiedFrom(h + 1);
}

int KVR_network::GetLastNode() const {
    for (int i = GetCapacity() - 1; i >= 0; --i)
        if (!Entry(i).IsFree()) return i;
    return kOutOfRange;
}

int KVR_network::GetAllNodes(KVR_intArray& out) const {
    for (int i = 0; i < GetCapacity(); ++i) {
        if (Entry(i).IsFree()) continue;
        int status = out.Add(i);
        if (status) return status;
    }
    return 0;
}

// ---- identifiers ----

void KVR_network::NoteIdChange(int h) const {
    pendingIds_.push_back(h);
}

void KVR_network::SyncIdIndex() const {
    for (int h : pendingIds_) {
        KVR_node* node = GetNode(h);
        idIndex_.Set(h, node ? node->GetId() : nullptr);
    }
    pendingIds_.clear();
}

void KVR_network::RebuildIdIndex() const {
    pendingIds_.clear();
    idIndex_.Clear();
    for (int h = 0; h < GetCapacity(); ++h)
        if (!Entry(h).IsFree()) idIndex_.Set(h, Entry(h).node->GetId());
}

int KVR_network::FindNode(const char* id) const {
    if (!id) return kOutOfRange;
    SyncIdIndex();
    int h = idIndex_.Lowest(id);
    if (h < 0) return kOutOfRange;
    KVR_node* node = GetNode(h);
    if (node && node->GetId() && std::strcmp(node->GetId(), id) == 0) return h;
    // An identifier changed behind the network's back (a header cleaned up directly): file
    // every node anew and answer from the fresh index.
    RebuildIdIndex();
    h = idIndex_.Lowest(id);
    return h >= 0 ? h : kOutOfRange;
}

int KVR_network::IdInUse(const char* id, int exceptHandle) const {
    if (!id) return 0;
    if (id[0] == '@') return 0;
    SyncIdIndex();
    if (idIndex_.UsedByOther(id, exceptHandle)) return 1;
    return submodels_ && submodels_->NamesOtherSubmodel(id) ? 1 : 0;
}

std::string KVR_network::MakeDefaultNodeId() const {
    // Counting up from the node count ends after at most one probe per identifier in use.
    for (long long n = numNodes_;; ++n) {
        std::string candidate = "Node" + std::to_string(n);
        if (!IdInUse(candidate.c_str(), -1)) return candidate;
    }
}

int KVR_network::MakeDefaultNodeId(char* out) const {
    std::string id = MakeDefaultNodeId();
    std::memcpy(out, id.c_str(), id.size() + 1);
    return 0;
}

bool KVR_network::CheckIdChange(int h, const char* oldId, const char* newId) {
    if (oldId && newId && std::strcmp(oldId, newId) == 0) return true;
    if (!(loadFlags_ & kSkipIdTest) && IdInUse(newId, h)) return false;
    if (IsValidNodeHandle(h)) {
        // A definition told of the change may edit arcs; walk a copy of the children.
        KVR_intArray children(Entry(h).children);
        for (int i = 0; i < children.NumItems(); ++i) {
            KVR_node* child = GetNode(children[i]);
            if (child && child->GetDefinition())
                child->GetDefinition()->ParentIdChanged(h, oldId, newId);
        }
        if (oldId && *oldId) TellEquationsOfRename(h, oldId, newId);
    }
    NoteIdChange(h);
    return true;
}

void KVR_network::TellEquationsOfRename(int h, const char* oldId, const char* newId) {
    // Equations name nodes by identifier, and not only their parents: a node's own equation
    // names the node, a simultaneous equation the other nodes of its coupled set. Each
    // equation node that did not hear of the rename as a child hears of it here, through the
    // same call (which may name the node itself).
    for (int n = GetFirstNode(); n >= 0; n = GetNextNode(n)) {
        KVR_nodeDefinition* definition = GetNode(n)->GetDefinition();
        if (!definition || !IsEquationType(definition->GetType())) continue;
        if (n != h && Entry(h).children.IsInList(n)) continue;
        definition->ParentIdChanged(h, oldId, newId);
    }
}

// ---- arc lists ----

KVR_intArray* KVR_network::GetParents(int h, int kind) {
    KVR_nodeEntry* e = GetEntry(h);
    if (!e) {
        emptyList_.Flush();
        return &emptyList_;
    }
    return &ParentList(*e, kind);
}

KVR_intArray* KVR_network::GetChildren(int h, int kind) {
    KVR_nodeEntry* e = GetEntry(h);
    if (!e) {
        emptyList_.Flush();
        return &emptyList_;
    }
    return &ChildList(*e, kind);
}

int KVR_network::NumberOfParents(int h, int kind) const {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    const KVR_nodeEntry& e = Entry(h);
    return kind == kCostArc ? e.costParents.NumItems() : e.parents.NumItems();
}

int KVR_network::NumberOfChildren(int h, int kind) const {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    const KVR_nodeEntry& e = Entry(h);
    return kind == kCostArc ? e.costChildren.NumItems() : e.children.NumItems();
}

int KVR_network::IsAdjacent(int a, int b) const {
    if (!GetEntry(a) || !GetEntry(b)) return 0;
    // The arc lists of both ends always agree, so the shorter side answers: a hub with
    // thousands of children costs nothing when its children are tested one by one.
    const KVR_nodeEntry& ea = Entry(a);
    const KVR_nodeEntry& eb = Entry(b);
    if (ea.parents.NumItems() + ea.children.NumItems() <=
        eb.parents.NumItems() + eb.children.NumItems())
        return ea.parents.IsInList(b) || ea.children.IsInList(b);
    return eb.children.IsInList(a) || eb.parents.IsInList(a);
}

int KVR_network::GetDynamicType(int h) const {
    const KVR_nodeEntry* e = GetEntry(h);
    return e ? e->dynamicType : kOutOfRange;
}

int KVR_network::SetDynamicType(int h, int type) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    int oldType = Entry(h).dynamicType;
    if (oldType == type) return 0;
    KVR_dynamicExtension* extension = GetDynamicExtension();
    if (!extension) return kOutOfMemory;
    int status = extension->ValidateDynamicType(h, type);
    if (status) return status;
    Entry(h).dynamicType = type;
    caseList_->OnDynamicTypeChanged(h, oldType);
    return 0;
}

// ---- nodes ----

int KVR_network::GrowNodeTable() {
    // The table's capacity grows by growBy entries; the deque keeps the old ones in place.
    entries_.resize(entries_.size() + static_cast<size_t>(growBy_));
    return 0;
}

int KVR_network::FindFreeEntry() {
    if (numNodes_ < GetCapacity()) {
        if (Entry(numNodes_).IsFree()) return numNodes_;
        for (int i = 0; i < GetCapacity(); ++i)
            if (Entry(i).IsFree()) return i;
    }
    // Full (or the count disagrees with the table): the first new entry is taken.
    int first = GetCapacity();
    int status = GrowNodeTable();
    if (status) return status;
    return first;
}

int KVR_network::AddNode(int type, const char* id) {
    std::string defaultId;
    if (!id) {
        defaultId = MakeDefaultNodeId();
        id = defaultId.c_str();
    } else if (!(loadFlags_ & kSkipIdTest) && IdInUse(id, -1)) {
        return kOutOfRange;
    }
    // The asked text outlives a default identifier made below: it becomes the name.
    std::string asked = id;

    int h = FindFreeEntry();
    if (h < 0) return h;
    std::unique_ptr<KVR_node> node(new (std::nothrow) KVR_node(0, h, this));
    if (!node) return kOutOfMemory;
    KVR_nodeEntry& entry = Entry(h);
    entry.node = std::move(node);
    entry.dynamicType = 0;
    KVR_node* n = entry.node.get();

    if (n->SetId(asked.c_str()) != 0) {
        std::string fresh = MakeDefaultNodeId();
        if (n->SetId(fresh.c_str()) != 0) {
            Entry(h).Release();
            idIndex_.Remove(h);
            return kOutOfRange;
        }
    }
    n->Header()->SetName(asked.c_str());
    Entry(h).flags = 0;
    ++numNodes_;
    SyncIdIndex();

    int status = n->CreateDefinition(type);
    if (status) KVR_errorLog::Instance()->ReportError(status);
    status = n->CreateValue(type);
    if (status) KVR_errorLog::Instance()->ReportError(status);
    n->InitScreenInfo();
    n->CheckReadiness(1);
    return h;
}

bool KVR_network::HasArc(int parent, int child, int kind) const {
    const KVR_intArray& children =
        kind == kCostArc ? Entry(parent).costChildren : Entry(parent).children;
    const KVR_intArray& parents =
        kind == kCostArc ? Entry(child).costParents : Entry(child).parents;
    return children.NumItems() <= parents.NumItems() ? children.IsInList(child) != 0
                                                     : parents.IsInList(parent) != 0;
}

int KVR_network::LinkArc(int parent, int child, int kind) {
    int status = ChildList(Entry(parent), kind).Add(child);
    if (status) return status;
    status = ParentList(Entry(child), kind).Add(parent);
    if (status) ChildList(Entry(parent), kind).DeleteByContent(child);
    return status;
}

void KVR_network::UnlinkArc(int parent, int child, int kind) {
    if (KVR_nodeEntry* p = GetEntry(parent)) ChildList(*p, kind).DeleteByContent(child);
    if (KVR_nodeEntry* c = GetEntry(child)) ParentList(*c, kind).DeleteByContent(parent);
}

void KVR_network::DetachAllArcs(int h) {
    // Always the first arc of a list, so that every removal sees the lists as they are; a
    // removal that is refused still takes the arc out, so the loop ends and no other node
    // keeps a handle of the deleted node.
    while (Entry(h).children.NumItems() > 0) {
        int child = Entry(h).children[0];
        if (RemoveArc(h, child, kNormalArc) != 0) UnlinkArc(h, child, kNormalArc);
    }
    while (Entry(h).parents.NumItems() > 0) {
        int parent = Entry(h).parents[0];
        if (RemoveArc(parent, h, kNormalArc) != 0) UnlinkArc(parent, h, kNormalArc);
    }
    while (Entry(h).costChildren.NumItems() > 0) {
        int child = Entry(h).costChildren[0];
        if (RemoveCostArc(h, child) != 0) UnlinkArc(h, child, kCostArc);
    }
    while (Entry(h).costParents.NumItems() > 0) {
        int parent = Entry(h).costParents[0];
        if (RemoveCostArc(parent, h) != 0) UnlinkArc(parent, h, kCostArc);
    }
}

void KVR_network::PruneDanglingHandles() {
    auto prune = [this](KVR_intArray& list) {
        for (int i = list.NumItems() - 1; i >= 0; --i)
            if (!IsValidNodeHandle(list[i])) list.Delete(i);
    };
    for (KVR_nodeEntry& e : entries_) {
        if (e.IsFree()) {
            e.Release();
            continue;
        }
        prune(e.parents);
        prune(e.children);
        prune(e.costParents);
        prune(e.costChildren);
    }
}

int KVR_network::DeleteNode(int h) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    DetachAllArcs(h);
    // A callback of the removals may already have deleted the node.
    if (!IsValidNodeHandle(h)) return 0;
    if (Entry(h).IsTarget()) --numTargets_;
    Entry(h).Release();
    idIndex_.Remove(h);
    caseList_->OnNodeDeleted(h);
    if (extension_) extension_->OnNodeDeleted(h);
    --numNodes_;
    return 0;
}

// ---- arcs ----

int KVR_network::AddArc(int parent, int child, int kind) {
    return kind == kCostArc ? AddCostArc(parent, child) : AddNormalArc(parent, child, true);
}

int KVR_network::AddArcWithoutCycleTest(int parent, int child) {
    return AddNormalArc(parent, child, false);
}

int KVR_network::AddNormalArc(int parent, int child, bool testCycle) {
    if (!IsValidNodeHandle(parent) || !IsValidNodeHandle(child) || parent == child)
        return kOutOfRange;
    if (IsAdjacent(parent, child)) return kOutOfRange;
    if (loadFlags_ & kSkipCycleTest)
        mayHoldCycle_ = true;
    else if (testCycle && CreatesCycle(parent, child) != 0)
        return kOutOfRange;

    int parentType = Entry(parent).dynamicType;
    int childType = Entry(child).dynamicType;
    if (parentType == kTemporalTerminal && childType != kTemporalTerminal) return kWrongNodeType;
    if (parentType == kTemporalPlate && childType != kTemporalPlate &&
        childType != kTemporalTerminal)
        return kWrongNodeType;

    if (int status = LinkArc(parent, child, kNormalArc)) return status;
    KVR_nodeDefinition* definition = GetNode(child)->GetDefinition();
    if (!definition || definition->AddParent(parent) != 0) {
        UnlinkArc(parent, child, kNormalArc);
        return KVR_errorLog::Instance()->ReportError(kWrongNodeType, "Arc rejected by child node");
    }
    if (extension_) extension_->OnArcAdded(parent, child);
    OnArcAdded(parent, child);
    return 0;
}

int KVR_network::AddCostArc(int parent, int child) {
    if (!IsValidNodeHandle(parent) || !IsValidNodeHandle(child) || parent == child)
        return kOutOfRange;
    // The cost table is made (when the child has none yet) before the arc is linked: it is
    // built from the cost parents there are, and then told of the new one.
    KVR_nodeCost* cost = GetNode(child)->GetCost();
    if (int status = LinkArc(parent, child, kCostArc)) return status;
    if (!cost || cost->AddParent(parent) != 0) {
        UnlinkArc(parent, child, kCostArc);
        return KVR_errorLog::Instance()->ReportError(kOutOfRange, "Arc cannot be added");
    }
    OnArcAdded(parent, child);
    return 0;
}

int KVR_network::RemoveArc(int parent, int child, int kind) {
    if (kind == kCostArc) return RemoveCostArc(parent, child);
    if (!IsValidNodeHandle(parent) || !IsValidNodeHandle(child) || parent == child)
        return kOutOfRange;
    if (!HasArc(parent, child, kNormalArc)) return kOutOfRange;
    if (extension_) extension_->OnArcRemoved(parent, child);
    if (KVR_node* node = GetNode(child))
        if (KVR_nodeDefinition* definition = node->GetDefinition())
            definition->RemoveParent(parent);
    UnlinkArc(parent, child, kNormalArc);
    OnArcRemoved(parent, child);
    return 0;
}

int KVR_network::RemoveCostArc(int parent, int child) {
    if (!IsValidNodeHandle(parent) || !IsValidNodeHandle(child) || parent == child)
        return kOutOfRange;
    // The arc must be there: a cost table asked to drop a parent it does not have would
    // lose a dimension that belongs to another parent.
    if (!HasArc(parent, child, kCostArc)) return kOutOfRange;
    if (KVR_nodeCost* cost = GetNode(child)->GetCost()) cost->RemoveParent(parent);
    Entry(parent).costChildren.DeleteByContent(child);
    if (Entry(parent).costChildren.NumItems() == 0 && IsTestGroupCost(parent) == 1)
        RemoveTestGroupCost(parent);
    Entry(child).costParents.DeleteByContent(parent);
    OnArcRemoved(parent, child);
    return 0;
}

int KVR_network::RemoveAllParents(int h) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    while (IsValidNodeHandle(h) && Entry(h).parents.NumItems() > 0) {
        int status = RemoveArc(Entry(h).parents[0], h, kNormalArc);
        if (status) return status;
    }
    return 0;
}

int KVR_network::ChangeOrderOfParents(int h, const KVR_intArray& order) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    int status = Entry(h).parents.ChangeOrder(order);
    if (status) return status;
    if (KVR_nodeDefinition* definition = GetNode(h)->GetDefinition())
        definition->ReorderParents(order);
    return 0;
}

// ---- targets ----

int KVR_network::SetTarget(int h) {
    if (!IsValidNodeHandle(h) || Entry(h).IsTarget()) return kOutOfRange;
    Entry(h).flags |= KVR_nodeEntry::kTarget;
    ++numTargets_;
    return 0;
}

int KVR_network::UnsetTarget(int h) {
    if (!IsValidNodeHandle(h) || !Entry(h).IsTarget()) return kOutOfRange;
    Entry(h).flags &= ~KVR_nodeEntry::kTarget;
    --numTargets_;
    return 0;
}

int KVR_network::IsTarget(int h) const {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    return Entry(h).IsTarget() ? 1 : 0;
}

int KVR_network::ClearAllTargets() {
    for (KVR_nodeEntry& e : entries_) e.flags &= ~KVR_nodeEntry::kTarget;
    numTargets_ = 0;
    return 0;
}

// ---- node queries ----

int KVR_network::FilterNodesByType(const KVR_intArray& list, int mask, KVR_intArray& out) const {
    out.CleanUp();
    for (int i = 0; i < list.NumItems(); ++i) {
        KVR_node* node = GetNode(list[i]);
        if (!node || !node->GetDefinition()) continue;
        if (node->GetDefinition()->GetType() & mask) {
            int status = out.Add(list[i]);
            if (status) return status;
        }
    }
    return 0;
}

int KVR_network::GetDiscreteParents(int h, KVR_intArray& out, int kind) {
    if (kind != 0 && kind != kCostArc) return 0;
    if (!GetEntry(h)) {
        out.CleanUp();
        return kOutOfRange;
    }
    // Filtered from a copy: out may be the very list that is filtered.
    KVR_intArray parents(kind == kCostArc ? Entry(h).costParents : Entry(h).parents);
    return FilterNodesByType(parents, 16, out);
}

int KVR_network::GetEvidenceNodes(KVR_intArray& out) const {
    for (int h = 0; h < GetCapacity(); ++h) {
        KVR_node* node = GetNode(h);
        if (!node || !node->GetValue()) continue;
        if (node->GetValue()->GetValueFlags() &
            (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence)) {
            int status = out.Add(h);
            if (status) return status;
        }
    }
    return 0;
}

int KVR_network::IsTestGroupCost(int h) const {
    KVR_node* node = GetNode(h);
    if (!node) return kOutOfRange;
    KVR_userProperties& properties = node->GetInfo()->GetUserProperties();
    int i = properties.FindProperty(kTestGroupCost);
    if (i < 0) return 0;
    const char* value = properties.GetPropertyValue(i);
    return value && vorne::EqualsIgnoringCase(value, "True") ? 1 : 0;
}

int KVR_network::RemoveTestGroupCost(int h) {
    KVR_userProperties& properties = GetNode(h)->GetInfo()->GetUserProperties();
    int i = properties.FindProperty(kTestGroupCost);
    return i < 0 ? 0 : properties.DeleteProperty(i);
}
