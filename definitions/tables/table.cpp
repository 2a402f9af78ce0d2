/*
 * Keeps one utility per combination of parent outcomes in table_ and passes changes of the parents
 * on to it together with the network and the node's handle. Taking over another definition runs
 * through ConvertContent, which empties the table, rebuilds it from the parents and then copies
 * the source's numbers where their count fits; FinishConversion closes the job. The copy
 * constructor shares that path. The range queries and the rescaling rely on FindRange and IsUnset,
 * so that cells holding the unset marker neither count towards a range nor get mapped.
 */
#include "definitions/tables/table.h"

#include <algorithm>
#include <cfloat>

#include "core/base/error_log.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"

KVR_table::KVR_table(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
    KVR_table::RebuildFromParents();
    KVR_table::CheckReadiness(0);
}

KVR_table::KVR_table(const KVR_table& other) : KVR_nodeDefinition(other) {
    // As for the CPT: the copy tells no network.
    if (other.IsReady() && ConvertContent(const_cast<KVR_table*>(&other)) == 0)
        FinishConversion(false);
    KVR_table::CheckReadiness(0);
}

KVR_table::~KVR_table() {
    KVR_table::CleanUp(0);
}

// Only a nonzero deep empties the table. Either way the definition ends up ready again, since
// CheckReadiness sets the flag without looking at the table.
int KVR_table::CleanUp(int deep) {
    if (deep) table_.CleanUp();
    return KVR_table::CheckReadiness(0);
}

int KVR_table::CheckReadiness(int) {
    SetReady();
    return 0;
}

int KVR_table::CheckConsistency(int) {
    SetConsistent();
    return 0;
}

// A power of two, so the value is exact and IsUnset can compare with ==.
double KVR_table::UnsetValue() {
    return 2 * DBL_MIN;
}

// The first set item seeds both bounds, so the values the caller put into mn and mx take no part;
// they stay untouched when false is returned. The items {unset, 5, -3} give mn = -3 and mx = 5.
bool KVR_table::FindRange(const KVR_doubleArray& items, double& mn, double& mx) {
    bool found = false;
    for (int i = 0; i < items.GetSize(); ++i) {
        double u = items[i];
        if (IsUnset(u)) continue;
        if (!found || u < mn) mn = u;
        if (!found || u > mx) mx = u;
        found = true;
    }
    return found;
}

// ---- parents ----

int KVR_table::AddParent(int parent) {
    return table_.AddParent(GetNetwork(), GetHandle(), parent);
}

int KVR_table::RemoveParent(int parent) {
    return table_.RemoveParent(GetNetwork(), GetHandle(), parent);
}

int KVR_table::AbsorbParentEvidence(int parent) {
    return table_.AbsorbParentEvidence(GetNetwork(), GetHandle(), parent);
}

int KVR_table::MarginalizeParent(int parent) {
    return table_.MarginalizeParent(GetNetwork(), GetHandle(), parent);
}

int KVR_table::ParentOutcomeInserted(int parent, int pos) {
    return table_.ParentOutcomeInserted(GetNetwork(), GetHandle(), parent, pos);
}

int KVR_table::ParentOutcomeRemoved(int parent, int pos) {
    return table_.ParentOutcomeRemoved(GetNetwork(), GetHandle(), parent, pos);
}

int KVR_table::ParentOutcomesReordered(int parent, const KVR_intArray& order) {
    return table_.ParentOutcomesReordered(GetNetwork(), GetHandle(), parent, order);
}

int KVR_table::ReorderParents(const KVR_intArray& order) {
    return table_.ReorderParents(GetNetwork(), GetHandle(), order);
}

// The rebuild puts 0.0 into the cells, so utilities entered before are lost when a parent is
// dropped.
int KVR_table::RemoveInvalidParents() {
    if (table_.DropUnusableParents(GetNetwork(), GetHandle(), 1)) {
        RebuildFromParents();
        SendEvent(KVR_network::kEventStructureChanged);
    }
    return 0;
}

// Starts from a single cell of 0.0 and lets AddParent widen the table for each parent offered.
// Parents with 2 and 3 outcomes lead to 2 * 3 * 1 = 6 cells.
int KVR_table::RebuildFromParents() {
    int status = table_.Reset(1, 0.0);
    if (status) return status;
    OfferParents(GetNetwork(), GetHandle(), [this](int p) { return AddParent(p); });
    return 0;
}

int KVR_table::GetSize() {
    return table_.NumberOfItems();
}

// ---- conversion ----

int KVR_table::CopyFrom(KVR_nodeDefinition* src) {
    return ConvertFrom(src);
}

