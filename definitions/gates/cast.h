// KVR_cast: the CAST gate, a binary node whose parents push P(True) up or down from a baseline
// by a positive weight when they are "True" and a negative one when they are "False". Its
// parents are CAST gates themselves.
#pragma once

#include "core/network/definition_types.h"
#include "definitions/gates/gate_definition.h"

class KVR_cast : public KVR_gateDefinition {
  public:
    static constexpr int kType = kTypeCast;

    KVR_cast(int handle, KVR_network* net);
    KVR_cast(const KVR_cast& other);

    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "CAST"; }
    KVR_idArray* GetOutcomesNames() override;
    // Both weight lists become 0.0 per parent of the node.
    int RebuildFromParents() override;

    // Each list must be as long as the one it replaces (-2 otherwise).
    int SetPositiveWeights(const KVR_doubleArray& weights);
    int SetNegativeWeights(const KVR_doubleArray& weights);
    // -2 outside [0, 1].
    int SetBaseline(double b);
    const KVR_doubleArray& GetPositiveWeights() const { return positive_; }
    const KVR_doubleArray& GetNegativeWeights() const { return negative_; }
    double GetBaseline() const { return baseline_; }

  protected:
    int TableParentCount() const override { return positive_.NumItems(); }
    double TrueProbability(const std::vector<unsigned char>& x) const override;
    int InsertParentEntry(int pos) override;
    void RemoveParentEntry(int pos) override;
    int ReorderParentEntries(const KVR_intArray& order) override;
    void ClearParentLists() override;
    void CopyNumbersTo(KVR_gateDefinition& target) const override;

  private:
    KVR_doubleArray positive_;
    KVR_doubleArray negative_;
    double baseline_ = 0.5;
};
