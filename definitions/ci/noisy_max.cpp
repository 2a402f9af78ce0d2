/*
 * Derives a node's table by multiplying tail sums: for a combination of parent outcomes the
 * cumulative rows of the leak and of one row per parent are multiplied cell by cell, and
 * differences turn the product back into probabilities. Row r of parent i's block belongs to
 * outcome strengths_[i][r], and the block's last row is pinned to 1.0 in the last column, which
 * makes it a neutral factor. The block hooks keep strengths_ in step with the blocks, and edits
 * mark the derived table out of date until CiToCpt runs. The same products fold a parent into the
 * leak and convert to and from net parameters.
 */
#include "definitions/ci/noisy_max.h"

#include <algorithm>

#include "core/base/permutation.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/parent_table.h"
#include "core/values/node_value.h"

using ci_support::ParentKind;

namespace {

// Tail sums of a row, as MakeCumulative forms them: c(k) = p(k) + c(k+1), never below 0.
void CumulativeRow(const double* p, double* c, int n) {
    // Needs n of at least 1. The sums run from the right because each needs its right neighbour:
    // 0.2, 0.3, 0.5 becomes 1.0, 0.8, 0.5.
    c[n - 1] = p[n - 1];
    for (int k = n - 2; k >= 0; --k) {
        double sum = p[k] + c[k + 1];
        c[k] = sum < 0.0 ? 0.0 : sum;
    }
}

// The way back, as MakeIncremental takes it: p(k) = c(k) - c(k+1), never below 0.
void IncrementalRow(const double* c, double* p, int n) {
    for (int k = 0; k < n - 1; ++k) {
        // From 1.0, 0.8, 0.5 this gives back 0.2, 0.3, 0.5. A tail sum smaller than its right
        // neighbour would give a negative probability, so it counts as 0.
        double difference = c[k] - c[k + 1];
        p[k] = difference < 0.0 ? 0.0 : difference;
    }
    p[n - 1] = c[n - 1];
}

}  // namespace

KVR_noisyMAX::KVR_noisyMAX(int handle, KVR_network* net) : KVR_ciBlockDefinition(handle, net) {
    RebuildFromParents();
}

// The strengths are not in the initializer, so they start empty here and are taken over by Convert
// together with the parameters they describe.
KVR_noisyMAX::KVR_noisyMAX(const KVR_noisyMAX& other) : KVR_ciBlockDefinition(other) {
    Convert(const_cast<KVR_noisyMAX*>(&other), false);
}

KVR_noisyMAX::~KVR_noisyMAX() = default;

int KVR_noisyMAX::CleanUp(int deep) {
    if (deep) strengths_.clear();
    return KVR_ciBlockDefinition::CleanUp(deep);
}

int KVR_noisyMAX::CheckConsistency(int deep) {
    KVR_ciDefinition::CheckConsistency(deep);
    if (!IsConsistent()) return 0;
    const KVR_Dmatrix& p = *GetParameters();
    // The tests run from shape to cells, so that CheckParameters sees a table with the expected
    // rows and columns. The outcome is stored in the consistent bit; the return value stays 0.
    bool ok = p.GetNumberOfDimensions() == 2 && ci_support::Columns(p) == GetNumberOfOutcomes() &&
              ci_support::Rows(p) == ExpectedRows() && CheckParameters(p, nullptr, 0) == 0;
    SetConsistentBit(ok);
    return 0;
}

// ---- shape helpers ----

int KVR_noisyMAX::IsConstrainedRow(int row) const {
    // Walks the block ends. With blocks of 2 and 3 rows the ends are 2 and 5, so rows 1 and 4 are
    // pinned; the leak, row 5, lies past the last end and falls through to 0.
    int end = 0;
    for (int size : BlockSizes()) {
        end += size;
        if (row == end - 1) return 1;
        if (row < end) return 0;
    }
    return 0;
}

