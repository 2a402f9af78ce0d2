/*
 * Keeps saved observations in step with a network whose nodes and outcomes change. A record enters
 * through one of the adding calls, which test the node, the outcome and duplicates before anything
 * is stored, so a node has at most one record per case and FindEvidence can lead each change
 * handler to it. The list hands a notification to its cases in turn, and each case shifts,
 * converts or drops its own record. The handlers for type changes read the new type and outcome
 * count from the network, so they must run after the network has switched.
 */
#include "core/cases/evidence_case.h"

#include <algorithm>
#include <set>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node_part.h"
#include "core/temporal/temporal_types.h"

namespace {

// The new position of an outcome after a reorder (new outcome k = old outcome order[k]), -2
// when order does not hold it.
int NewPosition(const KVR_intArray& order, int old) {
    // With order {2, 0, 1}, old outcome 0 moves to 1 and old outcome 2 to 0. A negative search
    // result becomes -2, so callers need only test the sign.
    int k = order.FindPosition(old);
    return k >= 0 ? k : kOutOfRange;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// KVR_evidenceCase

KVR_evidenceCase::KVR_evidenceCase(KVR_network* net) : network_(net) {}

// Copies the name without SetName's duplicate test. Node handles are copied as plain numbers, so
// they fit only a network that uses the same handles for the same nodes.
KVR_evidenceCase::KVR_evidenceCase(KVR_network* net, const KVR_evidenceCase& other)
    : network_(net),
      name_(other.name_),
      description_(other.description_),
      category_(other.category_),
      created_(other.created_),
      modified_(other.modified_),
      targets_(other.targets_),
      evidence_(other.evidence_) {}

int KVR_evidenceCase::SetName(const char* name) {
    if (!name || !*name) return kIllegalIdentifier;
    // Without a network there is nothing to compare with. Skipping this case itself lets it be
    // given the name it already has.
    for (int i = 0; network_ && i < network_->GetNumberOfCases(); ++i) {
        KVR_evidenceCase* c = network_->GetCase(i);
        if (c != this && c->name_ == name) return kDuplicatedIdentifier;
    }
    name_ = name;
    return 0;
}

bool KVR_evidenceCase::IsNode(int node) const {
    return network_ && network_->IsValidNodeHandle(node);
}

bool KVR_evidenceCase::IsPlate(int node) const {
    return network_ && network_->GetDynamicType(node) == kTemporalPlate;
}

int KVR_evidenceCase::IsValidOutcome(int node, int outcome) const {
    // IsNode comes first, so the outcome count is asked only for an existing node.
    return IsNode(node) && outcome >= 0 && outcome < KVR_nodePart::OutcomeCountOf(network_, node)
               ? 1
               : 0;
}

int KVR_evidenceCase::AddTarget(int node) {
    if (!IsNode(node)) return kOutOfRange;
    if (std::find(targets_.begin(), targets_.end(), node) == targets_.end())
        targets_.push_back(node);
    return 0;
}

int KVR_evidenceCase::GetTarget(int i) const {
    return i >= 0 && i < GetNumberOfTargets() ? targets_[static_cast<size_t>(i)] : kOutOfRange;
}

int KVR_evidenceCase::FindEvidence(int node) const {
    for (size_t i = 0; i < evidence_.size(); ++i)
        if (evidence_[i].node == node) return static_cast<int>(i);
    return kInconsistentNumbers;
}

int KVR_evidenceCase::AddEvidenceNode(int node) {
    if (!IsNode(node)) return kOutOfRange;
    // Keeps the rule of one record per node, on which FindEvidence relies when it stops at the
    // first match.
    if (FindEvidence(node) >= 0) return kDuplicatedIdentifier;
    CaseEvidenceItem item;
    item.node = node;
    evidence_.push_back(item);
    return 0;
}

int KVR_evidenceCase::AddEvidence(int node, int outcome) {
    if (!IsNode(node)) return kOutOfRange;
    if (FindEvidence(node) >= 0) return kDuplicatedIdentifier;
    // Tested before the record is appended, so that a bad outcome leaves no half-filled record
    // behind.
    if (!IsValidOutcome(node, outcome)) return kOutOfRange;
    int status = AddEvidenceNode(node);
    if (!status) evidence_.back().outcome = outcome;
    return status;
}

int KVR_evidenceCase::AddContinuousEvidence(int node, double value) {
    int status = AddEvidenceNode(node);
    if (!status) evidence_.back().value = value;
    return status;
}

// Three separate passes fix which error wins: a negative slice anywhere in the list is answered
// before an invalid outcome, and that before a repeated slice. An empty list passes.
int KVR_evidenceCase::CheckPairs(int node, const SlicePairs& pairs) const {
    for (const auto& pair : pairs)
        if (pair.first < 0) return kInconsistentNumbers;
    for (const auto& pair : pairs)
        if (!IsValidOutcome(node, pair.second)) return kOutOfRange;
    // One outcome per slice: a second one would leave the slice's observation undecided.
    std::set<int> slices;
    for (const auto& pair : pairs)
        if (!slices.insert(pair.first).second) return kDuplicatedIdentifier;
    return 0;
}

// The first observation of a node creates its record, and later ones append to it. The node is
// tested only in the first case, since an existing record already names one.
int KVR_evidenceCase::AddTemporalEvidence(int node, int outcome, int slice) {
    int i = FindEvidence(node);
    if (i < 0) {
        if (!IsNode(node)) return kOutOfRange;
        SlicePairs pairs{{slice, outcome}};
        if (int status = CheckPairs(node, pairs)) return status;
        int status = AddEvidenceNode(node);
        if (!status) evidence_.back().slices = pairs;
        return status;
    }
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    if (!IsValidOutcome(node, outcome)) return kOutOfRange;
    if (slice < 0) return kInconsistentNumbers;
    for (const auto& pair : item.slices)
        if (pair.first == slice) return kDuplicatedIdentifier;
    item.slices.emplace_back(slice, outcome);
    return 0;
}

int KVR_evidenceCase::SetOutcome(int i, int outcome) {
    if (!IsRecord(i)) return kOutOfRange;
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    if (!IsValidOutcome(item.node, outcome)) return kOutOfRange;
    item.outcome = outcome;
    return 0;
}

// Replaces the whole list of pairs rather than merging. The check runs first, so a refusal keeps
// the old pairs, and an empty list clears them.
int KVR_evidenceCase::SetTemporalEvidence(int i, const SlicePairs& pairs) {
    if (!IsRecord(i)) return kOutOfRange;
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    if (int status = CheckPairs(item.node, pairs)) return status;
    item.slices = pairs;
    return 0;
}

int KVR_evidenceCase::GetEvidenceNode(int i) const {
    return IsRecord(i) ? evidence_[static_cast<size_t>(i)].node : kOutOfRange;
}

int KVR_evidenceCase::GetEvidence(int i, int& node, int& outcome) const {
    if (!IsRecord(i)) return kOutOfRange;
    node = evidence_[static_cast<size_t>(i)].node;
    outcome = evidence_[static_cast<size_t>(i)].outcome;
    return 0;
}

int KVR_evidenceCase::GetContinuousEvidence(int i, int& node, double& value) const {
    if (!IsRecord(i)) return kOutOfRange;
    node = evidence_[static_cast<size_t>(i)].node;
    value = evidence_[static_cast<size_t>(i)].value;
    return 0;
}

int KVR_evidenceCase::GetTemporalEvidence(int i, int& node, SlicePairs& pairs) const {
    if (!IsRecord(i)) return kOutOfRange;
    node = evidence_[static_cast<size_t>(i)].node;
    pairs = evidence_[static_cast<size_t>(i)].slices;
    return 0;
}

// Erasing moves later records down by one, so record indices and references obtained earlier must
// not be used afterwards.
void KVR_evidenceCase::RemoveRecord(int node) {
    int i = FindEvidence(node);
    if (i >= 0) evidence_.erase(evidence_.begin() + i);
}

// Outcomes at or above pos move up by one: with pos 1, outcome 0 stays, 1 becomes 2 and 2 becomes
// 3. An unset outcome (-1) lies below every valid position and stays.
void KVR_evidenceCase::OnOutcomeInserted(int node, int pos) {
    int i = FindEvidence(node);
    if (i < 0) return;
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    if (IsPlate(node)) {
        for (auto& pair : item.slices)
            if (pair.second >= pos) ++pair.second;
    } else if (item.outcome >= pos) {
        ++item.outcome;
    }
}

void KVR_evidenceCase::OnOutcomeRemoved(int node, int pos) {
    int i = FindEvidence(node);
    if (i < 0) return;
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    if (IsPlate(node)) {
        auto& s = item.slices;
        // Matching pairs must go before the rest are shifted. With pos 1, (0,0) (1,1) (2,2)
        // becomes (0,0) (2,1); shifting first would turn old outcome 2 into 1 and erase it too.
        s.erase(
            std::remove_if(s.begin(), s.end(), [pos](const auto& p) { return p.second == pos; }),
            s.end());
        for (auto& pair : s)
            if (pair.second > pos) --pair.second;
    } else if (item.outcome == pos) {
        // This destroys what item refers to, so nothing may read item after it.
        RemoveRecord(node);
    } else if (item.outcome > pos) {
        --item.outcome;
    }
}

void KVR_evidenceCase::OnOutcomesReordered(int node, const KVR_intArray& order) {
    int i = FindEvidence(node);
    if (i < 0) return;
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    if (IsPlate(node)) {
        // A pair whose outcome the order does not hold names no outcome any more.
        auto& s = item.slices;
        // Lost outcomes are first marked with -2 and then erased by the next statement.
        for (auto& pair : s) pair.second = NewPosition(order, pair.second);
        s.erase(std::remove_if(s.begin(), s.end(), [](const auto& p) { return p.second < 0; }),
                s.end());
    } else if (item.outcome >= 0) {
        item.outcome = NewPosition(order, item.outcome);
        if (item.outcome < 0) RemoveRecord(node);
    }
}

void KVR_evidenceCase::OnNodeDeleted(int node) {
    RemoveRecord(node);
    // Handles are reused: a target left behind would come to name the next node added.
    targets_.erase(std::remove(targets_.begin(), targets_.end(), node), targets_.end());
}

void KVR_evidenceCase::OnDefinitionTypeChanged(int node, int oldType) {
    int i = FindEvidence(node);
    if (i < 0) return;
    int newType = KVR_nodePart::DefinitionTypeOf(network_, node);
    bool wasContinuous = IsEquationType(oldType);
    // A value means nothing to a discrete node, nor an outcome to a continuous one, so crossing
    // between the two drops the record. A change between two equation types keeps the value.
    if (wasContinuous != IsEquationType(newType)) return RemoveRecord(node);
    if (wasContinuous) return;
    if (KVR_nodePart::OutcomeCountOf(network_, node) < 2) return RemoveRecord(node);
    // Outcomes the new definition does not have cannot stay observed.
    const CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    // An unset outcome is not stale, but a single invalid slice outcome drops the whole record. If
    // the node goes from four outcomes to three, an observed outcome 3 is removed while 2 stays.
    bool stale = item.outcome >= 0 && !IsValidOutcome(node, item.outcome);
    for (const auto& pair : item.slices) stale = stale || !IsValidOutcome(node, pair.second);
    if (stale) RemoveRecord(node);
}

void KVR_evidenceCase::OnDynamicTypeChanged(int node, int oldType) {
    int i = FindEvidence(node);
    if (i < 0) return;
    CaseEvidenceItem& item = evidence_[static_cast<size_t>(i)];
    // Only a change into or out of plate moves outcomes between the record and its slices.
    if (oldType != kTemporalPlate && !IsPlate(node)) return;
    if (oldType != kTemporalPlate) {
        if (item.outcome < 0) return;
        // The single observation becomes that of slice 0: outcome 2 turns into the pair (0, 2).
        item.slices.assign(1, {0, item.outcome});
        item.outcome = -1;
        return;
    }
    // Coming from plate, only slice 0 survives: (0,1) (3,2) becomes outcome 1. With no pair for
    // slice 0, the record is removed.
    item.outcome = -1;
    for (const auto& pair : item.slices)
        if (pair.first == 0) {
            item.outcome = pair.second;
            break;
        }
    item.slices.clear();
    if (item.outcome < 0) RemoveRecord(node);
}

// ---------------------------------------------------------------------------------------------
// KVR_caseList

KVR_caseList::KVR_caseList(KVR_network* net) : network_(net) {}

KVR_caseList::KVR_caseList(KVR_network* net, const KVR_caseList& other)
    : network_(net), enabled_(other.enabled_) {
    // Each case is rebuilt with net as its network, so its later checks do not consult the
    // source's network.
    for (const auto& c : other.cases_) cases_.emplace_back(new KVR_evidenceCase(net, *c));
}

KVR_evidenceCase* KVR_caseList::AddCase(const char* name) {
    std::unique_ptr<KVR_evidenceCase> c(new KVR_evidenceCase(network_));
    // On refusal the local pointer deletes the case. Once accepted, the list owns it, and the
    // returned pointer survives further additions because cases are allocated individually.
    if (c->SetName(name) != 0) return nullptr;
    cases_.push_back(std::move(c));
    return cases_.back().get();
}

KVR_evidenceCase* KVR_caseList::GetCase(int i) const {
    if (i < 0 || i >= GetNumberOfCases()) return nullptr;
    return cases_[static_cast<size_t>(i)].get();
}

void KVR_caseList::OnDefinitionTypeChanged(int node, int oldType) {
    ForEachCase([&](KVR_evidenceCase& c) { c.OnDefinitionTypeChanged(node, oldType); });
}

void KVR_caseList::OnDynamicTypeChanged(int node, int oldType) {
    if (oldType != kTemporalPlate && (!network_ || network_->GetDynamicType(node) != kTemporalPlate)) return;
    ForEachCase([&](KVR_evidenceCase& c) { c.OnDynamicTypeChanged(node, oldType); });
}

void KVR_caseList::OnNodeDeleted(int node) {
    ForEachCase([&](KVR_evidenceCase& c) { c.OnNodeDeleted(node); });
}

void KVR_caseList::OnOutcomeInserted(int node, int pos) {
    ForEachCase([&](KVR_evidenceCase& c) { c.OnOutcomeInserted(node, pos); });
}

void KVR_caseList::OnOutcomeRemoved(int node, int pos) {
    ForEachCase([&](KVR_evidenceCase& c) { c.OnOutcomeRemoved(node, pos); });
}

void KVR_caseList::OnOutcomesReordered(int node, const KVR_intArray& order) {
    ForEachCase([&](KVR_evidenceCase& c) { c.OnOutcomesReordered(node, order); });
}
