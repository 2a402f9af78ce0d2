/*
 * Owns the named evidence cases of a network and refuses empty or duplicate names. AddCase builds
 * a case outside the list, has SetName compare its name with the cases the network already holds,
 * and stores it only on success, so a refused case is destroyed at once. The list owns its cases
 * through pointers, so an address handed out survives later additions and lasts until Clear or the
 * end of the list.
 */
#include "core/evidence_case.h"

#include <cstring>

#include "core/network.h"
#include "core/status_codes.h"

KVR_evidenceCase::KVR_evidenceCase(KVR_network* net) : network_(net) {}

KVR_evidenceCase::KVR_evidenceCase(KVR_network* net, const KVR_evidenceCase& other)
    : network_(net), name_(other.name_) {}

int KVR_evidenceCase::SetName(const char* name) {
    if (!name || !*name) return kIllegalIdentifier;
    // Without a network there is nothing to compare with. The case itself is passed over, so
    // setting the name it already has succeeds.
    for (int i = 0; network_ && i < network_->GetNumberOfCases(); ++i) {
        KVR_evidenceCase* c = network_->GetCase(i);
        if (c != this && c->name_ == name) return kDuplicatedIdentifier;
    }
    name_ = name;
    return 0;
}

KVR_caseList::KVR_caseList(KVR_network* net) : network_(net) {}

KVR_caseList::KVR_caseList(KVR_network* net, const KVR_caseList& other)
    : network_(net), enabled_(other.enabled_) {
    for (const auto& c : other.cases_) cases_.emplace_back(new KVR_evidenceCase(net, *c));
}

KVR_evidenceCase* KVR_caseList::AddCase(const char* name) {
    std::unique_ptr<KVR_evidenceCase> c(new KVR_evidenceCase(network_));
    if (c->SetName(name) != 0) return nullptr;
    cases_.push_back(std::move(c));
    return cases_.back().get();
}

KVR_evidenceCase* KVR_caseList::GetCase(int i) const {
    if (i < 0 || i >= GetNumberOfCases()) return nullptr;
    return cases_[static_cast<size_t>(i)].get();
}

// The cases keep no evidence records yet, so there is nothing to bring in step.
void KVR_caseList::OnDefinitionTypeChanged(int, int) {}
void KVR_caseList::OnDynamicTypeChanged(int, int) {}
void KVR_caseList::OnNodeDeleted(int) {}
void KVR_caseList::OnOutcomeInserted(int, int) {}
void KVR_caseList::OnOutcomeRemoved(int, int) {}
void KVR_caseList::OnOutcomesReordered(int, const KVR_intArray&) {}
