// The messages the hybrid sample nodes exchange: estimates of one node's distribution built
// from weighted samples. A discrete message holds a probability vector over the node's states,
// a continuous one the weighted samples of the node's value and a Gaussian mixture fitted to
// them. A message reads and writes the state or value of the sample node it belongs to through
// a pointer (drawing from it sets the node), so it must not outlive that node. Every random
// number comes from g_messageRandom.
#pragma once

#include <memory>
#include <vector>

#include "core/values/gaussian_mixture.h"

class KVR_hybridMessage {
  public:
    static constexpr int kUniform = 1;   // no estimate yet: the uniform distribution
    static constexpr int kDirty = 2;     // samples added since the last normalisation
    static constexpr int kEvidence = 4;  // the state or value is fixed
    static constexpr int kUpdated = 8;   // set and read by the sampler

    KVR_hybridMessage() = default;
    KVR_hybridMessage(const KVR_hybridMessage&) = default;
    KVR_hybridMessage& operator=(const KVR_hybridMessage&) = delete;
    virtual ~KVR_hybridMessage() = 0;

    // The slot order is part of the engine's design. An operation the kind does not support
    // answers kNotSupportedByMessage, as a double -53.0, without any effect.
    virtual int Clone(std::unique_ptr<KVR_hybridMessage>& out) const;
    virtual bool IsDiscrete() const = 0;
    virtual int Normalize();
    virtual int SetEvidenceState(int state);
    virtual int SetEvidenceValue(double value);
    virtual int GetState(int* out) const;
    virtual int GetValue(double* out) const;
    virtual int SetState(int state);
    virtual int SetValue(double value);
    virtual int CopyDensity(const KVR_gaussianMixture& mixture);
    virtual int SampleState(int* out);
    virtual int SampleValue(double* out);
    virtual int Sample();
    virtual int AddStateSample(int state, double weight);
    virtual int AddValueSample(double value, double weight);
    virtual int AddSample(double weight);
    // -1.0 in the base.
    virtual double ProbabilityOfCurrent();
    virtual double Density(double x);
    virtual double Probability(int state) const;
    // Does nothing in the base.
    virtual void Reset();

    int GetFlags() const { return flags_; }
    bool HasFlag(int bit) const { return (flags_ & bit) != 0; }
    void SetFlag(int bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    bool IsUniform() const { return HasFlag(kUniform); }

  protected:
    int flags_ = 0;
};

class KVR_discreteMessage : public KVR_hybridMessage {
  public:
    // Over n states of the node state *state points at; uniform gives every state 1/n and the
    // uniform flag, otherwise every state 0.0. A count below 0 gives no states.
    KVR_discreteMessage(int* state, int n, bool uniform);

    bool IsDiscrete() const override { return true; }
    // The probabilities divided by their sum, uniform 1/n when it is 0.0.
    int Normalize() override;
    int SetEvidenceState(int state) override;
    int GetState(int* out) const override;
    int SetState(int state) override;
    int SampleState(int* out) override;
    int Sample() override;
    // The first sample clears the uniform flag and keeps the probabilities as they are: a
    // message built uniform keeps its start in the estimate as one unit of weight. A state
    // outside 0 .. n-1 adds nothing (-2); a NaN weight is dropped, so that one failed draw
    // cannot spoil the estimate.
    int AddStateSample(int state, double weight) override;
    int AddSample(double weight) override;
    double ProbabilityOfCurrent() override;
    // 0.0 for a state outside 0 .. n-1.
    double Probability(int state) const override;
    void Reset() override;

    int GetNumberOfStates() const { return static_cast<int>(probabilities_.size()); }
    std::vector<double>& GetProbabilities() { return probabilities_; }
    const std::vector<double>& GetProbabilities() const { return probabilities_; }
    int GetEvidenceState() const { return evidenceState_; }

  private:
    int* state_;
    std::vector<double> probabilities_;
    int evidenceState_ = -1;
};

class KVR_continuousMessage : public KVR_hybridMessage {
  public:
    // Over the node value *value points at and its range [*lower, *upper]; the density is a
    // mixture of componentCount components over the range as it stands now.
    KVR_continuousMessage(double* value, const double* lower, const double* upper, bool uniform,
                          int componentCount, double threshold, double variancePrior);
    // The pointers are shared, everything else copied.
    KVR_continuousMessage(const KVR_continuousMessage& other) = default;

    int Clone(std::unique_ptr<KVR_hybridMessage>& out) const override;
    bool IsDiscrete() const override { return false; }
    // The density fitted to the samples.
    int Normalize() override;
    int SetEvidenceValue(double value) override;
    int GetValue(double* out) const override;
    int SetValue(double value) override;
    int CopyDensity(const KVR_gaussianMixture& mixture) override;
    int SampleValue(double* out) override;
    int Sample() override;
    // A NaN value or weight is dropped, as the fit could not use it.
    int AddValueSample(double value, double weight) override;
    int AddSample(double weight) override;
    double ProbabilityOfCurrent() override;
    // Evidence: 1.0 at the evidence value exactly, else 0.0; uniform: 1 / (upper - lower);
    // otherwise the fitted density (refitted first when samples were added).
    double Density(double x) override;
    void Reset() override;

    double GetEvidenceValue() const { return evidenceValue_; }
    int GetSampleCount() const { return sampleCount_; }
    const WeightedValueVector& GetSamples() const { return samples_; }
    KVR_gaussianMixture& GetMixture() { return density_; }
    const KVR_gaussianMixture& GetMixture() const { return density_; }

  private:
    // The fit the samples added since the last one call for.
    void RefitWhenDirty();

    double* value_;
    const double* lower_;
    const double* upper_;
    double evidenceValue_ = 0.0;
    int sampleCount_ = 0;
    WeightedValueVector samples_;
    KVR_gaussianMixture density_;
};
