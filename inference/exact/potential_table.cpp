#include "inference/exact/potential_table.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/base/status_codes.h"

namespace vorne {
namespace {

// Calls op(i, s) for every large cell i in order with its small cell s. The first two
// descriptors are walked as two nested loops (the first is the fastest run of the large
// table, over variables of the small one, where the small position moves by 1, or over
// others, where it stays), so that the later descriptors are consulted once per block and
// short runs of two or three cells cost no more than a loop step each.
template <bool kMoves, typename Op>
void TraverseBlocks(const Walker& w, int largeSize, Op op) {
    WalkStep d[Walker::kMaxSteps];
    std::copy(w.steps, w.steps + Walker::kMaxSteps, d);
    const int run0 = d[0].reset + 1;
    const int last0 = kMoves ? run0 - 1 : 0;  // the small position's move along a run
    const bool blockOfAll = w.count == 2;  // the second descriptor is the terminator
    const int run1 = blockOfAll ? largeSize / run0 : d[1].reset + 1;
    const int inc1 = last0 + d[1].step;  // from the end of one run to the start of the next
    const int block = run0 * run1;
    int s = 0;
    for (int i = 0;;) {
        int base = s;
        for (int j = 0; j < run1; ++j, base += inc1) {
            const int at = i + j * run0;
            if (kMoves)
                for (int t = 0; t < run0; ++t) op(at + t, base + t);
            else
                for (int t = 0; t < run0; ++t) op(at + t, base);
        }
        i += block;
        if (i >= largeSize || blockOfAll) return;
        s += (run1 - 1) * inc1 + last0;
        int k = 2;
        while (d[k].counter == 0) {
            d[k].counter = d[k].reset;
            ++k;
        }
        --d[k].counter;
        s += d[k].step;
    }
}

template <typename Op>
void Traverse(const Walker& w, int largeSize, Op op) {
    if (largeSize <= 0) return;
    if (w.count <= 1) {
        for (int i = 0; i < largeSize; ++i) op(i, 0);
        return;
    }
    if (w.steps[0].step != 0)
        TraverseBlocks<true>(w, largeSize, op);
    else
        TraverseBlocks<false>(w, largeSize, op);
}

}  // namespace

int PotentialTable::SetDimensions(const int* sizes, int count) {
    if (count < 0 || count > kMaxDimensions) return kOutOfMemory;
    long long cells = 1;
    for (int k = 0; k < count; ++k) {
        if (sizes[k] < 1) return kOutOfRange;
        cells *= sizes[k];
        if (cells > static_cast<long long>(kMaxCliqueCells)) return kOutOfMemory;
    }
    if (cells > capacity_) {
        data_.reset();
        data_.reset(new double[static_cast<size_t>(cells)]);
        capacity_ = static_cast<int>(cells);
    }
    size_ = static_cast<int>(cells);
    dimensionCount_ = count;
    for (int k = 0; k < count; ++k) dimensions_[k] = sizes[k];
    return kNoError;
}

void PotentialTable::Release() {
    data_.reset();
    size_ = capacity_ = dimensionCount_ = 0;
}

void PotentialTable::Swap(PotentialTable& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(dimensionCount_, other.dimensionCount_);
    std::swap(dimensions_, other.dimensions_);
}

void PotentialTable::Fill(double value) {
    double* p = data_.get();
    for (int i = 0; i < size_; ++i) p[i] = value;
}

double PotentialTable::Normalize() {
    double* p = data_.get();
    double sum = 0.0;
    for (int i = 0; i < size_; ++i) sum += p[i];
    if (!(sum > 0.0) || !std::isfinite(sum)) return sum;
    double scale = 1.0 / sum;
    for (int i = 0; i < size_; ++i) p[i] *= scale;
    return sum;
}

void PotentialTable::BuildWalker(const int* largeSizes, const int* largeVars, int largeCount,
                                 const int* smallVars, int smallCount, Walker& out) {
    out.count = 0;
    int matched = 1;
    int l = 0;
    int s = 0;
    while (s < smallCount) {
        int others = 1;
        while (l < largeCount && largeVars[l] != smallVars[s]) others *= largeSizes[l++];
        if (others > 1) out.steps[out.count++] = {others - 1, others - 1, 1 - matched};
        int first = s;
        int run = 1;
        while (l < largeCount && s < smallCount && largeVars[l] == smallVars[s]) {
            run *= largeSizes[l++];
            ++s;
        }
        if (s == first) break;  // not a subset: the variables matched so far are walked
        if (run > 1) out.steps[out.count++] = {run - 1, run - 1, 1};
        matched *= run;
    }
    out.steps[out.count++] = {-1, -1, smallCount > 0 ? 1 - matched : 0};
}

void PotentialTable::CopyThroughWalker(const Walker& w, const PotentialTable& small) {
    double* large = data_.get();
    const double* from = small.data_.get();
    Traverse(w, size_, [large, from](int i, int s) { large[i] = from[s]; });
}

void PotentialTable::MultiplyThroughWalker(const Walker& w, const PotentialTable& small) {
    double* large = data_.get();
    const double* by = small.data_.get();
    Traverse(w, size_, [large, by](int i, int s) { large[i] *= by[s]; });
}

void PotentialTable::DivideThroughWalker(const Walker& w, const PotentialTable& fresh,
                                         PotentialTable& old) {
    double* ratio = old.data_.get();
    const double* now = fresh.data_.get();
    for (int s = 0; s < old.size_; ++s) ratio[s] = ratio[s] == 0.0 ? 0.0 : now[s] / ratio[s];
    MultiplyThroughWalker(w, old);
}

void PotentialTable::MarginalizeThroughWalker(const Walker& w, PotentialTable& small) const {
    small.Fill(0.0);
    const double* large = data_.get();
    double* to = small.data_.get();
    Traverse(w, size_, [large, to](int i, int s) { to[s] += large[i]; });
}

}  // namespace vorne
