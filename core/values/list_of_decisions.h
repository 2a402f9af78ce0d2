// KVR_listOfDecisions: the value of a decision node: one cell per choice (over the indexing
// parents' outcomes when it has any) and the chosen decision, which the user may fix as
// evidence and inference as propagated evidence.
#pragma once

#include "core/values/table_value.h"

class KVR_listOfDecisions : public KVR_tableValue {
  public:
    static constexpr int kType = 6;

    KVR_listOfDecisions(int handle, KVR_network* net);
    KVR_listOfDecisions(const KVR_listOfDecisions& other);

    int CleanUp(int deep) override;
    int CopyFrom(const KVR_nodeValue* src) override;
    int GetType() const override { return kType; }
    int GetEvidence() override { return GetOutcomeEvidence(); }
    int SetEvidence(int choice) override { return SetOutcomeEvidence(choice); }
    int ClearEvidence() override { return ClearUserEvidence(); }
    int ClearPropagatedEvidence() override { return ClearPropagatedOutcome(); }
    int SetPropagatedEvidence(int choice) override { return SetPropagatedOutcome(choice); }

    // -2 unless 0 <= i < the number of choices; sets the valid flag.
    int SetChosen(int i);
    int GetChosen() const { return chosen_; }

  protected:
    int OwnDimensionSize() const override { return OwnOutcomeCount(); }
    int StoredOutcome() const override { return chosen_; }
    int ApplyOutcome(int o) override { return SetChosen(o); }

  private:
    int chosen_ = 0;
};
