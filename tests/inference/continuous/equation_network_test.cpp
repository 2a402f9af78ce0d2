// The equation route: which method a network takes, the type checks, and the values of the
// deterministic and the sampling pass.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "inference/continuous/equation_network.h"
#include "tests/inference/continuous/equation_fixture.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

// No equation here draws a random number, so the results are compared exactly, the deviation is 0
// and no samples are kept.
TEST_F(EquationNetworkTest, DeterministicPassWritesMeanAndZeroDeviation) {
    int x = Equation("x", "x = 2");
    int y = Equation("y", "y = x * 3");
    EXPECT_EQ(0, net.UpdateBeliefs());
    EXPECT_TRUE(Valid(x));
    EXPECT_TRUE(Valid(y));
    EXPECT_EQ(2.0, Mean(x));
    EXPECT_EQ(6.0, Mean(y));
    EXPECT_EQ(0.0, Deviation(y));
    EXPECT_TRUE(Value(y)->GetSamples().empty());
    // The parent's value stays in the variable of the definition's own equation.
    EXPECT_EQ(6.0, KVR_SignedValue(*Eq(y)->GetEquation().GetRight()));
}

// The evidence 5 takes the place of x's own equation, which says 2, and travels on: y is 5 * 3 =
// 15.
TEST_F(EquationNetworkTest, DeterministicPassTakesTheEvidenceOfAParentlessNode) {
    int x = Equation("x", "x = 2");
    int y = Equation("y", "y = x * 3");
    ASSERT_EQ(0, Value(x)->SetContinuousEvidence(5.0));
    EXPECT_EQ(0, net.UpdateBeliefs());
    EXPECT_EQ(5.0, Mean(x));
    EXPECT_EQ(15.0, Mean(y));
    EXPECT_TRUE(Valid(y));
}

TEST_F(EquationNetworkTest, SamplingPassEstimatesMeanAndDeviation) {
    int x = Equation("x", "x = Normal(5, 1)");
    int y = Equation("y", "y = 2 * x");
    // With n = 10000 draws of deviation 1 the mean errs by about 1 / sqrt(n) = 0.01 and the
    // deviation by about 1 / sqrt(2n) = 0.007, the figures used below.
    net.SetNumSamples(10000);
    EXPECT_EQ(0, net.UpdateBeliefs());
    ASSERT_TRUE(Valid(x));
    ASSERT_TRUE(Valid(y));
    // Standard errors are 0.01 and 0.007 for x; five of them and more are allowed.
    EXPECT_NEAR(5.0, Mean(x), 0.05);
    EXPECT_NEAR(1.0, Deviation(x), 0.05);
    // y is held against the estimates for x, not against 10 and 2: both come from the same draws,
    // so the sampling error cancels and only rounding is left.
    EXPECT_NEAR(2 * Mean(x), Mean(y), 1e-9);
    EXPECT_NEAR(2 * Deviation(x), Deviation(y), 1e-9);
    const auto& xs = Value(x)->GetSamples();
    const auto& ys = Value(y)->GetSamples();
    ASSERT_EQ(10000u, xs.size());
    ASSERT_EQ(10000u, ys.size());
    // Samples with the same index belong to one pass through the network. Doubling is exact in
    // binary, hence the exact comparison; the stride of 997 looks at 11 of the 10000.
    for (size_t i = 0; i < xs.size(); i += 997) EXPECT_EQ(2 * xs[i].value, ys[i].value);
    EXPECT_EQ(10000, Value(y)->GetCount());

    // Evidence on the parentless x: every sample takes it.
    ASSERT_EQ(0, Value(x)->SetContinuousEvidence(2.0));
    // The network is updated a second time, so the new results must replace the old means,
    // deviations and samples.
    EXPECT_EQ(0, net.UpdateBeliefs());
    EXPECT_EQ(2.0, Mean(x));
    EXPECT_EQ(0.0, Deviation(x));
    EXPECT_EQ(4.0, Mean(y));
    EXPECT_EQ(0.0, Deviation(y));
}

TEST_F(EquationNetworkTest, NoSamplesLeaveEveryValueInvalid) {
    int x = Equation("x", "x = Normal(5, 1)");
    int y = Equation("y", "y = 2 * x");
    // This first update, with the default number of samples, makes the values valid; otherwise the
    // checks after the second could pass without anything having been cleared.
    EXPECT_EQ(0, net.UpdateBeliefs());
    ASSERT_TRUE(Valid(y));
    net.SetNumSamples(0);
    // Zero samples are not an error: the status is 0 and only the validity flags tell that there
    // is no result.
    EXPECT_EQ(0, net.UpdateBeliefs());
    for (int h : {x, y}) {
        EXPECT_FALSE(Valid(h));
        EXPECT_EQ(0, Value(h)->GetCount());
        EXPECT_TRUE(Value(h)->GetSamples().empty());
    }
}

