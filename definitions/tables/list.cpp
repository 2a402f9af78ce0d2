/*
 * Holds a decision node's choices as an outcome set, plus a free list of numbers that matters to
 * no check here. Parents are only judged, never stored: AddParent answers whether an arc is
 * acceptable, and the other parent edits have nothing to update. Conversion empties the
 * definition, takes the source's names where it has usable ones, and lets the rebuild fill the
 * list up to two choices. The numbers come along only from another list, and later follow the
 * choices only when these are reordered.
 */
#include "definitions/tables/list.h"

#include <algorithm>

#include "core/base/error_log.h"
#include "core/base/limits.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/parent_table.h"

namespace {

// A count of choices is raised to two, and is as long as a table may be.
int FitsChoiceList(const KVR_nodeDefinition&, int count) {
    // No table is built for the choices, so the definition itself is not consulted; the cell limit
    // simply bounds the length of the list.
    return count > vorne::kMaxTableCells ? kOutOfMemory : kNoError;
}

const vorne::OutcomeRules kOutcomeRules = {
    "Choice",         // generatedName
    2,                // fewestCount
    true,             // raiseToFewest
    &FitsChoiceList,  // fitsTables
    false,            // checkNamedCount
    false,            // namesAfterCount
    false,            // renameExactly
};

}  // namespace

// The numbers follow the choices when there is one per choice; numbers of another length are
// not indexed by choice and stay as they are. They have no slot of a new choice.
class KVR_list::ChoiceNumbers final : public vorne::OutcomeData {
  public:
    explicit ChoiceNumbers(KVR_doubleArray& numbers) : numbers_(numbers) {}
    int Insert(int) override { return kNoError; }
    int Remove(int) override { return kNoError; }
    int Reorder(const KVR_intArray& order) override {
        int n = order.NumItems();
        // Numbers whose item count is 0 but whose size is n are moved as well. With 3 numbers and
        // 4 choices neither test holds, and the numbers keep their order.
        if (numbers_.NumItems() == n || (numbers_.NumItems() == 0 && numbers_.GetSize() == n))
            numbers_.ChangeOrder(order);
        // The numbers never hold up the choices: the answer is the same whether they were moved or
        // not.
        return kNoError;
    }

  private:
    KVR_doubleArray& numbers_;
};

KVR_list::KVR_list(int handle, KVR_network* net)
    : KVR_nodeDefinition(handle, net), outcomes_(kOutcomeRules) {
    // Inside a constructor the virtual calls made by the rebuild stay in this class, so its own
    // AddParent judges the parents.
    KVR_list::RebuildFromParents();
    KVR_list::CheckReadiness(0);
}

KVR_list::KVR_list(const KVR_list& other) : KVR_nodeDefinition(other), outcomes_(kOutcomeRules) {
    // As for the CPT: the copy tells no network.
    if (other.IsReady() && ConvertContent(const_cast<KVR_list*>(&other)) == 0)
        FinishConversion(false);
    KVR_list::CheckReadiness(0);
}

KVR_list::~KVR_list() {
    // A shallow clean-up only recomputes the ready bit; the members release their own storage.
    KVR_list::CleanUp(0);
}

int KVR_list::CleanUp(int deep) {
    if (deep) {
        Ids().CleanUp(1);
        numbers_.CleanUp();
    }
    return KVR_list::CheckReadiness(0);
}

int KVR_list::CheckReadiness(int deep) {
    if (deep) Ids().CheckReadiness(1);
    // Rests on the names alone. The numbers may be absent or of another length without making the
    // definition unready.
    SetReadyBit(Ids().IsReady());
    return 0;
}

int KVR_list::CheckConsistency(int deep) {
    // Without deep the names are not examined again, and the bit repeats what their last check
    // found.
    if (deep) Ids().CheckConsistency(1);
    SetConsistentBit(Ids().IsConsistent());
    return 0;
}

// ---- parents ----

int KVR_list::AddParent(int parent) {
    // Nothing is recorded for an accepted parent; the return value is the whole result. The ready
    // test comes first, so an unready list answers kNotReady for any handle.
    if (!IsReady()) return kNotReady;
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(parent)) return kOutOfRange;
    int type = KVR_parentTable::NodeType(net, parent);
    if (IsUtilityType(type)) return kOutOfRange;
    return IndexesChildTables(type) ? 0 : kOutOfRange;
}

int KVR_list::RemoveParent(int) {
    // The list keeps no entry per parent, so this and the three parent outcome edits below have
    // nothing to change.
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
    // Works on a copy because RemoveArc changes the network's own parent list, and walking that
    // one would skip entries.
    KVR_intArray parents(*net->GetParents(h));
    for (int i = 0; i < parents.NumItems(); ++i)
        if (!IndexesChildTables(KVR_parentTable::NodeType(net, parents[i])))
            net->RemoveArc(parents[i], h);
    return 0;
}

