/*
 * Keeps the diagnostic data of a node: parallel lists with one entry per outcome, and a few
 * settings for the node as a whole. The lists must agree in length with each other and with the
 * outcomes, so the outcome handlers edit them together and the list getters check them before
 * answering. Lists that have fallen out of step are made anew with blank entries, which loses
 * their texts. The handlers expect the outcome change to have been made already, since they work
 * out the old count from the present one. Fault labels are also checked against the other nodes of
 * the network.
 */
#include "core/node/extra_definition.h"

#include <unordered_set>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"

namespace {


// Keeps null away from the string lists and from std::string, which cannot be built from it.
const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

}  // namespace

KVR_extraDefinition::KVR_extraDefinition(int handle, KVR_network* net) : KVR_nodePart(handle, net) {
    // The base class is named because the three-argument SetFlags of this class hides the
    // inherited one.
    KVR_object::SetFlags(kConsistent);
    Reinit();
    SetReady();
}

// A constructor has no status to return, so a copy that fails shows only as empty lists.
KVR_extraDefinition::KVR_extraDefinition(const KVR_extraDefinition& other) : KVR_nodePart(other) {
    KVR_object::SetFlags(kConsistent);
    SetReady();
    Assign(other);
}

int KVR_extraDefinition::Assign(const KVR_extraDefinition& other) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    CleanUp(1);
    TakeLinkFrom(other);
    int status = faultStates_.Assign(other.faultStates_);
    if (!status) status = comments_.Assign(other.comments_);
    if (!status) status = labels_.AssignStrings(other.labels_);
    if (!status) status = faultNames_.Assign(other.faultNames_);
    if (!status) status = repairInfos_.Assign(other.repairInfos_);
    // A failure part way would leave lists of different lengths, so all are emptied. The settings
    // below are copied only after every string list has succeeded.
    if (status) {
        EmptyLists();
        return status;
    }
    documentation_ = other.documentation_;
    defaultOutcome_ = other.defaultOutcome_;
    troubleType = other.troubleType;
    question = other.question;
    ranked = other.ranked;
    mandatory = other.mandatory;
    setAsDefault = other.setAsDefault;
    showAs = other.showAs;
    return 0;
}

// Leaves the default outcome and the other settings alone.
void KVR_extraDefinition::EmptyLists() {
    faultStates_.CleanUp();
    documentation_.clear();
    comments_.CleanUp(0);
    labels_.CleanUp(0);
    faultNames_.CleanUp(0);
    repairInfos_.CleanUp(0);
}

int KVR_extraDefinition::CleanUp(int deep) {
    // All five lists go together, so that they never differ in length.
    if (deep) EmptyLists();
    return CheckReadiness(0);
}

void KVR_extraDefinition::SetFlags(unsigned char r, unsigned char m, unsigned char d) {
    ranked = r;
    mandatory = m;
    setAsDefault = d;
}

// The two types named here keep no entries whatever their outcome count; any other node has one
// per outcome as it stands now.
int KVR_extraDefinition::ExpectedEntries() const {
    int type = OwnDefinitionType();
    return type == kTypeTable || type == kTypeMau ? 0 : OwnOutcomeCount();
}

bool KVR_extraDefinition::ListsHold(int entries) const {
    int n = Entries();
    return n == entries && static_cast<int>(documentation_.size()) == n &&
           comments_.NumItems() == n && labels_.NumItems() == n && faultNames_.NumItems() == n &&
           repairInfos_.NumItems() == n;
}

// True means the lists were in step and kept their content. False means they have just been made
// anew, so there is nothing old left to edit or reorder.
bool KVR_extraDefinition::FollowOutcomes(int entries) {
    if (ListsHold(entries)) return true;
    Reinit();
    return false;
}

// Tells a handler what to do, before being the outcome count ahead of the change. When a fourth
// outcome has been added, before is 3: lists of 3 give kApply and the handler edits them, lists of
// 4 give kOutOfRange, and lists of 2 are made anew and give 0, with no edit left to do.
int KVR_extraDefinition::FitBefore(int before) {
    if (ListsHold(before)) return kApply;
    // Lists that already match the outcomes as they are were told of a change that did not
    // happen (or told twice) and keep their entries; any other mismatch means outcome
    // changes they never heard of, and only making them anew brings them back in step.
    if (ListsHold(ExpectedEntries())) return kOutOfRange;
    Reinit();
    return 0;
}

