// PotentialTable: the flat table of doubles that the join tree computes in, over a list of
// dimensions with the first varying fastest, and the walkers that carry a large table's cells
// to the cells of a smaller one over a subset of its variables. A walker is built once per
// pair of tables and then serves every pass, so a message costs one sweep and no allocation.
#pragma once

#include <memory>

#include "core/base/limits.h"

namespace vorne {

// One run of a walker: counter and reset are the cells of the run less one, step is how far
// the small table's position moves when the run advances. The terminator has counter and
// reset -1.
struct WalkStep {
    int counter;
    int reset;
    int step;
};

struct Walker {
    static constexpr int kMaxSteps = kMaxCliqueMembers + 2;
    WalkStep steps[kMaxSteps] = {};
    int count = 0;  // descriptors including the terminator; 0 when there is no walker
    bool Exists() const { return count > 0; }
};

class PotentialTable {
  public:
    static constexpr int kMaxDimensions = kMaxCliqueMembers;

    PotentialTable() = default;
    PotentialTable(const PotentialTable&) = delete;
    PotentialTable& operator=(const PotentialTable&) = delete;

    // The cells are reallocated only when the new size passes the capacity, and are not
    // cleared. -42 for more than kMaxDimensions dimensions or a size past kMaxCliqueCells.
    int SetDimensions(const int* sizes, int count);
    void Release();
    void Swap(PotentialTable& other);

    double* Data() { return data_.get(); }
    const double* Data() const { return data_.get(); }
    int Size() const { return size_; }
    int DimensionCount() const { return dimensionCount_; }
    const int* Dimensions() const { return dimensions_; }
    void Fill(double value);
    // Scales the cells to sum 1; a table whose cells sum to 0 (or to no number) is left.
    double Normalize();

    // largeVars and smallVars name the dimensions of the two tables, both in the same
    // ascending order, the small list a subset of the large one; largeSizes are the large
    // table's dimensions.
    static void BuildWalker(const int* largeSizes, const int* largeVars, int largeCount,
                            const int* smallVars, int smallCount, Walker& out);

    // The four operations of a walker from this (large) table to small.
    void CopyThroughWalker(const Walker& w, const PotentialTable& small);
    void MultiplyThroughWalker(const Walker& w, const PotentialTable& small);
    // this[i] *= ratio[s(i)]: the division new / old done once per small cell (0 where old
    // is 0) rather than once per large cell. ratio is overwritten with the quotients.
    void DivideThroughWalker(const Walker& w, const PotentialTable& fresh, PotentialTable& old);
    void MarginalizeThroughWalker(const Walker& w, PotentialTable& small) const;

  private:
    std::unique_ptr<double[]> data_;
    int size_ = 0;
    int capacity_ = 0;
    int dimensionCount_ = 0;
    int dimensions_[kMaxDimensions] = {};
};

}  // namespace vorne
