/*
 * Maintains a hybrid node's element table: one dimension for each discrete parent that has
 * outcomes, in the order of the network's parent list, then a closing dimension of size 1.
 * dimensionParents_ records which parent owns which dimension, so the two must change together.
 * Edits of arcs and of parents' outcomes reach the table through table_.Apply. RebuildFromParents
 * starts from a single cell and offers the parents to AddParent one by one; conversions run it
 * before they take the source's elements. State and bound operations answer with an error unless a
 * subclass overrides them.
 */
#include "definitions/hybrid/def_hybrid.h"

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/parent_table.h"

namespace {

bool CanBeHybridParent(int type) {
    return type == kTypeDchildHparent || IsContinuousHybridType(type);
}

// The types whose parent edits a hybrid node refuses outright; every other type is passed
// over with a readiness check. Continuous hybrid parents own no states to edit.
bool RefusesOutcomeEdits(int type, bool removal) {
    switch (type) {
    case kTypeTable:
    case kTypeList:
    case kTypeCpt:
    case kTypeTruthTable:
    case kTypeNoisyMax:
    case kTypeNoisyAdder:
    case kTypeDistribution:
    case kTypeHequation:
        return true;
    // An equation parent refuses an inserted outcome but lets a removed one pass.
    case kTypeEquation:
        return !removal;
    default:
        return false;
    }
}

}  // namespace

// ElementStateCount cannot reach a subclass's version from this constructor, so a subclass with
// states sets the table's count itself afterwards.
KVR_defHybrid::KVR_defHybrid(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
    KVR_defHybrid::RebuildFromParents();
}

// The table and dimensionParents_ are not taken over here; the copy constructors of the concrete
// classes fill them through ConvertContent.
KVR_defHybrid::KVR_defHybrid(const KVR_defHybrid& other) : KVR_nodeDefinition(other) {}

KVR_defHybrid::~KVR_defHybrid() = default;

// The table is kept: emptying it is left to RebuildFromParents.
int KVR_defHybrid::CleanUp(int) {
    return CheckReadiness(0);
}

// A result of 0 means that the parent owns no dimension, as with a continuous parent. AddParent
// and MatchesParents both depend on this.
int KVR_defHybrid::DimensionSizeOf(int parent) const {
    const KVR_network* net = GetNetwork();
    if (DefinitionTypeOf(net, parent) != kTypeDchildHparent) return 0;
    return OutcomeCountOf(net, parent);
}

int KVR_defHybrid::GetParentIndex(int parent) const {
    // A recorded parent has its index already; the walk below finds where a parent not yet
    // recorded would go.
    int recorded = dimensionParents_.FindPosition(parent);
    if (recorded >= 0) return recorded;
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(GetHandle())) return kOutOfRange;
    // The parents list and the recorded dimension parents share their order: one walk.
    const KVR_intArray& parents = *net->GetParents(GetHandle());
    // With parents C, A, B, D and recorded A, D, asking for B passes C at index 0, moves to 1 at A
    // and returns 1, so B's dimension lands between those of A and D.
    int index = 0;
    for (int i = 0; i < parents.NumItems(); ++i) {
        if (parents[i] == parent) return index;
        if (index < dimensionParents_.NumItems() && parents[i] == dimensionParents_[index])
            ++index;
    }
    return kOutOfRange;
}

// ---- parent edits ----

int KVR_defHybrid::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(parent)) return kOutOfRange;
    int type = DefinitionTypeOf(net, parent);
    // A continuous parent is accepted without touching the table, as it owns no dimension.
    if (IsContinuousHybridType(type)) return kNoError;
    if (type != kTypeDchildHparent || dimensionParents_.IsInList(parent)) return kOutOfRange;
    int p = GetParentIndex(parent);
    if (p < 0) return p;
    int n = DimensionSizeOf(parent);
    if (n > 0) {
        // The table grows first and the record follows. If recording fails, the new dimension is
        // taken out again, or each later dimension would be read as belonging to the wrong parent.
        if (int status = table_.Apply([p, n](KVR_Dmatrix& m) { return m.AddDimension(p, n); }))
            return status;
        if (int status = dimensionParents_.Insert(p, parent)) {
            table_.Apply([p](KVR_Dmatrix& m) { return m.RemoveDimension(p, 0); });
            return status;
        }
    }
    CheckReadiness(0);
    return kNoError;
}