// Makes every list anew with blank entries, or leaves all of them empty when one cannot be filled.
int KVR_extraDefinition::Reinit() {
    int n = ExpectedEntries();
    EmptyLists();
    int status = faultStates_.SetSize(n);
    if (!status) {
        faultStates_.FillWith(0);
        faultStates_.SetNumberOfItems(n);
    }
    // The vector reports lack of memory by throwing; it is turned into a status here so that it
    // ends like a failure of the other lists.
    try {
        documentation_.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        status = kOutOfMemory;
    }
    for (int i = 0; !status && i < n; ++i) {
        status = comments_.Add("");
        if (!status) status = labels_.AddEmpty();
        if (!status) status = faultNames_.Add("");
        if (!status) status = repairInfos_.Add("");
    }
    if (status) EmptyLists();
    // A default outcome beyond the new outcomes would name none of them.
    if (defaultOutcome_ >= OwnOutcomeCount()) defaultOutcome_ = 0;
    return status;
}

// Not a plain read: lists out of step are made anew first, so the count returned is that of lists
// ready for indexing.
int KVR_extraDefinition::GetNumberOfEntries() {
    FollowOutcomes(ExpectedEntries());
    return Entries();
}

int KVR_extraDefinition::OnOutcomeAdded(int pos) {
    if (!IsReady()) return kNotReady;
    int entries = ExpectedEntries();
    // The utility types keep no entries.
    if (entries == 0) return CheckReadiness(0);
    // The new outcome is already counted, so the lists should hold one entry fewer.
    int fit = FitBefore(entries - 1);
    if (fit != kApply) return fit ? fit : CheckReadiness(0);
    // pos may equal the number of entries, which appends.
    if (pos < 0 || pos > Entries()) return kOutOfRange;
    int status = faultStates_.Insert(pos, 0);
    if (!status) {
        try {
            documentation_.insert(documentation_.begin() + pos, KVR_documentation());
        } catch (const std::bad_alloc&) {
            status = kOutOfMemory;
        }
    }
    if (!status) status = comments_.Insert(pos, "");
    if (!status) status = labels_.Insert(pos, "");
    if (!status) status = faultNames_.Insert(pos, "");
    if (!status) status = repairInfos_.Insert(pos, "");
    // Some lists may have grown and others not. Making them anew gives up the texts but restores
    // equal lengths.
    if (status) {
        Reinit();
        return status;
    }
    // Keeps the default on the same outcome: with default 2, an insertion at 1 or 2 makes it 3,
    // one at 3 leaves it.
    if (defaultOutcome_ >= pos) ++defaultOutcome_;
    return CheckReadiness(0);
}

int KVR_extraDefinition::OnOutcomeDeleted(int pos) {
    int type = OwnDefinitionType();
    // Asks for the type, not for zero expected entries: deleting the last outcome also leaves
    // zero, yet there is still one entry to remove.
    if (type == kTypeTable || type == kTypeMau) return CheckReadiness(0);
    int fit = FitBefore(ExpectedEntries() + 1);
    if (fit != kApply) return fit ? fit : CheckReadiness(0);
    if (pos < 0 || pos >= Entries()) return kOutOfRange;
    faultStates_.Delete(pos);
    documentation_.erase(documentation_.begin() + pos);
    comments_.Delete(pos);
    labels_.Delete(pos);
    faultNames_.Delete(pos);
    repairInfos_.Delete(pos);
    // A deleted default falls back to outcome 0, and a later one moves down with its outcome:
    // default 2 becomes 1 when outcome 0 goes.
    if (defaultOutcome_ == pos)
        defaultOutcome_ = 0;
    else if (defaultOutcome_ > pos)
        --defaultOutcome_;
    return CheckReadiness(0);
}

