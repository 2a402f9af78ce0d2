/*
 * Stores a decision node's chosen index and lets the base class run evidence on it: the shared
 * setters check the index, call SetChosen, then raise the evidence bit.
 */
#include "core/values/list_of_decisions.h"

#include "core/base/status_codes.h"

KVR_listOfDecisions::KVR_listOfDecisions(int handle, KVR_network* net)
    : KVR_tableValue(handle, net) {
    ShapeOwnDimension();
}

KVR_listOfDecisions::KVR_listOfDecisions(const KVR_listOfDecisions& other) : KVR_tableValue(other) {
    KVR_listOfDecisions::CopyFrom(&other);
}

int KVR_listOfDecisions::CleanUp(int deep) {
    KVR_tableValue::CleanUp(deep);
    // Choice 0 is a real choice, so chosen_ counts as evidence only while an evidence bit is set.
    chosen_ = 0;
    return CheckReadiness(0);
}

int KVR_listOfDecisions::CopyFrom(const KVR_nodeValue* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return 0;
    int status = CopyTableFrom(*src);
    if (status) return status;
    CopyOutcomeEvidence(*src, dynamic_cast<const KVR_listOfDecisions*>(src) != nullptr);
    return FinishCopy();
}

int KVR_listOfDecisions::SetChosen(int i) {
    if (i < 0 || i >= OwnOutcomeCount()) return kOutOfRange;
    SetValueFlags(GetValueFlags() | kValid);
    chosen_ = i;
    return 0;
}
