/*
 * Checks how KVR_sysCoordinates steps through the cells of a KVR_Dmatrix, with some coordinates
 * locked or none. Tables are filled with their own flat indices, so the value under the iterator
 * can be compared with the index it reports. Code that writes coordinates directly calls
 * RecomputeIndex before walking on, since the index has to be brought in line with them. The
 * remaining tests cover positions outside the table, tables that are missing or reshaped after
 * linking, and linking through a definition object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"
#include "core/tables/sys_coordinates.h"

namespace {

KVR_Dmatrix TableOf(std::vector<int> sizes) {
    KVR_Dmatrix m;
    EXPECT_EQ(m.Setup(sizes.data(), static_cast<int>(sizes.size())), 0);
    m.FillWithIndices();
    return m;
}

// The flat indices a walk visits from the iterator's current position.
std::vector<int> Walk(KVR_sysCoordinates& it) {
    // The position is recorded before the first Next, so a walk with all coordinates locked still
    // yields one cell. It does not rewind: the caller chooses the start, and the iterator is left
    // on the last cell visited.
    std::vector<int> visited;
    do {
        visited.push_back(it.GetIndex());
        EXPECT_EQ(*it.CurrentValuePtr(), it.GetIndex());
    } while (it.Next() == 0);
    return visited;
}

TEST(SysCoordinatesWalk, FreeWalkVisitsEveryCellInFlatOrder) {
    KVR_Dmatrix m = TableOf({2, 3, 2});
    KVR_sysCoordinates it(&m);
    EXPECT_EQ(it.GetMatrix(), &m);
    EXPECT_EQ(it.GetCoordinates().NumItems(), 3);
    EXPECT_EQ(it.GetLocks().NumItems(), 3);
    std::vector<int> all(12);
    for (int i = 0; i < 12; ++i) all[i] = i;
    EXPECT_EQ(Walk(it), all);
    EXPECT_EQ(it.GetIndex(), 11);
    EXPECT_EQ(it.Next(), kOutOfRange);  // still at the last cell
    EXPECT_EQ(it.GetIndex(), 11);
    // Index 11 is (1, 2, 1) with strides 6, 2 and 1. The failed Next has not wrapped the
    // coordinates.
    EXPECT_EQ(it.GetCoordinates()[0], 1);
    EXPECT_EQ(it.GetCoordinates()[2], 1);
}

TEST(SysCoordinatesWalk, LockedCoordinatesFixTheSlice) {
    struct Case {
        std::vector<int> sizes;
        std::vector<std::pair<int, int>> fixed;  // (dimension, coordinate)
        std::vector<int> visited;
    };
    // Example: in a 2 x 3 table the strides are 3 and 1, so fixing dimension 1 at 2 leaves 0*3 + 2
    // = 2 and 1*3 + 2 = 5.
    const Case cases[] = {
        {{2, 3}, {{1, 2}}, {2, 5}},          {{2, 3}, {{0, 1}}, {3, 4, 5}},
        {{2, 3, 2}, {{1, 1}}, {2, 3, 8, 9}}, {{2, 3, 2}, {{0, 1}, {2, 0}}, {6, 8, 10}},
        {{2, 3}, {{0, 1}, {1, 1}}, {4}},
    };
    for (const Case& c : cases) {
        KVR_Dmatrix m = TableOf(c.sizes);
        KVR_sysCoordinates it(&m);
        // Puts the free coordinates at 0, so the walk starts at the first cell of the slice once
        // the fixed ones are set.
        it.GoFirst();
        for (auto [d, at] : c.fixed) {
            it.GetCoordinates()[d] = at;
            EXPECT_EQ(it.LockCoordinate(d), 0);
        }
        EXPECT_EQ(it.RecomputeIndex(), 0);
        EXPECT_EQ(Walk(it), c.visited);
        EXPECT_EQ(it.Next(), kOutOfRange);
    }
}

TEST(SysCoordinatesWalk, GoFirstResetsLockedCoordinatesButKeepsTheLocks) {
    KVR_Dmatrix m = TableOf({2, 3});
    KVR_sysCoordinates it(&m);
    it.GetCoordinates()[1] = 2;
    it.LockCoordinate(1);
    it.RecomputeIndex();
    EXPECT_EQ(it.GoFirst(), 0);
    EXPECT_EQ(it.GetIndex(), 0);
    EXPECT_EQ(it.GetCoordinates()[1], 0);
    EXPECT_EQ(it.GetLocks()[1], 1);
    // The lock now holds coordinate 1 at 0 instead of 2, so the walk covers the first column.
    EXPECT_EQ(Walk(it), (std::vector<int>{0, 3}));
    EXPECT_EQ(it.UnlockAll(), 0);
    EXPECT_EQ(it.GetLocks()[1], 0);
    it.Reset();
    EXPECT_EQ(it.Next(), 0);
    EXPECT_EQ(it.GetIndex(), 1);
}

TEST(SysCoordinatesPosition, IndicesAndCoordinatesOutsideTheTableGoBackToTheStart) {
    KVR_Dmatrix m = TableOf({2, 3});
    KVR_sysCoordinates it(&m);
    EXPECT_EQ(it.GoToIndex(4), 0);
    EXPECT_EQ(it.GetCoordinates()[0], 1);
    EXPECT_EQ(it.GetCoordinates()[1], 1);
    EXPECT_EQ(*it.CurrentValuePtr(), 4);

    EXPECT_EQ(it.GoToIndex(6), kOutOfRange);  // the item count
    EXPECT_EQ(it.GetIndex(), 0);
    EXPECT_EQ(it.GetCoordinates()[0], 0);
    EXPECT_EQ(it.GetCoordinates()[1], 0);

    // The last pair would give flat index 0*3 + 3 = 3, which lies inside the table, so each
    // coordinate has to be checked against its own dimension.
    const std::vector<int> badCoordinates[] = {{-1, 0}, {2, 0}, {0, 3}};
    for (const auto& c : badCoordinates) {
        // Starts from a position other than 0, so that the return to the start is visible.
        it.GoToIndex(5);
        it.GetCoordinates()[0] = c[0];
        it.GetCoordinates()[1] = c[1];
        EXPECT_EQ(it.RecomputeIndex(), kOutOfRange);
        EXPECT_EQ(it.GetIndex(), 0);
        EXPECT_EQ(it.GetCoordinates()[0], 0);
        EXPECT_EQ(it.GetCoordinates()[1], 0);
    }
    EXPECT_EQ(it.LockCoordinate(2), kOutOfRange);
    EXPECT_EQ(it.LockCoordinate(-1), kOutOfRange);
}

TEST(SysCoordinatesPosition, TablesWithoutDimensionsOrChangedUnderneath) {
    KVR_Dmatrix empty;
    KVR_sysCoordinates it(&empty);
    EXPECT_EQ(it.Next(), kOutOfRange);
    EXPECT_EQ(it.CurrentValuePtr(), nullptr);

    KVR_sysCoordinates unlinked;
    EXPECT_EQ(unlinked.GetMatrix(), nullptr);
    EXPECT_EQ(unlinked.Next(), kOutOfRange);
    EXPECT_EQ(unlinked.RecomputeIndex(), kOutOfRange);
    EXPECT_EQ(unlinked.CurrentValuePtr(), nullptr);
    EXPECT_EQ(unlinked.IsReady(), 0);
    EXPECT_EQ(unlinked.IsConsistent(), 1);

    // The iterator does not follow shape changes; it must not hand out a cell that is gone.
    KVR_Dmatrix m = TableOf({2, 3});
    KVR_sysCoordinates stale(&m);
    stale.GoToIndex(5);
    // Leaves a 1 x 3 table with 3 cells, so the iterator's index 5 is past the end.
    m.ShrinkDimension(0);
    EXPECT_EQ(stale.CurrentValuePtr(), nullptr);
    m.RemoveDimension(0);
    EXPECT_EQ(stale.Next(), 0);  // one coordinate more than the table: the extra is ignored
    // Linking again sizes the coordinates to the table's present single dimension.
    stale.LinkToMatrix(&m);
    EXPECT_EQ(stale.GetCoordinates().NumItems(), 1);
}

// Stands in for a node definition: all the iterator asks of one is its table.
struct TableHolder {
    int GetDefinitionMatrix(KVR_Dmatrix** out) {
        // Returns before writing to out, so the caller's pointer stays as it was.
        if (!table) return kWrongNodeType;
        *out = table;
        return 0;
    }
    KVR_Dmatrix* table = nullptr;
};

TEST(SysCoordinatesLink, LinksToTheTableOfADefinition) {
    KVR_Dmatrix m = TableOf({3, 2});
    TableHolder withTable{&m};
    KVR_sysCoordinates it;
    EXPECT_EQ(it.LinkToDefinition(&withTable), 0);
    EXPECT_EQ(it.GetMatrix(), &m);
    EXPECT_EQ(it.GetCoordinates().NumItems(), 2);

    TableHolder without;
    EXPECT_EQ(it.LinkToDefinition(&without), kWrongNodeType);
    // A failed link also drops the table linked before, so the iterator does not go on using the
    // old one.
    EXPECT_EQ(it.GetMatrix(), nullptr);
    // The cast gives the null pointer a type, from which the template parameter can be deduced.
    EXPECT_EQ(it.LinkToDefinition(static_cast<TableHolder*>(nullptr)), kOutOfRange);
}

}  // namespace
