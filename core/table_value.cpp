#include "core/table_value.h"

#include "core/network.h"
#include "core/status_codes.h"

int KVR_tableValue::CleanUp(int deep) {
    KVR_nodeValue::CleanUp(deep);
    if (deep) table_.CleanUp();
    return CheckReadiness(0);
}

int KVR_tableValue::ShapeOwnDimension() {
    int n = OwnDimensionSize();
    if (n < 1) {
        table_.CleanUp();
        return 0;
    }
    int status = table_.Setup(&n, 1);
    if (!status) table_.FillWith(0.0);
    return status;
}

int KVR_tableValue::ReCreate() {
    CleanUp(1);
    int status = ShapeOwnDimension();
    CheckReadiness(1);
    return status;
}

int KVR_tableValue::AddIndexingParent(int handle) {
    if (table_.GetNumberOfDimensions() == 0)
        if (int status = ShapeOwnDimension()) return status;
    return KVR_nodeValue::AddIndexingParent(handle);
}

int KVR_tableValue::GetMatrix(KVR_Dmatrix** out) {
    if (!out) return kOutOfRange;
    *out = &table_;
    return 0;
}

int KVR_tableValue::SetMatrix(const KVR_Dmatrix& m) {
    return table_.Assign(m);
}

int KVR_tableValue::CopyTableFrom(const KVR_nodeValue& src) {
    CleanUp(1);
    int status = KVR_nodeValue::CopyFrom(&src);
    if (status) return status;
    const KVR_tableValue* same = dynamic_cast<const KVR_tableValue*>(&src);
    if (same && src.GetType() == GetType()) return table_.Assign(same->table_);
    return ReCreate();
}

int KVR_tableValue::CopyFrom(const KVR_nodeValue* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return 0;
    int status = CopyTableFrom(*src);
    return status ? status : FinishCopy();
}

int KVR_tableValue::FinishCopy() {
    CheckReadiness(1);
    CheckConsistency(1);
    return 0;
}

int KVR_tableValue::GetOutcomeEvidence() const {
    if (!(GetValueFlags() & (kEvidence | kPropagatedEvidence))) return kOutOfRange;
    // The value hears nothing of outcome edits; an outcome that no longer exists must not
    // reach the callers that index tables with it.
    int o = StoredOutcome();
    return o < OwnOutcomeCount() ? o : kOutOfRange;
}

int KVR_tableValue::SetOutcomeEvidence(int o) {
    if (o < 0 || o >= OwnOutcomeCount()) return kOutOfRange;
    // Evidence fixed by inference may only be confirmed, not contradicted.
    if ((GetValueFlags() & kPropagatedEvidence) && StoredOutcome() != o) return kOutOfRange;
    if (GetValueFlags() & kEvidence) ClearEvidence();
    DropOtherEvidence();
    int status = ApplyOutcome(o);
    if (status) return status;
    SetValueFlags((GetValueFlags() & ~kPropagatedEvidence) | kEvidence);
    KVR_network* net = GetNetwork();
    status = net ? net->OnEvidenceSet(GetHandle()) : 0;
    if (status) ClearEvidence();
    return status;
}

int KVR_tableValue::SetPropagatedOutcome(int o) {
    if (GetValueFlags() & (kEvidence | kPropagatedEvidence)) return kOutOfRange;
    if (o < 0 || o >= OwnOutcomeCount()) return kOutOfRange;
    DropOtherEvidence();
    int status = ApplyOutcome(o);
    if (status) return status;
    SetValueFlags(GetValueFlags() | kPropagatedEvidence);
    return 0;
}

int KVR_tableValue::ClearUserEvidence() {
    if (!(GetValueFlags() & kEvidence)) return kOutOfRange;
    SetValueFlags(GetValueFlags() & ~(kEvidence | kValid));
    if (KVR_network* net = GetNetwork()) net->OnEvidenceCleared(GetHandle());
    return 0;
}

int KVR_tableValue::ClearPropagatedOutcome() {
    if (!(GetValueFlags() & kPropagatedEvidence)) return kOutOfRange;
    SetValueFlags(GetValueFlags() & ~(kValid | kPropagatedEvidence));
    return 0;
}

void KVR_tableValue::CopyOutcomeEvidence(const KVR_nodeValue& src, bool sameClass) {
    // GetEvidence only reads; it is not const because the classes outside the engine's own
    // (tools, test doubles) may not declare it so.
    int e = const_cast<KVR_nodeValue&>(src).GetEvidence();
    if (e < 0) return;
    // A source of another class went through ReCreate: its evidence arrives as user evidence.
    bool user = !sameClass || (GetValueFlags() & kEvidence);
    if (ApplyOutcome(e) != 0) {
        // The outcome does not exist here (a type change to fewer outcomes): no evidence.
        SetValueFlags(GetValueFlags() & ~(kEvidence | kPropagatedEvidence));
        return;
    }
    if (user) SetValueFlags((GetValueFlags() & ~kPropagatedEvidence) | kEvidence);
}
