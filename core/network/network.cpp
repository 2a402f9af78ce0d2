// KVR_network: life cycle, copy, readiness, consistency, settings and the forwarders to the case
// list and the temporal extension. The node table is in network_nodes.cpp, the walks in
// network_walks.cpp and the notifications in network_notify.cpp.
#include "core/network/network.h"

#include <string>

#include "core/base/error_log.h"
#include "core/cases/evidence_case.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/temporal/dynamic_extension.h"
#include "core/values/node_value.h"

namespace {
constexpr const char* kUnnamed = "Unnamed";
}

// InitDefaults has to come before Init: Init starts with CleanUp(1), which uses the submodel
// handler and the case list without testing for null.
KVR_network::KVR_network() {
    SetFlags(kConsistent);
    InitDefaults();
    Init(kDefaultTableSize, kDefaultGrowBy);
}

KVR_network::KVR_network(const KVR_network& other) : KVR_object(other) {
    SetFlags(kConsistent);
    InitDefaults();
    // A source that cannot be copied leaves an empty network that is still usable, with
    // its main submodel, rather than one without any submodel.
    if (CopyFrom(other, false) != 0) Init(kDefaultTableSize, kDefaultGrowBy);
    CheckReadiness(0);
}

KVR_network::~KVR_network() {
    // Nodes go before the case list and the extension that they might still tell.
    DeleteAllNodes();
    CleanUp(0);
}

void KVR_network::InitDefaults() {
    submodels_.reset(new KVR_submodelHandler());
    settings_ = InferenceSettings();
    showAs_ = kDefaultShowAs;
    loadFlags_ = 0;
    caseList_.reset(new KVR_caseList(this));
    extension_.reset();
    entries_.clear();
    growBy_ = kDefaultGrowBy;
    ResetCounts();
}

// The counts and the identifier index describe the nodes in the table, so they are reset together
// whenever the nodes go. With no arcs left there can be no cycle either.
void KVR_network::ResetCounts() {
    numNodes_ = 0;
    numTargets_ = 0;
    idIndex_.Clear();
    pendingIds_.clear();
    mayHoldCycle_ = false;
}

// Empties the slots but keeps them, so the capacity stays the same until the caller clears
// entries_ itself.
void KVR_network::DeleteAllNodes() {
    // Every node goes at once, so no arc is removed one by one and nobody is told.
    for (KVR_nodeEntry& e : entries_) e.Release();
    ResetCounts();
}

// Sizes that are zero or negative fall back to 50. CleanUp must run first, since it empties the
// table and puts growBy_ back to its default, which would undo the two assignments after it.
int KVR_network::Init(int initialSize, int growBy) {
    CleanUp(1);
    entries_.resize(static_cast<size_t>(initialSize > 0 ? initialSize : kDefaultTableSize));
    growBy_ = growBy > 0 ? growBy : kDefaultGrowBy;
    // The handler makes its submodels here; the header written next belongs to the main one and
    // cannot be reached before.
    submodels_->Init(this);
    if (KVR_header* header = Header()) {
        header->SetId(kUnnamed);
        header->SetName(kUnnamed);
    }
    CheckReadiness(0);
    return 0;
}

// A shallow clean-up drops the nodes, the table and the cached order but leaves the records,
// submodels, cases and extension. The algorithm codes and the EPIS block survive either kind;
// among the settings only the two sample counts are reset.
int KVR_network::CleanUp(int deep) {
    if (deep) {
        for (KVR_nodeEntry& e : entries_) e.CleanUp(1);
        creation_.CleanUp(1);
        userProperties_.CleanUp(1);
        submodels_->CleanUp(1);
        caseList_->Clear();
        extension_.reset();
    }
    DeleteAllNodes();
    entries_.clear();
    topologicalOrder_.Flush();
    growBy_ = kDefaultGrowBy;
    settings_.numSamples = kDefaultNumSamples;
    settings_.discSamples = kDefaultDiscSamples;
    showAs_ = kDefaultShowAs;
    return CheckReadiness(0);
}

// Unlike CleanUp, this keeps the table's slots, growBy_, showAs_, the creation record and the user
// properties. The sample counts still return to 1000 and 10000.
int KVR_network::Clear() {
    submodels_->Clear();
    DeleteAllNodes();
    settings_.numSamples = kDefaultNumSamples;
    settings_.discSamples = kDefaultDiscSamples;
    extension_.reset();
    caseList_->Clear();
    topologicalOrder_.Flush();
    return 0;
}