int KVR_list::RebuildFromParents() {
    // The names are filled up before readiness is checked, and readiness before the parents are
    // offered, because AddParent refuses while the list is not ready. The numbers are not touched,
    // so those taken by a conversion survive the rebuild.
    if (int status = outcomes_.FillTo(2)) return status;
    CheckReadiness(0);
    OfferParents(GetNetwork(), GetHandle(), [this](int p) { return AddParent(p); });
    return 0;
}

int KVR_list::GetSize() {
    return Ids().NumItems();
}

// ---- conversion ----

int KVR_list::CopyFrom(KVR_nodeDefinition* src) {
    return ConvertFrom(src);
}

int KVR_list::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    // ConvertContent empties this definition first, so converting from itself would lose the
    // choices.
    if (src == this) return 0;
    int status = ConvertContent(src);
    return status ? status : FinishConversion();
}

int KVR_list::ConvertContent(KVR_nodeDefinition* src) {
    int type = src->GetType();
    bool takesNothing = type == kTypeNone || IsEquationType(type) || type == kTypeTable;
    bool takesOutcomes = type == kTypeCpt || type == kTypeTruthTable || IsNoisyType(type);
    // Gates and the MAU type fall through to this refusal. It stands before CleanUp, so a refused
    // source leaves choices and numbers as they were.
    if (!takesNothing && !takesOutcomes && type != kType) return kOutOfRange;

    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    KVR_idArray* names = src->GetOutcomesNames();
    KVR_idArray copy;
    // Names that cannot be repaired leave the list empty, and the rebuild then generates two
    // choices.
    if (!takesNothing && names && vorne::CopyRepairedIds(*names, copy) == 0) Ids().Assign(copy);
    // A copy of a decision keeps its numbers along with its choices.
    if (type == kType) {
        KVR_doubleArray* numbers = nullptr;
        if (src->GetDefinitionItems(&numbers) == 0 && numbers) numbers_.Assign(*numbers);
    }
    // A chance node's parents conditioned its table and are not information for a decision, so
    // their arcs go before the rebuild offers them. A source that is itself a list keeps its arcs.
    if (takesOutcomes && GetNetwork()) GetNetwork()->RemoveAllParents(GetHandle());
    // Sources without outcomes leave the two generated choices of the rebuild.
    return RebuildFromParents();
}

// ---- choices ----

int KVR_list::AddOutcome(const char* name) {
    return outcomes_.Add(*this, name);
}

int KVR_list::InsertOutcome(int pos, const char* name) {
    // Without a numbers adapter an insertion leaves the numbers alone, and so does a removal.
    // Their count can then differ from that of the choices, which the reorder allows for.
    return outcomes_.Insert(*this, nullptr, pos, name);
}

int KVR_list::RemoveOutcome(int pos) {
    return outcomes_.Remove(*this, nullptr, pos);
}

int KVR_list::GetNumberOfOutcomes() {
    return outcomes_.Count();
}

int KVR_list::RenameOutcome(int pos, const char* name) {
    return outcomes_.Rename(*this, pos, name);
}

int KVR_list::RenameOutcomes(const KVR_stringArray& names) {
    return outcomes_.RenameAll(*this, names);
}

KVR_idArray* KVR_list::GetOutcomesNames() {
    return &outcomes_.Ids();
}

int KVR_list::ChangeOrderOfOutcomes(const KVR_intArray& order) {
    // Lets the numbers take the same order: with order (2, 0, 1), numbers 5, 6, 7 become 7, 5, 6.
    ChoiceNumbers numbers(numbers_);
    return outcomes_.Reorder(*this, &numbers, order);
}

int KVR_list::SetNumberOfOutcomes(int n) {
    return outcomes_.SetCount(*this, n);
}

int KVR_list::SetNumberOfOutcomes(const KVR_stringArray& names) {
    return outcomes_.SetNames(*this, names);
}

// ---- strings and numbers ----

int KVR_list::GetDefinitionStrings(KVR_stringArray** out) {
    if (!out) return kOutOfRange;
    *out = &Ids();
    return 0;
}

int KVR_list::GetDefinitionItems(KVR_doubleArray** out) {
    if (!out) return kOutOfRange;
    *out = &numbers_;
    return 0;
}

int KVR_list::SetDefinitionStrings(const KVR_stringArray& names) {
    // One name per choice, or the choices and their count would part.
    if (!names.IsReady() || names.NumItems() != Ids().NumItems()) return kOutOfRange;
    // Every slot is checked before the first name is assigned, so a refused list changes nothing.
    for (int i = 0; i < names.NumItems(); ++i)
        if (!names[i]) return kOutOfRange;
    // The names are not repaired here, unlike in a conversion. Duplicates or invalid identifiers
    // show only when CheckConsistency is run with deep set.
    int status = Ids().AssignStrings(names);
    CheckReadiness(0);
    return status;
}

int KVR_list::SetDefinitionItems(const KVR_doubleArray& items) {
    // Any length is taken. Only numbers that match the count of choices will move when the choices
    // are reordered.
    return numbers_.Assign(items);
}
