/*
 * Carries out outcome edits for a definition that keeps its own identifiers. Inserting, removing
 * and reordering change the per-outcome data first, then the identifiers, and end with the owner's
 * notifications; when the identifiers refuse an insertion or a new order, the data edit is undone.
 * Replacing the whole list goes through Adopt instead, which rebuilds the owner and sends a single
 * event. Checks that can refuse a replacement come before Adopt, because Adopt does not restore
 * the old state.
 */
#include "core/node/outcome_set.h"

#include <string>

#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"

namespace vorne {

namespace {

// Gives the order that undoes order, which must be a permutation of 0 to n-1. For {2, 0, 1} the
// result is {1, 2, 0}: applying one after the other puts each outcome back in its place.
KVR_intArray InverseOf(const KVR_intArray& order, int n) {
    KVR_intArray inverse(n);
    for (int i = 0; i < n; ++i) inverse[order[i]] = i;
    inverse.SetNumberOfItems(n);
    return inverse;
}

}  // namespace

// The current count serves as the number offered for the next name, so a list of one outcome
// filled to two is offered base and 1. Existing identifiers stay, and a list already long enough
// is left alone.
int OutcomeSet::FillTo(int count) {
    while (Count() < count)
        if (int status = ids_.AddUnique(rules_->generatedName, Count())) return status;
    return kNoError;
}

int OutcomeSet::Add(KVR_nodeDefinition& owner, const char* name) {
    if (!owner.IsReady()) return kNotReady;
    return owner.InsertOutcome(Count(), name);
}

// A pos equal to the count appends. The status of the notifications is returned as it is: a
// failure there does not take the inserted outcome out again.
int OutcomeSet::Insert(KVR_nodeDefinition& owner, OutcomeData* data, int pos, const char* name) {
    if (!owner.IsReady()) return kNotReady;
    if (pos < 0 || pos > Count()) return kOutOfRange;
    int status = data ? data->Insert(pos) : kNoError;
    if (status) return status;
    // A name that is taken or no identifier gives way to a generated one.
    if (ids_.Insert(pos, name) != kNoError)
        status = ids_.InsertUnique(rules_->generatedName, ids_.NumItems(), pos);
    if (status) {
        // Takes out the slice opened above, so that the data again has one entry per identifier.
        if (data) data->Remove(pos);
        return status;
    }
    return owner.NotifyOutcomeAdded(pos);
}

int OutcomeSet::Remove(KVR_nodeDefinition& owner, OutcomeData* data, int pos) {
    if (!owner.IsReady()) return kNotReady;
    if (Count() < 3 || pos < 0 || pos >= Count()) return kOutOfRange;
    if (data)
        if (int status = data->Remove(pos)) return status;
    // The identifier is still in the list at this point; the notification deletes it before
    // telling the others.
    return owner.NotifyOutcomeDeleted(pos, ids_);
}

int OutcomeSet::Rename(KVR_nodeDefinition& owner, int pos, const char* name) {
    if (!owner.IsReady()) return kNotReady;
    // Only an existing outcome can be renamed; a slot past the count is no outcome.
    if (pos < 0 || pos >= Count()) return kOutOfRange;
    return ids_.SetString(pos, name);
}

int OutcomeSet::RenameAll(KVR_nodeDefinition& owner, const KVR_stringArray& names) {
    if (rules_->renameExactly) return RenameInPlace(owner, names);
    if (!owner.IsReady()) return kNotReady;
    int status = RenameIds(ids_, names);
    return status ? status : owner.CheckReadiness(0);
}

int OutcomeSet::RenameInPlace(KVR_nodeDefinition& owner, const KVR_stringArray& names) {
    if (names.NumItems() != Count()) return kOutOfRange;
    KVR_idArray before(ids_);
    // The old names go first so that they cannot clash with the new ones: A, B renamed to B, A
    // gets exactly those names.
    ids_.Flush();
    for (int i = 0; i < names.NumItems(); ++i) {
        int status = ids_.AddUnique(names[i], -1);
        if (status) {
            // An outcome list shorter than the tables would break every table lookup.
            ids_ = before;
            return status;
        }
    }
    owner.CheckReadiness(0);
    return kNoError;
}

// The data and the identifiers read order the same way, new outcome k being old outcome order[k],
// so one array serves both and the notification.
int OutcomeSet::Reorder(KVR_nodeDefinition& owner, OutcomeData* data, const KVR_intArray& order) {
    int n = Count();
    if (PermutationLength(order, n, n) < 0) return kOutOfRange;
    int status = data ? data->Reorder(order) : kNoError;
    if (status) return status;
    if ((status = ids_.ChangeOrder(order)) != kNoError) {
        // The data has already moved; the inverse order brings it back in line with the unchanged
        // identifiers.
        if (data) data->Reorder(InverseOf(order, n));
        return status;
    }
    return owner.NotifyOutcomesReordered(order);
}

int OutcomeSet::SetCount(KVR_nodeDefinition& owner, int n) {
    if (HasChildren(owner)) return kNodeHasChildren;
    if (n < rules_->fewestCount) {
        if (!rules_->raiseToFewest) return kOutOfRange;
        n = rules_->fewestCount;
    }
    if (rules_->fitsTables)
        if (int status = rules_->fitsTables(owner, n)) return status;
    KVR_idArray ids;
    // The names are built in a local list, so a failure here leaves the owner untouched.
    if (int status = GenerateIds(rules_->generatedName, n, ids)) return status;
    return Adopt(owner, ids);
}

int OutcomeSet::SetNames(KVR_nodeDefinition& owner, const KVR_stringArray& names) {
    if (HasChildren(owner)) return kNodeHasChildren;
    if (rules_->namesAfterCount) {
        if (!names.IsReady() || !names.IsConsistent()) return kNotReady;
        // Both calls go through the owner's virtual operations. The count has to be set first,
        // since an exact rename refuses a list whose length differs from the current count.
        int status = owner.SetNumberOfOutcomes(names.NumItems());
        return status ? status : owner.RenameOutcomes(names);
    }
    if (!names.IsReady()) return kNotReady;
    KVR_idArray ids;
    // Names beyond repair still decide the count; the outcomes then get generated identifiers.
    if (CopyRepairedIds(names, ids) != kNoError) return owner.SetNumberOfOutcomes(names.NumItems());
    if (rules_->checkNamedCount && rules_->fitsTables)
        if (int status = rules_->fitsTables(owner, ids.NumItems())) return status;
    return Adopt(owner, ids);
}

// A failure on the way returns at once, with the owner already cleaned up and no event sent. The
// list in ids must therefore be complete and checked beforehand, and must not be the set's own.
int OutcomeSet::Adopt(KVR_nodeDefinition& owner, KVR_idArray& ids) {
    owner.CleanUp(1);
    int status = ids_.Assign(ids);
    if (status) return status;
    if ((status = owner.RebuildFromParents()) != kNoError) return status;
    // A cost table or extra definition is reinitialised when the node already has one; none is
    // created for the purpose.
    if (KVR_node* node = owner.GetNode()) {
        if (node->CostIfMade() && (status = node->CostIfMade()->Reinit()) != kNoError)
            return status;
        if (node->ExtraDefinitionIfMade() &&
            (status = node->ExtraDefinitionIfMade()->Reinit()) != kNoError)
            return status;
    }
    // Evidence on an outcome that is gone is dropped before the event, so that whoever reacts to
    // it finds a value that fits the new count.
    owner.DropEvidenceOutsideOutcomes();
    owner.SendEvent(KVR_network::kEventStructureChanged);
    return kNoError;
}

int CopyRepairedIds(const KVR_stringArray& names, KVR_idArray& out) {
    int status = out.AssignStrings(names);
    if (status) return status;
    out.CheckConsistency(1);
    if (out.IsConsistent()) return kNoError;
    // The repair changes the identifiers, so consistency is computed again before it is read
    // below.
    if (out.FixIds() == kNoError) out.CheckConsistency(1);
    return out.IsConsistent() ? kNoError : kOutOfRange;
}

int RenameIds(KVR_idArray& ids, const KVR_stringArray& names) {
    if (!names.IsReady()) return kNotReady;
    int n = ids.NumItems();
    if (names.NumItems() < n) return kOutOfRange;
    // Collecting the names in a fresh list lets two outcomes swap names and keeps ids whole on
    // failure. With ids A, B and names B, A, C the result is B, A.
    KVR_idArray renamed;
    for (int i = 0; i < n; ++i)
        if (int status = renamed.AddUnique(names[i], -1)) return status;
    return ids.Assign(renamed);
}

int GenerateIds(const char* base, int n, KVR_idArray& out) {
    out.CleanUp(1);
    // The candidates base0, base1, ... differ from each other, so each is offered as it is and
    // numbered on only when the list refuses it. Appending through Insert keeps the list's
    // index up to date, where AddUnique gathers every taken text again for each outcome: a
    // count read from a file would make that quadratic.
    for (int i = 0; i < n; ++i) {
        // A null base counts as an empty text, because a std::string must not be built from a null
        // pointer.
        const std::string id = std::string(base ? base : "") + std::to_string(i);
        if (out.Insert(out.NumItems(), id.c_str()) == kNoError) continue;
        if (int status = out.AddUnique(base, i)) return status;
    }
    return kNoError;
}

// A definition without a network counts as having no children.
bool HasChildren(const KVR_nodeDefinition& definition) {
    KVR_network* net = definition.GetNetwork();
    return net && net->NumberOfChildren(definition.GetHandle()) > 0;
}

}  // namespace vorne
