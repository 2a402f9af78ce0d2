// KVR_valcontinuous: the value of a hybrid continuous node (distribution and hybrid equation
// definitions): the evidence value, the weighted samples of the last hybrid run and the
// Gaussian-mixture approximation of the node's density that the hybrid samplers fill. It
// holds no table, and its evidence tells the network nothing.
#pragma once

#include "core/values/gaussian_mixture.h"
#include "core/values/node_value.h"

class KVR_valcontinuous : public KVR_nodeValue {
  public:
    static constexpr int kType = 9;

    KVR_valcontinuous(int handle, KVR_network* net);
    // A full copy, the mixture's range included, so that copied and unrolled networks keep
    // their hybrid nodes.
    KVR_valcontinuous(const KVR_valcontinuous& other);

    // -567 for a source that is not ready. A continuous source hands over its sample count,
    // samples, state word and value, and its mixture by assignment (this value keeps its own
    // range).
    int CopyFrom(const KVR_nodeValue* src) override;
    int GetType() const override { return kType; }
    int SetContinuousEvidence(double x) override;
    // Both clears answer 0 whatever the flags, and reset the state word.
    int ClearEvidence() override;
    int ClearPropagatedEvidence() override;
    int SetContinuousPropagatedEvidence(double x) override;

    double GetEvidenceValue() const { return value_; }
    // The number of samples the hybrid sampler wrote with the sample list.
    int GetSampleCount() const { return sampleCount_; }
    void SetSampleCount(int n) { sampleCount_ = n; }
    WeightedValueVector& GetSamples() { return samples_; }
    const WeightedValueVector& GetSamples() const { return samples_; }
    // A word the hybrid inference keeps with the evidence; both evidence clears reset it.
    int GetStateWord() const { return stateWord_; }
    void SetStateWord(int w) { stateWord_ = w; }
    KVR_gaussianMixture& GetMixture() { return mixture_; }
    const KVR_gaussianMixture& GetMixture() const { return mixture_; }

  private:
    void TakeOver(const KVR_valcontinuous& source);

    int sampleCount_ = 0;
    WeightedValueVector samples_;
    double value_ = 0.0;
    int stateWord_ = 0;
    KVR_gaussianMixture mixture_;
};