// The outcome edits call this after their notifications, which may already have had the
// derived table computed (an automatic belief update): it is marked out of date again.
void KVR_noisyMAX::ResetConstrainedRows() {
    InvalidateCpt();
    KVR_Dmatrix& p = *GetParameters();
    int last = ci_support::Columns(p) - 1;
    int end = 0;
    for (int size : BlockSizes()) {
        end += size;
        // The whole row is overwritten, so a 1.0 left in what used to be the last column goes as
        // well.
        ci_support::SetUnitRow(p, end - 1, last);
    }
}

// The pointer leads into strengths_, so it must not be kept across an edit that adds, removes or
// reorders blocks.
const KVR_intArray* KVR_noisyMAX::GetParentOutcomeStrengths(int i) const {
    return i >= 0 && i < GetNumberOfParents() ? &strengths_[static_cast<size_t>(i)] : nullptr;
}

int KVR_noisyMAX::OnBlockAdded(int i, int firstRow, int rows) {
    KVR_intArray identity;
    // A new parent's row s describes outcome s, which makes its last outcome the one without
    // effect. With 3 rows the strengths are 0, 1, 2 and the third row is pinned.
    for (int s = 0; s < rows; ++s) identity.Add(s);
    strengths_.insert(strengths_.begin() + i, identity);
    ci_support::SetUnitRow(*GetParameters(), firstRow + rows - 1, GetNumberOfOutcomes() - 1);
    return kNoError;
}

void KVR_noisyMAX::OnBlockRemoved(int i) {
    strengths_.erase(strengths_.begin() + i);
}

void KVR_noisyMAX::OnBlocksReordered(const std::vector<int>& newToOld) {
    // Collected aside, as moving entries in place would overwrite lists that a later step still
    // has to read.
    std::vector<KVR_intArray> moved;
    for (int old : newToOld) moved.push_back(strengths_[static_cast<size_t>(old)]);
    strengths_.swap(moved);
}

// ---- the derived table ----

int KVR_noisyMAX::CiToCpt() {
    std::vector<double> scratch;
    int status = ComputeCpt(*GetParameters(), Cpt(), scratch);
    if (status) {
        // A failed run may have left the table resized or partly filled, so it is emptied and the
        // valid bit is not set.
        Cpt().CleanUp();
        return status;
    }
    SetCiFlags(GetCiFlags() | kCptValid);
    return kNoError;
}

