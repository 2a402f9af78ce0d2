/*
 * Tests KVR_Dmatrix, a table of doubles with any number of dimensions stored flat, the last
 * dimension varying fastest. Small helpers build tables from lists and compare dimensions, strides
 * and cells together, so a shape change that forgets one of them fails. For multiplication and
 * dimension reordering, slow cell-by-cell versions compute the expected table. Many tests run rows
 * of arguments and also check what a refused call leaves behind. The last group covers
 * GrowthBudget, a scoped limit on the cells that shape changes may allocate on one thread.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"

namespace {

using Ints = std::vector<int>;
using Doubles = std::vector<double>;

// Arrays sized exactly to their values: the table checks coordinate and weight arrays by
// their allocated size, so a list grown by Add would hide a short argument.
template <typename List, typename Values>
List ListOf(const Values& values) {
    List a;
    int n = static_cast<int>(values.size());
    a.SetSize(n);
    for (int i = 0; i < n; ++i) a[i] = values[i];
    // Allocated size and item count are kept separately. Both are set to n, so a method reading
    // either one sees the same length.
    a.SetNumberOfItems(n);
    return a;
}

KVR_intArray IntsOf(const Ints& values) {
    return ListOf<KVR_intArray>(values);
}
KVR_doubleArray DoublesOf(const Doubles& values) {
    return ListOf<KVR_doubleArray>(values);
}

// A small table: the given sizes and cells in flat order (cells 0, 1, 2, ... when none given).
KVR_Dmatrix TableOf(const Ints& sizes, const Doubles& cells = {}) {
    KVR_Dmatrix m;
    // EXPECT is used and not ASSERT, because the fatal form can only appear in functions returning
    // void. Empty sizes are allowed and give the empty table.
    EXPECT_EQ(m.Setup(sizes.data(), static_cast<int>(sizes.size())), 0);
    if (cells.empty()) {
        m.FillWithIndices();
    } else {
        EXPECT_EQ(static_cast<int>(cells.size()), m.GetNumberOfItems());
        for (int i = 0; i < m.GetNumberOfItems(); ++i) m[i] = cells[i];
    }
    return m;
}

Ints DimsOf(const KVR_Dmatrix& m) {
    const KVR_intArray& d = m.GetDimensions();
    // Reads up to the allocated size, not the item count, so an array left larger than the number
    // of dimensions makes the comparison fail.
    return Ints(d.Items(), d.Items() + d.GetSize());
}

Ints StridesOf(const KVR_Dmatrix& m) {
    const KVR_intArray& s = m.GetStrides();
    return Ints(s.Items(), s.Items() + s.GetSize());
}

Doubles CellsOf(const KVR_Dmatrix& m) {
    const KVR_doubleArray& c = m.GetItems();
    return Doubles(c.Items(), c.Items() + c.GetSize());
}

void ExpectTable(const KVR_Dmatrix& m, const Ints& dims, const Doubles& cells) {
    EXPECT_EQ(DimsOf(m), dims);
    EXPECT_EQ(CellsOf(m), cells);
    // Strides must follow every shape change.
    Ints strides(dims.size());
    // Builds the strides from the back: the last is 1 and each earlier one is the product of the
    // later sizes. Sizes (2, 3, 2) give strides (6, 2, 1).
    int stride = 1;
    for (int i = static_cast<int>(dims.size()) - 1; i >= 0; --i) {
        strides[i] = stride;
        stride *= dims[i];
    }
    EXPECT_EQ(StridesOf(m), strides);
}

// The cell at coordinates computed the slow way, as the definition of the layout says.
double CellAt(const KVR_Dmatrix& m, const Ints& coords) {
    int index = 0;
    // For sizes (2, 3) and coordinates (1, 2) the index goes 0, 1, then 1 * 3 + 2 = 5.
    for (size_t i = 0; i < coords.size(); ++i) index = index * m.GetSizeOfDimension(i) + coords[i];
    return m[index];
}

// Every coordinate tuple of sizes in flat order.
std::vector<Ints> AllCoordinates(const Ints& sizes) {
    std::vector<Ints> all;
    Ints c(sizes.size(), 0);
    // No dimensions means no tuples at all, matching an empty table that has no cells. Without
    // this return the loop would add one empty tuple.
    if (sizes.empty()) return all;
    for (;;) {
        all.push_back(c);
        // Counts like an odometer: the last coordinate goes up, and one that reaches its size
        // returns to 0 and carries to the left. With sizes (2, 3), (0, 2) is followed by (1, 0).
        // When the carry runs past the first dimension, i is -1 and the list is complete.
        int i = static_cast<int>(sizes.size()) - 1;
        while (i >= 0 && ++c[i] == sizes[i]) c[i--] = 0;
        if (i < 0) return all;
    }
}

// ---- Index and coordinate conversions ----

TEST(DmatrixCoordinates, IndexAndCoordinatesAgreeWithTheLayout) {
    KVR_Dmatrix m = TableOf({2, 3});
    EXPECT_EQ(StridesOf(m), (Ints{3, 1}));
    EXPECT_EQ(m.CoordinatesToIndex(IntsOf({1, 2})), 5);
    int c0 = 1, c1 = 2;
    // This overload takes one pointer per dimension and reads each coordinate through it.
    const int* ptrs[] = {&c0, &c1};
    EXPECT_EQ(m.CoordinatesToIndex(ptrs), 5);

    KVR_intArray coords;
    EXPECT_EQ(m.IndexToCoordinates(5, coords), 0);
    EXPECT_EQ(coords.GetSize(), 2);
    EXPECT_EQ(coords.NumItems(), 2);
    EXPECT_EQ(coords[0], 1);
    EXPECT_EQ(coords[1], 2);
    EXPECT_EQ(m.IndexToCoordinates(6, coords), kOutOfRange);
    EXPECT_EQ(m.IndexToCoordinates(-1, coords), kOutOfRange);

    // Walking a 3-D table with the odometer meets every flat index in order, and each
    // converts back to the same coordinates.
    KVR_Dmatrix cube = TableOf({2, 3, 4});
    KVR_intArray at = IntsOf({0, 0, 0});
    for (int i = 0; i < cube.GetNumberOfItems(); ++i) {
        EXPECT_EQ(cube.CoordinatesToIndex(at), i);
        KVR_intArray back;
        ASSERT_EQ(cube.IndexToCoordinates(i, back), 0);
        for (int d = 0; d < 3; ++d) EXPECT_EQ(back[d], at[d]);
        EXPECT_EQ(cube.Subscript(at), i);
        // The step from the last cell, i = 23, has nowhere to go and returns kOutOfRange; the 23
        // steps before it return 0.
        EXPECT_EQ(cube.NextCoordinates(at), i + 1 < 24 ? 0 : kOutOfRange);
    }
}

TEST(DmatrixCoordinates, NextCoordinatesStopsAtTheLastCell) {
    KVR_Dmatrix m = TableOf({2, 3});
    KVR_intArray c = IntsOf({1, 2});
    // At the last cell the coordinates stay at (1, 2) and do not wrap to (0, 0), so a caller can
    // end its loop on the status alone.
    EXPECT_EQ(m.NextCoordinates(c), kOutOfRange);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 2);
    c = IntsOf({0, 2});
    EXPECT_EQ(m.NextCoordinates(c), 0);
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 0);
    // One coordinate for a table of two dimensions is refused before anything is advanced.
    KVR_intArray shortList(1);
    EXPECT_EQ(m.NextCoordinates(shortList), kOutOfRange);
    KVR_intArray none;
    EXPECT_EQ(KVR_Dmatrix().NextCoordinates(none), kOutOfRange);
}

TEST(DmatrixCoordinates, ValidityOfCoordinates) {
    KVR_Dmatrix m = TableOf({2, 3});
    struct Case {
        Ints coords;
        int valid;
    };
    const Case cases[] = {
        {{0, 0}, 1}, {{1, 2}, 1}, {{1, 2, 99}, 1},  // entries beyond the dimensions are ignored
        {{2, 0}, 0}, {{0, 3}, 0}, {{-1, 0}, 0},    {{1}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(m.AreCoordinatesValid(IntsOf(c.coords)), c.valid);
    // With no dimensions there is nothing to violate, so an empty list counts as valid. Subscript
    // on an empty table still fails, since there is no cell to point at.
    EXPECT_EQ(KVR_Dmatrix().AreCoordinatesValid(KVR_intArray()), 1);

    double* cell = nullptr;
    EXPECT_EQ(m.Subscript(IntsOf({1, 1}), &cell), 0);
    // Coordinates (1, 1) in a (2, 3) table are cell 1 * 3 + 1 = 4. A failed call sets the pointer
    // to null, so the earlier address does not linger.
    EXPECT_EQ(cell, &m[4]);
    EXPECT_EQ(m.Subscript(IntsOf({1, 3}), &cell), kOutOfRange);
    EXPECT_EQ(cell, nullptr);
    KVR_Dmatrix empty;
    EXPECT_EQ(empty.Subscript(KVR_intArray(), &cell), kOutOfRange);
}

// ---- Set-up, sizes and copies ----

TEST(DmatrixSetup, SizesAreCheckedBeforeAnythingChanges) {
    struct Case {
        Ints sizes;
        int status;
    };
    // 46341 squared is 2147488281, just above the largest int, 2147483647. The last row exceeds
    // kMaxCells by at most two cells, so it tests that limit right at its edge.
    const Case cases[] = {
        {{2, 0}, kOutOfRange},
        {{-1}, kOutOfRange},
        {{65536, 65536}, kOutOfMemory},  // 2^32 cells overflow an int
        {{46341, 46341}, kOutOfMemory},
        {{2, 1 << 30}, kOutOfMemory},
        {{2, KVR_Dmatrix::kMaxCells / 2 + 1}, kOutOfMemory},  // a few bytes of file, 1 GiB
    };
    for (const Case& c : cases) {
        KVR_Dmatrix m = TableOf({2, 2}, {1, 2, 3, 4});
        EXPECT_EQ(m.Setup(c.sizes.data(), static_cast<int>(c.sizes.size())), c.status);
        ExpectTable(m, {2, 2}, {1, 2, 3, 4});
    }
    KVR_Dmatrix m = TableOf({2, 2});
    // A null pointer is accepted only with a count of 0, which empties the table.
    EXPECT_EQ(m.Setup(nullptr, -1), kOutOfRange);
    EXPECT_EQ(m.Setup(nullptr, 2), kOutOfRange);
    EXPECT_EQ(m.GetNumberOfItems(), 4);
    EXPECT_EQ(m.Setup(nullptr, 0), 0);
    ExpectTable(m, {}, {});

    // The sizes constructor reads the array's items, not its allocated slots, and stays empty
    // for a bad size.
    KVR_intArray sizes(8);
    sizes[0] = 2;
    sizes[1] = 3;
    sizes.SetNumberOfItems(2);
    EXPECT_EQ(KVR_Dmatrix(sizes).GetNumberOfItems(), 6);
    EXPECT_EQ(KVR_Dmatrix(IntsOf({2, 0})).GetNumberOfDimensions(), 0);
    EXPECT_EQ(KVR_Dmatrix(IntsOf({65536, 65536})).GetNumberOfItems(), 0);
}

TEST(DmatrixSetup, GrowingPastAnIntIsRefused) {
    Doubles cells(65536);
    for (int i = 0; i < 65536; ++i) cells[i] = i;
    KVR_Dmatrix m = TableOf({256, 256}, cells);
    // The count is 256 * 256 * 32768, which is 2 to the power 31 and one more than an int can
    // hold. A product computed in int would overflow, so the check has to come before the
    // multiplication or use a wider type.
    EXPECT_EQ(m.AddDimension(1, 32768), kOutOfMemory);  // 2^31 cells
    EXPECT_EQ(m.AddDimension(32768), kOutOfMemory);
    EXPECT_EQ(m.ResizeDimension(0, INT_MAX), kOutOfMemory);
    // Comparing all 65536 cells shows that the three refusals moved no data before giving up.
    ExpectTable(m, {256, 256}, cells);
}

TEST(DmatrixSetup, CopiesAreDeep) {
    KVR_Dmatrix big = TableOf({3, 3, 3, 3, 3, 3, 3, 3, 3});  // nine sizes: arrays on the heap
    KVR_Dmatrix copy(big);
    // Writing to the copy must leave cell 0 of the original at 0, which fails if the two share
    // storage.
    copy[0] = -1;
    EXPECT_EQ(big[0], 0);
    EXPECT_TRUE(copy.IsSameSize(big));
    KVR_Dmatrix assigned;
    EXPECT_EQ(assigned.Assign(big), 0);
    EXPECT_EQ(assigned.Assign(assigned), 0);
    EXPECT_EQ(CellsOf(assigned), CellsOf(big));
    EXPECT_EQ(StridesOf(assigned), StridesOf(big));
    assigned.CleanUp();
    ExpectTable(assigned, {}, {});
    EXPECT_EQ(big.GetNumberOfItems(), 19683);
}

// The three shapes (2, 3), (3, 2) and (6) hold six cells each, so comparing cell counts would not
// be enough.
TEST(DmatrixSetup, SameSizeComparesShapeNotCells) {
    EXPECT_TRUE(TableOf({2, 3}).IsSameSize(TableOf({2, 3}, {9, 9, 9, 9, 9, 9})));
    EXPECT_FALSE(TableOf({2, 3}).IsSameSize(TableOf({3, 2})));
    EXPECT_FALSE(TableOf({6}).IsSameSize(TableOf({2, 3})));
    EXPECT_TRUE(KVR_Dmatrix().IsSameSize(KVR_Dmatrix()));
}

// ---- Normalise, add, complement, all-equal ----

TEST(DmatrixNormalize, EachRunDividedByItsSumAZeroRunMadeUniform) {
    // A run is a stretch along the last dimension. The first sums to 0.5, so 0.2 and 0.3 become
    // 0.4 and 0.6; the second sums to 0 and becomes 1/2 in each cell.
    KVR_Dmatrix m = TableOf({3, 2}, {0.2, 0.3, 0, 0, 0.5, 0.5});
    EXPECT_EQ(m.Normalize(), 0);
    const Doubles expected = {0.4, 0.6, 0.5, 0.5, 0.5, 0.5};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]);

    // A run summing to exactly 1 is not touched, even where dividing would round.
    const double a = 0.1, b = 0.7, c = 1.0 - a - b;
    // Confirms that these doubles add up to exactly 1 in this order; otherwise the check below
    // would not test the untouched case.
    ASSERT_EQ(a + b + c, 1.0);
    KVR_Dmatrix exact = TableOf({1, 3}, {a, b, c});
    exact.Normalize();
    EXPECT_EQ(CellsOf(exact), (Doubles{a, b, c}));

    KVR_Dmatrix oneDim = TableOf({4}, {0, 0, 0, 0});
    oneDim.Normalize();
    EXPECT_EQ(CellsOf(oneDim), (Doubles{0.25, 0.25, 0.25, 0.25}));

    // A sum that is NaN equals neither 0 nor 1, so the run is divided by it and the cell that held
    // 1 becomes NaN too.
    KVR_Dmatrix withNan = TableOf({2}, {NAN, 1});
    withNan.Normalize();
    EXPECT_TRUE(std::isnan(withNan[1]));

    KVR_Dmatrix empty;
    EXPECT_EQ(empty.Normalize(), 0);
}

TEST(DmatrixAdd, NeedsTheShapeOfBothOperands) {
    KVR_Dmatrix a = TableOf({2, 2}, {1, 2, 3, 4});
    KVR_Dmatrix b = TableOf({2, 2}, {10, 20, 30, 40});
    KVR_Dmatrix sum = TableOf({2, 2});
    EXPECT_EQ(sum.Add(a, b), 0);
    EXPECT_EQ(CellsOf(sum), (Doubles{11, 22, 33, 44}));
    // The target also has four cells but a different shape, and that is refused: Add does not
    // reshape its result.
    KVR_Dmatrix wrong = TableOf({4});
    EXPECT_EQ(wrong.Add(a, b), kOutOfRange);
    EXPECT_EQ(sum.Add(a, TableOf({4})), kOutOfRange);
    EXPECT_EQ(a.Add(a, a), 0);  // in place
    EXPECT_EQ(CellsOf(a), (Doubles{2, 4, 6, 8}));
}

TEST(DmatrixComplement, CellBecomesOneMinusTheRestOfItsRun) {
    // The old 7 does not count: the other cells of the run are 0.2 and 0.3, so cell (0, 1) becomes
    // 1 - 0.5 = 0.5.
    KVR_Dmatrix m = TableOf({2, 3}, {0.2, 7, 0.3, 1, 1, 1});
    KVR_intArray at = IntsOf({0, 1});
    EXPECT_EQ(m.Complement(at), 0);
    EXPECT_DOUBLE_EQ(m[1], 0.5);
    // The call uses the caller's array as its running position, so a caller needing the original
    // coordinates must keep its own copy.
    EXPECT_EQ(at[1], 0);  // the caller's last coordinate is left at 0
    EXPECT_EQ(at[0], 0);
    EXPECT_EQ(CellsOf(m)[3], 1);

    EXPECT_EQ(m.Complement(5), 0);  // flat form: cell (1, 2)
    // The other two cells of the run are 1 each, giving 1 - 2 = -1: the result is not clamped to
    // zero.
    EXPECT_DOUBLE_EQ(m[5], -1);
    EXPECT_EQ(m.Complement(6), kOutOfRange);
    KVR_intArray bad = IntsOf({0, 3});
    EXPECT_EQ(m.Complement(bad), kOutOfRange);
    KVR_Dmatrix empty;
    KVR_intArray none;
    EXPECT_EQ(empty.Complement(none), kOutOfRange);
}

TEST(DmatrixIsAllEqual, ComparesEveryCellOfTheFixedSlice) {
    // Row 0 is all 1, column 2 is all 1, cell (1, 0) is 2.
    KVR_Dmatrix m = TableOf({2, 3}, {1, 1, 1, 2, 0, 1});
    struct Case {
        Ints coords;
        double value;
        int result;
    };
    const Case
        cases[] =
            {
                {{0, -1}, 1, 1},           {{-1, 2}, 1, 1},
                {{1, -1}, 1, 0},           {{1, 0}, 2, 1},
                {{-1, -1}, 1, 0},          {{0, 1, 99}, 1, 1},
                {{1}, 1, kOutOfRange},      // shorter than the number of dimensions
                {{2, -1}, 1, kOutOfRange},  // fixed outside its dimension
            };
    for (const Case& c : cases)
        EXPECT_EQ(m.IsAllEqual(c.value, IntsOf(c.coords)), c.result)
            << c.coords[0] << " value " << c.value;

    KVR_Dmatrix cube = TableOf({2, 2, 2}, {5, 5, 0, 0, 5, 5, 0, 0});
    // The arguments after the value are two pairs of dimension and outcome. Naming the same pair
    // twice fixes one dimension only, here leaving cells 0, 1, 4 and 5.
    EXPECT_EQ(cube.IsAllEqual(5, 1, 0, 1, 0), 1);  // dimension 1 at 0, twice
    EXPECT_EQ(cube.IsAllEqual(5, 0, 1, 1, 0), 1);
    EXPECT_EQ(cube.IsAllEqual(5, 0, 1, 2, 1), 0);
    EXPECT_EQ(cube.IsAllEqual(5, 3, 0, 0, 0), kOutOfRange);
    // NaN does not compare equal even to itself, so a table holding nothing but NaN is not all
    // equal to NaN.
    EXPECT_EQ(TableOf({1}, {NAN}).IsAllEqual(NAN, IntsOf({-1})), 0);
    // An empty table has no cell that differs, so the answer is 1.
    EXPECT_EQ(KVR_Dmatrix().IsAllEqual(1, KVR_intArray()), 1);
}

// ---- Slices, reduce, marginalise ----

TEST(DmatrixSlice, RemovingADimensionKeepsOneOutcomeOfIt) {
    struct Case {
        int dim;
        int outcome;
        Ints dims;
        Doubles cells;
    };
    // Sizes (2, 3, 2), cells 0 .. 11.
    const Case cases[] = {
        {0, 1, {3, 2}, {6, 7, 8, 9, 10, 11}},
        {1, 2, {2, 2}, {4, 5, 10, 11}},
        {2, 0, {2, 3}, {0, 2, 4, 6, 8, 10}},
    };
    for (const Case& c : cases) {
        const KVR_Dmatrix m = TableOf({2, 3, 2});
        // The output starts with an unrelated shape, which must be replaced entirely.
        KVR_Dmatrix slice = TableOf({5});
        EXPECT_EQ(m.ExtractSlice(c.dim, c.outcome, slice), 0);
        ExpectTable(slice, c.dims, c.cells);

        KVR_intArray dims;
        KVR_doubleArray cells;
        EXPECT_EQ(m.GetSliceData(c.dim, c.outcome, dims, cells), 0);
        EXPECT_EQ(dims.NumItems(), static_cast<int>(c.dims.size()));
        EXPECT_EQ(cells.GetSize(), static_cast<int>(c.cells.size()));

        KVR_Dmatrix removed = m;
        EXPECT_EQ(removed.RemoveDimension(c.dim, c.outcome), 0);
        ExpectTable(removed, c.dims, c.cells);
    }
    KVR_Dmatrix m = TableOf({2, 3, 2});
    KVR_Dmatrix front = m;
    // Without an outcome argument, outcome 0 is the one kept.
    EXPECT_EQ(front.RemoveDimension(0), 0);
    ExpectTable(front, {3, 2}, {0, 1, 2, 3, 4, 5});
}

TEST(DmatrixSlice, BadArgumentsAndTheOneDimensionalTable) {
    KVR_Dmatrix m = TableOf({2, 3});
    const std::pair<int, int> bad[] = {{-1, 0}, {2, 0}, {0, 2}, {1, -1}, {1, 3}};
    for (const auto& [dim, outcome] : bad) {
        KVR_Dmatrix out = TableOf({1});
        EXPECT_EQ(m.ExtractSlice(dim, outcome, out), kOutOfRange);
        ExpectTable(out, {}, {});  // out is emptied even on failure
        EXPECT_EQ(m.RemoveDimension(dim, outcome), kOutOfRange);
        ExpectTable(m, {2, 3}, {0, 1, 2, 3, 4, 5});
    }

    // Removing the only dimension leaves no table to describe. GetSliceData succeeds without
    // writing its outputs, while ExtractSlice and RemoveDimension produce the empty table. The
    // outcome is still checked first: 3 is refused for a line of three cells.
    KVR_Dmatrix line = TableOf({3}, {7, 8, 9});
    KVR_intArray dims = IntsOf({42});
    KVR_doubleArray cells = DoublesOf({4.2});
    EXPECT_EQ(line.GetSliceData(0, 1, dims, cells), 0);
    EXPECT_EQ(dims[0], 42);  // outputs untouched
    EXPECT_EQ(cells[0], 4.2);
    KVR_Dmatrix out = TableOf({2});
    EXPECT_EQ(line.ExtractSlice(0, 1, out), 0);
    ExpectTable(out, {}, {});
    EXPECT_EQ(line.RemoveDimension(0, 3), kOutOfRange);
    EXPECT_EQ(line.RemoveDimension(0, 1), 0);
    ExpectTable(line, {}, {});
}

TEST(DmatrixReduce, FixesEveryDimensionWithACoordinate) {
    struct Case {
        Ints coords;
        int status;
        Ints dims;
        Doubles cells;
    };
    // Sizes (2, 3, 2), cells 0 .. 11.
    const Case cases[] = {
        {{-1, -1, -1}, 0, {2, 3, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {{1, -1, 0}, 0, {3}, {6, 8, 10}},
        {{-1, 2, -1, 5}, 0, {2, 2}, {4, 5, 10, 11}},
        {{1, 2, 1}, 0, {}, {}},  // the last dimension removed leaves an empty table
        {{0, -1}, kOutOfRange, {1}, {5}},
        {{0, 3, -1}, kOutOfRange, {1}, {5}},
    };
    const KVR_Dmatrix m = TableOf({2, 3, 2});
    for (const Case& c : cases) {
        // The last two rows expect this single cell to survive: unlike ExtractSlice, a failed
        // Reduce leaves its output alone.
        KVR_Dmatrix out = TableOf({1}, {5});
        EXPECT_EQ(m.Reduce(IntsOf(c.coords), out), c.status);
        ExpectTable(out, c.dims, c.cells);
    }
    KVR_Dmatrix self = TableOf({2, 3});
    // Source and output are the same table here, so the result must not be written over cells
    // still to be read.
    EXPECT_EQ(self.Reduce(IntsOf({-1, 1}), self), 0);
    ExpectTable(self, {2}, {1, 4});
}

TEST(DmatrixMarginalize, WeightedSumOverOneDimension) {
    struct Case {
        int dim;
        Doubles weights;
        Ints dims;
        Doubles cells;
    };
    // Sizes (2, 3, 2), cells 0 .. 11.
    const Case cases[] = {
        {0, {1, 1}, {3, 2}, {6, 8, 10, 12, 14, 16}},
        {1, {1, 0, 2}, {2, 2}, {8, 11, 26, 29}},
        {2, {0.5, 0.5, 99}, {2, 3}, {0.5, 2.5, 4.5, 6.5, 8.5, 10.5}},
    };
    for (const Case& c : cases) {
        const KVR_Dmatrix m = TableOf({2, 3, 2});
        KVR_Dmatrix out;
        EXPECT_EQ(m.Marginalize(c.dim, DoublesOf(c.weights), out), 0);
        ExpectTable(out, c.dims, c.cells);
        KVR_Dmatrix inPlace = m;
        EXPECT_EQ(inPlace.Marginalize(c.dim, DoublesOf(c.weights)), 0);
        ExpectTable(inPlace, c.dims, c.cells);
    }

    KVR_Dmatrix m = TableOf({2, 3});
    EXPECT_EQ(m.Marginalize(2, DoublesOf({1, 1})), kOutOfRange);
    EXPECT_EQ(m.Marginalize(1, DoublesOf({1, 1})), kOutOfRange);  // too few weights
    ExpectTable(m, {2, 3}, {0, 1, 2, 3, 4, 5});
    KVR_Dmatrix out;
    // The form with an output copies the table first and then works on the copy, so on failure the
    // output holds the unreduced table.
    EXPECT_EQ(m.Marginalize(-1, DoublesOf({1}), out), kOutOfRange);
    ExpectTable(out, {2, 3}, {0, 1, 2, 3, 4, 5});  // out is the copy of this

    KVR_Dmatrix line = TableOf({3});
    EXPECT_EQ(line.Marginalize(0, DoublesOf({1, 1, 1}), out), 0);
    ExpectTable(out, {}, {});
    // For a one-dimensional table the result is empty whatever the weights, and even an empty
    // weight list is accepted.
    EXPECT_EQ(line.Marginalize(0, KVR_doubleArray()), 0);
    ExpectTable(line, {}, {});
}

// The definition of multiply-and-marginalise, cell by cell.
KVR_Dmatrix SlowMultiplyAndMarginalize(const KVR_Dmatrix& m, int dim, const KVR_Dmatrix& other,
                                       const Ints& map) {
    Ints sizes = DimsOf(m);
    Ints resultSizes = sizes;
    // The summed dimension disappears from the result; the others keep their order.
    resultSizes.erase(resultSizes.begin() + dim);
    KVR_Dmatrix result = TableOf(resultSizes);
    // Entry i of map tells which dimension of m dimension i of other runs along. The first entry
    // naming dim is the one summed over. The loop has no bound, so map must contain dim.
    int p = 0;
    while (map[p] != dim) ++p;
    int r = 0;
    for (Ints c : AllCoordinates(sizes)) {
        // Each result cell belongs to one setting of the other coordinates. Taking only tuples
        // with 0 at dim visits each setting once and in the flat order of the result, which is why
        // r can simply count up.
        if (c[dim] != 0) continue;
        double sum = 0;
        for (int k = 0; k < sizes[dim]; ++k) {
            Ints here = c;
            here[dim] = k;
            Ints there(map.size());
            // Coordinates of other come from c, where dim is 0; only position p then follows k.
            // With map (0, 0) and dim 0 the second coordinate therefore stays at 0 during the sum.
            for (size_t i = 0; i < map.size(); ++i) there[i] = c[map[i]];
            there[p] = k;
            sum += CellAt(m, here) * CellAt(other, there);
        }
        result[r++] = sum;
    }
    return result;
}

TEST(DmatrixMultiplyAndMarginalize, MatchesTheCellByCellDefinition) {
    struct Case {
        Ints sizes;
        int dim;
        Ints otherSizes;
        Ints map;
    };
    const Case cases[] = {
        {{2, 3, 4}, 1, {3}, {1}},
        {{2, 3, 4}, 0, {4, 2}, {2, 0}},
        {{2, 3, 4}, 2, {4, 3, 2}, {2, 1, 0}},
        {{2, 3, 4}, 1, {2, 3, 4}, {0, 1, 2}},
        {{3, 2, 2, 3}, 3, {3, 2, 3}, {3, 2, 0}},
        {{3, 3}, 0, {3, 3}, {0, 0}},  // two dimensions of other on one of this table
        {{3, 3}, 1, {3, 3}, {1, 1}},
        {{3, 3}, 1, {3, 3, 3}, {0, 1, 0}},  // a diagonal of other along dimension 0
    };
    for (const Case& c : cases) {
        KVR_Dmatrix m = TableOf(c.sizes);
        KVR_Dmatrix other = TableOf(c.otherSizes);
        // The values cycle through 0.5, 2.5, 4.5, 1.5 and 3.5. Uneven steps make swapped
        // dimensions visible, and halves times whole numbers add up exactly in a double, so the
        // results can be compared without a tolerance.
        for (int i = 0; i < other.GetNumberOfItems(); ++i) other[i] = 0.5 + (i * 7) % 5;
        KVR_Dmatrix expected = SlowMultiplyAndMarginalize(m, c.dim, other, c.map);
        EXPECT_EQ(m.MultiplyAndMarginalize(c.dim, other, IntsOf(c.map)), 0);
        ExpectTable(m, DimsOf(expected), CellsOf(expected));
    }
}

TEST(DmatrixMultiplyAndMarginalize, MismatchedOperandsAreRefused) {
    struct Case {
        int dim;
        Ints otherSizes;
        Ints map;
    };
    // Sizes are (2, 3, 4) throughout, so a partner for dimension 1 needs size 3.
    const Case cases[] = {
        {3, {3}, {1}},        // dim outside the table
        {1, {3}, {1, 0}},     // map longer than other's dimensions
        {1, {2}, {1}},        // size differs
        {1, {2}, {0}},        // dim not in the map
        {1, {3, 2}, {1, 7}},  // map names no dimension
        {1, {3, 2}, {1, -1}},
    };
    for (const Case& c : cases) {
        KVR_Dmatrix m = TableOf({2, 3, 4});
        EXPECT_EQ(m.MultiplyAndMarginalize(c.dim, TableOf(c.otherSizes), IntsOf(c.map)),
                  kOutOfRange);
        EXPECT_EQ(DimsOf(m), (Ints{2, 3, 4}));
        // The last cell still holds its own index, so the refused call did not rewrite the end of
        // the table.
        EXPECT_EQ(m[23], 23);
    }
    KVR_Dmatrix line = TableOf({3});
    // Summing out the only dimension gives an empty table, not a table with the single sum in it.
    EXPECT_EQ(line.MultiplyAndMarginalize(0, TableOf({3}), IntsOf({0})), 0);
    ExpectTable(line, {}, {});
}

// ---- Shape changes ----

TEST(DmatrixShape, OutcomesAndDimensionsAreAddedWhereAsked) {
    struct Case {
        const char* what;
        Ints sizes;
        Doubles cells;
        // A plain function pointer is enough because the lambdas in the rows capture nothing.
        int (*edit)(KVR_Dmatrix&);
        Ints dims;
        Doubles expected;
    };
    // New outcomes are filled with 0, while a new dimension repeats the existing cells along
    // itself: adding size 3 at position 1 turns the pair 1, 2 into 1, 2, 1, 2, 1, 2. Shifting up
    // from outcome 0 with 9 turns 1, 2, 3 into 9, 1, 2 and drops the last cell; shifting down
    // gives 2, 3, 0.
    const Case cases[] = {
        {"AddOutcome(0)",
         {2, 2},
         {1, 2, 3, 4},
         [](KVR_Dmatrix& m) { return m.AddOutcome(0); },
         {3, 2},
         {1, 2, 3, 4, 0, 0}},
        {"AddOutcome(1)",
         {2, 2},
         {1, 2, 3, 4},
         [](KVR_Dmatrix& m) { return m.AddOutcome(1); },
         {2, 3},
         {1, 2, 0, 3, 4, 0}},
        {"AddDimension(0, 2)",
         {2},
         {5, 6},
         [](KVR_Dmatrix& m) { return m.AddDimension(0, 2); },
         {2, 2},
         {5, 6, 5, 6}},
        {"AddDimension(1, 2)",
         {2},
         {5, 6},
         [](KVR_Dmatrix& m) { return m.AddDimension(1, 2); },
         {2, 2},
         {5, 5, 6, 6}},
        {"AddDimension(1, 3) inside",
         {2, 2},
         {1, 2, 3, 4},
         [](KVR_Dmatrix& m) { return m.AddDimension(1, 3); },
         {2, 3, 2},
         {1, 2, 1, 2, 1, 2, 3, 4, 3, 4, 3, 4}},
        {"AddDimension(2) appends",
         {2},
         {5, 6},
         [](KVR_Dmatrix& m) { return m.AddDimension(2); },
         {2, 2},
         {5, 5, 6, 6}},
        {"ShrinkDimension(0)",
         {3, 2},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ShrinkDimension(0); },
         {2, 2},
         {1, 2, 3, 4}},
        {"ShrinkDimension(1)",
         {2, 3},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ShrinkDimension(1); },
         {2, 2},
         {1, 2, 4, 5}},
        {"ShiftDataUpwards(1, 0, 9)",
         {2, 3},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ShiftDataUpwards(1, 0, 9); },
         {2, 3},
         {9, 1, 2, 9, 4, 5}},
        {"ShiftDataUpwards(0, 1, 9)",
         {3, 2},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ShiftDataUpwards(0, 1, 9); },
         {3, 2},
         {1, 2, 9, 9, 3, 4}},
        {"FillDimension(1, 2)",
         {2, 3},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.FillDimension(1, 2); },
         {2, 3},
         {1, 2, 0, 4, 5, 0}},
        {"ShiftDataDownwards(1, 0)",
         {2, 3},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ShiftDataDownwards(1, 0); },
         {2, 3},
         {2, 3, 0, 5, 6, 0}},
        {"ShiftDataDownwards(0, 1)",
         {3, 2},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ShiftDataDownwards(0, 1); },
         {3, 2},
         {1, 2, 5, 6, 0, 0}},
        {"ResizeDimension to the same size",
         {2, 3},
         {1, 2, 3, 4, 5, 6},
         [](KVR_Dmatrix& m) { return m.ResizeDimension(1, 3); },
         {2, 3},
         {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVR_Dmatrix m = TableOf(c.sizes, c.cells);
        EXPECT_EQ(c.edit(m), 0);
        ExpectTable(m, c.dims, c.expected);
    }
}

TEST(DmatrixShape, InsertAndRemoveAnOutcomeInPairs) {
    // Sizes (2, 3, 2): insert outcome 1 of the middle dimension filled with -1, then remove it.
    KVR_Dmatrix m = TableOf({2, 3, 2});
    ASSERT_EQ(m.AddOutcome(1), 0);
    // Inserting takes two steps in this order. AddOutcome first makes an empty last outcome, so
    // the upward shift pushes out only that one. Shifting first would lose real cells.
    ASSERT_EQ(m.ShiftDataUpwards(1, 1, -1), 0);
    ExpectTable(m, {2, 4, 2}, {0, 1, -1, -1, 2, 3, 4, 5, 6, 7, -1, -1, 8, 9, 10, 11});
    // Removal reverses the order: the downward shift overwrites outcome 1 and leaves the last one
    // spare, and only then can ShrinkDimension cut it off.
    ASSERT_EQ(m.ShiftDataDownwards(1, 1), 0);
    ASSERT_EQ(m.ShrinkDimension(1), 0);
    ExpectTable(m, {2, 3, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
}

TEST(DmatrixShape, BadArgumentsChangeNothing) {
    struct Case {
        const char* what;
        int (*edit)(KVR_Dmatrix&);
    };
    const Case cases[] = {
        {"AddDimension pos < 0", [](KVR_Dmatrix& m) { return m.AddDimension(-1, 2); }},
        {"AddDimension pos > n", [](KVR_Dmatrix& m) { return m.AddDimension(3, 2); }},
        {"AddDimension size 0", [](KVR_Dmatrix& m) { return m.AddDimension(0, 0); }},
        {"AddOutcome", [](KVR_Dmatrix& m) { return m.AddOutcome(2); }},
        {"ShrinkDimension of size 1", [](KVR_Dmatrix& m) { return m.ShrinkDimension(0); }},
        {"ShrinkDimension", [](KVR_Dmatrix& m) { return m.ShrinkDimension(-1); }},
        {"ShiftDataUpwards pos", [](KVR_Dmatrix& m) { return m.ShiftDataUpwards(1, 3, 0); }},
        {"ShiftDataUpwards dim", [](KVR_Dmatrix& m) { return m.ShiftDataUpwards(2, 0, 0); }},
        {"ShiftDataDownwards", [](KVR_Dmatrix& m) { return m.ShiftDataDownwards(1, -1); }},
        {"ResizeDimension size", [](KVR_Dmatrix& m) { return m.ResizeDimension(1, 0); }},
        {"ResizeDimension dim", [](KVR_Dmatrix& m) { return m.ResizeDimension(2, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Dimension 0 has size 1 so that shrinking it would leave no outcome, which is refused.
        // Position 3 is beyond the append position 2.
        KVR_Dmatrix m = TableOf({1, 3}, {1, 2, 3});
        EXPECT_EQ(c.edit(m), kOutOfRange);
        ExpectTable(m, {1, 3}, {1, 2, 3});
    }
}

TEST(DmatrixShape, EmptyTablesAndResizing) {
    KVR_Dmatrix m;
    EXPECT_EQ(m.AddDimension(1, 3), kOutOfRange);
    // An empty table accepts a dimension at position 0 only, and goes from no cells to three.
    EXPECT_EQ(m.AddDimension(0, 3), 0);
    EXPECT_EQ(DimsOf(m), (Ints{3}));
    EXPECT_EQ(m.GetNumberOfItems(), 3);
    EXPECT_EQ(KVR_Dmatrix().AddOutcome(0), kOutOfRange);

    KVR_Dmatrix r = TableOf({2, 3});
    EXPECT_EQ(r.ResizeDimension(1, 5), 0);
    EXPECT_EQ(DimsOf(r), (Ints{2, 5}));
    EXPECT_EQ(StridesOf(r), (Ints{5, 1}));
    EXPECT_EQ(r.GetNumberOfItems(), 10);
}

// The definition of a dimension permutation, cell by cell.
KVR_Dmatrix SlowPermute(const KVR_Dmatrix& m, const Ints& perm) {
    Ints sizes = DimsOf(m);
    Ints newSizes(perm.size());
    // Entry i of perm names the old dimension that ends up at place i, so the new size there is
    // the old size of perm[i].
    for (size_t i = 0; i < perm.size(); ++i) newSizes[i] = sizes[perm[i]];
    KVR_Dmatrix result = TableOf(newSizes);
    int r = 0;
    for (const Ints& c : AllCoordinates(newSizes)) {
        Ints old(perm.size());
        // Turns new coordinates back into old ones by writing c[i] to place perm[i]. Reading
        // c[perm[i]] instead would apply the inverse order.
        for (size_t i = 0; i < perm.size(); ++i) old[perm[i]] = c[i];
        result[r++] = CellAt(m, old);
    }
    return result;
}

TEST(DmatrixReorder, DimensionsMoveWithTheirCells) {
    // The last order is the one that tells the directions apart: the other four are their own
    // inverses and would pass either way.
    const Ints perms[] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}, {0, 3, 1, 2}};
    for (const Ints& perm : perms) {
        KVR_Dmatrix m = TableOf({2, 3, 4, 5});
        KVR_Dmatrix expected = SlowPermute(m, perm);
        EXPECT_EQ(m.ChangeOrderOfDimensions(IntsOf(perm)), 0);
        ExpectTable(m, DimsOf(expected), CellsOf(expected));
    }
    KVR_Dmatrix m = TableOf({2, 3});
    EXPECT_EQ(m.ChangeOrderOfDimensions(IntsOf({1, 0})), 0);
    // Swapping the dimensions of a (2, 3) table transposes it: the new first row is the old first
    // column, cells 0 and 3.
    ExpectTable(m, {3, 2}, {0, 3, 1, 4, 2, 5});

    // In turn too short, repeated, out of range, too long and negative: an order must name each
    // dimension exactly once.
    const Ints bad[] = {{0}, {0, 0}, {1, 2}, {0, 1, 2}, {-1, 0}};
    for (const Ints& perm : bad) {
        KVR_Dmatrix t = TableOf({2, 3});
        EXPECT_EQ(t.ChangeOrderOfDimensions(IntsOf(perm)), kOutOfRange);
        ExpectTable(t, {2, 3}, {0, 1, 2, 3, 4, 5});
    }
    KVR_Dmatrix empty;
    EXPECT_EQ(empty.ChangeOrderOfDimensions(KVR_intArray()), 0);
}

TEST(DmatrixReorder, OutcomesOfOneDimensionMoveWithTheirCells) {
    KVR_Dmatrix m = TableOf({2, 3, 2});
    EXPECT_EQ(m.ChangeOrderWithinDimension(1, IntsOf({2, 0, 1})), 0);
    // Entry i names the old outcome that moves to i. Outcome 2 comes first, so its cells 4 and 5
    // lead the first block, and 10 and 11 lead the second.
    ExpectTable(m, {2, 3, 2}, {4, 5, 0, 1, 2, 3, 10, 11, 6, 7, 8, 9});
    KVR_Dmatrix last = TableOf({2, 3});
    EXPECT_EQ(last.ChangeOrderWithinDimension(1, IntsOf({1, 2, 0})), 0);
    ExpectTable(last, {2, 3}, {1, 2, 0, 4, 5, 3});

    struct Case {
        int dim;
        Ints order;
    };
    // The dimension must exist, and the order must list each of its three outcomes once.
    const Case bad[] = {{2, {0, 1}},       {-1, {0, 1}},   {1, {0, 1}},
                        {1, {0, 1, 2, 3}}, {1, {0, 0, 1}}, {1, {0, 1, 3}}};
    for (const Case& c : bad) {
        KVR_Dmatrix t = TableOf({2, 3});
        EXPECT_EQ(t.ChangeOrderWithinDimension(c.dim, IntsOf(c.order)), kOutOfRange);
        ExpectTable(t, {2, 3}, {0, 1, 2, 3, 4, 5});
    }
}

}  // namespace

namespace {

TEST(DmatrixGrowthBudget, ShapeChangesDrawOnTheInnermostBudget) {
    KVR_Dmatrix m;
    int sizes[] = {2, 3};
    {
        KVR_Dmatrix::GrowthBudget outer(100);
        EXPECT_EQ(m.Setup(sizes, 2), 0);  // 6 cells
        // A shape change is charged for the full size of the new table, here 2 * 3 = 6 cells.
        EXPECT_EQ(outer.Remaining(), 94);
        {
            KVR_Dmatrix::GrowthBudget inner(10);
            // Twelve cells exceed the inner limit of 10. The refused request costs nothing, which
            // is why the 9 cells of the next call still fit and leave 1.
            EXPECT_EQ(m.AddDimension(0, 2), kOutOfMemory);  // 12 cells
            EXPECT_EQ(m.GetNumberOfItems(), 6);             // unchanged
            EXPECT_EQ(m.AddOutcome(0), 0);                  // 9 cells
            EXPECT_EQ(inner.Remaining(), 1);
        }
        // What was spent under the inner budget is not charged to the outer one, which comes back
        // into force with its 94 cells.
        EXPECT_EQ(outer.Remaining(), 94);
        EXPECT_EQ(m.ResizeDimension(1, 40), kOutOfMemory);  // 3 x 40 cells exceed 94
        // The table is now (3, 3), so this needs 3 * 30 = 90 cells and leaves 4.
        EXPECT_EQ(m.ResizeDimension(1, 30), 0);
        EXPECT_EQ(outer.Remaining(), 4);
    }
    EXPECT_EQ(m.AddDimension(0, 1000), 0);  // no budget in force
}

TEST(DmatrixGrowthBudget, HoldsOnlyForTheThreadThatMadeIt) {
    int sizes[] = {4, 4};
    // Made before the thread starts and alive until the end of the test, so it is in force here
    // while the other thread runs.
    KVR_Dmatrix::GrowthBudget tight(10);
    int otherThread = -1;
    std::thread([&] {
        KVR_Dmatrix m;
        // Joining right after the start makes this write visible before the value is read below.
        otherThread = m.Setup(sizes, 2);  // 16 cells, under no budget on this thread
    }).join();
    EXPECT_EQ(otherThread, 0);
    KVR_Dmatrix m;
    // The same 16 cells are refused on this thread, and the remaining 10 stay unspent.
    EXPECT_EQ(m.Setup(sizes, 2), kOutOfMemory);
    EXPECT_EQ(tight.Remaining(), 10);
}

}  // namespace
