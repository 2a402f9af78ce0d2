// KVR_demorgan: the DeMorgan gate, a binary node whose parents act as causes, barriers,
// requirements or inhibitors, each with a weight, on top of a prior P(True). Its parents are
// DeMorgan gates themselves.
#pragma once

#include "core/network/definition_types.h"
#include "definitions/gates/gate_definition.h"

class KVR_demorgan : public KVR_gateDefinition {
  public:
    static constexpr int kType = kTypeDeMorgan;
    // Parent kinds.
    static constexpr int kInhibitor = 0;
    static constexpr int kRequirement = 1;
    static constexpr int kCause = 2;
    static constexpr int kBarrier = 3;

    KVR_demorgan(int handle, KVR_network* net);
    KVR_demorgan(const KVR_demorgan& other);

    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "DEMORGAN"; }
    KVR_idArray* GetOutcomesNames() override;
    // Weight 1.0 for every parent; -2 with nothing changed when a parent's kind is missing or
    // outside 0..3.
    int RebuildFromParents() override;

    // Each list must be as long as the one it replaces (-2 otherwise).
    int SetParentWeights(const KVR_doubleArray& weights);
    // Kinds are not checked: one outside 0..3 has no effect.
    int SetParentTypes(const KVR_intArray& kinds);
    // -2 outside [0, 1].
    int SetPriorBelief(double p);
    const KVR_doubleArray& GetParentWeights() const { return weights_; }
    const KVR_intArray& GetParentTypes() const { return kinds_; }
    // The kind of parent i, -1 outside the parents (the XML writer names each parent's kind).
    int GetParentType(int i) const { return i >= 0 && i < kinds_.NumItems() ? kinds_[i] : -1; }
    double GetPriorBelief() const { return prior_; }

  protected:
    int TableParentCount() const override { return weights_.NumItems(); }
    double TrueProbability(const std::vector<unsigned char>& x) const override;
    int InsertParentEntry(int pos) override;
    void RemoveParentEntry(int pos) override;
    int ReorderParentEntries(const KVR_intArray& order) override;
    void ClearParentLists() override;
    void CopyNumbersTo(KVR_gateDefinition& target) const override;

  private:
    KVR_intArray kinds_;
    KVR_doubleArray weights_;
    double prior_ = 0.5;
};
