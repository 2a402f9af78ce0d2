// KVR_Dmatrix: the engine's table of doubles over any number of dimensions. Every probability,
// utility, parameter, cost and node-value table is one; a definition's table has the parents'
// outcome counts in parent order and the node's own outcome count last.
// Cells are stored in flat order with the last dimension varying fastest (stride 1), so the
// cells that differ only in the last coordinate (a run) are contiguous.
#pragma once

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"

class KVR_Dmatrix {
  public:
    // No table holds more cells than this (see core/base/limits.h).
    static constexpr int kMaxCells = vorne::kMaxTableCells;

    // A bound on the cells that new shapes may take in total while it is in force. The limit
    // above holds per table; a model file can still declare table after table, each just
    // under it, so a read puts every table it builds under one budget sized from the file.
    // Each shape change that allocates (Setup, AddDimension, AddOutcome, ResizeDimension)
    // charges its new cell count; past the budget it answers kOutOfMemory and changes
    // nothing. Budgets nest, the innermost one counts. A budget holds for the thread that made
    // it only, so reads on two threads each keep their own.
    class GrowthBudget {
      public:
        explicit GrowthBudget(long long cells);
        ~GrowthBudget();
        GrowthBudget(const GrowthBudget&) = delete;
        GrowthBudget& operator=(const GrowthBudget&) = delete;
        long long Remaining() const { return remaining_; }

      private:
        friend class KVR_Dmatrix;
        long long remaining_;
        GrowthBudget* outer_;
    };

    KVR_Dmatrix() = default;
    // Set up over the sizes' numItems entries; a size below 1 (or a table too large to hold)
    // leaves the table empty without a report.
    explicit KVR_Dmatrix(const KVR_intArray& sizes);
    // A copy that cannot be allocated leaves this table empty.
    KVR_Dmatrix(const KVR_Dmatrix& other);
    KVR_Dmatrix(KVR_Dmatrix&& other) noexcept { Swap(other); }
    ~KVR_Dmatrix() = default;

    KVR_Dmatrix& operator=(const KVR_Dmatrix& other) {
        Assign(other);
        return *this;
    }
    KVR_Dmatrix& operator=(KVR_Dmatrix&& other) noexcept {
        Swap(other);
        return *this;
    }
    // Status form of assignment: 0, or -42 with this table unchanged.
    int Assign(const KVR_Dmatrix& other);
    void Swap(KVR_Dmatrix& other);

    // ---- Construction, shape set-up and access ----

    void CleanUp();
    // -2 when n < 0, sizes is null with n > 0, or a size is below 1; -42 when the cell count
    // overflows an int or cannot be allocated. On failure the table is unchanged. Cell values
    // of a freshly set up table are not defined; callers fill them.
    int Setup(const int* sizes, int n);
    int Setup(const KVR_intArray& sizes);
    int PrecomputeStrides();

    int GetNumberOfDimensions() const { return dims_.GetSize(); }
    int GetNumberOfItems() const { return items_.GetSize(); }
    const KVR_intArray& GetDimensions() const { return dims_; }
    const KVR_intArray& GetStrides() const { return strides_; }
    // Callers may write cells through the item array (the definitions hand it out), but must
    // not resize it: the item count is tied to the dimension sizes.
    KVR_doubleArray& GetItems() { return items_; }
    const KVR_doubleArray& GetItems() const { return items_; }

    // No check on the index or coordinates (debug builds assert).
    double& operator[](int index);
    const double& operator[](int index) const;
    double& Subscript(const KVR_intArray& coords);
    const double& Subscript(const KVR_intArray& coords) const;
    // Checked form: 0 and *cell pointing at the cell, or -2 and *cell null for coordinates
    // that AreCoordinatesValid refuses (and for a table without cells).
    int Subscript(const KVR_intArray& coords, double** cell);
    int GetSizeOfDimension(int d) const;

    int IndexToCoordinates(int index, KVR_intArray& coords) const;
    int CoordinatesToIndex(const KVR_intArray& coords) const;
    int CoordinatesToIndex(const int* const* coordPtrs) const;
    // Odometer step; -2 with the coordinates unchanged after the last cell (or when the
    // array is shorter than the number of dimensions).
    int NextCoordinates(KVR_intArray& coords) const;
    int AreCoordinatesValid(const KVR_intArray& coords) const;
    int IsSameSize(const KVR_Dmatrix& other) const;
    int FillWith(double value);
    int FillWithIndices();

    // ---- Arithmetic ----

