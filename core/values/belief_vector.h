// KVR_beliefVector: the value of a chance or deterministic node: one belief per outcome (over
// the indexing parents' outcomes when it has any), the outcome observed by the user or fixed by
// inference, and optional virtual evidence, a likelihood per outcome.
#pragma once

#include <vector>

#include "core/values/table_value.h"

class KVR_beliefVector : public KVR_tableValue {
  public:
    static constexpr int kType = 3;

    KVR_beliefVector(int handle, KVR_network* net);
    KVR_beliefVector(const KVR_beliefVector& other);

    int CleanUp(int deep) override;
    int CopyFrom(const KVR_nodeValue* src) override;
    int GetType() const override { return kType; }
    int GetEvidence() override { return GetOutcomeEvidence(); }
    int SetEvidence(int outcome) override { return SetOutcomeEvidence(outcome); }
    // User evidence first; else virtual evidence, dropped with a word to the network; -2
    // when there is neither.
    int ClearEvidence() override;
    int ClearPropagatedEvidence() override { return ClearPropagatedOutcome(); }
    int SetPropagatedEvidence(int outcome) override { return SetPropagatedOutcome(outcome); }
    int GetVirtualEvidence(std::vector<double>& out) override;
    // One finite, non-negative likelihood per outcome, not all zero; kept normalised.
    int SetVirtualEvidence(const std::vector<double>& likelihoods) override;

    // The table becomes one dimension of the outcome count, all 0.0 but outcome's cell 1.0.
    int SetOneHot(int outcome);
    void DropVirtualEvidence();

  protected:
    int OwnDimensionSize() const override { return OwnOutcomeCount(); }
    int StoredOutcome() const override { return evidence_; }
    int ApplyOutcome(int o) override { return SetOneHot(o); }
    void DropOtherEvidence() override { DropVirtualEvidence(); }

  private:
    int evidence_ = 0;
    std::vector<double> likelihoods_;  // held while flag 16 is set
};
