/*
 * Gathers the outcome of a sampling or discretised run of an equation node, beside the evidence on
 * it. A plain run goes through ResetStatistics, AddSample for each draw and one FinishStatistics,
 * with the mean and deviation fields holding raw sums in between. SetWeightedValues and
 * SetDiscBeliefs instead deliver a finished result in one call, and each empties the other's list.
 * The valid flag is shared by evidence and results, so clearing evidence also marks the results as
 * not valid.
 */
#include "core/values/val_eq_evaluation.h"

#include <cmath>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/interval_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"

KVR_valEqEvaluation::KVR_valEqEvaluation(int handle, KVR_network* net)
    : KVR_nodeValue(handle, net) {}

// When the source is not ready, CopyFrom returns early and the members keep their defaults.
KVR_valEqEvaluation::KVR_valEqEvaluation(const KVR_valEqEvaluation& other) : KVR_nodeValue(other) {
    KVR_valEqEvaluation::CopyFrom(&other);
}

int KVR_valEqEvaluation::CopyFrom(const KVR_nodeValue* src) {
    if (!src || !src->IsReady()) return kNotReady;
    // Cleaning up first would wipe the very flags a copy from itself is to keep.
    if (src == this) return kNoError;
    CleanUp(1);
    int status = KVR_nodeValue::CopyFrom(src);
    if (status) return status;
    if (auto* source = dynamic_cast<const KVR_valEqEvaluation*>(src)) {
        if (source->GetValueFlags() & kEvidence) SetContinuousEvidence(source->value_);
        samples_ = source->samples_;
        mean_ = source->mean_;
        deviation_ = source->deviation_;
        intervalBeliefs_ = source->intervalBeliefs_;
        count_ = source->count_;
        keepSamples_ = source->keepSamples_;
    }
    CheckReadiness(1);
    CheckConsistency(1);
    return kNoError;
}

int KVR_valEqEvaluation::GetSize() {
    return kWrongNodeType;
}

int KVR_valEqEvaluation::AddIndexingParent(int) {
    return kWrongNodeType;
}

int KVR_valEqEvaluation::GetValue(double* out) {
    if (out) *out = value_;
    return kNoError;
}

int KVR_valEqEvaluation::SetContinuousEvidence(double x) {
    value_ = x;
    SetValueFlags((GetValueFlags() & ~kPropagatedEvidence) | kEvidence | kValid);
    return kNoError;
}

int KVR_valEqEvaluation::ClearEvidence() {
    // Propagated evidence sets both evidence flags, so this clear takes either kind, while
    // ClearPropagatedEvidence refuses evidence that came from the user alone.
    if (!(GetValueFlags() & (kEvidence | kPropagatedEvidence))) return kOutOfRange;
    SetValueFlags(GetValueFlags() & ~(kEvidence | kValid | kPropagatedEvidence));
    return kNoError;
}

int KVR_valEqEvaluation::ClearPropagatedEvidence() {
    if (!(GetValueFlags() & kPropagatedEvidence)) return kOutOfRange;
    SetValueFlags(GetValueFlags() & ~(kEvidence | kValid | kPropagatedEvidence));
    return kNoError;
}

int KVR_valEqEvaluation::SetContinuousPropagatedEvidence(double x) {
    value_ = x;
    // The user flag is set as well, so code that tests only that flag also sees propagated
    // evidence.
    SetValueFlags(GetValueFlags() | kEvidence | kValid | kPropagatedEvidence);
    return kNoError;
}

void KVR_valEqEvaluation::ResetStatistics() {
    samples_.clear();
    intervalBeliefs_.clear();
    SetValueFlags(GetValueFlags() & ~kValid);
    count_ = 0;
    mean_ = 0.0;
    deviation_ = 0.0;
}

void KVR_valEqEvaluation::AddSample(double x) {
    // The sums grow even when samples are not kept, so mean and deviation do not depend on the
    // list.
    if (keepSamples_) samples_.push_back({x, 1.0});
    ++count_;
    mean_ += x;
    deviation_ += x * x;
}

void KVR_valEqEvaluation::FinishStatistics() {
    if (count_ == 0) return;
    // The mean must be final before the variance uses it. Samples 1 and 3 leave the sums 4 and 10:
    // the mean is 2, the variance 10 / 2 - 4 = 1 and the deviation 1.
    mean_ /= count_;
    // Rounding can leave the variance of equal samples a hair below 0.
    double variance = deviation_ / count_ - mean_ * mean_;
    deviation_ = variance > 0.0 ? std::sqrt(variance) : 0.0;
    SetValueFlags(GetValueFlags() | kValid);
}

void KVR_valEqEvaluation::SetWeightedValues(const WeightedValueVector& records) {
    samples_ = records;
    bool allZero = true;
    for (const KVR_weightedValue& r : samples_)
        if (r.weight != 0.0) allZero = false;
    // Values 2 and 6 with weights 0 and 0 count equally and give mean 4; with weights 1 and 3 the
    // mean is 20 / 4 = 5.
    if (allZero)
        for (KVR_weightedValue& r : samples_) r.weight = 1.0;
    double sum = 0.0;
    double total = 0.0;
    for (const KVR_weightedValue& r : samples_) {
        sum += r.value * r.weight;
        total += r.weight;
    }
    deviation_ = -1.0;
    // After the step above, a zero total means no records or weights that cancel out, and dividing
    // by it would give no usable mean.
    if (total == 0.0) {
        mean_ = samples_.empty() ? 0.0 : samples_.front().value;
        deviation_ = 0.0;
    } else {
        mean_ = sum / total;
    }
    intervalBeliefs_.clear();
    SetValueFlags(GetValueFlags() | kValid);
}

int KVR_valEqEvaluation::SetDiscBeliefs(const std::vector<double>& beliefs) {
    KVR_network* net = GetNetwork();
    KVR_node* node = net ? net->GetNode(GetHandle()) : nullptr;
    auto* definition =
        node ? dynamic_cast<const vorne::IntervalDefinition*>(node->GetDefinition()) : nullptr;
    // A missing network, node or interval definition all end as 0 intervals, and both refusals
    // come before the first change to this value.
    int intervals = definition ? definition->NumberOfIntervals() : 0;
    if (intervals == 0) return kWrongNodeType;
    if (static_cast<size_t>(intervals) != beliefs.size()) return kOutOfRange;
    intervalBeliefs_ = beliefs;
    samples_.clear();
    SetValueFlags(GetValueFlags() | kValid);
    mean_ = -1.0;
    deviation_ = -1.0;
    return kNoError;
}
