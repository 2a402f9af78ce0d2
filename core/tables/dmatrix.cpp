/*
 * Stores a table of doubles as one flat array in which the last dimension varies fastest, beside a
 * size and a stride for each dimension. Shape changes build the new sizes and cells in local
 * arrays and pass them to Adopt, which works out the strides and swaps everything in, so a failure
 * before that leaves the table as it was. Removing the only dimension empties the table instead.
 * Work along one dimension uses the split of BlocksOf, and walks in a foreign order use Odometer.
 * Setup, AddDimension and AddOutcome also draw on the thread's cell budget, if there is one.
 */
#include "core/tables/dmatrix.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <memory>
#include <new>

#include "core/base/limits.h"
#include "core/base/permutation.h"

namespace {

// Sizes a list and marks every slot in use: the table's arrays keep size and numItems equal,
// so callers that read either count see the same length.
template <typename List>
int SizeList(List& list, int n) {
    int status = list.SetSize(n);
    if (status == 0) list.SetNumberOfItems(n);
    return status;
}

// The cell count of n sizes: -2 for a size below 1, -42 above the table limit (beyond it a
// table could not be allocated safely, and indices into it would overflow an int).
int CountCells(const int* sizes, int n, int& count) {
    for (int i = 0; i < n; ++i)
        if (sizes[i] < 1) return kOutOfRange;
    // No dimensions means no cells, so the count is then 0 and not the empty product 1. Testing
    // the limit after each factor keeps the running product small enough for the next
    // multiplication.
    long long product = n > 0 ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        product *= sizes[i];
        if (product > vorne::kMaxTableCells) return kOutOfMemory;
    }
    count = static_cast<int>(product);
    return kNoError;
}

// Works from the last dimension back, as a stride is the product of the sizes behind it: sizes 2,
// 3, 4 give strides 12, 4, 1. The first size enters no stride and is not multiplied in.
int ComputeStrides(const KVR_intArray& dims, KVR_intArray& strides) {
    int n = dims.GetSize();
    int status = SizeList(strides, n);
    if (status) return status;
    int stride = 1;
    for (int i = n - 1; i >= 0; --i) {
        strides[i] = stride;
        if (i > 0) stride *= dims[i];
    }
    return kNoError;
}

// Walks the coordinates of dimensions [first, last) in flat order (the last one fastest) and
// keeps offset = sum of coordinate x step in step with them, so a pass over a table in some
// other order costs one addition per position instead of a dot product.
class Odometer {
  public:
    // Keeps the two pointers without copying, so both arrays must outlive the walk. The
    // coordinates are indexed by the table's own dimension numbers, hence room for last of them
    // even when first is above 0. An empty range has one position, at offset 0.
    int Init(const int* sizes, const int* steps, int first, int last) {
        sizes_ = sizes;
        steps_ = steps;
        first_ = first;
        last_ = last;
        offset_ = 0;
        int status = SizeList(at_, last);
        if (status == 0) at_.FillWith(0);
        return status;
    }
    int Offset() const { return offset_; }
    // False after the last position, with every coordinate and the offset back at 0.
    bool Advance() {
        for (int i = last_ - 1; i >= first_; --i) {
            if (++at_[i] < sizes_[i]) {
                offset_ += steps_[i];
                return true;
            }
            // Takes back the steps this dimension made before the carry goes to the one in front.
            // Sizes 2, 3 with steps 1, 2 give the offsets 0, 2, 4, 1, 3, 5; after the 4, the 2 * 2
            // is subtracted and 1 added.
            offset_ -= (sizes_[i] - 1) * steps_[i];
            at_[i] = 0;
        }
        return false;
    }

  private:
    const int* sizes_ = nullptr;
    const int* steps_ = nullptr;
    int first_ = 0;
    int last_ = 0;
    int offset_ = 0;
    KVR_intArray at_;
};

}  // namespace

// ---- Construction, shape set-up and access ----

KVR_Dmatrix::KVR_Dmatrix(const KVR_intArray& sizes) {
    Setup(sizes);
}

KVR_Dmatrix::KVR_Dmatrix(const KVR_Dmatrix& other) {
    Assign(other);
}

int KVR_Dmatrix::Assign(const KVR_Dmatrix& other) {
    if (this == &other) return kNoError;
    KVR_intArray dims;
    KVR_intArray strides;
    KVR_doubleArray items;
    // All three copies are made before the first swap, so running out of memory leaves this table
    // unchanged.
    if (dims.Assign(other.dims_) || strides.Assign(other.strides_) || items.Assign(other.items_))
        return kOutOfMemory;
    dims_.Swap(dims);
    strides_.Swap(strides);
    items_.Swap(items);
    return kNoError;
}

