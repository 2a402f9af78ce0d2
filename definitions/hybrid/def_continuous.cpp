/*
 * Keeps a continuous node's range as two doubles and carries it along in conversions.
 * KVR_defHybrid::ConvertContent calls TakeOwnMembers for the range before it rebuilds the element
 * table. The copy constructors run the same conversion, but only from a source that is ready.
 */
#include "definitions/hybrid/def_continuous.h"

#include "core/base/status_codes.h"

namespace vorne {

int ContinuousHybrid::SetUpperBound(double upper) {
    upper_ = upper;
    return kNoError;
}

int ContinuousHybrid::GetUpperBound(double* out) {
    if (out) *out = upper_;
    return kNoError;
}

int ContinuousHybrid::SetLowerBound(double lower) {
    lower_ = lower;
    return kNoError;
}

int ContinuousHybrid::GetLowerBound(double* out) {
    if (out) *out = lower_;
    return kNoError;
}

// The downcast relies on the callers: ConvertFrom has compared the types, and each copy
// constructor takes its own class.
int ContinuousHybrid::TakeOwnMembers(const KVR_defHybrid& source) {
    const auto& other = static_cast<const ContinuousHybrid&>(source);
    lower_ = other.lower_;
    upper_ = other.upper_;
    return kNoError;
}

}  // namespace vorne

KVR_defDistribution::KVR_defDistribution(int handle, KVR_network* net)
    : ContinuousHybrid(handle, net) {}

// A copy tells no network: the one it is linked to is still its source's.
KVR_defDistribution::KVR_defDistribution(const KVR_defDistribution& other)
    : ContinuousHybrid(other) {
    if (other.IsReady() && ConvertContent(other) == kNoError) FinishConversion(false);
}

KVR_defHEquation::KVR_defHEquation(int handle, KVR_network* net) : ContinuousHybrid(handle, net) {}

KVR_defHEquation::KVR_defHEquation(const KVR_defHEquation& other) : ContinuousHybrid(other) {
    if (other.IsReady() && ConvertContent(other) == kNoError) FinishConversion(false);
}
