#include "definitions/tables/list.h"

#include <algorithm>

#include "core/base/error_log.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/parent_table.h"
#include "definitions/support/outcome_ids.h"

namespace {

}  // namespace

KVR_list::KVR_list(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
    KVR_list::RebuildFromParents();
    KVR_list::CheckReadiness(0);
}

KVR_list::KVR_list(const KVR_list& other) : KVR_nodeDefinition(other) {
    // As for the CPT: the copy tells no network.
    if (other.IsReady() && ConvertContent(const_cast<KVR_list*>(&other)) == 0)
        FinishConversion(false);
    KVR_list::CheckReadiness(0);
}

KVR_list::~KVR_list() {
    KVR_list::CleanUp(0);
}

int KVR_list::CleanUp(int deep) {
    if (deep) {
        ids_.CleanUp(1);
        numbers_.CleanUp();
    }
    return KVR_list::CheckReadiness(0);
}

int KVR_list::CheckReadiness(int deep) {
    if (deep) ids_.CheckReadiness(1);
    SetReadyBit(ids_.IsReady());
    return 0;
}

int KVR_list::CheckConsistency(int deep) {
    if (deep) ids_.CheckConsistency(1);
    SetConsistentBit(ids_.IsConsistent());
    return 0;
}

// ---- parents ----

int KVR_list::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(parent)) return kOutOfRange;
    int type = KVR_parentTable::NodeType(net, parent);
    if (IsUtilityType(type)) return kOutOfRange;
    return IndexesChildTables(type) ? 0 : kOutOfRange;
}

int KVR_list::RemoveParent(int) {
    return 0;
}
int KVR_list::ParentOutcomeInserted(int, int) {
    return 0;
}
int KVR_list::ParentOutcomeRemoved(int, int) {
    return 0;
}
int KVR_list::ParentOutcomesReordered(int, const KVR_intArray&) {
    return 0;
}

int KVR_list::RemoveInvalidParents() {
    KVR_network* net = GetNetwork();
    int h = GetHandle();
    if (!net || !net->IsValidNodeHandle(h)) return 0;
    KVR_intArray parents(*net->GetParents(h));
    for (int i = 0; i < parents.NumItems(); ++i)
        if (!IndexesChildTables(KVR_parentTable::NodeType(net, parents[i])))
            net->RemoveArc(parents[i], h);
    return 0;
}

int KVR_list::RebuildFromParents() {
    while (ids_.NumItems() < 2) {
        int status = ids_.AddUnique("Choice", ids_.NumItems());
        if (status) return status;
    }
    CheckReadiness(0);
    OfferParents(GetNetwork(), GetHandle(), [this](int p) { return AddParent(p); });
    return 0;
}

int KVR_list::GetSize() {
    return ids_.NumItems();
}

// ---- conversion ----

int KVR_list::CopyFrom(KVR_nodeDefinition* src) {
    return ConvertFrom(src);
}

int KVR_list::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return 0;
    int status = ConvertContent(src);
    return status ? status : FinishConversion();
}

int KVR_list::ConvertContent(KVR_nodeDefinition* src) {
    int type = src->GetType();
    bool takesNothing = type == kTypeNone || IsEquationType(type) || type == kTypeTable;
    bool takesOutcomes = type == kTypeCpt || type == kTypeTruthTable || IsNoisyType(type);
    if (!takesNothing && !takesOutcomes && type != kType) return kOutOfRange;

    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    KVR_idArray* names = src->GetOutcomesNames();
    KVR_idArray copy;
    if (!takesNothing && names && CopyRepairedIds(*names, copy) == 0) ids_.Assign(copy);
    // A copy of a decision keeps its numbers along with its choices.
    if (type == kType) {
        KVR_doubleArray* numbers = nullptr;
        if (src->GetDefinitionItems(&numbers) == 0 && numbers) numbers_.Assign(*numbers);
    }
    if (takesOutcomes && GetNetwork()) GetNetwork()->RemoveAllParents(GetHandle());
    // Sources without outcomes leave the two generated choices of the rebuild.
    return RebuildFromParents();
}

