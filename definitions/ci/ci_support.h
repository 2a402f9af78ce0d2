// Row and parent bookkeeping shared by the causal-independence definitions (noisy-MAX,
// noisy-adder). Their parameter table has one block of rows per parent and a leak row last;
// these helpers edit such blocks, check candidate tables and decide which parents a
// definition's table takes.
#pragma once

#include <functional>
#include <vector>

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/tables/dmatrix.h"

class KVR_network;
class KVR_nodeDefinition;

namespace ci_support {

// What a table definition does with a parent of a given definition type.
enum class ParentKind {
    kTable,    // 17, 18, 20, 146, 274: the parent owns a block of rows
    kRefused,  // 8: the operation answers -2
    kIgnored,  // any other type: nothing changes
};
ParentKind KindOfParent(int type);
// The parent's position in the child's parent list, or -2.
int ParentPosition(KVR_network* net, int child, int parent);

// The answer of a parent operation for a parent that owns no block, by the parent-type rule
// of the table definitions: a table parent in the list (it has no outcomes) changes nothing,
// one missing from the list gives -2, a utility table -2, any other type 0 after the
// definition rechecked its readiness (or -2 when otherTypesRefused).
int AnswerForParentWithoutBlock(KVR_nodeDefinition& d, int parent, bool otherTypesRefused);
// True when a parent without a block is a table parent in the list that now has outcomes,
// so that a new outcome gives it its first block.
bool GainsFirstBlock(KVR_nodeDefinition& d, int parent);

// The outcomes a conversion takes from its source: "State0", "State1" from a utility table
// (8), the choices of a decision list (17, whose node then loses every parent, as a decision
// node's parents are no causes), the outcome ids of any other source.
void TakeOutcomesFrom(KVR_nodeDefinition* src, KVR_idArray& ids, KVR_network* net, int handle);

// The parents that own a block, in block order, by handle. A parent whose outcome count is 0
// owns no block, so a block index is not always a position in the node's parent list; keeping
// the handles lets every parent operation find its block whatever the parent's type is now.
class BlockParents {
  public:
    int Count() const { return static_cast<int>(handles_.size()); }
    int Handle(int i) const { return handles_[static_cast<size_t>(i)]; }
    // The block index of a parent, -1 when it owns none.
    int Find(int parent) const;
    // Where a new parent's block goes: before the first block whose parent stands later in the
    // child's parent list.
    int InsertPosition(KVR_network* net, int child, int parent) const;
    void Insert(int at, int parent) { handles_.insert(handles_.begin() + at, parent); }
    void Remove(int at) { handles_.erase(handles_.begin() + at); }
    void Clear() { handles_.clear(); }
    // The block order that follows the child's current parent list: new block j is old block
    // result[j]. The blocks themselves are not moved.
    std::vector<int> OrderByParentList(KVR_network* net, int child) const;
    void Reorder(const std::vector<int>& newToOld);

  private:
    std::vector<int> handles_;
};

// Row edits of a parameter table (dimension 0 rows, dimension 1 the node's outcomes). Each
// answers 0 or the table's failure with the table unchanged.
int InsertRows(KVR_Dmatrix& m, int at, int count, double fill);
// The same into out, m left as it is.
int InsertRows(const KVR_Dmatrix& m, int at, int count, double fill, KVR_Dmatrix& out);
int RemoveRows(KVR_Dmatrix& m, int at, int count);
// Moves whole blocks of rows: the rows of new block j are those of old block newToOld[j]. The
// rows after the blocks (the leak) stay last.
int ReorderBlocks(KVR_Dmatrix& m, const std::vector<int>& blockSizes,
                  const std::vector<int>& newToOld);
// Permutes the rows at..at+count-1: new row r is old row at + order[r].
int ReorderRows(KVR_Dmatrix& m, int at, const KVR_intArray& order);
// The row becomes 1.0 at column one and 0.0 elsewhere.
void SetUnitRow(KVR_Dmatrix& m, int row, int one);
// Number of columns of a two-dimensional table, 0 for any other.
int Columns(const KVR_Dmatrix& m);
int Rows(const KVR_Dmatrix& m);

// The check of a candidate parameter table against the current one. constrained(row, col)
// answers -1 for a free cell, else the only value the cell may hold. The text goes into
// message (size characters, always terminated when size > 0).
using ConstrainedValue = std::function<double(int row, int col)>;
int CheckParameterTable(const KVR_Dmatrix& current, const KVR_Dmatrix& candidate,
                        const ConstrainedValue& constrained, char* message, int size);
// The cell check of noisy-MAX: a constrained cell is exactly 0.0, or exactly 1.0 in the last
// column.
int CheckParameterTableLastColumn(const KVR_Dmatrix& current, const KVR_Dmatrix& candidate,
                                  const std::function<bool(int row)>& isConstrainedRow,
                                  char* message, int size);

// Walks every column of a table over the parents' block sizes: visit(column, coords) where
// coords[i] is parent i's outcome and changedFrom the first coordinate that differs from the
// previous column (0 for the first).
template <class Visit>
void ForEachColumn(const std::vector<int>& sizes, Visit visit) {
    std::vector<int> coords(sizes.size(), 0);
    int count = static_cast<int>(sizes.size());
    int column = 0;
    int changedFrom = 0;
    for (;;) {
        visit(column++, coords, changedFrom);
        int i = count - 1;
        while (i >= 0 && ++coords[static_cast<size_t>(i)] == sizes[static_cast<size_t>(i)]) {
            coords[static_cast<size_t>(i)] = 0;
            --i;
        }
        if (i < 0) return;
        changedFrom = i;
    }
}

}  // namespace ci_support