void KVR_Dmatrix::Swap(KVR_Dmatrix& other) {
    dims_.Swap(other.dims_);
    strides_.Swap(other.strides_);
    items_.Swap(other.items_);
}

void KVR_Dmatrix::CleanUp() {
    dims_.CleanUp();
    strides_.CleanUp();
    items_.CleanUp();
}

namespace {
// The innermost budget of the calling thread. A budget is the state of one read, which runs
// on one thread: a read on another thread neither draws on it nor sees it end.
thread_local KVR_Dmatrix::GrowthBudget* activeBudget = nullptr;
}  // namespace

// Budgets form a stack through outer_, so they must end in the reverse order of their creation, as
// local objects do. A negative amount counts as 0, which refuses a charge of even one cell.
KVR_Dmatrix::GrowthBudget::GrowthBudget(long long cells)
    : remaining_(cells < 0 ? 0 : cells), outer_(activeBudget) {
    activeBudget = this;
}

KVR_Dmatrix::GrowthBudget::~GrowthBudget() {
    activeBudget = outer_;
}

// Only the innermost budget is charged; an inner one does not draw on the outer. A refused charge
// takes nothing: with 100 cells, a charge of 60 leaves 40, and a following one of 50 fails and
// still leaves 40. Nothing is given back when a table shrinks or a later step fails.
bool KVR_Dmatrix::ChargeCells(long long cells) {
    if (!activeBudget) return true;
    if (cells > activeBudget->remaining_) return false;
    activeBudget->remaining_ -= cells;
    return true;
}

// The sizes are copied before Adopt swaps the arrays, so they may point into this table's own
// dims_. No cell is carried over or filled here: a caller that needs known values must write them,
// for instance with FillWith. Calling it with n = 0 leaves a table without dimensions or cells.
int KVR_Dmatrix::Setup(const int* sizes, int n) {
    if (n < 0 || (n > 0 && !sizes)) return kOutOfRange;
    int count = 0;
    int status = CountCells(sizes, n, count);
    if (status) return status;
    if (!ChargeCells(count)) return kOutOfMemory;
    KVR_intArray newDims;
    KVR_doubleArray newItems;
    if ((status = SizeList(newDims, n)) || (status = SizeList(newItems, count))) return status;
    std::copy(sizes, sizes + n, newDims.Items());
    return Adopt(newDims, newItems);
}

// Counts the items in use, whereas SetupFrom counts all slots. The two differ for a list whose
// size exceeds its item count.
int KVR_Dmatrix::Setup(const KVR_intArray& sizes) {
    return Setup(sizes.Items(), sizes.NumItems());
}

int KVR_Dmatrix::SetupFrom(const KVR_intArray& newDims) {
    return Setup(newDims.Items(), newDims.GetSize());
}

int KVR_Dmatrix::PrecomputeStrides() {
    KVR_intArray strides;
    int status = ComputeStrides(dims_, strides);
    if (status == 0) strides_.Swap(strides);
    return status;
}

// On success the arguments hold the table's former arrays, which go away with the caller's locals.
// On failure nothing has been swapped. The cell count is not compared with the sizes, so the
// caller must pass a matching pair.
int KVR_Dmatrix::Adopt(KVR_intArray& newDims, KVR_doubleArray& newItems) {
    KVR_intArray newStrides;
    int status = ComputeStrides(newDims, newStrides);
    if (status) return status;
    dims_.Swap(newDims);
    strides_.Swap(newStrides);
    items_.Swap(newItems);
    return kNoError;
}

// Splits the flat array into outer blocks, each with n outcomes of inner adjoining cells. Sizes 2,
// 3, 4 and dim 1 give n = 3, inner = 4 and outer = 24 / 12 = 2, and cell (o, k, j) lies at (o * 3
// + k) * 4 + j. The caller must have checked dim.
KVR_Dmatrix::Blocks KVR_Dmatrix::BlocksOf(int dim) const {
    Blocks b;
    b.n = dims_[dim];
    b.inner = strides_[dim];
    b.outer = GetNumberOfItems() / (b.n * b.inner);
    return b;
}

// The range is tested by assert alone, which a build with NDEBUG leaves out, so the caller answers
// for the index.
double& KVR_Dmatrix::operator[](int index) {
    assert(index >= 0 && index < GetNumberOfItems());
    return items_[index];
}

const double& KVR_Dmatrix::operator[](int index) const {
    assert(index >= 0 && index < GetNumberOfItems());
    return items_[index];
}

