// The fit of noisy-MAX parameters to a given table: a greedy search over the free parameter
// cells that moves one cell per pass by the current step, keeping each row a distribution,
// and halves the step when no move lowers the squared distance to the target.
#include <algorithm>
#include <vector>

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "definitions/ci/noisy_max.h"

double KVR_noisyMAX::CptDistance(const KVR_Dmatrix& a, const KVR_Dmatrix& b) {
    int count = a.GetNumberOfItems();
    if (count != b.GetNumberOfItems()) return -1.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        double d = a[i] - b[i];
        sum += d * d;
    }
    return sum;
}

// The other cells of the row give up (or take) delta in proportion to their size, so the row
// keeps its sum; a cell at exactly 1.0 leaves nothing to share out in proportion, and the
// others then share delta evenly.
void KVR_noisyMAX::MoveCell(double* row, int columns, int cell, double delta) {
    double p = row[cell];
    row[cell] = p + delta;
    for (int j = 0; j < columns; ++j) {
        if (j == cell) continue;
        if (p == 1.0)
            row[j] -= delta / (columns - 1);
        else
            row[j] -= row[j] * delta / (1.0 - p);
    }
}

bool KVR_noisyMAX::IsShapedLikeTable(const KVR_Dmatrix& target) const {
    int parents = GetNumberOfParents();
    if (target.GetNumberOfDimensions() != parents + 1) return false;
    for (int i = 0; i < parents; ++i)
        if (target.GetSizeOfDimension(i) != BlockSize(i)) return false;
    return target.GetSizeOfDimension(parents) ==
           ci_support::Columns(*const_cast<KVR_noisyMAX*>(this)->GetParameters());
}

// Block row r of parent d starts from the target's column with parent d in outcome r and every
// other parent in outcome 0; the leak from the column with every parent in its last outcome.
void KVR_noisyMAX::BuildInitialParameters(const KVR_Dmatrix& target,
                                          KVR_Dmatrix& parameters) const {
    int parents = GetNumberOfParents();
    int n = target.GetSizeOfDimension(parents);
    int rows = 1;
    for (int d = 0; d < parents; ++d) rows += target.GetSizeOfDimension(d);
    int sizes[2] = {rows, n};
    if (parameters.Setup(sizes, 2)) return;
    for (int r = 0; r < rows; ++r) ci_support::SetUnitRow(parameters, r, n - 1);
    const KVR_intArray& strides = target.GetStrides();
    int blockStart = 0;
    int leakColumn = 0;
    for (int d = 0; d < parents; ++d) {
        int m = BlockSize(d);
        for (int r = 0; r + 1 < m; ++r)
            for (int k = 0; k < n; ++k)
                parameters[(blockStart + r) * n + k] = target[r * strides[d] + k];
        leakColumn += (m - 1) * strides[d];
        blockStart += m;
    }
    for (int k = 0; k < n; ++k) parameters[(rows - 1) * n + k] = target[leakColumn + k];
}

double KVR_noisyMAX::TryStep(KVR_Dmatrix& parameters, const KVR_Dmatrix& target, int cell,
                             double delta) {
    FitScratch scratch;
    return TryStep(parameters, target, cell, delta, scratch);
}

double KVR_noisyMAX::TryStep(KVR_Dmatrix& parameters, const KVR_Dmatrix& target, int cell,
                             double delta, FitScratch& scratch) const {
    int n = ci_support::Columns(parameters);
    if (n < 1 || cell < 0 || cell >= parameters.GetNumberOfItems()) return -1.0;
    double* row = parameters.GetItems().Items() + (cell / n) * n;
    scratch.savedRow.assign(row, row + n);
    MoveCell(row, n, cell % n, delta);
    double distance = -1.0;
    if (ComputeCpt(parameters, scratch.table, scratch.cumulative) == 0)
        distance = CptDistance(scratch.table, target);
    std::copy(scratch.savedRow.begin(), scratch.savedRow.end(), row);
    return distance;
}

int KVR_noisyMAX::FitParametersToCpt(const KVR_Dmatrix& target, KVR_Dmatrix& parameters,
                                     double step, double threshold) {
    // A target of another shape cannot be read cell by cell against this node's table.
    if (!IsShapedLikeTable(target)) return kOutOfRange;
    BuildInitialParameters(target, parameters);
    int n = ci_support::Columns(parameters);
    FitScratch scratch;
    long long cellsPerTable = std::max(1, target.GetNumberOfItems());
    long long work = 0;
    for (int pass = 0; pass < vorne::kMaxFitPasses && work < vorne::kMaxFitCells; ++pass) {
        double distance = -1.0;
        if (ComputeCpt(parameters, scratch.table, scratch.cumulative) == 0)
            distance = CptDistance(scratch.table, target);
        int bestCell = -1;
        double bestDelta = 0.0;
        for (int i = 0; i < parameters.GetNumberOfItems(); ++i) {
            if (IsConstrainedRow(i / n)) continue;
            for (double delta : {step, -step}) {
                double moved = parameters[i] + delta;
                if (moved > 1.0 || moved < 0.0) continue;
                double trial = TryStep(parameters, target, i, delta, scratch);
                work += cellsPerTable;
                if (trial < distance) {
                    distance = trial;
                    bestCell = i;
                    bestDelta = delta;
                }
            }
        }
        if (bestCell >= 0)
            MoveCell(parameters.GetItems().Items() + (bestCell / n) * n, n, bestCell % n,
                     bestDelta);
        else
            step /= 2;
        if (!(step > threshold && distance > 0.0)) break;
    }
    InvalidateCpt();
    return kNoError;
}
