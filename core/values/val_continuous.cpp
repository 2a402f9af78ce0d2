/*
 * Each setter of evidence stores the number and swaps the two evidence flags, so user and
 * propagated evidence do not stand together. Clearing drops only the matching flag and leaves the
 * number in place, so callers must read the flags before the value.
 */
#include "core/values/val_continuous.h"

#include "core/base/status_codes.h"

KVR_valcontinuous::KVR_valcontinuous(int handle, KVR_network* net) : KVR_nodeValue(handle, net) {}

// The mixture is copy-constructed in the initialiser list, so it comes over even when the source
// is not ready; samples, state word and value need a ready source.
KVR_valcontinuous::KVR_valcontinuous(const KVR_valcontinuous& other)
    : KVR_nodeValue(other), mixture_(other.mixture_) {
    if (other.IsReady()) TakeOver(other);
}

int KVR_valcontinuous::CopyFrom(const KVR_nodeValue* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return kNoError;
    int status = KVR_nodeValue::CopyFrom(src);
    if (status) return status;
    if (auto* source = dynamic_cast<const KVR_valcontinuous*>(src)) TakeOver(*source);
    return kNoError;
}

void KVR_valcontinuous::TakeOver(const KVR_valcontinuous& source) {
    // The flags are not part of this copy.
    sampleCount_ = source.sampleCount_;
    samples_ = source.samples_;
    mixture_ = source.mixture_;
    stateWord_ = source.stateWord_;
    value_ = source.value_;
}

int KVR_valcontinuous::SetContinuousEvidence(double x) {
    value_ = x;
    SetValueFlags((GetValueFlags() & ~kPropagatedEvidence) | kEvidence);
    return kNoError;
}

int KVR_valcontinuous::ClearEvidence() {
    SetValueFlags(GetValueFlags() & ~kEvidence);
    stateWord_ = 0;
    return kNoError;
}

int KVR_valcontinuous::ClearPropagatedEvidence() {
    SetValueFlags(GetValueFlags() & ~kPropagatedEvidence);
    stateWord_ = 0;
    return kNoError;
}

int KVR_valcontinuous::SetContinuousPropagatedEvidence(double x) {
    value_ = x;
    SetValueFlags((GetValueFlags() & ~kEvidence) | kPropagatedEvidence);
    return kNoError;
}