int KVR_extraDefinition::OnOutcomesReordered(const KVR_intArray& order) {
    // Lists just made anew hold only blank entries, so their order does not matter.
    if (!FollowOutcomes(ExpectedEntries())) return 0;
    int n = Entries();
    // Must come before the loop below, which uses the items of order as indexes.
    if (PermutationLength(order, n, n) != n) return kOutOfRange;
    std::vector<KVR_documentation> documents(static_cast<size_t>(n));
    // New entry k is old entry order[k]: the order 2 0 1 turns A B C into C A B. The result is
    // built aside and swapped in once the other lists have moved.
    for (int k = 0; k < n; ++k) documents[k] = documentation_[order[k]];
    int status = faultStates_.ChangeOrder(order);
    if (!status) status = comments_.ChangeOrder(order);
    if (!status) status = labels_.ChangeOrder(order);
    if (!status) status = faultNames_.ChangeOrder(order);
    if (!status) status = repairInfos_.ChangeOrder(order);
    if (status) return status;
    documentation_.swap(documents);
    for (int k = 0; k < n; ++k)
        if (order[k] == defaultOutcome_) {
            // Looks for the new place of the old default: with the order 2 0 1, default 0 becomes
            // 1. Without the break the changed value would match again at k = 2 and end up as 2.
            defaultOutcome_ = k;
            break;
        }
    return 0;
}

// ---- fault states and default outcome ----

int KVR_extraDefinition::IsFaultState(int i) {
    // An index without an entry answers 0, just as an outcome that is no fault does.
    return IsEntry(i) && faultStates_[i] != 0 ? 1 : 0;
}

int KVR_extraDefinition::SetFaultState(int i, int flag) {
    if (!IsEntry(i)) return kOutOfRange;
    faultStates_[i] = flag ? 1 : 0;
    return 0;
}

int KVR_extraDefinition::SetFaultStates(const KVR_intArray& flags) {
    // The count must match exactly, or no flag is set. Asking for it also brings the lists in step
    // before they are indexed.
    if (flags.NumItems() != GetNumberOfEntries()) return kOutOfRange;
    for (int i = 0; i < flags.NumItems(); ++i) faultStates_[i] = flags[i] ? 1 : 0;
    return 0;
}

// Returns the live list, so later outcome changes show through the reference.
const KVR_intArray& KVR_extraDefinition::GetFaultStates() {
    FollowOutcomes(ExpectedEntries());
    return faultStates_;
}

int KVR_extraDefinition::SetDefaultOutcome(int i) {
    // Checked against the outcomes, not the entries, so that a node whose type keeps no entries
    // can have a default too.
    if (i < 0 || i >= OwnOutcomeCount()) return kOutOfRange;
    defaultOutcome_ = i;
    return 0;
}

// ---- per-outcome texts ----

KVR_documentation* KVR_extraDefinition::GetDocumentation(int i) {
    // Points into the vector, so it must not be kept across an added, deleted or reordered
    // outcome, which can move or replace the elements.
    return IsEntry(i) ? &documentation_[static_cast<size_t>(i)] : nullptr;
}

const char* KVR_extraDefinition::GetStateComment(int i) {
    return IsEntry(i) ? comments_[i] : nullptr;
}

const char* KVR_extraDefinition::GetStateRepairInfo(int i) {
    return IsEntry(i) ? repairInfos_[i] : nullptr;
}

const char* KVR_extraDefinition::GetFaultName(int i) {
    return IsEntry(i) ? faultNames_[i] : nullptr;
}

// The shared setter of comments, repair infos and fault names. Labels have their own, because they
// must also differ between nodes.
int KVR_extraDefinition::SetText(KVR_stringArray& list, int i, const char* text) {
    return IsEntry(i) ? list.SetString(i, TextOrEmpty(text)) : kOutOfRange;
}

int KVR_extraDefinition::SetStateComment(int i, const char* text) {
    return SetText(comments_, i, text);
}

int KVR_extraDefinition::SetStateRepairInfo(int i, const char* text) {
    return SetText(repairInfos_, i, text);
}

int KVR_extraDefinition::SetFaultName(int i, const char* text) {
    return SetText(faultNames_, i, text);
}

// The texts are gathered in a copy first, so running out of memory while adding them leaves the
// old list whole.
int KVR_extraDefinition::SetTexts(KVR_stringArray& list, const KVR_stringArray& texts) {
    if (texts.NumItems() != GetNumberOfEntries()) return kOutOfRange;
    KVR_stringArray copy;
    for (int i = 0; i < texts.NumItems(); ++i)
        if (int status = copy.Add(TextOrEmpty(texts[i]))) return status;
    return list.Assign(copy);
}

int KVR_extraDefinition::SetStateComments(const KVR_stringArray& texts) {
    return SetTexts(comments_, texts);
}

