// HelementTable: the element table of a hybrid definition, one owned element per
// configuration of the node's discrete parents (last dimension fastest). The shape is the
// discrete parents' state counts in parent order followed by a last dimension of size 1.
// Parent edits reach it as the KVR_Dmatrix operation they would apply to a table of numbers:
// the operation runs on a table of old cell indices, and SyncWithMatrix then moves, clones or
// deletes the elements to follow it. A refused operation leaves every element in place.
// The table also carries the state count of a discrete child of continuous parents and hands
// it to every element that enters, so that each element can answer per-state probabilities.
#pragma once

#include <memory>

#include "core/base/int_array.h"
#include "core/tables/dmatrix.h"
#include "core/tables/object_matrix.h"
#include "definitions/hybrid/helement.h"

namespace vorne {

// A new cell holds the equation element "0".
struct HelementCells {
    static std::unique_ptr<KVR_Helement> MakeDefault();
    static std::unique_ptr<KVR_Helement> Clone(const KVR_Helement& e) { return e.Clone(); }
};

}  // namespace vorne

class HelementTable {
  public:
    HelementTable() = default;
    // Copies clone every element.
    HelementTable(const HelementTable& other);
    HelementTable& operator=(const HelementTable& other);
    ~HelementTable();

    int GetNumberOfElements() const { return cells_.GetNumberOfCells(); }
    const KVR_intArray& GetDimensions() const { return cells_.GetDimensions(); }
    const KVR_intArray& GetStrides() const { return cells_.GetStrides(); }
    bool HasDimensions(const KVR_intArray& sizes) const { return cells_.HasDimensions(sizes); }

    // The flat index of the coordinates, coordinate x stride summed, without a range check.
    // A coordinate array shorter than the dimensions counts the missing ones as 0.
    int IndexOf(const KVR_intArray& coords) const;
    // The same over one pointer per dimension.
    int IndexOf(const int* const* coordPtrs) const;
    // out = the element of the cell (owned by the table); -2 and out null for coordinates
    // outside the table.
    int GetElement(const KVR_intArray& coords, KVR_Helement** out) const;
    int GetElementAt(const int* const* coordPtrs, KVR_Helement** out) const;
    // The element of flat cell i, null outside the table.
    KVR_Helement* GetElementAtIndex(int i) const { return cells_.GetCell(i); }
    // The element replaces (and deletes) the cell's; -2 outside the table or for none, the
    // element passed then deleted too.
    int SetElement(const KVR_intArray& coords, std::unique_ptr<KVR_Helement> element);

    // Every cell gets a new default element: the table keeps its shape when it has n cells,
    // else becomes one dimension of n. -2 for n < 1, -42 past the cell limit.
    int ResetElements(int n);
    // The cells follow indexTable: its shape becomes the table's, and each new cell takes
    // the old element whose index its value names (rounded), moved to the last cell naming it
    // and cloned for the others. Old elements no cell names are deleted; a table that held no
    // elements gets default ones. -42 with nothing changed when memory runs out.
    int SyncWithMatrix(const KVR_Dmatrix& indexTable);
    // Runs op (int (KVR_Dmatrix&)) on the table of cell indices and, when it succeeds,
    // SyncWithMatrix; the operation's refusal is answered with nothing changed.
    template <class Op>
    int Apply(Op op) {
        KVR_Dmatrix indices;
        if (int status = cells_.Plan(op, indices)) return status;
        return SyncWithMatrix(indices);
    }
    // Every element deleted, sizes and strides emptied.
    void Clear();

    // ---- the state count of a discrete child ----
    int GetNumberOfStates() const { return states_; }
    // Every element, and every one that enters later, is given n states.
    void SetNumberOfStates(int n);
    // A state edit told to every element: the first non-zero answer of an element, else 0.
    int StateInserted(int pos);
    int StateRemoved(int pos);
    int StatesReordered(const KVR_intArray& order);

  private:
    // Gives every element the table's state count.
    void TellStateCount();
    template <class Tell>
    int TellEveryElement(Tell tell);

    ObjectMatrix<KVR_Helement, vorne::HelementCells> cells_;
    int states_ = 0;
};
