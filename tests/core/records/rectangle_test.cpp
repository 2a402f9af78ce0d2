/*
 * Checks how KVR_rectangle copies and merges, and how KVR_rectangleArray grows and answers bad
 * indices. An unready source is refused where a status can be returned and becomes a ready zero
 * rectangle where it cannot, as in construction.
 */
#include <gtest/gtest.h>

#include "core/base/status_codes.h"
#include "core/records/rectangle.h"

namespace {

// A rectangle whose ready bit is clear, as a copy source that must be refused.
struct UnreadyRectangle : KVR_rectangle {
    UnreadyRectangle() : KVR_rectangle(1, 2, 3, 4) { ClearReady(); }
};

TEST(RectangleCopy, TakesFieldsFromReadySourcesOnly) {
    KVR_rectangle r(10, 20, 30, 40);
    KVR_rectangle copy(r);
    EXPECT_EQ(copy, r);
    EXPECT_TRUE(copy.IsReady());

    UnreadyRectangle unready;
    KVR_rectangle fromUnready(unready);
    EXPECT_EQ(fromUnready, KVR_rectangle());
    EXPECT_TRUE(fromUnready.IsReady());
    EXPECT_EQ(copy.Assign(unready), kNotReady);
    EXPECT_EQ(copy, r);
    EXPECT_EQ(copy.MergeSize(unready), kNotReady);
}

TEST(RectangleMerge, FillsOnlyZeroWidthOrHeight) {
    KVR_rectangle r(5, 6, 0, 12);
    EXPECT_EQ(r.MergeSize(KVR_rectangle(1, 1, 76, 36)), 0);
    EXPECT_EQ(r, KVR_rectangle(5, 6, 76, 12));
}

TEST(RectangleArray, DefaultForBadIndicesAndGrowth) {
    KVR_rectangleArray list;
    EXPECT_TRUE(list.IsReady());
    EXPECT_EQ(list[0], KVR_rectangle());
    EXPECT_EQ(list.Add(KVR_rectangle(1, 2, 3, 4)), 0);
    EXPECT_EQ(list.GetSize(), 10);
    EXPECT_EQ(list.Add(UnreadyRectangle()), 0);  // appended as a zero rectangle
    EXPECT_EQ(list.NumItems(), 2);
    EXPECT_EQ(list[1], KVR_rectangle());

    // A bad index yields a writable reference, so the default has to be zeroed again before the
    // next access returns it.
    list[-1].Set(9, 9, 9, 9);  // writing through the default must not stick
    EXPECT_EQ(list[-1], KVR_rectangle());
    EXPECT_EQ(list[10], KVR_rectangle());

    // Two items plus nine make eleven, so the last Add passes the ten allocated slots and capacity
    // goes to 20. Index 10 holds the rectangle made with i = 8.
    for (int i = 0; i < 9; ++i) list.Add(KVR_rectangle(i, i, i, i));
    EXPECT_EQ(list.GetSize(), 20);
    EXPECT_EQ(list[0], KVR_rectangle(1, 2, 3, 4));
    EXPECT_EQ(list[10], KVR_rectangle(8, 8, 8, 8));

    KVR_rectangleArray copy(list);
    EXPECT_EQ(copy.NumItems(), 11);
    EXPECT_EQ(copy[10], KVR_rectangle(8, 8, 8, 8));
    list.CleanUp(0);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list[0], KVR_rectangle());
    EXPECT_EQ(copy[0], KVR_rectangle(1, 2, 3, 4));
}

}  // namespace
