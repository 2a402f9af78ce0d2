// ObjectMatrix: an n-dimensional table of owned objects, one per configuration of its
// dimensions (last dimension fastest): the expressions of a multi-attribute utility node, one per
// decision combination, and the elements of the hybrid definitions. It follows the parent edits
// of its owner by index synchronisation: the KVR_Dmatrix operation that the owner's numbers
// undergo is applied to a table holding each cell's own flat index, and the cells are then
// moved, cloned or deleted to where that operation sent their indices.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"

// Cells states what the table needs of its objects:
//   static std::unique_ptr<T> MakeDefault();    the object of a new cell
//   static std::unique_ptr<T> Clone(const T&);  a deep copy
// Every cell holds an object: a new cell holds a default one, and SetCell takes no null.
template <class T, class Cells>
class ObjectMatrix {
  public:
    using CellPtr = std::unique_ptr<T>;
    // See core/base/limits.h.
    static constexpr int kMaxCells = vorne::kMaxObjectCells;

    ObjectMatrix() = default;
    ObjectMatrix(const ObjectMatrix& other) { Assign(other); }
    ObjectMatrix(ObjectMatrix&&) noexcept = default;
    ObjectMatrix& operator=(const ObjectMatrix& other) {
        Assign(other);
        return *this;
    }
    ObjectMatrix& operator=(ObjectMatrix&&) noexcept = default;
    ~ObjectMatrix() = default;

    // Copies the dimensions and strides and clones every cell; -42 with this table unchanged
    // when the arrays cannot be allocated.
    int Assign(const ObjectMatrix& other) {
        if (&other == this) return kNoError;
        ObjectMatrix copy;
        int status;
        if ((status = copy.dims_.Assign(other.dims_)) ||
            (status = copy.strides_.Assign(other.strides_)))
            return status;
        copy.cells_.reserve(other.cells_.size());
        for (const CellPtr& cell : other.cells_) copy.cells_.push_back(Cells::Clone(*cell));
        Swap(copy);
        return kNoError;
    }
    void Swap(ObjectMatrix& other) {
        dims_.Swap(other.dims_);
        strides_.Swap(other.strides_);
        cells_.swap(other.cells_);
    }

    // A table of the sizes with a default object in every cell: -2 for no sizes or a size
    // below 1, -42 past kMaxCells; on failure the table is unchanged.
    int Setup(const KVR_intArray& sizes) {
        ObjectMatrix made;
        if (int status = made.TakeShape(sizes)) return status;
        made.cells_.reserve(static_cast<size_t>(made.CellCount()));
        for (long long i = 0; i < made.CellCount(); ++i) made.cells_.push_back(Cells::MakeDefault());
        Swap(made);
        return kNoError;
    }
    // Deletes every cell and frees the arrays.
    void CleanUp() {
        cells_.clear();
        dims_.CleanUp();
        strides_.CleanUp();
    }

    int GetNumberOfCells() const { return static_cast<int>(cells_.size()); }
    int GetNumberOfDimensions() const { return dims_.NumItems(); }
    const KVR_intArray& GetDimensions() const { return dims_; }
    const KVR_intArray& GetStrides() const { return strides_; }
    // The object of cell i, owned by the table; null outside the table.
    T* GetCell(int i) const { return IsCell(i) ? cells_[static_cast<size_t>(i)].get() : nullptr; }
    // Cell i takes the object, deleting its old one; -2 outside the table or for null.
    int SetCell(int i, CellPtr object) {
        if (!IsCell(i) || !object) return kOutOfRange;
        cells_[static_cast<size_t>(i)] = std::move(object);
        return kNoError;
    }
    // Every cell's object handed to f (CellPtr -> CellPtr), which gives the cell's new one;
    // a null answer leaves a default object.
    template <class F>
    void Transform(F f) {
        for (CellPtr& cell : cells_) {
            CellPtr result = f(std::move(cell));
            cell = result ? std::move(result) : Cells::MakeDefault();
        }
    }
    // The flat index of the coordinates (one per dimension), -2 for coordinates outside.
    int CoordinatesToIndex(const KVR_intArray& coords) const {
        if (coords.NumItems() != GetNumberOfDimensions() || cells_.empty()) return kOutOfRange;
        int index = 0;
        for (int d = 0; d < coords.NumItems(); ++d) {
            if (coords[d] < 0 || coords[d] >= dims_[d]) return kOutOfRange;
            index += coords[d] * strides_[d];
        }
        return index;
    }
    bool HasDimensions(const KVR_intArray& sizes) const {
        if (sizes.NumItems() != GetNumberOfDimensions()) return false;
        for (int d = 0; d < sizes.NumItems(); ++d)
            if (sizes[d] != dims_[d]) return false;
        return true;
    }

    // ---- index synchronisation ----
    // An edit in two steps, so that an owner that edits several tables in step can check
    // every one before it changes any: Plan gives in indices the table of old cell numbers
    // that op (int (KVR_Dmatrix&)) leaves, without touching this table; Rebuild then makes the
    // cells follow it. Follow does both.

