/*
 * Holds what node values have in common: the link to node and network, the value flags and the
 * list of indexing parents. Evidence, matrix and single-value calls answer kWrongNodeType here, so
 * a derived class supports just the ones it overrides, and GetSize and AddIndexingParent reach its
 * table through the virtual GetMatrix. Flag writes go through StoreFlags, which moves the shared
 * evidence epoch when an evidence bit changes.
 */
#include "core/values/node_value.h"

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/tables/dmatrix.h"

KVR_nodeValue::KVR_nodeValue(int handle, KVR_network* net) : KVR_nodePart(handle, net) {
    SetFlags(kConsistent);
    SetReady();
}

KVR_nodeValue::KVR_nodeValue(const KVR_nodeValue& other) : KVR_nodePart(other) {
    SetFlags(kConsistent);
    if (other.IsReady()) {
        TakeLinkFrom(other);
        StoreFlags(other.valueFlags_);
        indexingParents_ = other.indexingParents_;
    }
    SetReady();
}

KVR_nodeValue::~KVR_nodeValue() {
    KVR_nodeValue::CleanUp(0);
}

int KVR_nodeValue::CleanUp(int deep) {
    if (deep) indexingParents_.CleanUp();
    StoreFlags(0);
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
    // Copying an observed source brings its evidence bits along, so the write has to move the
    // epoch; a plain assignment would leave a network relying on its earlier finding that no node
    // is observed.
    StoreFlags(src->valueFlags_);
    int status = indexingParents_.Assign(src->indexingParents_);
    if (status) return status;
    CheckReadiness(1);
    CheckConsistency(1);
    return 0;
}

int KVR_nodeValue::ReCreate() {
    return kWrongNodeType;
}
int KVR_nodeValue::GetSize() {
    KVR_Dmatrix* table = GetValueMatrixPointer();
    return table ? table->GetNumberOfItems() : kWrongNodeType;
}

int KVR_nodeValue::AddIndexingParent(int h) {
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(h)) return kOutOfRange;
    // A repeated parent counts as success and adds no second dimension.
    if (indexingParents_.IsInList(h)) return 0;
    // Two values indexed by each other would make inference walk in a circle.
    KVR_nodeValue* parentValue = net->GetNode(h)->GetValue();
    if (parentValue && parentValue->indexingParents_.IsInList(GetHandle())) return 0;
    KVR_Dmatrix* table = GetValueMatrixPointer();
    int n = OutcomeCountOf(net, h);
    bool ownsDimension = table && IndexesChildTables(DefinitionTypeOf(net, h)) && n >= 1;
    // The new dimension goes just before the value's own one, which is where the parents
    // that already own one end: counting positions in the parent list instead would misplace
    // it behind a parent recorded without a dimension.
    if (ownsDimension && table->GetNumberOfDimensions() > 0) {
        // In a 2 x 3 table whose last dimension is the value's own, a parent with 4 outcomes goes
        // in at position 1, giving 2 x 4 x 3.
        int status = table->AddDimension(table->GetNumberOfDimensions() - 1, n);
        if (status) return status;
    }
    int status = indexingParents_.Add(h);
    // If the handle can't be stored, the new dimension is taken out again, so that table and
    // parent list still agree. In the 2 x 4 x 3 case it sits at 3 - 2 = 1.
    if (status && ownsDimension && table->GetNumberOfDimensions() > 1)
        table->RemoveDimension(table->GetNumberOfDimensions() - 2, 0);
    return status;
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
    // A failing GetMatrix becomes null, which is how GetSize and AddIndexingParent recognise a
    // value without a table.
    return GetMatrix(&matrix) == 0 ? matrix : nullptr;
}