int KVR_defHybrid::RemoveParent(int parent) {
    if (!IsReady()) return kNotReady;
    int d = dimensionParents_.FindPosition(parent);
    if (d >= 0) {
        // When the table refuses, the record is still untouched and the two keep matching.
        if (int status = table_.Apply([d](KVR_Dmatrix& m) { return m.RemoveDimension(d, 0); }))
            return status;
        dimensionParents_.Delete(d);
        return kNoError;
    }
    int type = DefinitionTypeOf(GetNetwork(), parent);
    if (CanBeHybridParent(type)) return kNoError;
    // Equations are named separately because RefusesOutcomeEdits lets them pass for removals,
    // while as parents they are refused here.
    if (type == kTypeEquation || RefusesOutcomeEdits(type, true)) return kOutOfRange;
    CheckReadiness(0);
    return kNoError;
}

int KVR_defHybrid::ParentOutcomeInserted(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int d = dimensionParents_.FindPosition(parent);
    if (d >= 0)
        // The new cells hold 0.0, the index of the first cell: they copy its element.
        return table_.Apply([d, pos](KVR_Dmatrix& m) {
            // The dimension must grow before the shift, which needs room for the outcomes from pos
            // upward.
            int status = m.AddOutcome(d);
            return status ? status : m.ShiftDataUpwards(d, pos, 0.0);
        });
    if (RefusesOutcomeEdits(DefinitionTypeOf(GetNetwork(), parent), false)) return kOutOfRange;
    CheckReadiness(0);
    return kNoError;
}

int KVR_defHybrid::ParentOutcomeRemoved(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int d = dimensionParents_.FindPosition(parent);
    if (d >= 0)
        return table_.Apply([d, pos](KVR_Dmatrix& m) {
            // ShrinkDimension takes no position, so the outcomes above pos must first move down
            // over the removed one. With three outcomes and pos 0, outcomes 1 and 2 become 0 and
            // 1, and then the dimension shrinks to two.
            int status = m.ShiftDataDownwards(d, pos);
            return status ? status : m.ShrinkDimension(d);
        });
    if (RefusesOutcomeEdits(DefinitionTypeOf(GetNetwork(), parent), true)) return kOutOfRange;
    CheckReadiness(0);
    return kNoError;
}

int KVR_defHybrid::ParentOutcomesReordered(int parent, const KVR_intArray& order) {
    if (!IsReady()) return kNotReady;
    // A parent without a dimension has nothing here to reorder.
    int d = dimensionParents_.FindPosition(parent);
    if (d >= 0)
        if (int status = table_.Apply(
                [d, &order](KVR_Dmatrix& m) { return m.ChangeOrderWithinDimension(d, order); }))
            return status;
    CheckReadiness(0);
    return kNoError;
}

int KVR_defHybrid::ReorderParents(const KVR_intArray&) {
    // The network's list is already in its new order; the dimensions follow the order in
    // which it now names the dimension parents (continuous parents own no dimension, so the
    // parent permutation itself cannot be applied to the table).
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(GetHandle())) return kOutOfRange;
    KVR_intArray perm;
    KVR_intArray reordered;
    if (int status = KVR_parentTable::FollowListOrder(*net->GetParents(GetHandle()),
                                                      dimensionParents_, perm, reordered))
        return status;
    // The closing dimension of size 1 belongs to no parent and stays last: for two dimension
    // parents changing places, {1, 0} becomes {1, 0, 2}.
    if (perm.Add(dimensionParents_.NumItems())) return kOutOfMemory;
    int status = table_.Apply([&perm](KVR_Dmatrix& m) { return m.ChangeOrderOfDimensions(perm); });
    // The new record is adopted only once the table has its new order, so a failure leaves both in
    // the old one.
    if (status == kNoError) dimensionParents_.Swap(reordered);
    return status;
}

int KVR_defHybrid::RemoveInvalidParents() {
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(GetHandle())) return kNoError;
    // Each removal calls back into RemoveParent and edits the list: walk a copy.
    KVR_intArray parents(*net->GetParents(GetHandle()));
    for (int i = 0; i < parents.NumItems(); ++i)
        if (!CanBeHybridParent(DefinitionTypeOf(net, parents[i])))
            net->RemoveArc(parents[i], GetHandle());
    // Removing arcs may leave the table out of step with the parents that remain; it is rebuilt
    // only then, because a rebuild discards the elements.
    if (!MatchesParents()) RebuildFromParents();
    return kNoError;
}

