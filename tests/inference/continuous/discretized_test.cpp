// The discretised conversion: the interval of an evidence value, beliefs and propagated
// evidence carried back, cached tables, and a failing update of the copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/base/status_codes.h"
#include "inference/continuous/discretized.h"
#include "tests/inference/continuous/equation_fixture.h"

namespace vorne_test {
namespace {

class DiscretizedTest : public EquationNetworkTest {
  protected:
    void SetUp() override { net.SetDiscretize(1); }
    // Range [0, 3] split at 1 and 2.
    void Thirds(int h) {
        Eq(h)->SetBounds(0.0, 3.0);
        ASSERT_EQ(0, Eq(h)->SetDiscIntervals({{"i0", 1.0}, {"i1", 2.0}, {"i2", 3.0}}));
    }
    std::vector<double> Beliefs(int h) { return Value(h)->GetIntervalBeliefs(); }
};

TEST_F(DiscretizedTest, EvidenceFallsIntoTheIntervalAboveABound) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        int interval;
    };
    const Case cases[] = {{0.5, 0}, {1.0, 1}, {2.5, 2}, {7.0, 2}, {nan, 2}, {-4.0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        EXPECT_EQ(k.interval, vorne::EvidenceInterval({1.0, 2.0, 3.0}, k.x));
    }
    // Every interval possible for x, so that the copy accepts each evidence.
    int x = Equation("x", "x = Uniform(0, 3)");
    Thirds(x);
    int y = Equation("y", "y = x");
    Thirds(y);
    net.SetDiscSamples(500);
    for (const Case& k : {cases[0], cases[1], cases[2], cases[3]}) {
        SCOPED_TRACE(k.x);
        ASSERT_EQ(0, Value(x)->SetContinuousEvidence(k.x));
        ASSERT_EQ(0, net.UpdateBeliefs());
        std::vector<double> oneHot(3, 0.0);
        oneHot[static_cast<size_t>(k.interval)] = 1.0;
        EXPECT_EQ(oneHot, Beliefs(x));
        // y = x keeps the interval: the table is the identity, but for the draws that land
        // exactly on an upper bound (draws have 15 bits), which belong to the next interval.
        std::vector<double> beliefs = Beliefs(y);
        ASSERT_EQ(3u, beliefs.size());
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(oneHot[i], beliefs[i], 0.02) << i;
        EXPECT_EQ(-1.0, Mean(y));
    }
}

TEST_F(DiscretizedTest, AFixedIntervalComesBackAsItsMidpoint) {
    int x = Equation("x", "x = Uniform(0, 3)");
    Thirds(x);
    int y = Equation("y", "y = x");
    Thirds(y);
    net.SetDiscSamples(500);
    // Evidence on y forces x into interval 0 through the identity table: no x of [1, 3] gives
    // a y below 1, whatever the draws.
    ASSERT_EQ(0, Value(y)->SetContinuousEvidence(0.2));
    ASSERT_EQ(0, net.UpdateBeliefs());
    // The copy marks x as fixed by propagated evidence; x gets the midpoint of [0, 1].
    EXPECT_EQ(7, Value(x)->GetValueFlags() & 7);
    double v = 0.0;
    Value(x)->GetValue(&v);
    EXPECT_EQ(0.5, v);
    // y's own evidence comes back as the one-hot vector of its interval.
    EXPECT_EQ((std::vector<double>{1, 0, 0}), Beliefs(y));
}

TEST_F(DiscretizedTest, ASecondUpdateReusesTheTables) {
    int x = Equation("x", "x = Normal(1.5, 0.8)");
    Thirds(x);
    int w = Equation("w", "w = 2");  // no intervals: no copy, no value
    int y = Equation("y", "y = x + w * Normal(0, 0.3) - 0.5");
    Thirds(y);
    net.SetDiscSamples(2000);
    ASSERT_EQ(0, net.UpdateBeliefs());
    std::vector<double> first = Beliefs(y);
    ASSERT_EQ(3u, first.size());
    EXPECT_NEAR(1.0, first[0] + first[1] + first[2], 1e-9);
    EXPECT_FALSE(Valid(w));
    const KVR_Dmatrix* table = Eq(y)->GetDiscretizedTable();
    ASSERT_NE(nullptr, table);
    // Only the parent with intervals is a dimension of y's table.
    EXPECT_EQ(2, table->GetNumberOfDimensions());
    ASSERT_EQ(0, net.UpdateBeliefs());
    EXPECT_EQ(table, Eq(y)->GetDiscretizedTable());
    EXPECT_EQ(first, Beliefs(y));
}

TEST_F(DiscretizedTest, AFailingUpdateOfTheCopyWritesNothing) {
    // A loop: a to b and c, both to d. Polytree propagation refuses it.
    int a = Equation("a", "a = 1.5");
    int b = Equation("b", "b = a");
    int c = Equation("c", "c = a");
    int d = Equation("d", "d = (b + c) / 2");
    for (int h : {a, b, c, d}) Thirds(h);
    net.SetDiscSamples(100);
    net.SetDefaultAlgorithm(2);
    int status = net.UpdateBeliefs();
    EXPECT_NE(0, status);
    for (int h : {a, b, c, d}) {
        EXPECT_FALSE(Valid(h)) << h;
        EXPECT_TRUE(Beliefs(h).empty()) << h;
    }
    net.SetDefaultAlgorithm(0);
    EXPECT_EQ(0, net.UpdateBeliefs());
    EXPECT_TRUE(Valid(d));
}

}  // namespace
}  // namespace vorne_test
