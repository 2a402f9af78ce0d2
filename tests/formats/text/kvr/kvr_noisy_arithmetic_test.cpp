/*
 * Checks two static helpers of the speaker on plain arrays, without a network or a file. One turns
 * a part of a strengths list into a rank for each outcome, the other mirrors the rows of a
 * probability table, and both report bad input through their status.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "tests/support/list_builders.h"

namespace {

using vorne_test::Ints;

std::vector<int> Items(const KVR_intArray& a) {
    std::vector<int> out;
    for (int i = 0; i < a.NumItems(); ++i) out.push_back(a[i]);
    return out;
}

TEST(KvrStrengths, RanksOfEachParentPart) {
    struct Case {
        std::vector<int> list;
        int start;
        int count;
        int status;
        std::vector<int> ranks;
    };
    // The list names outcomes in order, and the result gives each outcome its position: in {2, 0,
    // 1} outcome 0 stands at position 1, outcome 1 at 2 and outcome 2 at 0, hence {1, 2, 0}.
    const Case cases[] = {
        {{1, 0, 0, 1}, 0, 2, 0, {1, 0}},  // first parent of two binary ones
        {{1, 0, 0, 1}, 2, 2, 0, {0, 1}},  // the second
        {{2, 0, 1}, 0, 3, 0, {1, 2, 0}},
        {{0, 0}, 0, 2, kSyntaxError, {}},     // outcome 1 missing
        {{0, 2}, 0, 2, kSyntaxError, {}},     // an index outside the parent
        {{0}, 0, 2, kSyntaxError, {}},        // the list ends inside the part
        {{1, 1, 0}, 0, 2, kSyntaxError, {}},  // 0 only beyond the part: no permutation
        {{5}, 1, 0, 0, {}},                   // a parent without outcomes takes nothing
    };
    for (const Case& c : cases) {
        KVR_intArray ranks;
        EXPECT_EQ(KVR_kvrSpeaker::StrengthRanks(Ints(c.list), c.start, c.count, ranks), c.status);
        // A refused list promises nothing about the output, so ranks are compared on success
        // alone.
        if (!c.status) {
            EXPECT_EQ(Items(ranks), c.ranks);
        }
    }
}

TEST(KvrNoisyAnd, ColumnsAreReversedRowByRow) {
    KVR_doubleArray numbers;
    for (double x : {0.1, 0.2, 0.7, 0.3, 0.3, 0.4}) numbers.Add(x);
    KVR_doubleArray out;
    ASSERT_EQ(KVR_kvrSpeaker::ReverseColumns(numbers, 2, 3, out), 0);
    const double expected[] = {0.7, 0.2, 0.1, 0.4, 0.3, 0.3};
    ASSERT_EQ(out.NumItems(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(out[i], expected[i]);
    // 2 x 2 is 4, not the 6 numbers given; 3 x 2 fits again.
    EXPECT_EQ(KVR_kvrSpeaker::ReverseColumns(numbers, 2, 2, out), kOutOfRange);
    EXPECT_EQ(KVR_kvrSpeaker::ReverseColumns(numbers, 3, 2, out), 0);
}

}  // namespace