// Only the nodes decide the answer; the results of the deep checks on records and submodels are
// not looked at. A network without nodes is ready.
int KVR_network::CheckReadiness(int deep) {
    if (deep) {
        creation_.CheckReadiness(1);
        userProperties_.CheckReadiness(1);
        submodels_->CheckReadiness(1);
    }
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        KVR_node* node = Entry(h).node.get();
        if (deep) node->CheckReadiness(1);
        if (node->IsReady()) continue;
        // The loop then asks GetNextNode to go on from the slot just freed. If the deletion fails,
        // the walk stops and the later nodes stay unexamined.
        if (DeleteNode(h) != 0) {
            ClearReady();
            return kNotReady;
        }
    }
    SetReady();
    return 0;
}

// Records and submodels are judged first and fail without a log entry. The node walk ends at the
// first inconsistent node, so one call logs at most one node, and in a deep check the nodes behind
// it are not rechecked.
int KVR_network::CheckConsistency(int deep) {
    if (deep) {
        creation_.CheckConsistency(1);
        userProperties_.CheckConsistency(1);
        submodels_->CheckConsistency(1);
    }
    if (!creation_.IsConsistent() || !submodels_->IsConsistent() ||
        !userProperties_.IsConsistent()) {
        ClearConsistent();
        return kNotConsistent;
    }
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        KVR_node* node = Entry(h).node.get();
        if (deep) node->CheckConsistency(1);
        if (node->IsConsistent()) continue;
        // Formed without a fixed buffer, so even a very long identifier appears whole.
        std::string message = "ERROR: Node [";
        // Appending a null pointer to a string is undefined, so a missing identifier becomes empty
        // text.
        message += node->GetId() ? node->GetId() : "";
        message += "] is not consistent. Inference may not be correct";
        KVR_errorLog::Instance()->ReportError(kNotConsistent, message.c_str());
        ClearConsistent();
        return kNotConsistent;
    }
    SetConsistent();
    return 0;
}

// Copies slot by slot, so a node with handle 7 in other has handle 7 here, and stored handles keep
// their meaning. With plainOnly the temporal types and the extension are left out. A source that
// is not ready is refused before this network is touched.
int KVR_network::CopyFrom(const KVR_network& other, bool plainOnly) {
    if (!other.IsReady()) return kNotReady;
    if (this == &other) return 0;
    // Needs no matching call to enable it again: the list is replaced further down by a copy that
    // takes over other's setting.
    caseList_->SetEnabled(false);
    CleanUp(1);

    entries_.resize(other.entries_.size());
    for (int h = 0; h < other.GetCapacity(); ++h) {
        const KVR_nodeEntry& source = other.Entry(h);
        KVR_nodeEntry& target = Entry(h);
        if (target.Assign(source) != 0) continue;
        if (plainOnly) target.dynamicType = 0;
        if (source.IsFree()) continue;
        target.node.reset(new (std::nothrow) KVR_node(*source.node));
        if (target.node && target.node->SetNetwork(this) != 0) target.node.reset();
    }
    // A node that could not be copied leaves a free entry: no neighbour may still name it.
    PruneDanglingHandles();
    // Counted afresh instead of copied from other, because some nodes may not have been made.
    numNodes_ = 0;
    numTargets_ = 0;
    for (const KVR_nodeEntry& e : entries_) {
        if (e.IsFree()) continue;
        ++numNodes_;
        if (e.IsTarget()) ++numTargets_;
    }
    RebuildIdIndex();
    // The arcs came over without a cycle test, so the source's doubt about cycles must come too;
    // CleanUp had set the flag to false.
    mayHoldCycle_ = other.mayHoldCycle_;

    creation_ = other.creation_;
    userProperties_ = other.userProperties_;
    submodels_->CopyFrom(*other.submodels_);
    submodels_->SetNetwork(this);
    submodels_->CheckReadiness(0);

    growBy_ = other.growBy_;
    // The whole settings block is overwritten next, so this network's own EPIS parameters are put
    // aside and restored if the source's are not valid. For example, numstates1 and numstates2
    // both at 8 fail, since the thresholds must rise strictly.
    KVR_episParams epis = settings_.epis;
    settings_ = other.settings_;
    if (!other.settings_.epis.IsValid()) settings_.epis = epis;
    topologicalOrder_.Assign(other.topologicalOrder_);
    showAs_ = other.showAs_;

    caseList_.reset(new KVR_caseList(this, *other.caseList_));
    extension_.reset();
    // Without an extension here, GetDynamicExtension makes a fresh one when first asked.
    if (!plainOnly && other.extension_)
        extension_.reset(new KVR_dynamicExtension(this, *other.extension_));

    CheckReadiness(0);
    return 0;
}

