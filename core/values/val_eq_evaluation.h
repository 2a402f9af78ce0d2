// KVR_valEqEvaluation: the value of an equation or simultaneous-equation node. It holds the
// evidence or computed value, the weighted samples and running statistics that sampling
// inference accumulates, and after a discretised run one probability per interval of the
// node's equation. It holds no table, and its evidence tells the network nothing.
#pragma once

#include <vector>

#include "core/values/gaussian_mixture.h"
#include "core/values/node_value.h"

class KVR_valEqEvaluation : public KVR_nodeValue {
  public:
    static constexpr int kType = 8;

    KVR_valEqEvaluation(int handle, KVR_network* net);
    KVR_valEqEvaluation(const KVR_valEqEvaluation& other);

    // -567 for a source that is not ready. The evidence of an equation source comes over as
    // user evidence (flags 1 and 2, also when it was propagated), then its samples and
    // statistics; the value itself only through that evidence.
    int CopyFrom(const KVR_nodeValue* src) override;
    int GetType() const override { return kType; }
    // No table, so neither a size nor indexing parents.
    int GetSize() override;
    int AddIndexingParent(int handle) override;
    int GetValue(double* out) override;
    int SetContinuousEvidence(double x) override;
    // -2 unless flag 1 or 4 is set; clears 1, 2 and 4.
    int ClearEvidence() override;
    // -2 unless flag 4 is set; clears 1, 2 and 4.
    int ClearPropagatedEvidence() override;
    int SetContinuousPropagatedEvidence(double x) override;

    // Both lists emptied, the statistics zeroed and the valid flag cleared.
    void ResetStatistics();
    // While sampling, mean and deviation hold the running sum and sum of squares.
    void AddSample(double x);
    // Turns the running sums into mean and standard deviation and sets the valid flag;
    // nothing without samples. Called once per run.
    void FinishStatistics();
    // The records become the samples (weights all 1.0 when every weight is 0) and their
    // weighted mean the mean; the deviation is -1 (0 when the weights sum to 0, the mean then
    // the first value, 0 without records).
    void SetWeightedValues(const WeightedValueVector& records);
    // -51 when the node's equation has no intervals, -2 when beliefs has not one entry per
    // interval; else the beliefs are kept, the samples dropped, mean and deviation -1.
    int SetDiscBeliefs(const std::vector<double>& beliefs);

    double GetMean() const { return mean_; }
    double GetDeviation() const { return deviation_; }
    int GetCount() const { return count_; }
    const WeightedValueVector& GetSamples() const { return samples_; }
    const std::vector<double>& GetIntervalBeliefs() const { return intervalBeliefs_; }
    bool GetKeepSamples() const { return keepSamples_; }
    void SetKeepSamples(bool keep) { keepSamples_ = keep; }

  private:
    double value_ = 0.0;
    WeightedValueVector samples_;
    bool keepSamples_ = true;
    int count_ = 0;
    double mean_ = 0.0;
    double deviation_ = 0.0;
    std::vector<double> intervalBeliefs_;
};