// One pass over the columns in table order. prefix[i] holds the cumulative product of the
// leak and parents 0..i for the current coordinates, so a step of the odometer recomputes
// only the levels from the parent whose outcome changed. The parameters stay as they are:
// the cumulative rows are formed in scratch.
int KVR_noisyMAX::ComputeCpt(const KVR_Dmatrix& parameters, KVR_Dmatrix& out,
                             std::vector<double>& scratch) const {
    int n = ci_support::Columns(parameters);
    int rows = ExpectedRows();
    if (n < 1 || ci_support::Rows(parameters) != rows) return kOutOfRange;
    std::vector<int> sizes = BlockSizes();
    int parents = static_cast<int>(sizes.size());

    KVR_intArray dims;
    for (int s : sizes) dims.Add(s);
    dims.Add(n);
    // A table that already has the right shape is reused without a new Setup. Its old cells do not
    // matter, since every column is written below. Without parents the table has one dimension,
    // the outcomes.
    bool sameShape = out.GetNumberOfDimensions() == dims.NumItems();
    for (int d = 0; sameShape && d < dims.NumItems(); ++d)
        sameShape = out.GetSizeOfDimension(d) == dims[d];
    if (!sameShape)
        if (int status = out.Setup(dims)) return status;

    // rowOf[start of parent i + s]: the parameter row of parent i in outcome s.
    std::vector<int> rowOf;
    // This inverts the strengths, which lead from row to outcome. For a second parent after a
    // block of 2 rows, strengths 2, 0, 1 put outcome 2 in row 2, outcome 0 in row 3 and outcome 1
    // in row 4.
    std::vector<int> rowOfStart;
    int blockStart = 0;
    for (int i = 0; i < parents; ++i) {
        const KVR_intArray& order = strengths_[static_cast<size_t>(i)];
        if (order.NumItems() != sizes[static_cast<size_t>(i)]) return kOutOfRange;
        rowOfStart.push_back(static_cast<int>(rowOf.size()));
        rowOf.resize(rowOf.size() + static_cast<size_t>(sizes[static_cast<size_t>(i)]), -1);
        for (int r = 0; r < order.NumItems(); ++r) {
            int s = order[r];
            if (s < 0 || s >= order.NumItems()) return kOutOfRange;
            rowOf[static_cast<size_t>(rowOfStart.back() + s)] = blockStart + r;
        }
        blockStart += order.NumItems();
    }
    // A strength listed twice leaves another outcome of the same parent without a row, which shows
    // as a remaining -1.
    for (int row : rowOf)
        if (row < 0) return kOutOfRange;

    size_t un = static_cast<size_t>(n);
    // One buffer holds the cumulative parameter rows and, behind them, a prefix level per parent.
    // Blocks of 2 and 3 rows with three outcomes need (6 + 2) * 3 = 24 cells.
    scratch.resize(static_cast<size_t>(rows + parents) * un);
    double* cumulative = scratch.data();
    double* prefix = cumulative + static_cast<size_t>(rows) * un;
    const double* p = parameters.GetItems().Items();
    for (int r = 0; r < rows; ++r) CumulativeRow(p + r * n, cumulative + r * n, n);
    const double* leak = cumulative + static_cast<size_t>(rows - 1) * un;

    double* cells = out.GetItems().Items();
    ci_support::ForEachColumn(sizes, [&](int column, const std::vector<int>& x, int changed) {
        // For parents with 2 and 3 outcomes, the step from (0,0) to (0,1) reports 1 and reuses
        // level 0, while the step from (0,2) to (1,0) reports 0 and forms both levels again. The
        // first column reports 0, so no level is read before it is written.
        for (int i = changed; i < parents; ++i) {
            const double* before = i == 0 ? leak : prefix + static_cast<size_t>(i - 1) * un;
            size_t ui = static_cast<size_t>(i);
            const double* factor =
                cumulative +
                static_cast<size_t>(rowOf[static_cast<size_t>(rowOfStart[ui] + x[ui])]) * un;
            double* level = prefix + ui * un;
            for (int k = 0; k < n; ++k) level[k] = before[k] * factor[k];
        }
        const double* q = parents == 0 ? leak : prefix + static_cast<size_t>(parents - 1) * un;
        // Leak tail sums 1.0, 0.8, 0.5 times a parent's 1.0, 0.5, 0.2 give 1.0, 0.4, 0.1, hence
        // the cells 0.6, 0.3, 0.1. A pinned row has tail sums of 1.0 throughout and changes
        // nothing.
        IncrementalRow(q, cells + static_cast<size_t>(column) * un, n);
    });
    return kNoError;
}

// ---- parameters ----

int KVR_noisyMAX::CheckParameters(const KVR_Dmatrix& m, char* message, int size) {
    return ci_support::CheckParameterTableLastColumn(
        *GetParameters(), m, [this](int row) { return IsConstrainedRow(row) != 0; }, message, size);
}

void KVR_noisyMAX::CopyTableTo(KVR_nodeDefinition* target) {
    KVR_ciBlockDefinition::CopyTableTo(target);
    auto* other = dynamic_cast<KVR_noisyMAX*>(target);
    // The copied rows can be read only together with the strengths that name their outcomes, so a
    // noisy-MAX target gets both.
    if (other && other != this) other->strengths_ = strengths_;
}