double& KVR_Dmatrix::Subscript(const KVR_intArray& coords) {
    assert(AreCoordinatesValid(coords) && GetNumberOfItems() > 0);
    return items_[CoordinatesToIndex(coords)];
}

const double& KVR_Dmatrix::Subscript(const KVR_intArray& coords) const {
    assert(AreCoordinatesValid(coords) && GetNumberOfItems() > 0);
    return items_[CoordinatesToIndex(coords)];
}

int KVR_Dmatrix::Subscript(const KVR_intArray& coords, double** cell) {
    if (!cell) return kOutOfRange;
    *cell = nullptr;
    // The empty table needs its own test: without dimensions any coordinates count as valid, yet
    // there is no cell to point to.
    if (!AreCoordinatesValid(coords) || GetNumberOfItems() == 0) return kOutOfRange;
    *cell = &items_[CoordinatesToIndex(coords)];
    return kNoError;
}

int KVR_Dmatrix::GetSizeOfDimension(int d) const {
    assert(IsDimension(d));
    return dims_[d];
}

int KVR_Dmatrix::IndexToCoordinates(int index, KVR_intArray& coords) const {
    if (index < 0 || index >= GetNumberOfItems()) return kOutOfRange;
    int n = GetNumberOfDimensions();
    int status = SizeList(coords, n);
    if (status) return status;
    // Each stride divides off one coordinate and leaves the rest for the next. With sizes 2, 3, 4,
    // index 17 gives 17 / 12 = 1 rest 5, then 5 / 4 = 1 rest 1, then 1: coordinates (1, 1, 1).
    int rest = index;
    for (int i = 0; i < n; ++i) {
        coords[i] = rest / strides_[i];
        rest %= strides_[i];
    }
    return kNoError;
}

int KVR_Dmatrix::CoordinatesToIndex(const KVR_intArray& coords) const {
    int n = GetNumberOfDimensions();
    assert(coords.GetSize() >= n);
    int index = 0;
    for (int i = 0; i < n; ++i) index += coords[i] * strides_[i];
    return index;
}

int KVR_Dmatrix::CoordinatesToIndex(const int* const* coordPtrs) const {
    int index = 0;
    for (int i = 0; i < GetNumberOfDimensions(); ++i) index += *coordPtrs[i] * strides_[i];
    return index;
}

// Raises the last coordinate that still has room and zeroes those behind it: with sizes 2, 3, 4,
// (0, 1, 3) becomes (0, 2, 0). At the last cell it returns kOutOfRange and leaves the coordinates
// alone, where Odometer would return to the start.
int KVR_Dmatrix::NextCoordinates(KVR_intArray& coords) const {
    int n = GetNumberOfDimensions();
    if (coords.GetSize() < n) return kOutOfRange;
    for (int i = n - 1; i >= 0; --i) {
        if (coords[i] < dims_[i] - 1) {
            ++coords[i];
            for (int j = i + 1; j < n; ++j) coords[j] = 0;
            return kNoError;
        }
    }
    return kOutOfRange;
}

int KVR_Dmatrix::AreCoordinatesValid(const KVR_intArray& coords) const {
    int n = GetNumberOfDimensions();
    if (coords.GetSize() < n) return 0;
    for (int i = 0; i < n; ++i)
        if (coords[i] < 0 || coords[i] >= dims_[i]) return 0;
    return 1;
}

int KVR_Dmatrix::IsSameSize(const KVR_Dmatrix& other) const {
    int n = GetNumberOfDimensions();
    if (n != other.GetNumberOfDimensions() || GetNumberOfItems() != other.GetNumberOfItems())
        return 0;
    for (int i = 0; i < n; ++i)
        if (dims_[i] != other.dims_[i]) return 0;
    return 1;
}

int KVR_Dmatrix::FillWith(double value) {
    items_.FillWith(value);
    return kNoError;
}

int KVR_Dmatrix::FillWithIndices() {
    for (int i = 0; i < GetNumberOfItems(); ++i) items_[i] = i;
    return kNoError;
}

// ---- Arithmetic ----

int KVR_Dmatrix::Normalize() {
    int count = GetNumberOfItems();
    // An empty table has to leave here, as the next line would otherwise read the size of
    // dimension -1.
    if (count == 0) return kNoError;
    int run = dims_[GetNumberOfDimensions() - 1];
    double* cells = items_.Items();
    for (int start = 0; start < count; start += run) {
        double* r = cells + start;
        double sum = 0.0;
        for (int j = 0; j < run; ++j) sum += r[j];
        // Exact comparisons on purpose: a run already summing to 1 stays bit for bit, and a
        // zero run (no information) becomes uniform instead of dividing by zero.
        if (sum == 1.0) continue;
        if (sum == 0.0) {
            std::fill_n(r, run, 1.0 / run);
        } else {
            for (int j = 0; j < run; ++j) r[j] /= sum;
        }
    }
    return kNoError;
}

