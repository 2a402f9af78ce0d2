/*
 * Supplies the parent rules, row edits and probability checks for causal-independence definitions.
 * Parents are sorted into kinds by node type, and BlockParents keeps the block owners in the order
 * of the node's parent list. The row edits treat a parameter table as rows by columns, with the
 * blocks first and the leak row last. Those that resize the table or move whole blocks build the
 * result aside and swap it in at the end, so a failure leaves the table as it was. The checks test
 * a candidate table against the current one without changing either.
 */
#include "definitions/ci/ci_support.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base/limits.h"
#include "core/base/permutation.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/node/parent_table.h"

namespace ci_support {

namespace {

// A row sum may miss 1 by about 0.000005 either way, to allow for rounding; 0.9999 is refused.
constexpr double kSumLow = 0.999995;
constexpr double kSumHigh = 1.000005;

int WriteMessage(char* message, int size, const char* text, int status) {
    if (message && size > 0) {
        // One byte is held back for the terminator, so a longer text is cut: a buffer of 4
        // receives three characters and the zero. The status passes through unchanged, which lets
        // a check report and return in one statement.
        size_t room = static_cast<size_t>(size) - 1;
        size_t length = std::min(room, std::strlen(text));
        std::memcpy(message, text, length);
        message[length] = '\0';
    }
    return status;
}

// A new table of rows x columns; the caller fills every cell.
int NewTable(int rows, int columns, KVR_Dmatrix& out) {
    int sizes[2] = {rows, columns};
    return out.Setup(sizes, 2);
}

}  // namespace

ParentKind KindOfParent(int type) {
    // This test comes first, so a table type is refused only when it does not index child tables.
    if (IndexesChildTables(type)) return ParentKind::kTable;
    return type == kTypeTable ? ParentKind::kRefused : ParentKind::kIgnored;
}

int ParentPosition(KVR_network* net, int child, int parent) {
    if (!net || !net->IsValidNodeHandle(child)) return kOutOfRange;
    int position = net->GetParents(child)->FindPosition(parent);
    // A negative answer covers both an invalid child and a parent that is not in its list, which
    // is why callers test only for below 0.
    return position >= 0 ? position : kOutOfRange;
}

int AnswerForParentWithoutBlock(KVR_nodeDefinition& d, int parent, bool otherTypesRefused) {
    switch (KindOfParent(KVR_parentTable::NodeType(d.GetNetwork(), parent))) {
        case ParentKind::kTable:
            // A real parent may lack a block simply because it has no outcomes, so that is no
            // error; a node that is not a parent is.
            return ParentPosition(d.GetNetwork(), d.GetHandle(), parent) < 0 ? kOutOfRange
                                                                             : kNoError;
        case ParentKind::kRefused:
            return kOutOfRange;
        case ParentKind::kIgnored:
            break;
    }
    if (otherTypesRefused) return kOutOfRange;
    d.CheckReadiness(0);
    return kNoError;
}

bool GainsFirstBlock(KVR_nodeDefinition& d, int parent) {
    KVR_network* net = d.GetNetwork();
    // Whether the parent already owns a block is not tested here; the caller must have established
    // that it does not.
    return KindOfParent(KVR_parentTable::NodeType(net, parent)) == ParentKind::kTable &&
           ParentPosition(net, d.GetHandle(), parent) >= 0 &&
           KVR_parentTable::OutcomeCount(net, parent) > 0;
}

void TakeOutcomesFrom(KVR_nodeDefinition* src, KVR_idArray& ids, KVR_network* net, int handle) {
    // For this source type the outcome names are not read; two entries based on one word are added
    // instead.
    if (src->GetType() == kTypeTable) {
        ids.AddUnique("State", 0);
        ids.AddUnique("State", 1);
        return;
    }
    if (src->GetOutcomesNames()) ids.AssignStrings(*src->GetOutcomesNames());
    if (src->GetType() == kTypeList && net) net->RemoveAllParents(handle);
}

// ---- BlockParents ----

int BlockParents::Find(int parent) const {
    auto at = std::find(handles_.begin(), handles_.end(), parent);
    return at == handles_.end() ? -1 : static_cast<int>(at - handles_.begin());
}

// Parents are normally added in list order, so the search runs from the last block and
// usually stops there at once.
int BlockParents::InsertPosition(KVR_network* net, int child, int parent) const {
    // With parents A, B, C in the list and blocks for A and C, adding B starts at 2, steps past C
    // and stops at 1. A block whose parent has left the list has a negative position and stops the
    // search.
    int position = ParentPosition(net, child, parent);
    int at = Count();
    while (at > 0 && ParentPosition(net, child, Handle(at - 1)) > position) --at;
    return at;
}

std::vector<int> BlockParents::OrderByParentList(KVR_network* net, int child) const {
    // A block whose parent left the list (its arc is being taken down) keeps its place at
    // the end, in its old relative order.
    std::vector<int> keys(handles_.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        int position = ParentPosition(net, child, handles_[i]);
        keys[i] = position >= 0 ? position : INT_MAX;
    }
    std::vector<int> order(handles_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Equal keys keep their order because the sort is stable. List positions 2, 0 and missing give
    // the order 1, 0, 2, read as the old index for each new place.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    return order;
}

void BlockParents::Reorder(const std::vector<int>& newToOld) {
    // Each new place reads from the old list, so the result is built apart; newToOld must hold
    // valid old indexes, one for each block.
    std::vector<int> moved(handles_.size());
    for (size_t j = 0; j < moved.size(); ++j) moved[j] = handles_[static_cast<size_t>(newToOld[j])];
    handles_.swap(moved);
}

// ---- row edits ----

int Columns(const KVR_Dmatrix& m) {
    // The row edits take the answer 0 as a sign that this is not a parameter table and refuse it.
    return m.GetNumberOfDimensions() == 2 ? m.GetSizeOfDimension(1) : 0;
}

int Rows(const KVR_Dmatrix& m) {
    return m.GetNumberOfDimensions() == 2 ? m.GetSizeOfDimension(0) : 0;
}

int InsertRows(const KVR_Dmatrix& m, int at, int count, double fill, KVR_Dmatrix& out) {
    int rows = Rows(m);
    int columns = Columns(m);
    if (columns < 1 || at < 0 || at > rows || count < 0) return kOutOfRange;
    if (count == 0) return out.Assign(m);
    // Written as a subtraction so that rows + count is formed only once it is known to stay within
    // the limit.
    if (rows > vorne::kMaxTableCells - count) return kOutOfMemory;
    KVR_Dmatrix grown;
    if (int status = NewTable(rows + count, columns, grown)) return status;
    const double* src = m.GetItems().Items();
    double* dst = grown.GetItems().Items();
    // With 3 rows of 2 columns, inserting 2 rows at row 1 copies 2 cells, fills the next 4 and
    // puts the last 4 from cell 6 on.
    std::copy_n(src, at * columns, dst);
    std::fill_n(dst + at * columns, count * columns, fill);
    std::copy(src + at * columns, src + rows * columns, dst + (at + count) * columns);
    out.Swap(grown);
    return kNoError;
}

int InsertRows(KVR_Dmatrix& m, int at, int count, double fill) {
    KVR_Dmatrix grown;
    int status = InsertRows(m, at, count, fill, grown);
    // The table changes only after the grown copy is complete.
    if (!status) m.Swap(grown);
    return status;
}

int RemoveRows(KVR_Dmatrix& m, int at, int count) {
    int rows = Rows(m);
    int columns = Columns(m);
    // The table keeps one row at least (the leak).
    if (columns < 1 || at < 0 || count < 0 || at + count > rows || count >= rows)
        return kOutOfRange;
    if (count == 0) return kNoError;
    KVR_Dmatrix shrunk;
    if (int status = NewTable(rows - count, columns, shrunk)) return status;
    const double* src = m.GetItems().Items();
    double* dst = shrunk.GetItems().Items();
    // Removing 2 rows at row 3 from 6 keeps rows 0 to 2 and moves row 5 up to row 3.
    std::copy_n(src, at * columns, dst);
    std::copy(src + (at + count) * columns, src + rows * columns, dst + at * columns);
    m.Swap(shrunk);
    return kNoError;
}

int ReorderBlocks(KVR_Dmatrix& m, const std::vector<int>& blockSizes,
                  const std::vector<int>& newToOld) {
    int columns = Columns(m);
    size_t blocks = blockSizes.size();
    if (columns < 1 || newToOld.size() != blocks) return kOutOfRange;
    std::vector<int> starts(blocks + 1, 0);
    // Sizes 3, 2, 4 give starts 0, 3, 5, 9. With newToOld 2, 0, 1 the loop below copies old rows 5
    // to 8, then 0 to 2, then 3 and 4.
    for (size_t i = 0; i < blocks; ++i) starts[i + 1] = starts[i] + blockSizes[i];
    if (starts[blocks] > Rows(m)) return kOutOfRange;
    // Starting from a full copy leaves the rows after the last block, such as the leak, in place
    // without a separate step.
    KVR_Dmatrix moved(m);
    // A copy constructor returns no status, so a differing item count is how a failed copy shows.
    if (moved.GetNumberOfItems() != m.GetNumberOfItems()) return kOutOfMemory;
    const double* src = m.GetItems().Items();
    double* dst = moved.GetItems().Items();
    for (size_t j = 0; j < blocks; ++j) {
        size_t old = static_cast<size_t>(newToOld[j]);
        // A negative index becomes a huge unsigned number, so this one test covers both ends.
        if (old >= blocks) return kOutOfRange;
        std::copy_n(src + starts[old] * columns, blockSizes[old] * columns, dst);
        dst += blockSizes[old] * columns;
    }
    m.Swap(moved);
    return kNoError;
}

int ReorderRows(KVR_Dmatrix& m, int at, const KVR_intArray& order) {
    int columns = Columns(m);
    int count = order.NumItems();
    if (columns < 1 || at < 0 || at + count > Rows(m)) return kOutOfRange;
    // Checked before any cell is written, since the rows are then overwritten in place.
    if (int status = vorne::CheckPermutation(order, count)) return status;
    double* cells = m.GetItems().Items() + at * columns;
    // Writing a row could destroy one still to be read, so the group is saved first. The order
    // counts from the first row of the group: 2, 0, 1 puts its third row on top.
    std::vector<double> old(cells, cells + count * columns);
    for (int r = 0; r < count; ++r)
        std::copy_n(old.begin() + order[r] * columns, columns, cells + r * columns);
    return kNoError;
}

void SetUnitRow(KVR_Dmatrix& m, int row, int one) {
    int columns = Columns(m);
    if (row < 0 || row >= Rows(m)) return;
    double* cells = m.GetItems().Items() + row * columns;
    // A column index outside the table leaves the row all zeros.
    for (int k = 0; k < columns; ++k) cells[k] = k == one ? 1.0 : 0.0;
}

// ---- parameter checks ----

int CheckParameterTable(const KVR_Dmatrix& current, const KVR_Dmatrix& candidate,
                        const ConstrainedValue& constrained, char* message, int size) {
    int dims = current.GetNumberOfDimensions();
    bool sameShape = candidate.GetNumberOfDimensions() == dims;
    for (int d = 0; sameShape && d < dims; ++d)
        sameShape = candidate.GetSizeOfDimension(d) == current.GetSizeOfDimension(d);
    if (!sameShape) return WriteMessage(message, size, "Inappropirate Dmatrix size", kOutOfRange);
    // An empty table of the right shape passes before the dimension test, which it need not meet.
    if (candidate.GetNumberOfItems() == 0) return WriteMessage(message, size, "Ok", kNoError);
    if (dims != 2) return WriteMessage(message, size, "Inappropirate Dmatrix size", kOutOfRange);
    int rows = Rows(candidate);
    int columns = Columns(candidate);
    const double* cells = candidate.GetItems().Items();
    for (int r = 0; r < rows; ++r) {
        double sum = 0.0;
        for (int k = 0; k < columns; ++k) {
            double v = cells[r * columns + k];
            if (v < 0.0)
                return WriteMessage(message, size, "Probability less than 0", kInconsistentNumbers);
            // A negative answer marks a free cell; from 0 up it is the only value the cell may
            // hold.
            double only = constrained(r, k);
            if (only >= 0.0 && v != only)
                return WriteMessage(message, size, "Constraints violeted", kInconsistentNumbers);
            sum += v;
        }
        // The sum is tested after the whole row, so a negative or constrained cell is reported
        // first.
        if (sum < kSumLow || sum > kSumHigh)
            return WriteMessage(message, size, "Probabilities don't sum up to 1",
                                kInconsistentNumbers);
    }
    return WriteMessage(message, size, "Ok", kNoError);
}

int CheckParameterTableLastColumn(const KVR_Dmatrix& current, const KVR_Dmatrix& candidate,
                                  const std::function<bool(int row)>& isConstrainedRow,
                                  char* message, int size) {
    int columns = Columns(candidate);
    const double* cells = candidate.GetItems().Items();
    // A constrained cell may hold 0.0 anywhere and 1.0 in the last column only; the row sum
    // test then refuses a row that is all zeros.
    auto allowed = [&](int r, int k) {
        // An allowed value is handed back as its own requirement and so matches; a forbidden one
        // gets 0.0 and fails. In a constrained row of three columns, 0, 0, 1 passes, while 0, 1, 0
        // fails at the middle cell.
        if (!isConstrainedRow(r)) return -1.0;
        double v = cells[r * columns + k];
        return (v == 0.0 || (v == 1.0 && k == columns - 1)) ? v : 0.0;
    };
    // The shape test inside runs before the first call of the lambda, so its cell reads stay
    // within the candidate.
    return CheckParameterTable(current, candidate, allowed, message, size);
}

}  // namespace ci_support
