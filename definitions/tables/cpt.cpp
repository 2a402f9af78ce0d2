/*
 * Keeps a chance node's outcome names and its probability table in step while parents, outcomes
 * and numbers change. The names live in outcomes_, the cells in table_, whose last dimension is
 * the node's own, so the numbers of one column lie next to each other. Rebuilding starts from a
 * single uniform column and offers the parents one by one, and AddParent grows the table from
 * there. Conversion empties the definition, takes outcome names, rebuilds, and then writes the
 * source's numbers over the uniform columns if they fit. The ready bit says that names and own
 * dimension agree in length, and parent and outcome edits depend on that agreement.
 */
#include "definitions/tables/cpt.h"

#include <algorithm>

#include "core/base/error_log.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "definitions/tables/table.h"

namespace {

// Source types of a conversion that give nothing to take.
bool TakesNothing(int type) {
    return type == kTypeNone || IsEquationType(type);
}

// The table a count of outcomes gives over the node's parents stays within the cell limit; a
// count below two is counted as the two the rebuild keeps.
int FitsParentTable(const KVR_nodeDefinition& cpt, int count) {
    // CellsFor answers with a negative number when the table would be too large, so the sign is
    // tested and not the size.
    long long cells =
        KVR_parentTable::CellsFor(cpt.GetNetwork(), cpt.GetHandle(), std::max(count, 2));
    return cells < 0 ? kOutOfMemory : kNoError;
}

const vorne::OutcomeRules kOutcomeRules = {
    "State",           // generatedName
    1,                 // fewestCount: the rebuild adds the second
    false,             // raiseToFewest
    &FitsParentTable,  // fitsTables
    true,              // checkNamedCount
    false,             // namesAfterCount
    false,             // renameExactly
};

}  // namespace

// Passes each edit of the outcome list on to the table's own dimension, so that names and cells
// change within one operation of the outcome set. It holds only a reference and is created on the
// stack for a single call.
class KVR_cpt::OwnDimension final : public vorne::OutcomeData {
  public:
    explicit OwnDimension(KVR_parentTable& table) : table_(table) {}
    int Insert(int pos) override { return table_.InsertOwnOutcome(pos); }
    int Remove(int pos) override { return table_.RemoveOwnOutcome(pos); }
    int Reorder(const KVR_intArray& order) override { return table_.ReorderOwnOutcomes(order); }

  private:
    KVR_parentTable& table_;
};

KVR_cpt::KVR_cpt(int handle, KVR_network* net)
    : KVR_nodeDefinition(handle, net), outcomes_(kOutcomeRules) {
    // Virtual calls made during construction stop at this class, also when a derived object is
    // being built. The parents offered by the rebuild therefore go through this class's AddParent
    // and FinishParentEdit.
    KVR_cpt::RebuildFromParents();
    KVR_cpt::CheckReadiness(0);
}

KVR_cpt::KVR_cpt(const KVR_cpt& other) : KVR_nodeDefinition(other), outcomes_(kOutcomeRules) {
    // The copy is rebuilt against the node's current parents and takes the source's numbers
    // when they fit. It tells no network: the one it is linked to still is the source's,
    // whose values a copy must leave valid.
    if (other.IsReady() && KVR_cpt::ConvertContent(const_cast<KVR_cpt*>(&other)) == 0)
        FinishConversion(false);
    // Runs on every path, so the ready bit describes this object's own names and table even when
    // the source was not ready or the conversion was refused.
    KVR_cpt::CheckReadiness(0);
}

KVR_cpt::~KVR_cpt() {
    KVR_cpt::CleanUp(0);
}

int KVR_cpt::CleanUp(int deep) {
    // A shallow call only recomputes the ready bit. A deep one leaves no outcomes, so the check
    // below finds n = 0 and clears the bit, and AddParent refuses until a rebuild.
    if (deep) {
        Ids().CleanUp(1);
        table_.CleanUp();
    }
    return KVR_cpt::CheckReadiness(0);
}

int KVR_cpt::CheckReadiness(int deep) {
    if (deep) Ids().CheckReadiness(1);
    int n = Ids().NumItems();
    int own = table_.OwnDimension();
    // The test of own comes before the size is asked for, because without a table there is no
    // dimension to ask about. Three names over an own dimension of two cells give a definition
    // that is not ready.
    SetReadyBit(Ids().IsReady() && n >= 1 && own >= 0 &&
                table_.Matrix().GetSizeOfDimension(own) == n);
    return 0;
}

