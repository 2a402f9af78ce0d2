/*
 * Turns an observed or propagated outcome into a one-hot table, and keeps virtual evidence beside
 * the table as likelihoods that sum to about 1. The base class runs the outcome path: it checks
 * the index, drops the likelihoods through DropOtherEvidence, calls SetOneHot through ApplyOutcome
 * and only then raises the evidence bit. The value flags, not the stored number, say whether
 * evidence holds, so flags and data have to change together.
 */
#include "core/values/belief_vector.h"

#include <cmath>

#include "core/base/status_codes.h"
#include "core/network/network.h"

namespace {
// Likelihoods that sum this close to 1 are kept exactly as given.
constexpr double kNormalisedTolerance = 5e-6;
}  // namespace

KVR_beliefVector::KVR_beliefVector(int handle, KVR_network* net) : KVR_tableValue(handle, net) {
    // OwnDimensionSize is virtual, and while the base constructor runs it would not yet reach this
    // class's override, so the shaping is done here.
    ShapeOwnDimension();
}

KVR_beliefVector::KVR_beliefVector(const KVR_beliefVector& other) : KVR_tableValue(other) {
    KVR_beliefVector::CopyFrom(&other);
}

int KVR_beliefVector::CleanUp(int deep) {
    KVR_tableValue::CleanUp(deep);
    evidence_ = 0;
    DropVirtualEvidence();
    return CheckReadiness(0);
}

int KVR_beliefVector::CopyFrom(const KVR_nodeValue* src) {
    if (!src || !src->IsReady()) return kNotReady;
    // Without this test a self-copy would lose its table, since CopyTableFrom starts by cleaning
    // this object deeply.
    if (src == this) return 0;
    int status = CopyTableFrom(*src);
    if (status) return status;
    const KVR_beliefVector* same = dynamic_cast<const KVR_beliefVector*>(src);
    CopyOutcomeEvidence(*src, same != nullptr);
    if (same && (same->GetValueFlags() & kVirtualEvidence) && GetOutcomeEvidence() < 0) {
        likelihoods_ = same->likelihoods_;
        SetValueFlags(GetValueFlags() | kVirtualEvidence);
    } else {
        // Only a belief vector brings likelihoods; a flag without them would be a lie.
        SetValueFlags(GetValueFlags() & ~kVirtualEvidence);
    }
    return FinishCopy();
}

int KVR_beliefVector::SetOneHot(int outcome) {
    int n = OwnOutcomeCount();
    if (outcome < 0 || outcome >= n) return kOutOfRange;
    KVR_Dmatrix& table = Table();
    // ReCreate cleans deeply, which wipes flags, indexing parents and likelihoods, so the valid
    // flag and the outcome are written only after it. With 3 outcomes and outcome 1, a 2 x 3 table
    // shrinks to 3 cells holding 0, 1, 0.
    if (table.GetNumberOfDimensions() != 1 || table.GetSizeOfDimension(0) != n) {
        int status = ReCreate();
        if (status) return status;
    }
    SetValueFlags(GetValueFlags() | kValid);
    evidence_ = outcome;
    table.FillWith(0.0);
    table[outcome] = 1.0;
    return 0;
}

void KVR_beliefVector::DropVirtualEvidence() {
    likelihoods_.clear();
    likelihoods_.shrink_to_fit();
    SetValueFlags(GetValueFlags() & ~kVirtualEvidence);
}

int KVR_beliefVector::ClearEvidence() {
    if (GetValueFlags() & kEvidence) return ClearUserEvidence();
    if (!(GetValueFlags() & kVirtualEvidence)) return kOutOfRange;
    DropVirtualEvidence();
    if (KVR_network* net = GetNetwork()) net->OnEvidenceClearedAll(GetHandle());
    return 0;
}

int KVR_beliefVector::GetVirtualEvidence(std::vector<double>& out) {
    if (!(GetValueFlags() & kVirtualEvidence)) return kOutOfRange;
    out = likelihoods_;
    return 0;
}

int KVR_beliefVector::SetVirtualEvidence(const std::vector<double>& likelihoods) {
    if (static_cast<long long>(likelihoods.size()) != OwnOutcomeCount()) return kOutOfRange;
    // A negative, infinite or NaN likelihood, or all zeros, cannot be normalised into a
    // likelihood vector: dividing would leave NaN cells behind.
    double sum = 0.0;
    for (double x : likelihoods) {
        if (!std::isfinite(x) || x < 0.0) return kOutOfRange;
        sum += x;
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) return kOutOfRange;
    std::vector<double> kept(likelihoods);
    // {0.2, 0.6} sums to 0.8 and is kept as {0.25, 0.75}; {0.3, 0.7} stays as given.
    if (std::fabs(sum - 1.0) > kNormalisedTolerance)
        for (double& x : kept) x /= sum;
    if (GetValueFlags() & (kEvidence | kPropagatedEvidence)) ClearEvidence();
    likelihoods_.swap(kept);
    SetValueFlags(GetValueFlags() | kVirtualEvidence);
    KVR_network* net = GetNetwork();
    return net ? net->OnEvidenceClearedAll(GetHandle()) : 0;
}