// This table receives the sum and must already have the common shape. Either operand may be this
// table itself, since a cell is read before it is written and no other cell depends on it.
int KVR_Dmatrix::Add(const KVR_Dmatrix& a, const KVR_Dmatrix& b) {
    if (!IsSameSize(a) || !IsSameSize(b)) return kOutOfRange;
    for (int i = 0; i < GetNumberOfItems(); ++i) items_[i] = a.items_[i] + b.items_[i];
    return kNoError;
}

int KVR_Dmatrix::Complement(KVR_intArray& coords) {
    if (!AreCoordinatesValid(coords) || GetNumberOfItems() == 0) return kOutOfRange;
    int last = GetNumberOfDimensions() - 1;
    int target = coords[last];
    // The caller's coordinates come back changed, with the last one at 0; target keeps the
    // original. Starting at 0 makes run point to the first cell of the run, so for 0.2, 0.5, x
    // with target 2 the last cell becomes 1 - 0.7 = 0.3. Others that add up to more than 1 give a
    // negative cell.
    coords[last] = 0;
    double* run = items_.Items() + CoordinatesToIndex(coords);
    double others = 0.0;
    for (int j = 0; j < dims_[last]; ++j)
        if (j != target) others += run[j];
    run[target] = 1.0 - others;
    return kNoError;
}

int KVR_Dmatrix::Complement(int index) {
    KVR_intArray coords;
    int status = IndexToCoordinates(index, coords);
    return status ? status : Complement(coords);
}

// A negative coordinate leaves its dimension free. The result has three kinds of value: 1 for
// equal, 0 for different and a nonzero status for an error, so it must not be read as a plain
// truth value. In a 2 x 3 table, coordinates (-1, 2) give base 2 and walk sizes 2, 1, which visits
// cells 2 and 5.
int KVR_Dmatrix::IsAllEqual(double value, const KVR_intArray& coords) const {
    int n = GetNumberOfDimensions();
    if (coords.GetSize() < n) return kOutOfRange;
    // Fixed dimensions are walked as if of size 1, so one odometer covers the slice.
    KVR_intArray walkSizes;
    int status = SizeList(walkSizes, n);
    if (status) return status;
    int base = 0;
    for (int i = 0; i < n; ++i) {
        int c = coords[i];
        if (c >= dims_[i]) return kOutOfRange;
        walkSizes[i] = c >= 0 ? 1 : dims_[i];
        if (c >= 0) base += c * strides_[i];
    }
    // An empty slice counts as all equal. The test must also come before the loop, which reads a
    // cell before it asks whether there are more.
    if (GetNumberOfItems() == 0) return 1;
    Odometer walk;
    if ((status = walk.Init(walkSizes.Items(), strides_.Items(), 0, n))) return status;
    const double* cells = items_.Items() + base;
    do {
        if (!(cells[walk.Offset()] == value)) return 0;
    } while (walk.Advance());
    return 1;
}

int KVR_Dmatrix::IsAllEqual(double value, int d1, int o1, int d2, int o2) const {
    if (!IsDimension(d1) || !IsDimension(d2)) return kOutOfRange;
    KVR_intArray coords;
    int status = SizeList(coords, GetNumberOfDimensions());
    if (status) return status;
    // Starts with all dimensions free and then fixes two. If d1 and d2 are the same, o2 replaces
    // o1.
    coords.FillWith(-1);
    coords[d1] = o1;
    coords[d2] = o2;
    return IsAllEqual(value, coords);
}

// ---- Slicing and summing out ----

int KVR_Dmatrix::ShapeWithout(int dim, KVR_intArray& newDims, KVR_doubleArray& newItems) const {
    int n = GetNumberOfDimensions();
    int status;
    if ((status = SizeList(newDims, n - 1)) ||
        (status = SizeList(newItems, GetNumberOfItems() / dims_[dim])))
        return status;
    std::copy_n(dims_.Items(), dim, newDims.Items());
    std::copy(dims_.Items() + dim + 1, dims_.Items() + n, newDims.Items() + dim);
    return kNoError;
}