int KVR_cpt::CheckConsistency(int deep) {
    if (deep) {
        Ids().CheckConsistency(1);
        if (!Ids().IsConsistent()) {
            ClearConsistent();
            return 0;
        }
    }
    const KVR_Dmatrix& m = table_.Matrix();
    int count = m.GetNumberOfItems();
    // One column is as long as the own dimension. With two outcomes and one parent of three states
    // there are 6 cells, and the columns start at 0, 2 and 4. An empty table has no column to
    // check and passes.
    int run = count > 0 ? m.GetSizeOfDimension(table_.OwnDimension()) : 1;
    const double* cells = m.GetItems().Items();
    bool consistent = true;
    for (int start = 0; consistent && start < count; start += run) {
        double sum = 0.0;
        for (int j = 0; j < run; ++j) {
            // Written as a negated comparison so that a NaN, which fails every comparison, counts
            // as inconsistent; cells[start + j] < 0.0 would let it through. The sum is tested the
            // same way below.
            if (!(cells[start + j] >= 0.0)) consistent = false;
            sum += cells[start + j];
        }
        if (!(sum >= kLowestColumnSum && sum <= kHighestColumnSum)) consistent = false;
    }
    SetConsistentBit(consistent);
    return 0;
}

// ---- parents ----

int KVR_cpt::FinishParentEdit() {
    // Works on the whole matrix, so columns that were there before the edit are normalised along
    // with the new ones.
    return table_.Matrix().Normalize();
}

int KVR_cpt::AddParent(int parent) {
    if (!IsReady()) return kNotReady;
    int status = table_.AddParent(GetNetwork(), GetHandle(), parent);
    // A refusal leaves before the columns are normalised or the ready bit is recomputed.
    if (status) return status;
    FinishParentEdit();
    return CheckReadiness(0);
}

int KVR_cpt::RemoveParent(int parent) {
    if (!IsReady()) return kNotReady;
    int status = table_.RemoveParent(GetNetwork(), GetHandle(), parent);
    CheckReadiness(0);
    return status;
}

int KVR_cpt::AbsorbParentEvidence(int parent) {
    // Asked before readiness, so a parent without evidence gives kOutOfRange even while the
    // definition is not ready.
    if (!KVR_parentTable::HoldsEvidence(GetNetwork(), parent)) return kOutOfRange;
    if (!IsReady()) return kNotReady;
    int status = table_.AbsorbParentEvidence(GetNetwork(), GetHandle(), parent);
    CheckReadiness(0);
    return status;
}

int KVR_cpt::MarginalizeParent(int parent) {
    int status = table_.MarginalizeParent(GetNetwork(), GetHandle(), parent);
    CheckReadiness(0);
    return status;
}

int KVR_cpt::ParentOutcomeInserted(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    // Only a parent that is a dimension of the table brings new columns. For another parent the
    // existing numbers are not normalised.
    bool indexed = table_.DimensionOf(parent) >= 0;
    int status = table_.ParentOutcomeInserted(GetNetwork(), GetHandle(), parent, pos);
    if (status) return status;
    if (indexed) FinishParentEdit();
    return CheckReadiness(0);
}

int KVR_cpt::ParentOutcomeRemoved(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int status = table_.ParentOutcomeRemoved(GetNetwork(), GetHandle(), parent, pos);
    CheckReadiness(0);
    return status;
}

int KVR_cpt::ParentOutcomesReordered(int parent, const KVR_intArray& order) {
    if (!IsReady()) return kNotReady;
    // The order moves cells but changes no dimension's length, so the ready bit needs no new
    // check.
    return table_.ParentOutcomesReordered(GetNetwork(), GetHandle(), parent, order);
}

int KVR_cpt::ReorderParents(const KVR_intArray& order) {
    return table_.ReorderParents(GetNetwork(), GetHandle(), order);
}

int KVR_cpt::RemoveInvalidParents() {
    if (table_.DropUnusableParents(GetNetwork(), GetHandle(), Ids().NumItems())) {
        // The rebuild makes every column uniform, so the old probabilities are lost once a parent
        // is dropped. When the table reports nothing dropped, numbers and listeners are left
        // alone.
        RebuildFromParents();
        SendEvent(KVR_network::kEventStructureChanged);
    }
    return 0;
}

