/*
 * Checks the test that a list of n values holds each index from 0 to n - 1 once. The pointer form
 * reads just the first n values, while the list form also demands that the list has exactly n
 * items.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/int_array.h"
#include "core/base/permutation.h"
#include "core/base/status_codes.h"

namespace {

TEST(PermutationCheck, EachIndexOnceAndNothingElse) {
    struct Case {
        std::vector<int> values;
        int n;
        int expected;
    };
    const Case cases[] = {
        {{2, 0, 1}, 3, kNoError},    {{0}, 1, kNoError},
        {{}, 0, kNoError},           {{1, 1, 0}, 3, kOutOfRange},  // a repeat leaves an index out
        {{0, 3, 1}, 3, kOutOfRange}, {{0, -1, 1}, 3, kOutOfRange},
        {{1, 0, 9}, 2, kNoError},  // only the first n values count
    };
    for (const Case& c : cases)
        EXPECT_EQ(vorne::CheckPermutation(c.values.data(), c.n), c.expected) << c.n;
}

TEST(PermutationCheck, WholeListMustHaveTheCount) {
    KVR_intArray order;
    for (int v : {1, 0, 2}) order.Add(v);
    EXPECT_EQ(vorne::CheckPermutationList(order, 3), kNoError);
    // The first two values, 1 and 0, would pass for n = 2, so it is the count of three that gets
    // refused.
    EXPECT_EQ(vorne::CheckPermutationList(order, 2), kOutOfRange);
    EXPECT_EQ(vorne::CheckPermutationList(order, 4), kOutOfRange);
    EXPECT_EQ(vorne::CheckPermutation(order, 3), kNoError);
}

}  // namespace
