// Scaling a vector to a distribution, and the forward samplers' draw from a row.
#include <gtest/gtest.h>

#include <vector>

#include "inference/sampling/sampling_support.h"

namespace {

// Checks the in-place scaling of a vector and the choice of an outcome from a row and a number u.
// A sum of 0 asks NormalizeVector to add up the entries itself, and it returns the divisor used; a
// vector without mass stays as it is.
TEST(NormalizeVectorTest, DividesByTheSumGivenOrItsOwn) {
    struct Case {
        std::vector<double> values;
        double sum;
        std::vector<double> expected;
        double used;
    } cases[] = {
        {{1, 3}, 0.0, {0.25, 0.75}, 4.0},
        {{1, 3}, 2.0, {0.5, 1.5}, 2.0},
        {{0, 0, 0}, 0.0, {0, 0, 0}, 0.0},
        {{}, 0.0, {}, 0.0},
    };
    for (Case& k : cases) {
        EXPECT_EQ(k.used,
                  NormalizeVector(k.values.data(), static_cast<int>(k.values.size()), k.sum));
        EXPECT_EQ(k.expected, k.values);
    }
}

TEST(DrawFromRowTest, TheFirstRunningSumAboveTheDrawAndNeverAnImpossibleOutcome) {
    struct Case {
        const char* what;
        std::vector<double> row;
        double u;
        int expected;
    } cases[] = {
        {"strictly above", {0.5, 0.5}, 0.5, 1},
        {"a zero entry is passed", {0, 0.5, 0.5}, 0.0, 1},
        {"u = 1 on a row summing to 1: the last possible outcome", {0.5, 0.5, 0}, 1.0, 1},
        {"a row summing to less than u", {0.2, 0.3}, 0.9, 1},
        {"a row without mass", {0, 0, 0}, 0.3, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, vorne::DrawFromRow(k.row.data(), static_cast<int>(k.row.size()), k.u))
            << k.what;
}

}  // namespace