int KVR_cpt::RebuildFromParents() {
    // The order of steps matters: the outcomes fix the length of the own dimension, and the table
    // is reset to that one dimension before parents are offered. Two outcomes and parents with 3
    // and 2 states give 2, then 6, then 12 cells.
    int status = outcomes_.FillTo(2);
    if (status) return status;
    status = table_.Reset(Ids().NumItems(), 0.0);
    if (status) return status;
    // The cells were just set to 0.0, and normalising turns such a column into a uniform one, 0.5
    // and 0.5 for two outcomes.
    table_.Matrix().Normalize();
    // Must come before the parents are offered, since AddParent refuses while the ready bit is
    // clear.
    CheckReadiness(0);
    OfferParents(GetNetwork(), GetHandle(), [this](int p) { return AddParent(p); });
    return 0;
}

int KVR_cpt::GetSize() {
    return table_.NumberOfItems();
}

// ---- conversion ----

int KVR_cpt::CopyFrom(KVR_nodeDefinition* src) {
    return ConvertFrom(src);
}

int KVR_cpt::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    // Converting from itself would empty the source in CleanUp before anything was read from it.
    if (src == this) return 0;
    int status = ConvertContent(src);
    return status ? status : FinishConversion();
}

int KVR_cpt::ConvertContent(KVR_nodeDefinition* src) {
    int type = src->GetType();
    bool known = TakesNothing(type) || type == kTypeTable || type == kTypeList ||
                 type == kTypeCpt || type == kTypeTruthTable || IsGateType(type) ||
                 IsNoisyType(type) || type == kTypeMau;
    // Refusals come before anything changes: the definition keeps what it holds.
    if (!known) return kOutOfRange;
    KVR_network* net = src->GetNetwork();
    // A gate is taken only when it has no parents; it then becomes a two-state node with the names
    // True and False.
    if (IsGateType(type) && net && net->NumberOfParents(src->GetHandle()) > 0) return kOutOfRange;

    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    int status = 0;
    if (type == kTypeList) {
        CopyOutcomeIds(src);
        // The arcs go before the rebuild, which would otherwise offer the decision's informational
        // parents as table dimensions.
        if (net) net->RemoveAllParents(GetHandle());
    } else if (type == kTypeCpt || type == kTypeTruthTable || IsNoisyType(type)) {
        CopyOutcomeIds(src);
    } else if (IsGateType(type)) {
        Ids().Add("True");
        Ids().Add("False");
    }
    // Sources that give no outcomes (an equation, a utility) leave the two generated ones of
    // the rebuild: a node without outcomes would be dropped by the network's readiness check.
    if ((status = RebuildFromParents()) != 0) return status;
    // Numbers are taken after the rebuild because it resets every cell. A source whose numbers do
    // not fit leaves the uniform columns and still counts as converted.
    if (type == kTypeTable) return TakeUtilities(src);
    if (type == kTypeCpt || type == kTypeTruthTable || IsNoisyType(type)) return TakeTableOf(src);
    return 0;
}

int KVR_cpt::CopyOutcomeIds(KVR_nodeDefinition* src) {
    KVR_idArray* names = src->GetOutcomesNames();
    KVR_idArray copy;
    // Names that cannot be repaired leave the ids to the rebuild, which generates them.
    if (!names || vorne::CopyRepairedIds(*names, copy) != 0) return 0;
    // The names were repaired in a separate list, so Ids() never holds a half-repaired one.
    return Ids().Assign(copy);
}

int KVR_cpt::TakeTableOf(KVR_nodeDefinition* src) {
    KVR_Dmatrix* source = src->GetDefinitionMatrixPointer();
    if (!source || source->GetNumberOfItems() != table_.NumberOfItems()) return 0;
    std::copy_n(source->GetItems().Items(), table_.NumberOfItems(), table_.Items().Items());
    return 0;
}