int KVR_Dmatrix::GetSliceData(int dim, int outcome, KVR_intArray& outDims,
                              KVR_doubleArray& outItems) const {
    if (!IsDimension(dim) || outcome < 0 || outcome >= dims_[dim]) return kOutOfRange;
    // Nothing remains of a single dimension, so the outputs stay as passed. ExtractSlice relies on
    // this to adopt its empty arrays, and RemoveDimension empties the table itself.
    if (GetNumberOfDimensions() == 1) return kNoError;
    Blocks b = BlocksOf(dim);
    KVR_intArray newDims;
    KVR_doubleArray newItems;
    int status = ShapeWithout(dim, newDims, newItems);
    if (status) return status;
    // Points to the chosen outcome in the first block; the loop then goes on by whole blocks. In a
    // 2 x 3 table, dim 1 and outcome 2 take cells 2 and 5, while dim 0 and outcome 1 take cells 3
    // to 5 in one copy.
    const double* src = items_.Items() + outcome * b.inner;
    double* dst = newItems.Items();
    for (int o = 0; o < b.outer; ++o)
        std::copy_n(src + o * b.n * b.inner, b.inner, dst + o * b.inner);
    outDims.Swap(newDims);
    outItems.Swap(newItems);
    return kNoError;
}

// The slice is complete before out changes, so out may be this table. Any failure empties out,
// even for a bad dim or outcome, unlike RemoveDimension, which then keeps the table.
int KVR_Dmatrix::ExtractSlice(int dim, int outcome, KVR_Dmatrix& out) const {
    KVR_intArray dims;
    KVR_doubleArray items;
    int status = GetSliceData(dim, outcome, dims, items);
    if (status == 0) status = out.Adopt(dims, items);
    if (status) out.CleanUp();
    return status;
}

int KVR_Dmatrix::RemoveDimension(int dim, int keepOutcome) {
    KVR_intArray dims;
    KVR_doubleArray items;
    int status = GetSliceData(dim, keepOutcome, dims, items);
    if (status) return status;
    if (GetNumberOfDimensions() == 1) {
        CleanUp();
        return kNoError;
    }
    return Adopt(dims, items);
}

int KVR_Dmatrix::Reduce(const KVR_intArray& coords, KVR_Dmatrix& out) const {
    int n = GetNumberOfDimensions();
    if (coords.GetSize() < n) return kOutOfRange;
    // Checked before out is touched, so a bad coordinate leaves out as it was.
    for (int d = 0; d < n; ++d)
        if (coords[d] >= dims_[d]) return kOutOfRange;
    // out may be this table, and coords may be one of out's arrays: keep a copy of the
    // fixed coordinates before out changes.
    KVR_intArray fixed;
    int status = fixed.Assign(coords);
    if (status || (status = out.Assign(*this))) return status;
    // Going from the last dimension to the first keeps the numbers of those still to be visited
    // valid. For sizes 2, 3, 4 and coordinates (1, -1, 0), dimension 2 goes first, then dimension
    // 0, leaving size 3. If all are fixed, out ends empty and does not hold the single cell.
    for (int d = n - 1; d >= 0; --d) {
        if (fixed[d] < 0) continue;
        if ((status = out.RemoveDimension(d, fixed[d]))) return status;
    }
    return kNoError;
}

int KVR_Dmatrix::SumOutWeighted(int dim, const KVR_doubleArray& weights, KVR_intArray& newDims,
                                KVR_doubleArray& newItems) const {
    Blocks b = BlocksOf(dim);
    int status = ShapeWithout(dim, newDims, newItems);
    if (status) return status;
    const double* src = items_.Items();
    const double* w = weights.Items();
    double* dst = newItems.Items();
    if (b.inner == 1) {
        // Summing out the last dimension: one dot product per run.
        for (int o = 0; o < b.outer; ++o) {
            const double* run = src + o * b.n;
            double sum = w[0] * run[0];
            for (int k = 1; k < b.n; ++k) sum += w[k] * run[k];
            dst[o] = sum;
        }
        return kNoError;
    }
    // Rows of the summed dimension are added one after the other, so every pass reads and
    // writes contiguous memory.
    for (int o = 0; o < b.outer; ++o) {
        const double* block = src + o * b.n * b.inner;
        double* row = dst + o * b.inner;
        // The first outcome assigns and the later ones add, so the new cells need no zeroing. With
        // cells 1, 2, 3, 4 in a 2 x 2 table, dim 0 and weights 0.5, 0.5, the row starts as 0.5, 1
        // and ends as 2, 3.
        for (int j = 0; j < b.inner; ++j) row[j] = w[0] * block[j];
        for (int k = 1; k < b.n; ++k) {
            const double* r = block + k * b.inner;
            double wk = w[k];
            for (int j = 0; j < b.inner; ++j) row[j] += wk * r[j];
        }
    }
    return kNoError;
}

