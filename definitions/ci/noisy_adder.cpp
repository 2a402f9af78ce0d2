/*
 * Derives a node's table from parameter rows, a block per parent and a leak row last, either by
 * weighted average or by taking the row of the single active parent. The blocks, the list of
 * distinguished parent outcomes and the weights have to stay in step, so the block hooks edit both
 * lists whenever a block comes, goes or moves. The row of a parent's distinguished outcome is
 * pinned to 1.0 in the distinguished column, and the edits below keep it so. Changes to settings
 * and parent blocks mark the derived table out of date, and CiToCpt fills it again from the
 * parameters.
 */
#include "definitions/ci/noisy_adder.h"

#include <algorithm>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/parent_table.h"
#include "definitions/support/per_parent_lists.h"

using ci_support::ParentKind;

namespace {
constexpr int kLeakWeights = 1;  // the weights list ends with the leak's, after the parents'
}  // namespace

// The rebuild runs here and not in the base constructor, because the block hooks it relies on are
// overrides of this class and work on its lists, which do not exist until the base is built.
KVR_noisyAdder::KVR_noisyAdder(int handle, KVR_network* net) : KVR_ciBlockDefinition(handle, net) {
    RebuildFromParents();
}

// Only the base is copied by the initializer; the lists, the distinguished state and the function
// start from their defaults, and Convert is what takes them over. Its parameter is not const,
// hence the cast.
KVR_noisyAdder::KVR_noisyAdder(const KVR_noisyAdder& other) : KVR_ciBlockDefinition(other) {
    Convert(const_cast<KVR_noisyAdder*>(&other), false);
}

KVR_noisyAdder::~KVR_noisyAdder() = default;

int KVR_noisyAdder::CheckConsistency(int deep) {
    KVR_ciDefinition::CheckConsistency(deep);
    if (!IsConsistent()) return 0;
    const KVR_Dmatrix& p = *GetParameters();
    // The shape is tested before the cells. The table is passed as its own candidate, so what
    // CheckParameters adds here is the test of the pinned rows. The verdict goes into the
    // consistent bit, not into the return value.
    bool ok = ci_support::Columns(p) == GetNumberOfOutcomes() &&
              ci_support::Rows(p) == ExpectedRows() && CheckParameters(p, nullptr, 0) == 0;
    SetConsistentBit(ok);
    return 0;
}

// ---- shape ----

int KVR_noisyAdder::IsConstrainedRow(int row) const {
    // With blocks of 2 and 3 rows and distinguished outcomes 1 and 0, the pinned rows are 0 + 1 =
    // 1 and 2 + 0 = 2. The leak, row 5, belongs to no parent and stays free.
    for (int i = 0; i < GetNumberOfParents(); ++i)
        if (row == ParentRow(i)) return 1;
    return 0;
}

// Runs when the new rows are already in the table. The parent starts with its last outcome
// distinguished and weight 1.0, placed ahead of the leak's weight; a block of 3 rows at row 4 gets
// entry 2 and has row 6 pinned.
int KVR_noisyAdder::OnBlockAdded(int i, int firstRow, int rows) {
    if (int status = vorne::InsertParentEntry(i, vorne::ParentEntry(parentDistinguished_, rows - 1),
                                              vorne::ParentEntry(weights_, 1.0, kLeakWeights)))
        return status;
    ci_support::SetUnitRow(*GetParameters(), firstRow + rows - 1, distinguished_);
    return kNoError;
}

void KVR_noisyAdder::OnBlockRemoved(int i) {
    vorne::RemoveParentEntry(i, parentDistinguished_, weights_);
}

void KVR_noisyAdder::OnBlocksReordered(const std::vector<int>& newToOld) {
    KVR_intArray order;
    // Entry j of both lists comes from old entry newToOld[j], while the leak's weight keeps the
    // last place: order 1, 0 turns weights 2, 3, 1 into 3, 2, 1.
    for (int old : newToOld) order.Add(old);
    vorne::ReorderParentEntries(order, parentDistinguished_,
                                vorne::KeepingLast(weights_, kLeakWeights));
}

