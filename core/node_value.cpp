/*
 * Holds the state common to node values: the network link, the value flags and the list of
 * indexing parents. Evidence, size and matrix requests are answered with kWrongNodeType, so this
 * class by itself offers no value to read or set. Copying goes through CopyFrom, which reports
 * failures as a status, while the copy constructor has no status to return.
 */
#include "core/node_value.h"

#include "core/dmatrix.h"
#include "core/status_codes.h"

KVR_nodeValue::KVR_nodeValue(int handle, KVR_network* net) : KVR_nodePart(handle, net) {
    SetFlags(kConsistent);
    SetReady();
}

KVR_nodeValue::KVR_nodeValue(const KVR_nodeValue& other) : KVR_nodePart(other) {
    SetFlags(kConsistent);
    // A source that is not ready contributes no flags or indexing parents, yet the new value is
    // still marked ready below.
    if (other.IsReady()) {
        TakeLinkFrom(other);
        valueFlags_ = other.valueFlags_;
        indexingParents_ = other.indexingParents_;
    }
    SetReady();
}

KVR_nodeValue::~KVR_nodeValue() {
    KVR_nodeValue::CleanUp(0);
}

int KVR_nodeValue::CleanUp(int deep) {
    // A shallow cleanup keeps the indexing parents and resets just the flags.
    if (deep) indexingParents_.CleanUp();
    valueFlags_ = 0;
    // The qualified name bypasses virtual dispatch, so an override in a derived class does not run
    // from here.
    return KVR_nodeValue::CheckReadiness(0);
}

int KVR_nodeValue::CheckReadiness(int) {
    SetReady();
    return 0;
}

int KVR_nodeValue::CheckConsistency(int) {
    SetConsistent();
    return 0;
}

int KVR_nodeValue::Assign(const KVR_nodeValue* src) {
    return KVR_nodeValue::CopyFrom(src);
}

int KVR_nodeValue::CopyFrom(const KVR_nodeValue* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return 0;
    TakeLinkFrom(*src);
    valueFlags_ = src->valueFlags_;
    int status = indexingParents_.Assign(src->indexingParents_);
    // On failure the link and flags already come from the source, and the two checks below are
    // skipped.
    if (status) return status;
    CheckReadiness(1);
    CheckConsistency(1);
    return 0;
}

int KVR_nodeValue::ReCreate() {
    return kWrongNodeType;
}
int KVR_nodeValue::GetSize() {
    return kWrongNodeType;
}
int KVR_nodeValue::AddIndexingParent(int) {
    return kWrongNodeType;
}
int KVR_nodeValue::GetValue(double*) {
    return kWrongNodeType;
}
int KVR_nodeValue::GetEvidence() {
    return kWrongNodeType;
}
int KVR_nodeValue::SetEvidence(int) {
    return kWrongNodeType;
}
int KVR_nodeValue::SetContinuousEvidence(double) {
    return kWrongNodeType;
}
int KVR_nodeValue::ClearEvidence() {
    return kWrongNodeType;
}
int KVR_nodeValue::ClearPropagatedEvidence() {
    return kWrongNodeType;
}
int KVR_nodeValue::SetContinuousPropagatedEvidence(double) {
    return kWrongNodeType;
}
int KVR_nodeValue::SetPropagatedEvidence(int) {
    return kWrongNodeType;
}
int KVR_nodeValue::GetVirtualEvidence(std::vector<double>&) {
    return kWrongNodeType;
}
int KVR_nodeValue::SetVirtualEvidence(const std::vector<double>&) {
    return kWrongNodeType;
}
int KVR_nodeValue::GetMatrix(KVR_Dmatrix**) {
    return kWrongNodeType;
}
int KVR_nodeValue::SetMatrix(const KVR_Dmatrix&) {
    return kWrongNodeType;
}

KVR_Dmatrix* KVR_nodeValue::GetValueMatrixPointer() {
    KVR_Dmatrix* matrix = nullptr;
    // A nonzero status becomes a null pointer, so callers must test the result; the GetMatrix
    // above leads to null.
    return GetMatrix(&matrix) == 0 ? matrix : nullptr;
}