int KVR_Dmatrix::Marginalize(int dim, const KVR_doubleArray& weights) {
    if (!IsDimension(dim)) return kOutOfRange;
    // Summing out the only dimension empties the table; the weights are not read and no sum is
    // returned.
    if (GetNumberOfDimensions() == 1) {
        CleanUp();
        return kNoError;
    }
    if (weights.GetSize() < dims_[dim]) return kOutOfRange;
    KVR_intArray dims;
    KVR_doubleArray items;
    int status = SumOutWeighted(dim, weights, dims, items);
    return status ? status : Adopt(dims, items);
}

int KVR_Dmatrix::Marginalize(int dim, const KVR_doubleArray& weights, KVR_Dmatrix& out) const {
    // Every path but the real summation is "out = copy of this, then the in-place form".
    if (&out == this || !IsDimension(dim) || GetNumberOfDimensions() == 1 ||
        weights.GetSize() < dims_[dim]) {
        // For a bad dim or too few weights, out therefore ends as a copy of this table and the
        // call returns kOutOfRange.
        int status = out.Assign(*this);
        return status ? status : out.Marginalize(dim, weights);
    }
    KVR_intArray dims;
    KVR_doubleArray items;
    int status = SumOutWeighted(dim, weights, dims, items);
    return status ? status : out.Adopt(dims, items);
}

// Multiplies each cell by the matching cell of other and sums along dim. map[i] names the
// dimension of this table along which other's dimension i runs; sizes must agree and at least one
// entry must be dim. With a row 1, 2, 3, a one-dimensional other of 0.5, 0.25, 0.25, map {1} and
// dim 1, the result is 0.5 + 0.5 + 0.75 = 1.75.
int KVR_Dmatrix::MultiplyAndMarginalize(int dim, const KVR_Dmatrix& other,
                                        const KVR_intArray& map) {
    int n = GetNumberOfDimensions();
    if (!IsDimension(dim)) return kOutOfRange;
    int m = other.GetNumberOfDimensions();
    if (map.NumItems() != m) return kOutOfRange;
    int p = -1;  // the dimension of other that runs along dim
    for (int i = 0; i < m; ++i) {
        int d = map[i];
        if (d < 0 || d >= n || other.dims_[i] != dims_[d]) return kOutOfRange;
        if (d == dim && p < 0) p = i;
    }
    if (p < 0) return kOutOfRange;
    if (n == 1) {
        CleanUp();
        return kNoError;
    }

    // How far other's flat index moves per step along each dimension of this table. Along dim
    // only other's dimension p moves; further dimensions of other mapped on dim stay at 0.
    KVR_intArray step;
    int status = SizeList(step, n);
    if (status) return status;
    step.FillWith(0);
    // Adding, not assigning, lets two dimensions of other follow the same one here: a 3 x 3 other
    // with strides 3 and 1 then moves by 4 per step, along its diagonal.
    for (int i = 0; i < m; ++i)
        if (map[i] != dim) step[map[i]] += other.strides_[i];
    int stepK = other.strides_[p];

    Blocks b = BlocksOf(dim);
    // Other's index is a sum of an outer part, k * stepK and an inner part. The inner part is the
    // same in every block, so it is worked out once and looked up afterwards.
    std::unique_ptr<int[]> innerOffset(new (std::nothrow) int[b.inner]);
    if (!innerOffset) return kOutOfMemory;
    Odometer inner;
    if ((status = inner.Init(dims_.Items(), step.Items(), dim + 1, n))) return status;
    for (int j = 0; j < b.inner; ++j, inner.Advance()) innerOffset[j] = inner.Offset();
    Odometer outer;
    if ((status = outer.Init(dims_.Items(), step.Items(), 0, dim))) return status;

    KVR_intArray newDims;
    KVR_doubleArray newItems;
    if ((status = ShapeWithout(dim, newDims, newItems))) return status;
    const double* src = items_.Items();
    const double* otherCells = other.items_.Items();
    double* dst = newItems.Items();
    for (int o = 0; o < b.outer; ++o, outer.Advance()) {
        const double* block = src + o * b.n * b.inner;
        const double* factors = otherCells + outer.Offset();
        if (b.inner == 1) {
            double sum = block[0] * factors[0];
            for (int k = 1; k < b.n; ++k) sum += block[k] * factors[k * stepK];
            dst[o] = sum;
            continue;
        }
        double* row = dst + o * b.inner;
        for (int j = 0; j < b.inner; ++j) row[j] = block[j] * factors[innerOffset[j]];
        for (int k = 1; k < b.n; ++k) {
            const double* r = block + k * b.inner;
            const double* f = factors + k * stepK;
            for (int j = 0; j < b.inner; ++j) row[j] += r[j] * f[innerOffset[j]];
        }
    }
    return Adopt(newDims, newItems);
}