// A net row is the parent's row with the leak already multiplied in. With two outcomes, leak 0.9,
// 0.1 and row 0.5, 0.5 have tail sums 1.0, 0.1 and 1.0, 0.5; the product 1.0, 0.05 gives the net
// row 0.95, 0.05. Only out is changed.
int KVR_noisyMAX::GetNetParameters(KVR_Dmatrix& out) {
    if (int status = out.Assign(*GetParameters())) return status;
    int n = ci_support::Columns(out);
    int rows = ci_support::Rows(out);
    if (n < 1 || rows < 1) return kNoError;
    MakeCumulative(out);
    double* cells = out.GetItems().Items();
    const double* leak = cells + (rows - 1) * n;
    for (int r = 0; r < rows - 1; ++r) {
        // A pinned row is all 1.0 in cumulative form, and multiplying it would turn it into a copy
        // of the leak.
        if (IsConstrainedRow(r)) continue;
        for (int k = 0; k < n; ++k) cells[r * n + k] *= leak[k];
    }
    MakeIncremental(out);
    return kNoError;
}

int KVR_noisyMAX::SetParametersFromNet(const KVR_Dmatrix& m) {
    KVR_Dmatrix& p = *GetParameters();
    if (!m.IsSameSize(p)) return kOutOfRange;
    int n = ci_support::Columns(p);
    int rows = ci_support::Rows(p);
    for (int r = 0; r < rows; ++r) {
        if (!IsConstrainedRow(r)) continue;
        for (int k = 0; k < n; ++k)
            if (p[r * n + k] != (k == n - 1 ? 1.0 : 0.0)) return kOutOfRange;
    }
    KVR_Dmatrix fresh(m);
    // A constructor returns no status, so a copy that failed shows by its number of items.
    if (fresh.GetNumberOfItems() != m.GetNumberOfItems()) return kOutOfMemory;
    MakeCumulative(fresh);
    double* cells = fresh.GetItems().Items();
    // The leak row is the divisor for the other rows and is not scaled itself. Undoing the
    // product: a net tail sum of 0.05 over a leak tail sum of 0.1 gives back 0.5.
    const double* leak = cells + (rows - 1) * n;
    for (int r = 0; r < rows - 1; ++r) {
        if (IsConstrainedRow(r)) continue;
        // Where the leak's tail sum is 0 the parent's own share cannot be told apart; the
        // net value is kept as it is instead of becoming a division by zero.
        for (int k = 0; k < n; ++k)
            if (leak[k] != 0.0) cells[r * n + k] /= leak[k];
    }
    MakeIncremental(fresh);
    // Swapped in once the new table is complete, so that the refusals above leave the parameters
    // as they were.
    p.Swap(fresh);
    InvalidateCpt();
    return kNoError;
}

// Lists the free rows in table order with the leak at the end. Blocks of 2 and 3 rows with three
// outcomes give 6 - 2 = 4 rows, so 12 values; SetNetParameters takes the same layout.
int KVR_noisyMAX::GetNetParametersArray(KVR_doubleArray& out) {
    out.CleanUp();
    KVR_Dmatrix net;
    if (int status = GetNetParameters(net)) return status;
    int n = ci_support::Columns(net);
    for (int r = 0; r < ci_support::Rows(net); ++r) {
        if (IsConstrainedRow(r)) continue;
        for (int k = 0; k < n; ++k)
            if (int status = out.Add(net[r * n + k])) return status;
    }
    return kNoError;
}

int KVR_noisyMAX::SetNetParameters(const KVR_doubleArray& values) {
    KVR_Dmatrix net;
    // The current net table serves as the frame: its pinned rows are already in place, and only
    // the free rows are filled from the list.
    if (int status = GetNetParameters(net)) return status;
    int n = ci_support::Columns(net);
    int rows = ci_support::Rows(net);
    int expected = (rows - GetNumberOfParents()) * n;
    // A list with fewer items than slots would hand its unset slots over as parameters.
    if (PrescribedLength(values) != expected) return kOutOfRange;
    int next = 0;
    for (int r = 0; r < rows; ++r) {
        if (IsConstrainedRow(r)) continue;
        for (int k = 0; k < n; ++k) net[r * n + k] = values[next++];
    }
    return SetParametersFromNet(net);
}

// ---- strengths ----