// Only a has u as a parent; b feels it through a. Since u differs from sample to sample, one
// solution for the whole run would not do.
TEST_F(EquationNetworkTest, SamplingPassSolvesCoupledComponentsPerSample) {
    int u = Equation("u", "u = Normal(0, 1)");
    int a = Coupled("a", {"b"}, "a = 2 * b + u", {u});
    int b = Coupled("b", {"a"}, "b = a - 3");
    net.SetNumSamples(50);
    EXPECT_EQ(0, net.UpdateBeliefs());
    // a = 6 - u and b = 3 - u in every sample.
    const auto& us = Value(u)->GetSamples();
    const auto& as = Value(a)->GetSamples();
    const auto& bs = Value(b)->GetSamples();
    ASSERT_EQ(50u, as.size());
    ASSERT_EQ(50u, bs.size());
    for (size_t i = 0; i < us.size(); ++i) {
        EXPECT_NEAR(6.0 - us[i].value, as[i].value, 1e-6);
        EXPECT_NEAR(3.0 - us[i].value, bs[i].value, 1e-6);
    }
    // a = 6 - u is u mirrored and shifted, which leaves the spread unchanged.
    EXPECT_NEAR(Deviation(u), Deviation(a), 1e-6);
}

TEST_F(EquationNetworkTest, RoutesAndTypeChecks) {
    // A row builds its network, sets the discretize switch and names the exact status and log
    // lines, so an additional message fails the case as well.
    struct Case {
        const char* name;
        void (*build)(EquationNet&);
        unsigned char discretize;
        int status;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a node of another type",
         [](EquationNet& t) {
             t.Equation("x", "x = 1");
             t.net.AddNode(kTypeCpt, "c");
         },
         0, kOutOfRange, {"-2 Unable to handle hybrid networks with equation solver."}},
        {"a coupled node with a distribution",
         [](EquationNet& t) {
             t.Equation("x", "x = Normal(0, 1)");
             t.Coupled("s", {}, "s = Normal(0, 1)");
         },
         0, kOutOfRange,
         {"-2 Unable to sovle a network contains strongly-coupled components with distribution "
          "definitions."}},
        {"discretize on without intervals",
         [](EquationNet& t) {
             t.Equation("x", "x = 1");
             t.Coupled("s", {}, "s = 2");
         },
         1, kWrongNodeType, {"-51 At least one node with discretization intervals is required."}},
        // The HBN conversion takes equation nodes only.
        {"evidence on a node with parents",
         [](EquationNet& t) {
             // The CPT node is there to show the route. In the first case the same type gives the
             // message about hybrid networks; here evidence on y, which has a parent, sends the
             // network to the conversion, whose message names c.
             t.Equation("x", "x = 1");
             int y = t.Equation("y", "y = x");
             t.Value(y)->SetContinuousEvidence(3.0);
             t.net.AddNode(kTypeCpt, "c");
         },
         0, kOutOfRange, {"-2 Conversion to HBN failed for node c"}},
        {"evidence on a node with parents, discretize on",
         [](EquationNet& t) {
             // The same kind of evidence, but with discretize on the network is solved through
             // intervals. It is enough that x has them; y has none.
             int x = t.Equation("x", "x = 0.5");
             ASSERT_EQ(0, t.Eq(x)->SetDiscIntervals({{"lo", 0.0}, {"hi", 1.0}}));
             int y = t.Equation("y", "y = x");
             t.Value(y)->SetContinuousEvidence(3.0);
         },
         1, kNoError, {}},
        {"no nodes", [](EquationNet&) {}, 0, kNoError, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EquationNet t;
        k.build(t);
        t.net.SetDiscretize(k.discretize);
        LogWatch log;
        // UpdateBeliefs would send a network without nodes down the Bayesian-network route, so the
        // empty case calls the equation update directly.
        int status = k.status == kNoError && t.net.GetNumberOfNodes() == 0
                         ? t.net.UpdateEquationNetwork()
                         : t.net.UpdateBeliefs();
        EXPECT_EQ(k.status, status);
        EXPECT_EQ(k.log, log.Lines());
        if (status == kNoError) continue;
        // After a failure no value may still pass for a result. Values with evidence are left out,
        // as are nodes for which Value gives null, such as the CPT nodes.
        for (int h = t.net.GetFirstNode(); h >= 0; h = t.net.GetNextNode(h))
            if (t.Value(h) && !(t.Value(h)->GetValueFlags() & KVR_nodeValue::kEvidence)) {
                EXPECT_FALSE(t.Valid(h)) << h;
            }
    }
}

// The known values are the only source for a parent: without x the call fails and v keeps its -7,
// although x has an equation of its own. Given x = 4 the answer is 5, not the 2 that x = 1 would
// give.
TEST_F(EquationNetworkTest, EvaluateNodeNeedsEveryParentKnown) {
    Equation("x", "x = 1");
    int y = Equation("y", "y = x + 1");
    KVR_equationSolver solver(&net);
    double v = -7.0;
    EXPECT_EQ(kOutOfRange, solver.EvaluateNode(y, {}, v));
    EXPECT_EQ(-7.0, v);
    EXPECT_EQ(0, solver.EvaluateNode(y, {{"x", 4.0}}, v));
    EXPECT_EQ(5.0, v);
}

}  // namespace
}  // namespace vorne_test