// ---- Shape changes ----

int KVR_Dmatrix::AddDimension(int pos, int size) {
    int n = GetNumberOfDimensions();
    if (pos < 0 || pos > n || size < 1) return kOutOfRange;
    // There are no cells to repeat yet, so the table is set up afresh and its cells are not filled
    // here.
    if (n == 0) return Setup(&size, 1);
    int count = GetNumberOfItems();
    long long total = static_cast<long long>(count) * size;
    if (total > vorne::kMaxTableCells) return kOutOfMemory;
    if (!ChargeCells(total)) return kOutOfMemory;
    // The cells from old dimension pos onwards form one piece, which is repeated size times.
    // Inserting size 2 at position 1 of a 2 x 3 table gives inner = 3 and outer = 2: each row of
    // three is written twice. At the end, the piece is a single cell.
    int inner = pos < n ? dims_[pos] * strides_[pos] : 1;
    int outer = count / inner;

    KVR_intArray newDims;
    KVR_doubleArray newItems;
    int status;
    if ((status = SizeList(newDims, n + 1)) ||
        (status = SizeList(newItems, static_cast<int>(total))))
        return status;
    std::copy_n(dims_.Items(), pos, newDims.Items());
    newDims[pos] = size;
    std::copy(dims_.Items() + pos, dims_.Items() + n, newDims.Items() + pos + 1);

    const double* src = items_.Items();
    double* dst = newItems.Items();
    for (int o = 0; o < outer; ++o) {
        const double* from = src + o * inner;
        double* to = dst + o * size * inner;
        if (inner == 1) {
            std::fill_n(to, size, *from);
        } else {
            for (int k = 0; k < size; ++k) std::copy_n(from, inner, to + k * inner);
        }
    }
    return Adopt(newDims, newItems);
}

int KVR_Dmatrix::AddOutcome(int dim) {
    if (!IsDimension(dim)) return kOutOfRange;
    Blocks b = BlocksOf(dim);
    long long total = static_cast<long long>(b.outer) * (b.n + 1) * b.inner;
    if (total > vorne::kMaxTableCells) return kOutOfMemory;
    // The charge covers the whole new table, not just the growth: going from 2 x 3 to 2 x 4 costs
    // 8 cells.
    if (!ChargeCells(total)) return kOutOfMemory;
    KVR_intArray newDims;
    KVR_doubleArray newItems;
    int status;
    if ((status = newDims.Assign(dims_)) || (status = SizeList(newItems, static_cast<int>(total))))
        return status;
    ++newDims[dim];
    int oldBlock = b.n * b.inner;
    // The new outcome comes last in its block and holds 0. For a 2 x 3 table and dim 1, blocks
    // grow from 3 to 4 cells, so 1, 2, 3, 4, 5, 6 becomes 1, 2, 3, 0, 4, 5, 6, 0.
    int newBlock = oldBlock + b.inner;
    const double* src = items_.Items();
    double* dst = newItems.Items();
    for (int o = 0; o < b.outer; ++o) {
        std::copy_n(src + o * oldBlock, oldBlock, dst + o * newBlock);
        std::fill_n(dst + o * newBlock + oldBlock, b.inner, 0.0);
    }
    return Adopt(newDims, newItems);
}

// Drops the last outcome. To remove another one, first close its gap with ShiftDataDownwards. A
// dimension of size 1 is refused because sizes start at 1.
int KVR_Dmatrix::ShrinkDimension(int dim) {
    if (!IsDimension(dim) || dims_[dim] == 1) return kOutOfRange;
    Blocks b = BlocksOf(dim);
    KVR_intArray newDims;
    KVR_doubleArray newItems;
    int status;
    if ((status = newDims.Assign(dims_)) ||
        (status = SizeList(newItems, b.outer * (b.n - 1) * b.inner)))
        return status;
    --newDims[dim];
    int oldBlock = b.n * b.inner;
    int newBlock = oldBlock - b.inner;
    const double* src = items_.Items();
    double* dst = newItems.Items();
    for (int o = 0; o < b.outer; ++o) std::copy_n(src + o * oldBlock, newBlock, dst + o * newBlock);
    return Adopt(newDims, newItems);
}