void KVR_table::CopyTableTo(KVR_nodeDefinition* target) {
    auto* table = dynamic_cast<KVR_table*>(target);
    // The cast gives null for a null target as well as for another class. The type test also turns
    // away a derived class that reports a type of its own.
    if (!table || table == this || table->GetType() != GetType()) return;
    if (!table->table_.Matrix().IsSameSize(table_.Matrix())) return;
    table->table_.Matrix().Assign(table_.Matrix());
}

int KVR_table::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    // Must come before ConvertContent, whose CleanUp(1) would empty the very table it is about to
    // read.
    if (src == this) return 0;
    int status = ConvertContent(src);
    return status ? status : FinishConversion();
}

int KVR_table::ConvertContent(KVR_nodeDefinition* src) {
    int type = src->GetType();
    bool takesNothing = type == kTypeNone || IsEquationType(type);
    bool dropsParents = type == kTypeList || type == kTypeMau;
    bool takesItems = type == kType || type == kTypeCpt || type == kTypeTruthTable ||
                      IsNoisyType(type);
    // Tested before anything is cleared, so a source of an unsupported type leaves this definition
    // as it was.
    if (!takesNothing && !dropsParents && !takesItems) return kOutOfRange;

    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    // Has to precede the rebuild, which takes its dimensions from the parents the node still has.
    if (dropsParents && GetNetwork()) GetNetwork()->RemoveAllParents(GetHandle());
    // A source that gives nothing still leaves the rebuilt table of zeros: later code reads
    // the table of every utility node.
    int status = RebuildFromParents();
    if (!status && takesItems) TakeItemsOf(src);
    return status;
}

// A source that offers no items or another number of them is no error: the zeros stay and 0 is
// returned. With 4 parent combinations this table has 4 cells, so a CPT of 2 outcomes, with 8
// items, gives nothing.
int KVR_table::TakeItemsOf(KVR_nodeDefinition* src) {
    KVR_doubleArray* items = nullptr;
    if (src->GetDefinitionItems(&items) != 0 || !items) return 0;
    int count = table_.NumberOfItems();
    if (items->GetSize() != count) return 0;
    std::copy_n(items->Items(), count, table_.Items().Items());
    return 0;
}

// ---- numbers ----

int KVR_table::GetDefinitionItems(KVR_doubleArray** out) {
    if (!out) return kOutOfRange;
    *out = &table_.Items();
    return 0;
}

int KVR_table::GetDefinitionMatrix(KVR_Dmatrix** out) {
    if (!out) return kOutOfRange;
    *out = &table_.Matrix();
    return 0;
}

int KVR_table::SetDefinitionMatrix(const KVR_Dmatrix& m) {
    return table_.SetMatrix(m);
}

int KVR_table::SetDefinitionItems(const KVR_doubleArray& items) {
    return table_.SetItems(items);
}

int KVR_table::SetUtilities(const KVR_doubleArray& values) {
    if (!IsReady()) return kNotReady;
    int status = SetDefinitionItems(values);
    if (status) return status;
    CheckReadiness(1);
    CheckConsistency(1);
    SendEvent(KVR_network::kEventNumbersChanged);
    return 0;
}

double KVR_table::GetMinimumUtility() const {
    double mn = 0.0;
    double mx = 0.0;
    return FindRange(table_.Matrix().GetItems(), mn, mx) ? mn : 0.0;
}

double KVR_table::GetMaximumUtility() const {
    double mn = 0.0;
    double mx = 0.0;
    return FindRange(table_.Matrix().GetItems(), mn, mx) ? mx : 0.0;
}

int KVR_table::RescaleUtilities(double oldLow, double oldHigh, double newLow, double newHigh) {
    if (!IsReady()) return kNotReady;
    double mn = 0.0;
    double mx = 0.0;
    // A table without a set utility has nothing to rescale.
    if (!FindRange(table_.Matrix().GetItems(), mn, mx)) return 0;
    // Widening keeps the results inside the new range. Utilities 0 and 20 with an old range of (0,
    // 10) and a new one of (0, 1) give low = 0 and high = 20, so 20 becomes 1 and not 2.
    double low = oldLow == oldHigh ? mn : oldLow;
    double high = oldLow == oldHigh ? mx : oldHigh;
    low = std::min(low, mn);
    high = std::max(high, mx);
    double* cells = table_.Items().Items();
    int count = table_.NumberOfItems();
    // With high == low the formula below would divide by zero; a new range of one point needs no
    // formula. Both cases put newHigh into each set cell.
    if (high == low || newLow == newHigh) {
        for (int i = 0; i < count; ++i)
            if (!IsUnset(cells[i])) cells[i] = newHigh;
    } else {
        // The mapping would change nothing, so no event is sent either.
        if (newLow == low && newHigh == high) return 0;
        for (int i = 0; i < count; ++i)
            if (!IsUnset(cells[i]))
                cells[i] = (cells[i] - low) * (newHigh - newLow) / (high - low) + newLow;
    }
    SendEvent(KVR_network::kEventNumbersChanged);
    return 0;
}