// The header lives inside the main submodel, so the pointer is good only as long as that submodel
// exists. Null when there is none, which callers must test.
KVR_header* KVR_network::Header() {
    KVR_submodel* main = submodels_ ? submodels_->GetSubmodel(kMainSubmodel) : nullptr;
    return main ? &main->GetHeader() : nullptr;
}

KVR_errorLog* KVR_network::GetErrorLog() {
    return KVR_errorLog::Instance();
}

// ---- settings ----

void KVR_network::SetDefaultAlgorithm(int code) {
    // A code outside the range, such as 13, leaves the earlier choice in force and reports
    // nothing.
    if (code >= 0 && code <= 12) settings_.bnAlgorithm = code;
}

void KVR_network::SetContinuousAlgorithm(int code) {
    // These bounds match the slots of the installed continuous entries: 13 maps to slot 0 and 16
    // to slot 3.
    if (code >= 13 && code <= 16) settings_.continuousAlgorithm = code;
}

int KVR_network::SetEpisParams(const KVR_episParams& p) {
    if (!p.IsValid()) return kOutOfRange;
    settings_.epis = p;
    return 0;
}

// ---- inference kept by the network ----

// RunContinuousAlgorithm and UpdateBeliefs forward to the installed entries:
// inference_entries.cpp.

int KVR_network::ClearPropagatedEvidence() {
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h))
        if (KVR_nodeValue* value = Entry(h).node->GetValue()) value->ClearPropagatedEvidence();
    return 0;
}

// ---- forwarders ----

KVR_evidenceCase* KVR_network::AddCase(const char* name) {
    return caseList_->AddCase(name);
}

KVR_evidenceCase* KVR_network::GetCase(int i) const {
    return caseList_->GetCase(i);
}

int KVR_network::GetNumberOfCases() const {
    return caseList_->GetNumberOfCases();
}

// Made on first use. The allocation does not throw, so a failure comes back as null, which the
// forwarders below turn into kOutOfMemory.
KVR_dynamicExtension* KVR_network::GetDynamicExtension() {
    if (!extension_) extension_.reset(new (std::nothrow) KVR_dynamicExtension(this));
    return extension_.get();
}

// Reads the member directly so that asking for the count does not create an extension.
int KVR_network::GetNumberOfSlices() const {
    return extension_ ? extension_->GetNumberOfSlices() : 0;
}

int KVR_network::SetNumberOfSlices(int n) {
    KVR_dynamicExtension* extension = GetDynamicExtension();
    if (!extension) return kOutOfMemory;
    int status = extension->SetNumberOfSlices(n);
    // A refused count leaves the computed values valid.
    if (status == 0) InvalidateValues();
    return status;
}

int KVR_network::AddTemporalArc(int parent, int child, int order) {
    KVR_dynamicExtension* extension = GetDynamicExtension();
    return extension ? extension->AddTemporalArc(parent, child, order) : kOutOfMemory;
}

// Even this query creates the extension if there is none; FindDynamicExtension looks without
// making one.
int KVR_network::GetTemporalOrders(int h, KVR_intArray& out) {
    KVR_dynamicExtension* extension = GetDynamicExtension();
    return extension ? extension->GetTemporalOrders(h, out) : kOutOfMemory;
}

int KVR_network::GetTemporalParents(int h, int order, KVR_intArray& out) {
    KVR_dynamicExtension* extension = GetDynamicExtension();
    return extension ? extension->GetTemporalParents(h, order, out) : kOutOfMemory;
}

// This and the outcome notifications below tell the case list first, then the extension, and only
// if one exists: a network without temporal parts must not gain one from an edit. The extension is
// given just the handle here, not the old type.
int KVR_network::OnDefinitionTypeChanged(int h, int oldType) {
    caseList_->OnDefinitionTypeChanged(h, oldType);
    if (extension_) extension_->OnDefinitionTypeChanged(h);
    return 0;
}

int KVR_network::OnOutcomeInserted(int h, int pos) {
    caseList_->OnOutcomeInserted(h, pos);
    if (extension_) extension_->OnOutcomeInserted(h, pos);
    return 0;
}

int KVR_network::OnOutcomeRemoved(int h, int pos) {
    caseList_->OnOutcomeRemoved(h, pos);
    if (extension_) extension_->OnOutcomeRemoved(h, pos);
    return 0;
}

int KVR_network::OnOutcomesReordered(int h, const KVR_intArray& order) {
    caseList_->OnOutcomesReordered(h, order);
    if (extension_) extension_->OnOutcomesReordered(h, order);
    return 0;
}