    // Each run divided by its sum; a run summing to exactly 1 is kept, one summing to 0 made
    // uniform.
    int Normalize();
    // This table must already have the shape of a and b; cell i = a[i] + b[i].
    int Add(const KVR_Dmatrix& a, const KVR_Dmatrix& b);
    // The addressed cell becomes 1 minus the other cells of its run. The coordinate of the
    // last dimension in the caller's array is left at 0.
    int Complement(KVR_intArray& coords);
    int Complement(int index);
    // 1 when every cell of the slice (coordinates >= 0 fixed, negative ones free) equals value
    // exactly, else 0; -2 for a short array or a fixed coordinate outside its dimension.
    int IsAllEqual(double value, const KVR_intArray& coords) const;
    int IsAllEqual(double value, int d1, int o1, int d2, int o2) const;

    // ---- Slicing and summing out (remaining dimensions keep their order) ----
    // Each of these leaves an empty table (not a single cell) when it removes the only
    // dimension of a one-dimensional table.

    int GetSliceData(int dim, int outcome, KVR_intArray& outDims, KVR_doubleArray& outItems) const;
    int ExtractSlice(int dim, int outcome, KVR_Dmatrix& out) const;
    int RemoveDimension(int dim, int keepOutcome);
    int RemoveDimension(int dim) { return RemoveDimension(dim, 0); }
    int Reduce(const KVR_intArray& coords, KVR_Dmatrix& out) const;
    // new (outer, j) = sum over k of weights[k] x old (outer, k, j); weights must hold at
    // least dims[dim] slots (-2 otherwise).
    int Marginalize(int dim, const KVR_doubleArray& weights);
    int Marginalize(int dim, const KVR_doubleArray& weights, KVR_Dmatrix& out) const;
    // map[i] names the dimension of this table that dimension i of other runs along. This
    // table becomes the sum over its dimension dim of this x other.
    int MultiplyAndMarginalize(int dim, const KVR_Dmatrix& other, const KVR_intArray& map);

    // ---- Shape changes (values move with their coordinates) ----
    // Inserting outcome p of a dimension is AddOutcome + ShiftDataUpwards (dim, p, fill);
    // removing it is ShiftDataDownwards (dim, p) + ShrinkDimension. Every user of tables edits
    // shapes in these pairs.

    int AddDimension(int pos, int size);
    int AddDimension(int size) { return AddDimension(GetNumberOfDimensions(), size); }
    int AddOutcome(int dim);
    int ShrinkDimension(int dim);
    int ShiftDataUpwards(int dim, int pos, double value);
    int FillDimension(int dim, int pos) { return ShiftDataUpwards(dim, pos, 0.0); }
    int ShiftDataDownwards(int dim, int pos);
    // A new size sets the table up again: cell values are not kept.
    int ResizeDimension(int dim, int size);
    // New dimension i is old dimension perm[i].
    int ChangeOrderOfDimensions(const KVR_intArray& perm);
    // New outcome k of dimension dim is old outcome order[k].
    int ChangeOrderWithinDimension(int dim, const KVR_intArray& order);

  private:
    // Takes cells from the budget in force; false when it cannot cover them.
    static bool ChargeCells(long long cells);

    // The block structure of one dimension: outer blocks of n outcomes of inner cells.
    struct Blocks {
        int outer;
        int n;
        int inner;
    };
    Blocks BlocksOf(int dim) const;
    int IsDimension(int dim) const { return dim >= 0 && dim < GetNumberOfDimensions(); }

    // Takes over the sizes and cells (strides computed); -42 with nothing changed when the
    // strides cannot be allocated.
    int Adopt(KVR_intArray& newDims, KVR_doubleArray& newItems);
    // Sets the table up with given sizes keeping nothing but the shape change; the checks of
    // Setup apply.
    int SetupFrom(const KVR_intArray& newDims);
    // Sizes without dimension dim and an item array of the matching count (two or more
    // dimensions).
    int ShapeWithout(int dim, KVR_intArray& newDims, KVR_doubleArray& newItems) const;
    int SumOutWeighted(int dim, const KVR_doubleArray& weights, KVR_intArray& newDims,
                       KVR_doubleArray& newItems) const;

    KVR_intArray dims_;      // size of each dimension; the number of dimensions is its size
    KVR_intArray strides_;   // stride of the last dimension 1, stride[i] = stride[i+1] x dims[i+1]
    KVR_doubleArray items_;  // the cells; their count is the product of the sizes
};