int KVR_noisyMAX::SetParentOutcomeStrengths(int i, const KVR_intArray& order) {
    // The rows stay where they are and only their outcomes change: strengths 2, 0, 1 make the
    // first row describe outcome 2, and outcome 1 now owns the pinned last row.
    // ChangeParentOutcomeStrengths moves the rows too.
    if (i < 0 || i >= GetNumberOfParents()) return kOutOfRange;
    if (vorne::CheckPermutationList(order, BlockSize(i))) return kOutOfRange;
    strengths_[static_cast<size_t>(i)] = order;
    InvalidateCpt();
    return kNoError;
}

int KVR_noisyMAX::ChangeParentOutcomeStrengths(int i, const KVR_intArray& order) {
    if (i < 0 || i >= GetNumberOfParents()) return kOutOfRange;
    KVR_intArray& strengths = strengths_[static_cast<size_t>(i)];
    if (int status = vorne::CheckPermutationList(order, strengths.NumItems())) return status;
    int start = GetParentRowOffset(i);
    if (int status = ci_support::ReorderRows(*GetParameters(), start, order)) return status;
    // The reorder may have brought a free row to the end of the block. The last row has to be the
    // neutral one, so its former values are overwritten.
    ci_support::SetUnitRow(*GetParameters(), start + strengths.NumItems() - 1,
                           GetNumberOfOutcomes() - 1);
    if (int status = strengths.ChangeOrder(order)) return status;
    InvalidateCpt();
    return kNoError;
}

// ---- parent operations ----

