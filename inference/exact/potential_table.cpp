#include "inference/exact/potential_table.h"

#include <cmath>
#include <new>
#include <utility>

#include "core/base/status_codes.h"

namespace vorne {
namespace {

// Calls op(i, s) for every large cell i in order with its small cell s. The first descriptor
// is always the fastest run of the large table, either over variables of the small one (the
// small position moves by 1) or over others (it stays), so each run is a plain loop that the
// compiler can vectorise; the later descriptors are consulted once per run.
template <typename Op>
void Traverse(const Walker& w, int largeSize, Op op) {
    if (w.count <= 1) {
        for (int i = 0; i < largeSize; ++i) op(i, 0);
        return;
    }
    WalkStep d[Walker::kMaxSteps];
    for (int k = 0; k < w.count; ++k) d[k] = w.steps[k];
    const int run = d[0].reset + 1;
    const bool moves = d[0].step != 0;
    int s = 0;
    for (int i = 0;;) {
        if (moves)
            for (int t = 0; t < run; ++t) op(i + t, s + t);
        else
            for (int t = 0; t < run; ++t) op(i + t, s);
        i += run;
        if (i >= largeSize) return;
        if (moves) s += run - 1;
        int k = 1;
        while (d[k].counter == 0) {
            d[k].counter = d[k].reset;
            ++k;
        }
        --d[k].counter;
        s += d[k].step;
    }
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
