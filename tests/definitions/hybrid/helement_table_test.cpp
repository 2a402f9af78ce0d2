// The element table alone: checked access, index synchronisation and deep copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"
#include "definitions/hybrid/helement_table.h"
#include "tests/support/list_builders.h"

namespace vorne_test {
namespace {

// Exercises HelementTable, which keeps one owned element for each cell of a matrix shape. Numbered
// builds a table in which each text names its cell, so TextOf shows where an element ended up; a
// cell without an equation element reads as "?". Shape changes go through Apply or SyncWithMatrix,
// and the elements follow. Comparing element pointers tells a moved element from a cloned one,
// which equal texts cannot do.
std::string TextOf(const HelementTable& table, int i) {
    auto* e = dynamic_cast<KVR_equationElement*>(table.GetElementAtIndex(i));
    return e ? e->GetText() : "?";
}

// A 2 x 3 table whose cell i holds the text "e<i>".
HelementTable Numbered() {
    HelementTable table;
    // The function edits the shape and returns a status; if the first AddDimension fails, the
    // second is not tried.
    EXPECT_EQ(0, table.Apply([](KVR_Dmatrix& m) {
        int status = m.AddDimension(2);
        return status ? status : m.AddDimension(3);
    }));
    // The last coordinate runs fastest, so {1, 2} is cell 1 * 3 + 2 = 5. SetElement takes over
    // ownership of the new element.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(0, table.SetElement(Ints({a, b}), std::make_unique<KVR_equationElement>(
                                                            "e" + std::to_string(a * 3 + b))));
    return table;
}

TEST(HelementTable, AccessOutsideTheTableAnswersOutOfRange) {
    HelementTable table = Numbered();
    EXPECT_EQ(5, table.IndexOf(Ints({1, 2})));
    KVR_Helement* e = nullptr;
    EXPECT_EQ(0, table.GetElement(Ints({1, 1}), &e));
    EXPECT_EQ(table.GetElementAtIndex(4), e);
    int a = 1, b = 2;
    // The array holds addresses, so a later change of a or b makes it name another cell.
    const int* ptrs[] = {&a, &b};
    EXPECT_EQ(0, table.GetElementAt(ptrs, &e));
    EXPECT_EQ(table.GetElementAtIndex(5), e);
    EXPECT_EQ(5, table.IndexOf(ptrs));

    // Each coordinate is checked on its own, as is their number: {0, 3} would give flat index 3,
    // an existing cell, if just the sum were checked.
    for (const std::vector<int>& coords :
         std::vector<std::vector<int>>{{2, 0}, {0, 3}, {-1, 0}, {0}, {0, 0, 0}}) {
        // Starting from a real element makes the null check below prove that a refused GetElement
        // clears the pointer.
        e = table.GetElementAtIndex(0);
        EXPECT_EQ(kOutOfRange, table.GetElement(Ints(coords), &e));
        EXPECT_EQ(nullptr, e);
        EXPECT_EQ(kOutOfRange,
                  table.SetElement(Ints(coords), std::make_unique<KVR_equationElement>("x")));
    }
    b = 3;
    EXPECT_EQ(kOutOfRange, table.GetElementAt(ptrs, &e));
    // The cell exists, but a null element is refused.
    EXPECT_EQ(kOutOfRange, table.SetElement(Ints({0, 0}), nullptr));
    EXPECT_EQ(kOutOfRange, HelementTable().GetElement(Ints({0}), &e));
}

TEST(HelementTable, SyncWithMatrixMovesClonesAndDeletes) {
    HelementTable table = Numbered();
    KVR_Helement* kept = table.GetElementAtIndex(4);
    // Old cell 4 named twice, 0 once (0.6 rounds to 1), 7 names no cell.
    KVR_Dmatrix indices(Ints({4}));
    indices[0] = 4.0;
    indices[1] = 0.6;
    indices[2] = 4.0;
    indices[3] = 7.0;
    // Each cell of the matrix names the old cell whose element it wants, and the table takes over
    // the matrix's shape, here one dimension of 4.
    ASSERT_EQ(0, table.SyncWithMatrix(indices));
    ASSERT_EQ(4, table.GetNumberOfElements());
    EXPECT_EQ(1, table.GetDimensions().NumItems());
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) texts.push_back(TextOf(table, i));
    EXPECT_EQ(std::vector<std::string>({"e4", "e1", "e4", "0"}), texts);
    // The other cell that names old cell 4 gets a clone, since two cells cannot own one element.
    EXPECT_EQ(kept, table.GetElementAtIndex(2)) << "the last cell naming an element takes it";

    // A table without elements gets default ones.
    HelementTable empty;
    ASSERT_EQ(0, empty.SyncWithMatrix(indices));
    EXPECT_EQ("0", TextOf(empty, 1));
}

TEST(HelementTable, ARefusedOperationChangesNothing) {
    HelementTable table = Numbered();
    KVR_Helement* first = table.GetElementAtIndex(0);
    // The status of the failed shift comes back through Apply, and the elements are neither
    // replaced nor cloned.
    EXPECT_EQ(kOutOfRange, table.Apply([](KVR_Dmatrix& m) { return m.ShiftDataDownwards(1, 9); }));
    EXPECT_EQ(6, table.GetNumberOfElements());
    EXPECT_EQ(first, table.GetElementAtIndex(0));
}

TEST(HelementTable, CopiesAreDeep) {
    HelementTable table = Numbered();
    // Set before copying, so the copies must carry the state count over to the table and to each
    // element.
    table.SetNumberOfStates(3);
    HelementTable copy(table);
    HelementTable assigned;
    assigned = table;
    for (const HelementTable* t : {&copy, &assigned}) {
        ASSERT_EQ(6, t->GetNumberOfElements());
        EXPECT_EQ(3, t->GetNumberOfStates());
        for (int i = 0; i < 6; ++i) {
            EXPECT_NE(table.GetElementAtIndex(i), t->GetElementAtIndex(i));
            EXPECT_EQ(TextOf(table, i), TextOf(*t, i));
            EXPECT_EQ(3, t->GetElementAtIndex(i)->GetNumberOfStates());
        }
    }
    const HelementTable& self = assigned;
    // An assignment that cleared its target before cloning the source would have nothing left to
    // copy here.
    assigned = self;
    EXPECT_EQ(6, assigned.GetNumberOfElements());

    ASSERT_EQ(0, copy.ResetElements(6));
    EXPECT_EQ(2, copy.GetDimensions().NumItems()) << "the shape stays for the same count";
    EXPECT_EQ("0", TextOf(copy, 5));
    EXPECT_EQ("e5", TextOf(table, 5));
    // Another count than the present 6 cannot keep the 2 x 3 shape, so the table becomes a single
    // dimension.
    ASSERT_EQ(0, copy.ResetElements(4));
    EXPECT_EQ(1, copy.GetDimensions().NumItems());
    EXPECT_EQ(kOutOfRange, copy.ResetElements(0));
    copy.Clear();
    EXPECT_EQ(0, copy.GetNumberOfElements());
    EXPECT_EQ(0, copy.GetDimensions().NumItems());
}

}  // namespace
}  // namespace vorne_test