int KVR_noisyMAX::ParentOutcomeInserted(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return OutcomeInsertedWithoutBlock(parent);
    KVR_intArray& order = strengths_[static_cast<size_t>(i)];
    int m = order.NumItems();
    if (pos < 0 || pos > m) return kOutOfRange;
    // Inserting at the pinned row's index pushes that row down and leaves the new one just above
    // it. The new row starts as a unit row as well, so the new outcome has no effect until it gets
    // parameters.
    int distinguishedRow = GetParentRowOffset(i) + m - 1;
    KVR_Dmatrix& p = *GetParameters();
    if (int status = ci_support::InsertRows(p, distinguishedRow, 1, 0.0)) return status;
    ci_support::SetUnitRow(p, distinguishedRow, GetNumberOfOutcomes() - 1);
    // Outcomes from pos on are renamed before the new one is entered. With strengths 0, 1, 2 and
    // pos 1 the list becomes 0, 2, 3 and then 0, 2, 1, 3.
    for (int r = 0; r < m; ++r)
        if (order[r] >= pos) ++order[r];
    order.Insert(m - 1, pos);
    ResizeBlock(i, 1);
    p.Normalize();
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

int KVR_noisyMAX::ParentOutcomeRemoved(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return ci_support::AnswerForParentWithoutBlock(*this, parent, true);
    KVR_intArray& order = strengths_[static_cast<size_t>(i)];
    int r = order.FindPosition(pos);
    if (r < 0) return kOutOfRange;
    if (order.NumItems() == 1) {
        // This erases the strengths list that order refers to, so order must not be used after it.
        RemoveBlock(i);
    } else {
        int start = GetParentRowOffset(i);
        if (int status = ci_support::RemoveRows(*GetParameters(), start + r, 1)) return status;
        order.Delete(r);
        ResizeBlock(i, -1);
        // Removing outcome 1 from strengths 0, 2, 1, 3 takes out the third row and leaves 0, 2, 3,
        // which is renamed to 0, 1, 2.
        for (int j = 0; j < order.NumItems(); ++j)
            if (order[j] > pos) --order[j];
        // When the outcome without effect was removed, the row above it is now last and takes over
        // the pinned role; otherwise this rewrites what is already there.
        ci_support::SetUnitRow(*GetParameters(), start + order.NumItems() - 1,
                               GetNumberOfOutcomes() - 1);
    }
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

// The strength entries are parent outcome indices; after the reorder old outcome order[j]
// is outcome j, so each entry is renamed and every row keeps belonging to its outcome.
int KVR_noisyMAX::ParentOutcomesReordered(int parent, const KVR_intArray& order) {
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return kNoError;
    KVR_intArray& strengths = strengths_[static_cast<size_t>(i)];
    int m = strengths.NumItems();
    if (vorne::CheckPermutationList(order, m)) return kOutOfRange;
    std::vector<int> newIndexOf(static_cast<size_t>(m));
    // With order 2, 0, 1 the old outcomes 0, 1, 2 become 1, 2, 0, so strengths 0, 1, 2 turn into
    // 1, 2, 0. No parameter row moves. The permutation check above is what keeps these indices in
    // range.
    for (int j = 0; j < m; ++j) newIndexOf[static_cast<size_t>(order[j])] = j;
    for (int r = 0; r < m; ++r) strengths[r] = newIndexOf[static_cast<size_t>(strengths[r])];
    InvalidateCpt();
    return kNoError;
}

// Replaces a parent by its weighted effect. The weights go by row, not by outcome. With weights
// 0.4 and 0.6 and tail sums 0.5 and 1.0 the mix is 0.8, and a leak tail sum of 0.5 becomes 0.4.
int KVR_noisyMAX::FoldIntoLeak(int i, const std::vector<double>& weightsByRow) {
    KVR_Dmatrix w(*GetParameters());
    if (w.GetNumberOfItems() != GetParameters()->GetNumberOfItems()) return kOutOfMemory;
    int n = ci_support::Columns(w);
    int leakRow = ci_support::Rows(w) - 1;
    int start = GetParentRowOffset(i);
    MakeCumulative(w);
    for (int k = 0; k < n; ++k) {
        double sum = 0.0;
        for (size_t j = 0; j < weightsByRow.size(); ++j)
            sum += weightsByRow[j] * w[(start + static_cast<int>(j)) * n + k];
        w[leakRow * n + k] *= sum;
    }
    MakeIncremental(w);
    // The new leak is complete in w before the block goes, as its rows are needed for the sums.
    // Afterwards the leak stands higher up in the parameters than in w, hence the two row indices.
    RemoveBlock(i);
    KVR_Dmatrix& p = *GetParameters();
    int newLeak = ci_support::Rows(p) - 1;
    for (int k = 0; k < n; ++k) p[newLeak * n + k] = w[leakRow * n + k];
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

int KVR_noisyMAX::AbsorbParentEvidence(int parent) {
    if (!KVR_parentTable::HoldsEvidence(GetNetwork(), parent)) return kOutOfRange;
    KVR_nodeValue* value = GetNetwork()->GetNode(parent)->GetValue();
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return ci_support::AnswerForParentWithoutBlock(*this, parent, false);
    const KVR_intArray& order = strengths_[static_cast<size_t>(i)];
    int r = order.FindPosition(value->GetEvidence());
    if (r < 0) return kOutOfRange;
    // All the weight goes to the row of the observed outcome, so the leak is multiplied by exactly
    // that row.
    std::vector<double> weights(static_cast<size_t>(order.NumItems()), 0.0);
    weights[static_cast<size_t>(r)] = 1.0;
    return FoldIntoLeak(i, weights);
}

int KVR_noisyMAX::MarginalizeParent(int parent) {
    KVR_node* node = GetNetwork() ? GetNetwork()->GetNode(parent) : nullptr;
    if (!node) return kOutOfRange;
    if (KVR_parentTable::HoldsEvidence(GetNetwork(), parent)) return kOutOfRange;
    int type = node->GetType();
    if (type == kTypeTable) return kOutOfRange;
    if (!IndexesChildTables(type) || type == kTypeList) return kNoError;
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return kNoError;
    KVR_Dmatrix* table = node->GetDefinition()->GetDefinitionMatrixPointer();
    const KVR_intArray& order = strengths_[static_cast<size_t>(i)];
    if (!table || table->GetNumberOfItems() < order.NumItems()) return kOutOfRange;
    std::vector<double> weights;
    // FoldIntoLeak wants weights by row, so the parent's probabilities are picked through the
    // strengths: 0.2, 0.3, 0.5 with strengths 2, 0, 1 gives 0.5, 0.2, 0.3.
    for (int j = 0; j < order.NumItems(); ++j) weights.push_back((*table)[order[j]]);
    return FoldIntoLeak(i, weights);
}

// ---- outcomes ----

// The base inserts or removes a column; the constrained rows then lose their 1.0 in the last
// column (or gain one elsewhere) and are set back.
int KVR_noisyMAX::InsertOutcome(int pos, const char* name) {
    int before = GetNumberOfOutcomes();
    int status = KVR_ciDefinition::InsertOutcome(pos, name);
    // The count decides, not the status: once the columns have changed the rows need the reset,
    // whatever the base answers.
    if (GetNumberOfOutcomes() != before) ResetConstrainedRows();
    return status;
}

int KVR_noisyMAX::RemoveOutcome(int pos) {
    int before = GetNumberOfOutcomes();
    int status = KVR_ciDefinition::RemoveOutcome(pos);
    if (GetNumberOfOutcomes() != before) ResetConstrainedRows();
    return status;
}

int KVR_noisyMAX::ChangeOrderOfOutcomes(const KVR_intArray& order) {
    return ReorderOutcomesWithParameters(order);
}

void KVR_noisyMAX::ParameterColumnsReordered(const KVR_intArray&) {
    // The 1.0 moved with its column, while the rule asks for it in the last one: order 2, 0, 1
    // would leave a pinned row as 1, 0, 0.
    ResetConstrainedRows();
}

// ---- rebuild and conversion ----

int KVR_noisyMAX::RebuildFromParents() {
    if (int status = Outcomes().FillTo(2)) return status;
    // Strengths are rebuilt with the blocks, so a rebuild never leaves a list without rows.
    strengths_.clear();
    ClearBlocks();
    InvalidateCpt();
    int n = GetNumberOfOutcomes();
    int sizes[2] = {1, n};
    KVR_Dmatrix& p = *GetParameters();
    if (int status = p.Setup(sizes, 2)) return status;
    // At this point the table is the leak row alone, so only the leak becomes uniform, 0.25 per
    // cell with four outcomes. The parents' blocks are added after it.
    p.FillWith(1.0 / n);
    CheckReadiness(0);
    AddParentsOfNode();
    return kNoError;
}

// A table source is fitted; another noisy-MAX over the same blocks gives its parameters and
// strengths, and its derived table goes with its flags word, so that the up-to-date bit never
// claims a table this definition does not hold.
void KVR_noisyMAX::TakeParametersFrom(KVR_nodeDefinition* src) {
    if (src->GetType() == kType) {
        auto* other = dynamic_cast<KVR_noisyMAX*>(src);
        if (other && HasSameBlocks(*other) &&
            other->GetParameters()->GetNumberOfItems() == GetParameters()->GetNumberOfItems() &&
            GetParameters()->Assign(*other->GetParameters()) == 0) {
            strengths_ = other->strengths_;
            Cpt().Assign(other->Cpt());
            SetCiFlags(other->GetCiFlags());
        }
        // A noisy-MAX over other blocks gives nothing, and its derived table is not fitted either.
        return;
    }
    int type = src->GetType();
    if (type != kTypeCpt && type != kTypeTruthTable && type != kTypeNoisyAdder) return;
    KVR_Dmatrix* table = src->GetDefinitionMatrixPointer();
    // CptToCi takes its target from the derived table's slot, so the source table has to be copied
    // there first.
    if (table && Cpt().Assign(*table) == 0) CptToCi();
}

int KVR_noisyMAX::CptToCi() {
    int n = GetNumberOfOutcomes();
    if (n < 1) return kOutOfRange;
    // The fit reads the target while it writes the parameters; the target is the slot.
    KVR_Dmatrix target(Cpt());
    return FitParametersToCpt(target, *GetParameters(), 1.0 / n, 0.0001);
}