    template <class Op>
    int Plan(Op op, KVR_Dmatrix& indices) const {
        KVR_Dmatrix table;
        if (!cells_.empty()) {
            if (int status = table.Setup(dims_)) return status;
            table.FillWithIndices();
        }
        {
            // The index table may grow only as far as this table may: a shape past it is
            // refused before its cells are allocated.
            KVR_Dmatrix::GrowthBudget budget(kMaxCells);
            if (int status = op(table)) return status;
        }
        if (table.GetNumberOfItems() > kMaxCells) return kOutOfMemory;
        indices.Swap(table);
        return kNoError;
    }

    // New cell j takes old cell (integer part of indices[j]): an old cell that no new cell
    // names is deleted, one named once is moved, one named several times is moved to its last
    // user and cloned for the others. A table without cells before gets default cells, and so
    // does a new cell whose number names no old cell. -42 with nothing changed when the
    // arrays cannot be allocated.
    int Rebuild(const KVR_Dmatrix& indices) {
        ObjectMatrix made;
        if (indices.GetNumberOfDimensions() > 0)
            if (int status = made.TakeShape(indices.GetDimensions())) return status;
        const int count = indices.GetNumberOfItems();
        const int old = GetNumberOfCells();
        std::vector<int> source(static_cast<size_t>(count), -1);
        std::vector<int> lastUser(static_cast<size_t>(old), -1);
        for (int j = 0; j < count; ++j) {
            double v = indices[j];
            if (!(v >= 0.0) || v >= static_cast<double>(old)) continue;
            int s = static_cast<int>(v);
            source[static_cast<size_t>(j)] = s;
            lastUser[static_cast<size_t>(s)] = j;
        }
        made.cells_.resize(static_cast<size_t>(count));
        // The clones first, while every old cell is still in place; then the moves.
        for (int j = 0; j < count; ++j) {
            int s = source[static_cast<size_t>(j)];
            if (s < 0)
                made.cells_[static_cast<size_t>(j)] = Cells::MakeDefault();
            else if (lastUser[static_cast<size_t>(s)] != j)
                made.cells_[static_cast<size_t>(j)] = Cells::Clone(*cells_[static_cast<size_t>(s)]);
        }
        for (int j = 0; j < count; ++j) {
            int s = source[static_cast<size_t>(j)];
            if (s >= 0 && lastUser[static_cast<size_t>(s)] == j)
                made.cells_[static_cast<size_t>(j)] = std::move(cells_[static_cast<size_t>(s)]);
        }
        Swap(made);
        return kNoError;
    }

    template <class Op>
    int Follow(Op op) {
        KVR_Dmatrix indices;
        if (int status = Plan(op, indices)) return status;
        return Rebuild(indices);
    }

    // The KVR_Dmatrix operations the owners' edits use, each through Follow.
    int AddDimension(int pos, int size) {
        return Follow([&](KVR_Dmatrix& m) { return m.AddDimension(pos, size); });
    }
    int RemoveDimension(int dim, int keepOutcome) {
        return Follow([&](KVR_Dmatrix& m) { return m.RemoveDimension(dim, keepOutcome); });
    }
    int ChangeOrderOfDimensions(const KVR_intArray& perm) {
        return Follow([&](KVR_Dmatrix& m) { return m.ChangeOrderOfDimensions(perm); });
    }
    int ChangeOrderWithinDimension(int dim, const KVR_intArray& order) {
        return Follow([&](KVR_Dmatrix& m) { return m.ChangeOrderWithinDimension(dim, order); });
    }

  private:
    bool IsCell(int i) const { return i >= 0 && i < GetNumberOfCells(); }
    long long CellCount() const {
        return dims_.NumItems() == 0 ? 0 : static_cast<long long>(dims_[0]) * strides_[0];
    }
    // Takes the sizes and computes the strides (the last one 1); cells are left to the caller.
    int TakeShape(const KVR_intArray& sizes) {
        const int n = sizes.NumItems();
        if (n == 0) return kOutOfRange;
        long long cells = 1;
        for (int d = 0; d < n; ++d) {
            if (sizes[d] < 1) return kOutOfRange;
            cells *= sizes[d];
            if (cells > kMaxCells) return kOutOfMemory;
        }
        KVR_intArray dims;
        KVR_intArray strides;
        int status;
        if ((status = dims.Assign(sizes)) || (status = strides.Assign(sizes))) return status;
        int stride = 1;
        for (int d = n - 1; d >= 0; --d) {
            strides[d] = stride;
            stride *= sizes[d];
        }
        dims_.Swap(dims);
        strides_.Swap(strides);
        return kNoError;
    }

    KVR_intArray dims_;     // size of each dimension
    KVR_intArray strides_;  // last stride 1, stride d the product of the sizes after d
    std::vector<CellPtr> cells_;
};