// ---- choices ----

int KVR_list::AddOutcome(const char* name) {
    if (!IsReady()) return kNotReady;
    return InsertOutcome(ids_.NumItems(), name);
}

int KVR_list::InsertOutcome(int pos, const char* name) {
    if (!IsReady()) return kNotReady;
    if (pos < 0 || pos > ids_.NumItems()) return kOutOfRange;
    if (ids_.Insert(pos, name) != 0) {
        int status = ids_.InsertUnique("Choice", ids_.NumItems(), pos);
        if (status) return status;
    }
    return NotifyOutcomeAdded(pos);
}

int KVR_list::RemoveOutcome(int pos) {
    if (!IsReady()) return kNotReady;
    if (ids_.NumItems() < 3 || pos < 0 || pos >= ids_.NumItems()) return kOutOfRange;
    return NotifyOutcomeDeleted(pos, ids_);
}

int KVR_list::GetNumberOfOutcomes() {
    return ids_.NumItems();
}

int KVR_list::RenameOutcome(int pos, const char* name) {
    if (!IsReady()) return kNotReady;
    if (pos < 0 || pos >= ids_.NumItems()) return kOutOfRange;
    return ids_.SetString(pos, name);
}

int KVR_list::RenameOutcomes(const KVR_stringArray& names) {
    if (!IsReady()) return kNotReady;
    int status = RenameIds(ids_, names);
    return status ? status : CheckReadiness(0);
}

KVR_idArray* KVR_list::GetOutcomesNames() {
    return &ids_;
}

int KVR_list::ChangeOrderOfOutcomes(const KVR_intArray& order) {
    int n = ids_.NumItems();
    if (PermutationLength(order, n, n) < 0) return kOutOfRange;
    int status = ids_.ChangeOrder(order);
    if (status) return status;
    // The numbers follow the choices when there is one per choice; numbers of another
    // length are not indexed by choice and stay as they are.
    if (numbers_.NumItems() == n || (numbers_.NumItems() == 0 && numbers_.GetSize() == n))
        numbers_.ChangeOrder(order);
    return NotifyOutcomesReordered(order);
}

int KVR_list::SetNumberOfOutcomes(int n) {
    if (HasChildren(*this)) return kNodeHasChildren;
    n = std::max(n, 2);
    if (n > KVR_Dmatrix::kMaxCells) return kOutOfMemory;
    KVR_idArray ids;
    if (int status = GenerateIds("Choice", n, ids)) return status;
    return AdoptChoices(ids);
}

int KVR_list::SetNumberOfOutcomes(const KVR_stringArray& names) {
    if (HasChildren(*this)) return kNodeHasChildren;
    if (!names.IsReady()) return kNotReady;
    KVR_idArray ids;
    if (CopyRepairedIds(names, ids) != 0) return SetNumberOfOutcomes(names.NumItems());
    return AdoptChoices(ids);
}

int KVR_list::AdoptChoices(KVR_idArray& ids) {
    CleanUp(1);
    int status = ids_.Assign(ids);
    if (status) return status;
    if ((status = RebuildFromParents()) != 0) return status;
    return FollowNewOutcomes(*this);
}

// ---- strings and numbers ----

int KVR_list::GetDefinitionStrings(KVR_stringArray** out) {
    if (!out) return kOutOfRange;
    *out = &ids_;
    return 0;
}

int KVR_list::GetDefinitionItems(KVR_doubleArray** out) {
    if (!out) return kOutOfRange;
    *out = &numbers_;
    return 0;
}

int KVR_list::SetDefinitionStrings(const KVR_stringArray& names) {
    // One name per choice, or the choices and their count would part.
    if (!names.IsReady() || names.NumItems() != ids_.NumItems()) return kOutOfRange;
    for (int i = 0; i < names.NumItems(); ++i)
        if (!names[i]) return kOutOfRange;
    int status = ids_.AssignStrings(names);
    CheckReadiness(0);
    return status;
}

int KVR_list::SetDefinitionItems(const KVR_doubleArray& items) {
    return numbers_.Assign(items);
}