int KVR_extraDefinition::SetStateRepairInfos(const KVR_stringArray& texts) {
    return SetTexts(repairInfos_, texts);
}

int KVR_extraDefinition::SetFaultNames(const KVR_stringArray& texts) {
    return SetTexts(faultNames_, texts);
}

const KVR_stringArray& KVR_extraDefinition::GetStateComments() {
    FollowOutcomes(ExpectedEntries());
    return comments_;
}

const KVR_stringArray& KVR_extraDefinition::GetFaultNames() {
    FollowOutcomes(ExpectedEntries());
    return faultNames_;
}

// IsFaultLabelUsed and MakeUniqueFaultLabel call this on other nodes too, so a search for labels
// can make the lists of a visited node anew.
const KVR_idArray& KVR_extraDefinition::GetFaultLabels() {
    FollowOutcomes(ExpectedEntries());
    return labels_;
}

const KVR_stringArray& KVR_extraDefinition::GetStateRepairInfos() {
    FollowOutcomes(ExpectedEntries());
    return repairInfos_;
}

// ---- fault labels ----

int KVR_extraDefinition::SetFaultLabel(int i, const char* label) {
    if (!IsEntry(i)) return kOutOfRange;
    label = TextOrEmpty(label);
    KVR_network* net = GetNetwork();
    // While the network is loading, the label is stored through the base list's SetString, past
    // the override of the id list, and without a search of the other nodes. FixFaultLabels
    // inherits this, as it sets labels through here.
    if (net && net->GetLoadFlags()) return labels_.KVR_stringArray::SetString(i, label);
    // An empty label is not searched for, so many outcomes may go without one.
    if (*label && IsFaultLabelUsed(label, GetHandle())) return kOutOfRange;
    return labels_.SetString(i, label);
}

// Compares with the labels of every node but exceptHandle, at the cost of a walk over the whole
// network. Nodes without an extra definition are passed over.
int KVR_extraDefinition::IsFaultLabelUsed(const char* label, int exceptHandle) {
    KVR_network* net = GetNetwork();
    if (!net || !label) return 0;
    for (int h = net->GetFirstNode(); h >= 0; h = net->GetNextNode(h)) {
        if (h == exceptHandle) continue;
        KVR_extraDefinition* extra = net->GetNode(h)->GetExtraDefinition();
        if (extra && extra->GetFaultLabels().IsInList(label)) return 1;
    }
    return 0;
}

// Numbers the base text until no node uses the result, this node included.
int KVR_extraDefinition::MakeUniqueFaultLabel(const char* base, std::string& out) {
    std::string stem = TextOrEmpty(base);
    std::unordered_set<std::string> taken;
    long long k = 1;
    if (KVR_network* net = GetNetwork()) {
        for (int h = net->GetFirstNode(); h >= 0; h = net->GetNextNode(h)) {
            // Starting above the total number of outcomes makes a clash unlikely: nodes with 2 and
            // 3 outcomes start the numbers at 6, so the stem Fault gives Fault6, or Fault7 if that
            // is taken.
            k += OutcomeCountOf(net, h);
            KVR_extraDefinition* extra = net->GetNode(h)->GetExtraDefinition();
            if (!extra) continue;
            const KVR_idArray& labels = extra->GetFaultLabels();
            for (int i = 0; i < labels.NumItems(); ++i)
                if (labels[i]) taken.insert(labels[i]);
        }
    }
    // Each taken label blocks at most one number, so this ends within taken.size() + 1 steps.
    do {
        out = stem + std::to_string(k++);
    } while (taken.count(out));
    return 0;
}

int KVR_extraDefinition::FixFaultLabels(const KVR_stringArray& labels) {
    // Each label goes to its own outcome: a list read shorter or longer than the outcomes
    // keeps the labels that have an outcome, and a label without one is refused on its own.
    int result = 0;
    for (int i = 0; i < labels.NumItems(); ++i) {
        if (SetFaultLabel(i, labels[i]) == 0) continue;
        // Remembers that at least one label was not accepted as given, even if its replacement is;
        // the rest are still handled.
        result = kOutOfRange;
        std::string unique;
        // The taken labels are gathered afresh on each call, so replacements made earlier in this
        // loop count as taken.
        MakeUniqueFaultLabel(labels[i], unique);
        SetFaultLabel(i, unique.c_str());
    }
    return result;
}
