#include "core/values/table_value.h"

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/parent_table.h"
#include "core/temporal/temporal_types.h"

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

KVR_intArray KVR_tableValue::ExpectedSizes() const {
    int own = OwnDimensionSize();
    if (own < 1) return KVR_intArray();
    return KVR_parentTable::DimensionSizes(GetNetwork(), GetIndexingParents(), own);
}

bool KVR_tableValue::HasSliceRows(const KVR_intArray& sizes, const KVR_Dmatrix& m) const {
    KVR_network* net = GetNetwork();
    if (!net || sizes.NumItems() == 0 || net->GetDynamicType(GetHandle()) != kTemporalPlate)
        return false;
    if (m.GetNumberOfDimensions() != sizes.NumItems() + 1) return false;
    if (m.GetDimensions()[0] != net->GetNumberOfSlices()) return false;
    for (int i = 0; i < sizes.NumItems(); ++i)
        if (m.GetDimensions()[i + 1] != sizes[i]) return false;
    return true;
}

bool KVR_tableValue::Fits(const KVR_intArray& sizes, const KVR_Dmatrix& m) const {
    return KVR_parentTable::HasSizes(m, sizes) || HasSliceRows(sizes, m);
}

int KVR_tableValue::FollowParents() {
    KVR_intArray sizes = ExpectedSizes();
    if (Fits(sizes, table_)) return 0;
    // The node or an indexing parent changed its outcomes (or type) without a word to the
    // value: the cells belong to outcomes that moved, so none of them is a result any more.
    if (sizes.NumItems() == 0) {
        table_.CleanUp();
    } else {
        if (int status = table_.Setup(sizes)) return status;
        table_.FillWith(0.0);
    }
    SetValueFlags(GetValueFlags() & ~kValid);
    DropEvidenceOutsideOutcomes();
    int e = GetOutcomeEvidence();
    if (e >= 0 && sizes.NumItems() == 1) ApplyOutcome(e);
    return 0;
}

void KVR_tableValue::DropEvidenceOutsideOutcomes() {
    if (!(GetValueFlags() & (kEvidence | kPropagatedEvidence))) return;
    const int o = StoredOutcome();
    if (o >= 0 && o < OwnOutcomeCount()) return;
    SetValueFlags(GetValueFlags() & ~(kEvidence | kPropagatedEvidence | kValid));
}

int KVR_tableValue::AddIndexingParent(int handle) {
    if (int status = FollowParents()) return status;
    return KVR_nodeValue::AddIndexingParent(handle);
}

int KVR_tableValue::GetMatrix(KVR_Dmatrix** out) {
    if (!out) return kOutOfRange;
    FollowParents();
    *out = &table_;
    return 0;
}

int KVR_tableValue::SetMatrix(const KVR_Dmatrix& m) {
    if (!Fits(ExpectedSizes(), m)) return kOutOfRange;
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
    // The value hears of outcome edits only through its definition, which drops evidence
    // whose outcome went; an index the node does not have must never reach the callers that
    // index tables with it, whichever way the outcomes changed.
    int o = StoredOutcome();
    return o >= 0 && o < OwnOutcomeCount() ? o : kOutOfRange;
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
    // A source of another class went through ReCreate: its evidence arrives as user evidence.
    bool user = !sameClass || (GetValueFlags() & kEvidence);
    if (e < 0 || ApplyOutcome(e) != 0) {
        // No outcome evidence, or an outcome this node does not have (a type change to fewer
        // outcomes): flags that came over with the base copy must not claim any.
        SetValueFlags(GetValueFlags() & ~(kEvidence | kPropagatedEvidence));
        return;
    }
    if (user) SetValueFlags((GetValueFlags() & ~kPropagatedEvidence) | kEvidence);
}