void KVR_noisyAdder::SetAllDistinguishedRows() {
    for (int i = 0; i < GetNumberOfParents(); ++i)
        ci_support::SetUnitRow(*GetParameters(), ParentRow(i), distinguished_);
}

int KVR_noisyAdder::CheckParameters(const KVR_Dmatrix& m, char* message, int size) {
    auto constrained = [this](int row, int col) {
        // The -1.0 marks a free cell. With three outcomes and distinguished state 1, a pinned row
        // has to read 0, 1, 0.
        if (!IsConstrainedRow(row)) return -1.0;
        return col == distinguished_ ? 1.0 : 0.0;
    };
    return ci_support::CheckParameterTable(*GetParameters(), m, constrained, message, size);
}

// ---- settings ----

int KVR_noisyAdder::SetFunction(int kind) {
    function_ = kind;
    // Both functions use the same parameter rows, so a switch changes no parameter and only the
    // derived table has to be formed again.
    InvalidateCpt();
    return kNoError;
}

int KVR_noisyAdder::SetDistinguishedState(int d) {
    if (d < 0 || d >= GetNumberOfOutcomes()) return kOutOfRange;
    if (d == distinguished_) return kNoError;
    // Stored before the rows are rewritten, since SetAllDistinguishedRows reads it to place the
    // 1.0.
    distinguished_ = d;
    SetAllDistinguishedRows();
    InvalidateCpt();
    return kNoError;
}

int KVR_noisyAdder::SetParentDistinguishedState(int i, int s) {
    if (i < 0 || i >= GetNumberOfParents()) return kOutOfRange;
    if (s < 0 || s >= BlockSizes()[static_cast<size_t>(i)]) return kOutOfRange;
    if (s == parentDistinguished_[i]) return kNoError;
    // ParentRow reads this entry, so it has to change before the row is pinned. The new row loses
    // its former values; the old one becomes free and keeps its unit values until someone sets it.
    parentDistinguished_[i] = s;
    ci_support::SetUnitRow(*GetParameters(), ParentRow(i), distinguished_);
    InvalidateCpt();
    return kNoError;
}

int KVR_noisyAdder::SetWeights(const KVR_doubleArray& weights) {
    int expected = GetNumberOfParents() + 1;
    // A list with fewer items than slots would hand its unset slots over as weights.
    if (PrescribedLength(weights) != expected) return kOutOfRange;
    // Filled aside and swapped in at the end, so that a failed Add leaves the old weights in
    // force.
    KVR_doubleArray copy;
    for (int i = 0; i < expected; ++i)
        if (int status = copy.Add(weights[i])) return status;
    weights_.Swap(copy);
    InvalidateCpt();
    return kNoError;
}

// ---- the derived table ----

// One pass over the columns; each cell combines the leak with the rows of the active parents
// (those not in their distinguished outcome).
int KVR_noisyAdder::CiToCpt() {
    // The function and the shapes are tested before Setup, so a refusal leaves the derived table
    // as it was.
    if (function_ != kWeightedAverage && function_ != kSingleFault) return kOutOfRange;
    const KVR_Dmatrix& p = *GetParameters();
    int n = ci_support::Columns(p);
    int parents = GetNumberOfParents();
    if (n < 1 || ci_support::Rows(p) != ExpectedRows() || weights_.NumItems() != parents + 1)
        return kOutOfRange;
    KVR_intArray dims;
    for (int size : BlockSizes()) dims.Add(size);
    dims.Add(n);
    KVR_Dmatrix& cpt = Cpt();
    if (int status = cpt.Setup(dims)) return status;

    std::vector<int> starts;
    for (int i = 0; i < parents; ++i) starts.push_back(GetParentRowOffset(i));
    const double* rows = p.GetItems().Items();
    const double* leak = rows + (ExpectedRows() - 1) * n;
    double leakWeight = weights_[parents];
    double* cells = cpt.GetItems().Items();
    ci_support::ForEachColumn(BlockSizes(), [&](int column, const std::vector<int>& x, int) {
        double* out = cells + column * n;
        int active = 0;
        // Ends as the row of the last active parent, which is the single one when active is 1.
        // With no active parent, or with several, the single-fault branch takes the leak row
        // instead.
        const double* only = leak;
        for (int i = 0; i < parents; ++i) {
            size_t ui = static_cast<size_t>(i);
            if (x[ui] == parentDistinguished_[i]) continue;
            ++active;
            only = rows + (starts[ui] + x[ui]) * n;
        }
        if (function_ == kSingleFault) {
            std::copy_n(active == 1 ? only : leak, n, out);
            return;
        }
        // Each outcome is averaged by itself. A leak cell of 0.2 with weight 1 and one active
        // parent's cell of 0.8 with weight 3 give (0.2 + 2.4) / 4 = 0.65. With weights 1 and -1
        // the total is 0, and the plain mean (0.2 + 0.8) / 2 = 0.5 is used.
        for (int k = n - 1; k >= 0; --k) {
            double num = leak[k] * leakWeight;
            double den = leakWeight;
            double plain = leak[k];
            for (int i = 0; i < parents; ++i) {
                size_t ui = static_cast<size_t>(i);
                if (x[ui] == parentDistinguished_[i]) continue;
                double v = rows[(starts[ui] + x[ui]) * n + k];
                num += v * weights_[i];
                den += weights_[i];
                plain += v;
            }
            // Weights that cancel out say nothing about the mix; the rows then count
            // equally instead of giving a division by zero.
            out[k] = den != 0.0 ? num / den : plain / (active + 1);
        }
    });
    SetCiFlags(GetCiFlags() | kCptValid);
    return kNoError;
}