int KVR_cpt::TakeUtilities(KVR_nodeDefinition* src) {
    KVR_doubleArray* utilities = nullptr;
    if (src->GetDefinitionItems(&utilities) != 0 || !utilities) return 0;
    int columns = GetNumberOfColumns();
    int count = utilities->GetSize();
    double mn = 0.0;
    double mx = 0.0;
    // Without utilities to go by the columns stay uniform.
    if (count != columns || !KVR_table::FindRange(*utilities, mn, mx)) return 0;
    // Utilities are scaled to 0..1 as the probability of the first outcome. For 10, 20 and 30 the
    // range is 20, and the columns become (0, 1), (0.5, 0.5) and (1, 0).
    double range = mx - mn;
    // Equal utilities would divide by zero; with a range of 1 each such column becomes (0, 1).
    if (range == 0.0) range = 1.0;
    double* cells = table_.Items().Items();
    for (int i = 0; i < columns; ++i) {
        double u = (*utilities)[i];
        if (KVR_table::IsUnset(u)) continue;  // no utility: the column stays uniform
        double first = (u - mn) / range;
        // The factor 2 relies on exactly two outcomes, which holds because a utility source gives
        // no names and the rebuild generated two.
        cells[2 * i] = first;
        cells[2 * i + 1] = 1.0 - first;
    }
    return 0;
}

// ---- outcomes ----

int KVR_cpt::AddOutcome(const char* name) {
    return outcomes_.Add(*this, name);
}

int KVR_cpt::InsertOutcome(int pos, const char* name) {
    OwnDimension own(table_);
    return outcomes_.Insert(*this, &own, pos, name);
}

int KVR_cpt::RemoveOutcome(int pos) {
    OwnDimension own(table_);
    return outcomes_.Remove(*this, &own, pos);
}

int KVR_cpt::GetNumberOfOutcomes() {
    return outcomes_.Count();
}

int KVR_cpt::RenameOutcome(int pos, const char* name) {
    return outcomes_.Rename(*this, pos, name);
}

int KVR_cpt::RenameOutcomes(const KVR_stringArray& names) {
    return outcomes_.RenameAll(*this, names);
}

KVR_idArray* KVR_cpt::GetOutcomesNames() {
    return &outcomes_.Ids();
}

int KVR_cpt::ChangeOrderOfOutcomes(const KVR_intArray& order) {
    // The order reaches the table through own, so each probability moves with its outcome's name.
    OwnDimension own(table_);
    return outcomes_.Reorder(*this, &own, order);
}

int KVR_cpt::SetNumberOfOutcomes(int n) {
    return outcomes_.SetCount(*this, n);
}

int KVR_cpt::SetNumberOfOutcomes(const KVR_stringArray& names) {
    return outcomes_.SetNames(*this, names);
}

// ---- numbers ----

int KVR_cpt::GetNumberOfColumns() const {
    int own = table_.OwnDimension();
    if (own < 0) return 0;
    // Every column has one cell per outcome: 12 cells with two outcomes are 6 columns.
    return table_.NumberOfItems() / table_.Matrix().GetSizeOfDimension(own);
}

int KVR_cpt::GetDefinitionItems(KVR_doubleArray** out) {
    // The caller gets the live cells, not a copy. Writing through the pointer updates no flag and
    // sends no event.
    if (!out) return kOutOfRange;
    *out = &table_.Items();
    return 0;
}

int KVR_cpt::GetDefinitionMatrix(KVR_Dmatrix** out) {
    if (!out) return kOutOfRange;
    *out = &table_.Matrix();
    return 0;
}

int KVR_cpt::SetDefinitionMatrix(const KVR_Dmatrix& m) {
    return table_.SetMatrix(m);
}

int KVR_cpt::SetDefinitionItems(const KVR_doubleArray& items) {
    return table_.SetItems(items);
}

int KVR_cpt::SetProbabilities(const KVR_doubleArray& values) {
    if (!IsReady()) return kNotReady;
    int status = table_.SetItems(values);
    if (status) return status;
    // Both flags are brought up to date before the event, so a listener that reads them sees the
    // state of the new numbers.
    CheckReadiness(1);
    CheckConsistency(1);
    SendEvent(KVR_network::kEventNumbersChanged);
    return 0;
}

void KVR_cpt::CopyTableTo(KVR_nodeDefinition* target) {
    // The cast also accepts classes derived from this one and gives null for a null target or
    // another kind of definition, which is then left unchanged.
    auto* cpt = dynamic_cast<KVR_cpt*>(target);
    if (!cpt || cpt == this) return;
    // A table of another shape would break the target's tie to its parents.
    if (!cpt->table_.Matrix().IsSameSize(table_.Matrix())) return;
    cpt->table_.Matrix().Assign(table_.Matrix());
}