// Makes room at pos without changing the size, so AddOutcome has to come first if the last outcome
// is to survive. A run 1, 2, 3, 0 with pos 1 and value 9 becomes 1, 9, 2, 3. The copy runs
// backwards because source and target overlap.
int KVR_Dmatrix::ShiftDataUpwards(int dim, int pos, double value) {
    if (!IsDimension(dim) || pos < 0 || pos >= dims_[dim]) return kOutOfRange;
    Blocks b = BlocksOf(dim);
    double* cells = items_.Items();
    for (int o = 0; o < b.outer; ++o) {
        double* block = cells + o * b.n * b.inner;
        double* at = block + pos * b.inner;
        // Outcomes pos .. n-2 move up one; the old last outcome falls off the end.
        std::copy_backward(at, block + (b.n - 1) * b.inner, block + b.n * b.inner);
        std::fill_n(at, b.inner, value);
    }
    return kNoError;
}

// Overwrites outcome pos with those behind it and zeroes the last: 1, 2, 3, 4 with pos 1 becomes
// 1, 3, 4, 0. The size stays until ShrinkDimension is called.
int KVR_Dmatrix::ShiftDataDownwards(int dim, int pos) {
    if (!IsDimension(dim) || pos < 0 || pos >= dims_[dim]) return kOutOfRange;
    Blocks b = BlocksOf(dim);
    double* cells = items_.Items();
    for (int o = 0; o < b.outer; ++o) {
        double* block = cells + o * b.n * b.inner;
        double* lastOutcome = block + (b.n - 1) * b.inner;
        std::copy(block + (pos + 1) * b.inner, block + b.n * b.inner, block + pos * b.inner);
        std::fill_n(lastOutcome, b.inner, 0.0);
    }
    return kNoError;
}

int KVR_Dmatrix::ResizeDimension(int dim, int size) {
    if (!IsDimension(dim) || size < 1) return kOutOfRange;
    if (dims_[dim] == size) return kNoError;
    KVR_intArray newDims;
    int status = newDims.Assign(dims_);
    if (status) return status;
    newDims[dim] = size;
    // Setup replaces the cells, so old values do not survive a real change of size; only the
    // equal-size case above keeps them.
    return SetupFrom(newDims);
}

int KVR_Dmatrix::ChangeOrderOfDimensions(const KVR_intArray& perm) {
    int n = GetNumberOfDimensions();
    if (perm.NumItems() != n && perm.GetSize() != n) return kOutOfRange;
    int status = vorne::CheckPermutation(perm.Items(), n);
    if (status) return status;
    if (n == 0) return kNoError;

    // Gather: walking the new table in flat order, the old flat index moves by the old
    // stride of the dimension that now stands at each position.
    KVR_intArray newDims;
    KVR_intArray oldStep;
    KVR_doubleArray newItems;
    if ((status = SizeList(newDims, n)) || (status = SizeList(oldStep, n)) ||
        (status = SizeList(newItems, GetNumberOfItems())))
        return status;
    for (int i = 0; i < n; ++i) {
        // perm[i] is the old dimension that moves to position i. For a 2 x 3 table and perm 1, 0,
        // the new sizes are 3, 2 and the old steps 1, 3, so the old cells are read in the order 0,
        // 3, 1, 4, 2, 5.
        newDims[i] = dims_[perm[i]];
        oldStep[i] = strides_[perm[i]];
    }
    Odometer walk;
    // The walk leaves out the last dimension, which the inner loop covers as a run. With one
    // dimension the walk has a single position and the loop body runs once.
    if ((status = walk.Init(newDims.Items(), oldStep.Items(), 0, n - 1))) return status;
    int run = newDims[n - 1];
    int runStep = oldStep[n - 1];
    const double* src = items_.Items();
    double* dst = newItems.Items();
    do {
        const double* from = src + walk.Offset();
        for (int j = 0; j < run; ++j) *dst++ = from[j * runStep];
    } while (walk.Advance());
    return Adopt(newDims, newItems);
}

// order[k] is the old outcome that moves to place k: a run 10, 20, 30 with order 2, 0, 1 becomes
// 30, 10, 20.
int KVR_Dmatrix::ChangeOrderWithinDimension(int dim, const KVR_intArray& order) {
    if (!IsDimension(dim) || order.NumItems() != dims_[dim]) return kOutOfRange;
    int status = vorne::CheckPermutation(order, dims_[dim]);
    if (status) return status;
    Blocks b = BlocksOf(dim);
    KVR_doubleArray newItems;
    if ((status = SizeList(newItems, GetNumberOfItems()))) return status;
    const double* src = items_.Items();
    double* dst = newItems.Items();
    for (int o = 0; o < b.outer; ++o) {
        const double* block = src + o * b.n * b.inner;
        for (int k = 0; k < b.n; ++k, dst += b.inner)
            std::copy_n(block + order[k] * b.inner, b.inner, dst);
    }
    // Sizes and strides are unaffected by the reordering, so only the cells are swapped.
    items_.Swap(newItems);
    return kNoError;
}