// True when the recorded parents and the dimension sizes both agree with the network. A lone
// discrete parent with three outcomes needs dimensions {3, 1}; no discrete parent needs {1}. The
// caller must have checked that the network exists and knows this node.
bool KVR_defHybrid::MatchesParents() const {
    KVR_network* net = GetNetwork();
    const KVR_intArray& dims = table_.GetDimensions();
    const KVR_intArray& parents = *net->GetParents(GetHandle());
    int d = 0;
    for (int i = 0; i < parents.NumItems(); ++i) {
        int n = DimensionSizeOf(parents[i]);
        if (n < 1) continue;
        if (d >= dimensionParents_.NumItems() || dimensionParents_[d] != parents[i] ||
            d >= dims.NumItems() || dims[d] != n)
            return false;
        ++d;
    }
    return d == dimensionParents_.NumItems() && dims.NumItems() == d + 1 && dims[d] == 1;
}

// ---- size, copy and rebuild ----

int KVR_defHybrid::GetSize() {
    return table_.GetNumberOfElements();
}

int KVR_defHybrid::CopyFrom(KVR_nodeDefinition* src) {
    return ConvertFrom(src);
}

int KVR_defHybrid::RebuildFromParents() {
    // From empty, whatever the table held: a rebuild on top of existing dimensions would
    // append to them.
    table_.Clear();
    dimensionParents_.Flush();
    // The count is read through the virtual ElementStateCount, so a subclass must have its states
    // in place before a rebuild.
    table_.SetNumberOfStates(ElementStateCount());
    int status = table_.Apply([](KVR_Dmatrix& m) { return m.AddDimension(1); });
    if (status) return status;
    OfferParents(GetNetwork(), GetHandle(), [this](int p) { return AddParent(p); });
    return kNoError;
}

int KVR_defHybrid::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return kNoError;
    // Equal types are what make the downcasts here and in TakeOwnMembers valid.
    if (src->GetType() != GetType()) return kOutOfRange;
    int status = ConvertContent(static_cast<const KVR_defHybrid&>(*src));
    return status ? status : FinishConversion();
}

int KVR_defHybrid::ConvertContent(const KVR_defHybrid& source) {
    // Own members come first because the rebuild below sizes the elements by the state count they
    // bring.
    if (int status = TakeOwnMembers(source)) return status;
    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(const_cast<KVR_defHybrid*>(&source));
    if (int status = RebuildFromParents()) return status;
    // The dimensions follow this node's own parents, so the source's elements are taken only when
    // the shapes agree. A source of {3, 1} leaves a node of {1} with its freshly built table.
    if (source.table_.HasDimensions(table_.GetDimensions())) table_ = source.table_;
    return kNoError;
}

// ---- operations of the concrete classes ----

int KVR_defHybrid::GetNumberOfStates() {
    // These defaults serve whichever kind of node lacks the operation: continuous nodes keep the
    // state ones, KVR_defDchildHparent the bound ones. The value here is an error code, not a
    // count.
    return kWrongNodeType;
}
int KVR_defHybrid::RenameState(int, const char*) {
    return kWrongNodeType;
}
int KVR_defHybrid::RenameStates(const KVR_stringArray&) {
    return kWrongNodeType;
}
int KVR_defHybrid::AddState(const char*) {
    return kWrongNodeType;
}
int KVR_defHybrid::InsertState(int, const char*) {
    return kWrongNodeType;
}
int KVR_defHybrid::RemoveState(int) {
    return kWrongNodeType;
}
int KVR_defHybrid::SetStates(const KVR_stringArray&) {
    return kWrongNodeType;
}
int KVR_defHybrid::SetNumberOfStates(int) {
    return kWrongNodeType;
}
int KVR_defHybrid::ChangeOrderOfStates(const KVR_intArray&) {
    return kWrongNodeType;
}
int KVR_defHybrid::MakeUniqueStateId(std::string&) {
    return kWrongNodeType;
}
int KVR_defHybrid::SetUpperBound(double) {
    return kWrongNodeType;
}
// The output is left unwritten, so a caller must look at the status before reading it.
int KVR_defHybrid::GetUpperBound(double*) {
    return kWrongNodeType;
}
int KVR_defHybrid::SetLowerBound(double) {
    return kWrongNodeType;
}
int KVR_defHybrid::GetLowerBound(double*) {
    return kWrongNodeType;
}
