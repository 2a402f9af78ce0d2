/*
 * Implements the messages of the hybrid sampler: a base that refuses its operations, a discrete
 * message over a table of state masses and a continuous one over a Gaussian mixture. Both write
 * their current state or value through a pointer given at construction, so whoever owns that
 * variable sees each draw at once. Weighted samples are only collected and mark the message dirty;
 * the normalising or fitting waits until a draw, or a continuous density, needs it. Evidence takes
 * precedence over drawing, and Reset clears the collected samples before a new round.
 */
#include "inference/hybrid/hybrid_message.h"

#include <cmath>
#include <new>

#include "core/base/random_deviates.h"
#include "core/base/status_codes.h"
#include "inference/hybrid/gaussian_mixture_numerics.h"
#include "inference/hybrid/hybrid_draws.h"

namespace {

// Density and Probability return a double, so the status code has to travel as one.
constexpr double kNotSupported = static_cast<double>(kNotSupportedByMessage);

}  // namespace

// ---- KVR_hybridMessage: every operation unsupported ----

KVR_hybridMessage::~KVR_hybridMessage() = default;

int KVR_hybridMessage::Clone(std::unique_ptr<KVR_hybridMessage>&) const {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::Normalize() {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::SetEvidenceState(int) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::SetEvidenceValue(double) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::GetState(int*) const {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::GetValue(double*) const {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::SetState(int) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::SetValue(double) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::CopyDensity(const KVR_gaussianMixture&) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::SampleState(int*) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::SampleValue(double*) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::Sample() {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::AddStateSample(int, double) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::AddValueSample(double, double) {
    return kNotSupportedByMessage;
}
int KVR_hybridMessage::AddSample(double) {
    return kNotSupportedByMessage;
}
double KVR_hybridMessage::ProbabilityOfCurrent() {
    return -1.0;
}
double KVR_hybridMessage::Density(double) {
    return kNotSupported;
}
double KVR_hybridMessage::Probability(int) const {
    return kNotSupported;
}
void KVR_hybridMessage::Reset() {}

// ---- KVR_discreteMessage ----

KVR_discreteMessage::KVR_discreteMessage(int* state, int n, bool uniform)
    : state_(state),
      probabilities_(n > 0 ? static_cast<size_t>(n) : 0, uniform && n > 0 ? 1.0 / n : 0.0) {
    // The table already holds 1/n per state here, 0.25 each for four states; a count of zero or
    // less gives an empty table.
    if (uniform) flags_ |= kUniform;
}

int KVR_discreteMessage::Normalize() {
    double sum = 0.0;
    for (double p : probabilities_) sum += p;
    const double n = static_cast<double>(probabilities_.size());
    // Masses {1, 3} become {0.25, 0.75}. A table without mass becomes uniform, which also avoids
    // dividing by zero.
    for (double& p : probabilities_) p = sum == 0.0 ? 1.0 / n : p / sum;
    flags_ &= ~(kUniform | kDirty);
    return kNoError;
}

int KVR_discreteMessage::SetEvidenceState(int state) {
    flags_ = (flags_ | kEvidence) & ~kUniform;
    evidenceState_ = state;
    *state_ = state;
    return kNoError;
}

int KVR_discreteMessage::GetState(int* out) const {
    *out = *state_;
    return kNoError;
}

int KVR_discreteMessage::SetState(int state) {
    *state_ = state;
    return kNoError;
}

int KVR_discreteMessage::SampleState(int* out) {
    Sample();
    *out = *state_;
    return kNoError;
}

int KVR_discreteMessage::Sample() {
    if (HasFlag(kEvidence)) return kNoError;
    // The draw compares a number between 0 and 1 with running sums, so raw weights must be scaled
    // to sum to 1 first.
    if (HasFlag(kDirty)) Normalize();
    const int n = GetNumberOfStates();
    const double u = vorne::NudgedUniform(g_messageRandom);
    double running = 0.0;
    // Stays the answer when rounding leaves the full sum just below u.
    int state = n - 1;
    for (int s = 0; s < n; ++s) {
        running += probabilities_[static_cast<size_t>(s)];
        if (running >= u) {
            state = s;
            break;
        }
    }
    *state_ = state;
    return kNoError;
}

int KVR_discreteMessage::AddStateSample(int state, double weight) {
    if (state < 0 || state >= GetNumberOfStates()) return kOutOfRange;
    // One NaN would spread through the sum to every state at the next Normalize, so such a sample
    // is dropped without an error.
    if (std::isnan(weight)) return kNoError;
    flags_ = (flags_ & ~kUniform) | kDirty;
    // The weight joins whatever mass is there, including a uniform start: weight 1 on the first of
    // four states at 0.25 gives 1.25 of 2, or 0.625, after normalising. Reset first to count from
    // zero.
    probabilities_[static_cast<size_t>(state)] += weight;
    return kNoError;
}

int KVR_discreteMessage::AddSample(double weight) {
    return AddStateSample(*state_, weight);
}

double KVR_discreteMessage::ProbabilityOfCurrent() {
    return Probability(*state_);
}

double KVR_discreteMessage::Probability(int state) const {
    if (state < 0 || state >= GetNumberOfStates()) return 0.0;
    return probabilities_[static_cast<size_t>(state)];
}

void KVR_discreteMessage::Reset() {
    for (double& p : probabilities_) p = 0.0;
    // The evidence flag is not cleared, so an observed message stays observed through a Reset.
    flags_ &= ~(kUniform | kDirty | kUpdated);
}

// ---- KVR_continuousMessage ----

KVR_continuousMessage::KVR_continuousMessage(double* value, const double* lower,
                                             const double* upper, bool uniform,
                                             int componentCount, double threshold,
                                             double variancePrior)
    : value_(value),
      lower_(lower),
      upper_(upper),
      density_(*lower, *upper, componentCount, threshold, variancePrior) {
    // The mixture took the bounds as they were at construction, while uniform draws and densities
    // read them through the pointers each time, so both must outlive the message.
    if (uniform) flags_ |= kUniform;
}

int KVR_continuousMessage::Clone(std::unique_ptr<KVR_hybridMessage>& out) const {
    out.reset(new (std::nothrow) KVR_continuousMessage(*this));
    return out ? kNoError : kOutOfMemory;
}

int KVR_continuousMessage::Normalize() {
    density_.Fit(samples_);
    flags_ &= ~(kUniform | kDirty);
    return kNoError;
}

int KVR_continuousMessage::SetEvidenceValue(double value) {
    flags_ |= kEvidence;
    evidenceValue_ = value;
    *value_ = value;
    return kNoError;
}

int KVR_continuousMessage::GetValue(double* out) const {
    *out = *value_;
    return kNoError;
}

int KVR_continuousMessage::SetValue(double value) {
    *value_ = value;
    return kNoError;
}

int KVR_continuousMessage::CopyDensity(const KVR_gaussianMixture& mixture) {
    // Flags and samples stay as they are: evidence or a uniform flag still takes precedence over
    // the copied mixture, and a dirty message runs Fit on it before using it.
    density_ = mixture;
    return kNoError;
}

// Fitting is put off until a result is needed, so a run of added samples costs one fit. The
// samples are kept, and a later fit covers all of them since the last Reset.
void KVR_continuousMessage::RefitWhenDirty() {
    if (!HasFlag(kDirty)) return;
    density_.Fit(samples_);
    flags_ &= ~kDirty;
}

int KVR_continuousMessage::SampleValue(double* out) {
    double x;
    if (HasFlag(kEvidence)) {
        x = evidenceValue_;
    } else if (HasFlag(kUniform)) {
        // With bounds -10 and 10, a uniform number of 0.25 gives -10 + 0.25 x 20 = -5.
        x = *lower_ + g_messageRandom.Uniform() * (*upper_ - *lower_);
    } else {
        RefitWhenDirty();
        x = density_.Sample();
    }
    *value_ = x;
    *out = x;
    return kNoError;
}

int KVR_continuousMessage::Sample() {
    // Leaves the shared value untouched, whereas SampleValue writes the evidence value into it
    // again.
    if (HasFlag(kEvidence)) return kNoError;
    double x;
    return SampleValue(&x);
}

int KVR_continuousMessage::AddValueSample(double value, double weight) {
    // A NaN in either number would spoil the fit, so the pair is skipped and not counted, and the
    // call still succeeds.
    if (std::isnan(weight) || std::isnan(value)) return kNoError;
    samples_.push_back({value, weight});
    flags_ = (flags_ & ~kUniform) | kDirty;
    ++sampleCount_;
    return kNoError;
}

int KVR_continuousMessage::AddSample(double weight) {
    return AddValueSample(*value_, weight);
}

double KVR_continuousMessage::ProbabilityOfCurrent() {
    return Density(*value_);
}

double KVR_continuousMessage::Density(double x) {
    // Evidence is a point mass, answered as 1 or 0 by exact comparison, so a value that differs
    // only by rounding gets 0.
    if (HasFlag(kEvidence)) return x == evidenceValue_ ? 1.0 : 0.0;
    if (HasFlag(kUniform)) return 1.0 / (*upper_ - *lower_);
    RefitWhenDirty();
    return density_.Density(x);
}

void KVR_continuousMessage::Reset() {
    sampleCount_ = 0;
    samples_.clear();
    // The fitted mixture and the evidence survive. With the dirty flag gone, an unobserved message
    // keeps drawing from the last mixture until new samples arrive.
    flags_ &= ~(kUniform | kDirty | kUpdated);
}
