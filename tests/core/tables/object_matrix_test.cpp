// The table of owned objects: its cells follow table operations by index synchronisation,
// moved where one new cell takes an old one, cloned where several do, deleted where none does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"
#include "core/tables/object_matrix.h"

namespace {

// Copying is disabled, so a second object with the same id can only come from TagCells::Clone,
// which counts it. The alive count goes up in the constructor and down in the destructor, which
// exposes leaked cells.
struct Tag {
    explicit Tag(int i) : id(i) { ++alive; }
    ~Tag() { --alive; }
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;
    int id;
    static int alive;
    static int clones;
};
int Tag::alive = 0;
int Tag::clones = 0;

// The cell policy handed to ObjectMatrix. Default objects get id -1, which no cell of Numbered()
// uses, so a defaulted cell stands out in a list of ids.
struct TagCells {
    static std::unique_ptr<Tag> MakeDefault() { return std::make_unique<Tag>(-1); }
    static std::unique_ptr<Tag> Clone(const Tag& t) {
        ++Tag::clones;
        return std::make_unique<Tag>(t.id);
    }
};

using Table = ObjectMatrix<Tag, TagCells>;

KVR_intArray Ints(std::vector<int> v) {
    KVR_intArray a;
    for (int x : v) a.Add(x);
    return a;
}

// Dereferences each cell without a null check, so it also relies on the table keeping an object in
// each of its cells.
std::vector<int> Ids(const Table& t) {
    std::vector<int> ids;
    for (int i = 0; i < t.GetNumberOfCells(); ++i) ids.push_back(t.GetCell(i)->id);
    return ids;
}

std::vector<int> Dims(const Table& t) {
    const KVR_intArray& d = t.GetDimensions();
    return std::vector<int>(d.Items(), d.Items() + d.NumItems());
}

// A 2 x 3 table whose cell i holds the object i.
Table Numbered() {
    Table t;
    EXPECT_EQ(0, t.Setup(Ints({2, 3})));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(0, t.SetCell(i, std::make_unique<Tag>(i)));
    return t;
}

TEST(ObjectMatrix, CellsFollowTheTableOperations) {
    struct Case {
        const char* name;
        int (*edit)(Table&);
        std::vector<int> dims;
        std::vector<int> ids;
        int clones;
    };
    // Expected clones are the uses of old cells beyond the first. Adding a dimension of size 2
    // uses each of the 6 objects twice: one use moves the object, the other clones it, giving 6.
    const Case cases[] = {
        {"a new dimension clones every cell along it",
         [](Table& t) { return t.AddDimension(1, 2); }, {2, 2, 3},
         {0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5}, 6},
        {"a removed dimension keeps the cells of one outcome",
         [](Table& t) { return t.RemoveDimension(0, 1); }, {3}, {3, 4, 5}, 0},
        {"dimensions in another order move the cells",
         [](Table& t) { return t.ChangeOrderOfDimensions(Ints({1, 0})); }, {3, 2},
         {0, 3, 1, 4, 2, 5}, 0},
        {"outcomes in another order move the cells",
         [](Table& t) { return t.ChangeOrderWithinDimension(1, Ints({2, 0, 1})); }, {2, 3},
         {2, 0, 1, 5, 3, 4}, 0},
        {"an outcome inserted through Follow copies the cell of index 0",
         [](Table& t) {
             // The shift opens a gap at outcome 1 and fills it with 0.0, which Follow reads as old
             // index 0. Both rows get such a cell, so object 0 is used three times: one move and
             // two clones.
             return t.Follow([](KVR_Dmatrix& m) {
                 int s = m.AddOutcome(1);
                 return s ? s : m.ShiftDataUpwards(1, 1, 0.0);
             });
         },
         {2, 4}, {0, 0, 1, 2, 3, 0, 4, 5}, 2},
        {"an outcome removed through Follow deletes its cells",
         [](Table& t) {
             // Shifting must come before shrinking: outcomes 1 and 2 slide over outcome 0, then
             // the spare last outcome is dropped. Shrinking first would lose objects 2 and 5
             // instead of 0 and 3.
             return t.Follow([](KVR_Dmatrix& m) {
                 int s = m.ShiftDataDownwards(1, 0);
                 return s ? s : m.ShrinkDimension(1);
             });
         },
         {2, 2}, {1, 2, 4, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t = Numbered();
        // Reset after the table is built, so that only clones made by the edit are counted.
        Tag::clones = 0;
        ASSERT_EQ(0, c.edit(t));
        EXPECT_EQ(c.dims, Dims(t));
        EXPECT_EQ(c.ids, Ids(t));
        EXPECT_EQ(c.clones, Tag::clones);
        // Holds because t is the only table alive here: a leaked object would make the count too
        // high.
        EXPECT_EQ(t.GetNumberOfCells(), Tag::alive);
    }
    EXPECT_EQ(0, Tag::alive);
}

TEST(ObjectMatrix, ARefusedOperationChangesNothing) {
    Table t = Numbered();
    // Kept to show that the very same object survives the refusals, not just one with an equal id.
    const Tag* first = t.GetCell(0);
    EXPECT_EQ(kOutOfRange, t.AddDimension(3, 2));
    EXPECT_EQ(kOutOfRange, t.RemoveDimension(0, 2));
    // Past the bound of an object table, though well inside that of a table of doubles.
    EXPECT_EQ(kOutOfMemory, t.AddDimension(0, Table::kMaxCells / 4));
    EXPECT_EQ(kOutOfMemory, t.Setup(Ints({Table::kMaxCells, 2})));
    EXPECT_EQ(kOutOfRange, t.Setup(Ints({2, 0})));
    EXPECT_EQ((std::vector<int>{2, 3}), Dims(t));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), Ids(t));
    EXPECT_EQ(first, t.GetCell(0));
}

TEST(ObjectMatrix, CellsAreCheckedAndCopiesDeep) {
    Table t = Numbered();
    EXPECT_EQ(nullptr, t.GetCell(6));
    EXPECT_EQ(nullptr, t.GetCell(-1));
    EXPECT_EQ(kOutOfRange, t.SetCell(6, std::make_unique<Tag>(9)));
    EXPECT_EQ(kOutOfRange, t.SetCell(0, nullptr));
    // The last dimension varies fastest, so the strides are 3 and 1 and coordinates (1, 1) give
    // 1*3 + 1 = 4.
    EXPECT_EQ(4, t.CoordinatesToIndex(Ints({1, 1})));
    EXPECT_EQ(kOutOfRange, t.CoordinatesToIndex(Ints({2, 0})));
    EXPECT_EQ(kOutOfRange, t.CoordinatesToIndex(Ints({1})));

    Table copy(t);
    EXPECT_EQ(Ids(t), Ids(copy));
    // Equal ids but different addresses: the copy owns its own objects.
    EXPECT_NE(t.GetCell(3), copy.GetCell(3));
    EXPECT_EQ((std::vector<int>{3, 1}), std::vector<int>(copy.GetStrides().Items(),
                                                         copy.GetStrides().Items() + 2));

    // A table without cells takes the default object everywhere.
    Table empty;
    // There are no old cells to move or clone, so the three new ones come from MakeDefault.
    ASSERT_EQ(0, empty.AddDimension(0, 3));
    EXPECT_EQ((std::vector<int>{-1, -1, -1}), Ids(empty));
    t.CleanUp();
    EXPECT_EQ(0, t.GetNumberOfCells());
    EXPECT_EQ(0, t.GetNumberOfDimensions());
}

}  // namespace