// ---- parent operations ----

int KVR_noisyAdder::ParentOutcomeInserted(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return OutcomeInsertedWithoutBlock(parent);
    // A position equal to the block size is valid and appends the outcome.
    if (pos < 0 || pos > BlockSize(i)) return kOutOfRange;
    int row = GetParentRowOffset(i) + pos;
    if (int status = ci_support::InsertRows(*GetParameters(), row, 1, 0.0)) return status;
    ci_support::SetUnitRow(*GetParameters(), row, distinguished_);
    ResizeBlock(i, 1);
    // An outcome put at or before the distinguished one pushes it up: with 1 distinguished,
    // inserting at 1 makes it 2, while inserting at 2 leaves it at 1.
    if (pos <= parentDistinguished_[i]) ++parentDistinguished_[i];
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

int KVR_noisyAdder::ParentOutcomeRemoved(int parent, int pos) {
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    // Unlike the noisy-MAX, a parent of another type meets the gate of RemoveParent here.
    if (i < 0) return ci_support::AnswerForParentWithoutBlock(*this, parent, false);
    if (pos < 0 || pos >= BlockSize(i)) return kOutOfRange;
    // A parent without outcomes owns no block, so its last outcome takes the whole block along,
    // list entries included.
    if (BlockSize(i) == 1) {
        RemoveBlock(i);
    } else {
        int start = GetParentRowOffset(i);
        if (int status = ci_support::RemoveRows(*GetParameters(), start + pos, 1)) return status;
        ResizeBlock(i, -1);
        if (pos < parentDistinguished_[i]) {
            --parentDistinguished_[i];
        } else if (pos == parentDistinguished_[i]) {
            // The distinguished outcome itself is gone, so outcome 0 takes over the role and its
            // row, the first of the block, is pinned. Its former values are lost.
            parentDistinguished_[i] = 0;
            ci_support::SetUnitRow(*GetParameters(), start, distinguished_);
        }
    }
    InvalidateCpt();
    CheckReadiness(0);
    return kNoError;
}

int KVR_noisyAdder::ParentOutcomesReordered(int parent, const KVR_intArray& order) {
    if (!IsReady()) return kNotReady;
    int i = FindBlock(parent);
    if (i < 0) return kNoError;
    if (order.NumItems() != BlockSize(i)) return kOutOfRange;
    if (int status = ci_support::ReorderRows(*GetParameters(), GetParentRowOffset(i), order))
        return status;
    // New row r is old row order[r], so the distinguished outcome is now where its old index
    // stands in the order: with order 2, 0, 1, outcome 2 becomes 0.
    parentDistinguished_[i] = order.FindPosition(parentDistinguished_[i]);
    InvalidateCpt();
    return kNoError;
}

// ---- outcomes ----

int KVR_noisyAdder::InsertOutcome(int pos, const char* name) {
    int before = GetNumberOfOutcomes();
    int status = KVR_ciDefinition::InsertOutcome(pos, name);
    // The count, not the status, tells whether a column went in. The index then follows its
    // column: 1 becomes 2 when the new outcome lands at 0 or 1.
    if (GetNumberOfOutcomes() != before && distinguished_ >= pos) ++distinguished_;
    return status;
}

int KVR_noisyAdder::RemoveOutcome(int pos) {
    int before = GetNumberOfOutcomes();
    int status = KVR_ciDefinition::RemoveOutcome(pos);
    if (GetNumberOfOutcomes() == before) return status;
    if (pos < distinguished_) {
        --distinguished_;
    } else if (pos == distinguished_) {
        // The pinned rows lost their 1.0 with the removed column, so outcome 0 becomes the
        // distinguished state and they are written anew.
        distinguished_ = 0;
        SetAllDistinguishedRows();
    }
    return status;
}

int KVR_noisyAdder::SetNumberOfOutcomes(int n) {
    int status = KVR_ciDefinition::SetNumberOfOutcomes(n);
    if (status) return status;
    return SetDistinguishedState(GetNumberOfOutcomes() - 1);
}

int KVR_noisyAdder::ChangeOrderOfOutcomes(const KVR_intArray& order) {
    return ReorderOutcomesWithParameters(order);
}

void KVR_noisyAdder::ParameterColumnsReordered(const KVR_intArray& order) {
    // The columns have moved with their cells, so the pinned rows stay valid once the index
    // follows: order 2, 0, 1 turns state 2 into 0.
    distinguished_ = order.FindPosition(distinguished_);
}

// ---- rebuild, conversion, copy ----

int KVR_noisyAdder::RebuildFromParents() {
    function_ = kWeightedAverage;
    // A definition without outcomes starts with three; one with a single outcome gets a second.
    if (int status = Outcomes().FillTo(GetNumberOfOutcomes() == 0 ? 3 : 2)) return status;
    InvalidateCpt();
    ClearBlocks();
    parentDistinguished_.CleanUp();
    weights_.CleanUp();
    // The leak's weight has to be in the list before the parents are added, because their weights
    // are inserted in front of it. State 1 exists because at least two outcomes were filled in
    // above.
    weights_.Add(1.0);
    distinguished_ = 1;
    int sizes[2] = {1, GetNumberOfOutcomes()};
    if (int status = GetParameters()->Setup(sizes, 2)) return status;
    ci_support::SetUnitRow(*GetParameters(), 0, distinguished_);
    CheckReadiness(0);
    AddParentsOfNode();
    return kNoError;
}

void KVR_noisyAdder::CopyParametersTo(KVR_noisyAdder& target) const {
    target.distinguished_ = distinguished_;
    target.parentDistinguished_ = parentDistinguished_;
    target.weights_ = weights_;
    target.function_ = function_;
    target.CopyBlocksFrom(*this);
}

void KVR_noisyAdder::CopyTableTo(KVR_nodeDefinition* target) {
    KVR_ciBlockDefinition::CopyTableTo(target);
    auto* other = dynamic_cast<KVR_noisyAdder*>(target);
    if (other && other != this) CopyParametersTo(*other);
}

// The parameters and the lists that describe their rows go together, or not at all: a table
// taken without its distinguished rows would break its constraints.
void KVR_noisyAdder::TakeParametersFrom(KVR_nodeDefinition* src) {
    auto* other = dynamic_cast<KVR_noisyAdder*>(src);
    // Assign is the one step that writes, so it comes last, after the blocks and the cell counts
    // agree. With blocks of 2 and 3, 18 cells in 6 rows also means three outcomes on both sides.
    if (other && HasSameBlocks(*other) &&
        other->GetParameters()->GetNumberOfItems() == GetParameters()->GetNumberOfItems() &&
        GetParameters()->Assign(*other->GetParameters()) == 0) {
        other->CopyParametersTo(*this);
        InvalidateCpt();
    }
}
