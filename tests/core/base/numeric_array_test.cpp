/*
 * Checks the int and double arrays: when they leave their inline buffer, how they grow, and what
 * edits, searches, reordering, swaps and copies do at their limits. Two numbers matter throughout:
 * GetSize() is the count of allocated slots and NumItems() the count of those in use. Refused
 * edits report kOutOfRange.
 */
#include <gtest/gtest.h>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "tests/support/list_builders.h"

namespace {

using vorne_test::Ints;

TEST(IntArrayGrowth, StaysInlineUpToEightThenDoubles) {
    KVR_intArray a;
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_TRUE(a.UsesInlineBuffer());
    a.Add(1);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_TRUE(a.UsesInlineBuffer());
    // These eight adds bring the count to nine, one more than the inline buffer holds, so the size
    // doubles from 8 to 16 on the heap.
    for (int i = 2; i <= 9; ++i) a.Add(i);
    EXPECT_EQ(a.GetSize(), 16);
    EXPECT_FALSE(a.UsesInlineBuffer());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], i + 1);
}

TEST(IntArrayGrowth, SizedToThreeGrowsSixThenTwelve) {
    KVR_intArray a(3);
    // The fourth item doubles 3 to 6, which still fits the eight inline slots. The seventh item,
    // added below, doubles 6 to 12.
    for (int i = 0; i < 4; ++i) a.Add(i);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_TRUE(a.UsesInlineBuffer());
    for (int i = 0; i < 3; ++i) a.Add(i);
    EXPECT_EQ(a.GetSize(), 12);
}

TEST(DoubleArrayGrowth, FourInlineThenHeapOfEight) {
    KVR_doubleArray a;
    a.Add(0.5);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_TRUE(a.UsesInlineBuffer());
    for (int i = 0; i < 4; ++i) a.Add(i);
    EXPECT_EQ(a.GetSize(), 8);
    EXPECT_FALSE(a.UsesInlineBuffer());
    EXPECT_EQ(a[0], 0.5);
}

TEST(IntArrayEdits, BoundsOfInsertDeleteAndCounts) {
    KVR_intArray a = Ints({1, 2, 3});
    EXPECT_EQ(a.Insert(3, 4), 0);  // at numItems appends
    // With four items the positions 0 to 4 are open for insertion, so 5 would leave a gap.
    EXPECT_EQ(a.Insert(5, 9), kOutOfRange);
    EXPECT_EQ(a.NumItems(), 4);
    EXPECT_EQ(a[3], 4);

    KVR_intArray empty;
    EXPECT_EQ(empty.Delete(0), kOutOfRange);
    EXPECT_EQ(empty.NumItems(), 0);

    // A negative count and one above the allocation both end at the allocated size.
    a.SetNumberOfItems(-1);
    EXPECT_EQ(a.NumItems(), a.GetSize());
    a.SetNumberOfItems(a.GetSize() + 5);
    EXPECT_EQ(a.NumItems(), a.GetSize());

    KVR_intArray b = Ints({7, 7, 7});
    EXPECT_EQ(b.SetSize(b.GetSize()), 0);
    EXPECT_EQ(b.NumItems(), 0);
    EXPECT_EQ(b[0], 7);  // same size keeps the contents
    EXPECT_EQ(b.SetSize(-1), kOutOfRange);
}

TEST(IntArraySearch, FirstOfEqualItemsAndAbsence) {
    KVR_intArray a = Ints({5, 6, 5});
    EXPECT_EQ(a.FindPosition(5), 0);
    EXPECT_EQ(a.FindPosition(9), kOutOfRange);
    EXPECT_EQ(KVR_intArray().FindPosition(0), kOutOfRange);
    EXPECT_EQ(a.AddExclusive(6), kOutOfRange);
    // Only the first 5 goes, and the 6 moves down to position 0.
    EXPECT_EQ(a.DeleteByContent(5), 0);
    EXPECT_EQ(a[0], 6);
    EXPECT_EQ(a.DeleteByContent(42), kOutOfRange);
}

TEST(ArrayChangeOrder, GathersByPermutationAndRefusesNonBijections) {
    struct Case {
        std::initializer_list<int> perm;
        int status;
        std::vector<int> expected;
    };
    // Slot i receives the old item perm[i]: {2, 0, 1} turns 10, 11, 12 into 12, 10, 11. The
    // opposite reading would give 11, 12, 10. A refused order leaves the array as it was.
    const Case cases[] = {
        {{2, 0, 1}, 0, {12, 10, 11}},
        {{0, 0, 1}, kOutOfRange, {10, 11, 12}},
        {{0, 1, 3}, kOutOfRange, {10, 11, 12}},
        {{0, 1}, kOutOfRange, {10, 11, 12}},
    };
    for (const Case& c : cases) {
        KVR_intArray a = Ints({10, 11, 12});
        EXPECT_EQ(a.ChangeOrder(Ints(c.perm)), c.status);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], c.expected[i]);
    }
    KVR_doubleArray d;
    d.Add(0.1);
    d.Add(0.2);
    EXPECT_EQ(d.ChangeOrder(Ints({1, 0})), 0);
    EXPECT_EQ(d[0], 0.2);
}

TEST(ArraySwap, InlineAndHeapExchangeKeepsOwnBuffersValid) {
    KVR_intArray small = Ints({1, 2});
    KVR_intArray big;
    // Twenty items force this side onto the heap while the other stays inline, so the swap has to
    // exchange two kinds of storage.
    for (int i = 0; i < 20; ++i) big.Add(100 + i);
    small.Swap(big);
    EXPECT_EQ(small.NumItems(), 20);
    EXPECT_EQ(small[19], 119);
    EXPECT_EQ(big.NumItems(), 2);
    EXPECT_TRUE(big.UsesInlineBuffer());
    EXPECT_EQ(big[1], 2);
    big.Add(3);  // the inline buffer is its own
    EXPECT_EQ(big[2], 3);
}

TEST(ArrayCopy, DeepCopyOfAllSlots) {
    KVR_doubleArray a;
    for (int i = 0; i < 6; ++i) a.Add(i * 0.5);
    KVR_doubleArray b(a);
    a[0] = 9;
    EXPECT_EQ(b[0], 0.0);
    EXPECT_EQ(b.NumItems(), 6);
    KVR_doubleArray c;
    EXPECT_EQ(c.Assign(b), 0);
    EXPECT_EQ(c[5], 2.5);
}

}  // namespace
