// The hybrid sampler through the network's continuous algorithm codes: weighted sampling with
// evidence (14), forward sampling (16), evidence carried through equations, set-up failures
// and runs that find no useful sample, and networks whose handles do not follow their arcs.
// The generators are seeded, and every statistical tolerance is some five standard errors
// wide besides, so a test holds for other seeds too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "tests/inference/hybrid/hybrid_net.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

const char* const kNoUseful = "-5 No useful samples have been generated for some of nodes.";

class HybridSamplerTest : public ::testing::Test, public HybridNet {
  protected:
    void SetUp() override { Seed(20240613); }
};

// x ~ N(0, 1), y ~ N(x, 1), y = 1: the posterior of x is N(0.5, 0.5).
TEST_F(HybridSamplerTest, WeighsTheEvidenceInOrSamplesForward) {
    int x = Distribution("x", {}, {"Normal(0, 1)"});
    int y = Distribution("y", {x}, {"Normal(x, 1)"});
    Observe(y, 1.0);

    ASSERT_EQ(0, RunCode(14, 20000));
    Moments m = WeightedMoments(x);
    EXPECT_NEAR(0.5, m.mean, 0.03);
    EXPECT_NEAR(0.5, m.variance, 0.05);
    EXPECT_EQ(20000, Continuous(x)->GetSampleCount());
    EXPECT_TRUE(Valid(x) && Valid(y));
    EXPECT_TRUE(Continuous(y)->GetSamples().empty());  // observed: no statistics

    ASSERT_EQ(0, RunCode(16, 20000));
    double mean = 0.0;
    for (const KVR_weightedValue& s : Continuous(x)->GetSamples()) {
        EXPECT_EQ(1.0, s.weight);
        mean += s.value;
    }
    EXPECT_NEAR(0.0, mean / 20000, 0.03);
    EXPECT_EQ(1.0, Continuous(y)->GetEvidenceValue());
}

// A discrete child of a continuous parent weighs its parent: x ~ N(0, 1), alarm = x > 0
// observed in state 1 leaves x the half-normal above 0, of mean sqrt(2 / pi).
TEST_F(HybridSamplerTest, DiscreteChildEvidenceWeighsItsContinuousParent) {
    int x = Distribution("x", {}, {"Normal(0, 1)"});
    int alarm = Discrete("alarm", {x}, {"x > 0"});
    ASSERT_EQ(0, RunCode(16, 20000));
    std::vector<double> beliefs = Beliefs(alarm);
    ASSERT_EQ(2u, beliefs.size());
    EXPECT_NEAR(0.5, beliefs[1], 0.02);

    ObserveState(alarm, 1);
    ASSERT_EQ(0, RunCode(14, 20000));
    EXPECT_NEAR(std::sqrt(2.0 / 3.14159265358979), WeightedMoments(x).mean, 0.03);
    for (const KVR_weightedValue& s : Continuous(x)->GetSamples()) ASSERT_GT(s.value, 0.0);
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), Beliefs(alarm));  // one-hot at its evidence
}

// y = 2x observed at 3 fixes x at 1.5 for good; z ~ N(x, 1) below it sees that value, and the
// inversion weighs x's density once, so w's posterior stays that of its own prior and x.
TEST_F(HybridSamplerTest, EquationEvidenceFixesTheParentAsPropagatedEvidence) {
    int w = Distribution("w", {}, {"Normal(0, 1)"});
    int x = Distribution("x", {w}, {"Normal(w, 1)"});
    int y = Equation("y", {x}, "2 * x");
    int z = Distribution("z", {x}, {"Normal(x, 1)"});
    Observe(y, 3.0);

    ASSERT_EQ(0, RunCode(14, 20000));
    EXPECT_EQ(KVR_nodeValue::kPropagatedEvidence | KVR_nodeValue::kValid,
              Flags(x) & (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence |
                          KVR_nodeValue::kValid));
    EXPECT_EQ(1.5, Continuous(x)->GetEvidenceValue());
    EXPECT_NEAR(1.5, WeightedMoments(z).mean, 0.05);
    // w | x = 1.5 is N(0.75, 0.5); a density counted twice would give N(1, 1/3).
    Moments mw = WeightedMoments(w);
    EXPECT_NEAR(0.75, mw.mean, 0.04);
    EXPECT_NEAR(0.5, mw.variance, 0.05);

    // A new observation is propagated afresh, not met by the last run's value.
    Observe(y, 5.0);
    ASSERT_EQ(0, RunCode(14, 100));
    EXPECT_EQ(2.5, Continuous(x)->GetEvidenceValue());
}

// y = x + e observed at 4 with x the constant equation 3: e is the parent to invert (a plain
// distribution), even though x is the last parent, and every sample then weighs e's density
// at 1.
TEST_F(HybridSamplerTest, InvertsThroughTheDistributionParentOfAnEquation) {
    int e = Distribution("e", {}, {"Normal(0, 1)"});
    int x = Equation("x", {}, "3");
    int y = Equation("y", {e, x}, "x + e");
    Observe(y, 4.0);

    ASSERT_EQ(0, RunCode(14, 200));
    ASSERT_EQ(200, Continuous(e)->GetSampleCount());
    for (const KVR_weightedValue& s : Continuous(e)->GetSamples()) {
        EXPECT_DOUBLE_EQ(1.0, s.value);
        EXPECT_GT(s.weight, 0.0);
    }
    EXPECT_NEAR(3.0, WeightedMoments(x).mean, 1e-9);
}

// A two-parent inversion: y = x + e observed, both parents distributions. e is solved; the
// posterior of x is the Gaussian product N(x; 0, 1) N(y - x; 0, 1), N(y / 2, 1 / 2).
TEST_F(HybridSamplerTest, SolvedParentTakesTheValueTheEquationLeavesIt) {
    int x = Distribution("x", {}, {"Normal(0, 1)"});
    int e = Distribution("e", {}, {"Normal(0, 1)"});
    int y = Equation("y", {x, e}, "x + e");
    Observe(y, 2.0);
    ASSERT_EQ(0, RunCode(14, 20000));
    Moments mx = WeightedMoments(x);
    EXPECT_NEAR(1.0, mx.mean, 0.03);
    EXPECT_NEAR(0.5, mx.variance, 0.05);
    EXPECT_NEAR(1.0, WeightedMoments(e).mean, 0.03);
}

TEST_F(HybridSamplerTest, EquationChildOfFixedParentsIsFixedInTurn) {
    int x = Distribution("x", {}, {"Normal(0, 1)"});
    int y = Equation("y", {x}, "x + 1");
    int z = Equation("z", {y}, "3 * y");
    Observe(x, 1.0);
    ASSERT_EQ(0, RunCode(14, 100));
    EXPECT_EQ(2.0, Continuous(y)->GetEvidenceValue());
    EXPECT_EQ(6.0, Continuous(z)->GetEvidenceValue());
    EXPECT_TRUE(Flags(z) & KVR_nodeValue::kPropagatedEvidence);
}

// A fixed equation whose parents are all fixed, also at the end of a chain of solved parents:
// nothing is drawn or written, and every sampling code reports it.
TEST_F(HybridSamplerTest, FixedEquationWithEveryParentFixedFailsTheSetUp) {
    struct Case {
        const char* name;
        bool chain;
        int code;
    } cases[] = {{"direct, code 14", false, 14},
                 {"direct, code 16", false, 16},
                 {"through a solved equation, code 14", true, 14}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HybridNet n;
        int x = n.Distribution("x", {}, {"Normal(0, 1)"});
        int z = k.chain ? n.Equation("z", {x}, "x + 1") : x;
        int y = n.Equation("y", {z}, k.chain ? "2 * z" : "2 * x");
        int w = n.Distribution("w", {y}, {"Normal(y, 1)"});
        n.Observe(x, 1.0);
        n.Observe(y, 4.0);
        LogWatch log;
        EXPECT_EQ(kNoUsefulSamples, n.RunCode(k.code, 100));
        EXPECT_EQ(std::vector<std::string>{kNoUseful}, log.Lines());
        EXPECT_FALSE(n.Valid(w));
        EXPECT_FALSE(n.Valid(z) && k.chain);
    }
}

TEST_F(HybridSamplerTest, CodeThirteenWithoutEvidenceSamplesForward) {
    int x = Distribution("x", {}, {"Normal(0, 1)"});
    int y = Distribution("y", {x}, {"Normal(x, 1)"});
    Seed(11);
    ASSERT_EQ(0, RunCode(16, 500));
    WeightedValueVector forward = Continuous(y)->GetSamples();
    Seed(11);
    ASSERT_EQ(0, RunCode(13, 500));
    const WeightedValueVector& thirteen = Continuous(y)->GetSamples();
    ASSERT_EQ(forward.size(), thirteen.size());
    for (size_t i = 0; i < forward.size(); ++i) ASSERT_EQ(forward[i].value, thirteen[i].value);
    EXPECT_TRUE(Valid(x));
}

// Evidence no sample can meet, and a node whose draws never fall inside its bounds, end
// within the attempt bound and write nothing.
TEST_F(HybridSamplerTest, RunsWithoutUsefulSamplesEndWithinTheAttemptBound) {
    struct Case {
        const char* name;
        const char* xText;
        double observed;
    } cases[] = {{"evidence of density 0", "Normal(0, 1)", 1e6},
                 {"draws outside the bounds", "Normal(100, 1)", 0.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HybridNet n;
        int x = n.Distribution("x", {}, {k.xText}, -10.0, 10.0);
        int y = n.Distribution("y", {x}, {"Normal(x, 1)"}, -1e7, 1e7);
        n.Observe(y, k.observed);
        LogWatch log;
        EXPECT_EQ(kNoUsefulSamples, n.RunCode(14, 10));
        EXPECT_EQ(std::vector<std::string>{kNoUseful}, log.Lines());
        EXPECT_FALSE(n.Valid(x));
        EXPECT_TRUE(n.Continuous(x)->GetSamples().empty());
    }
}

TEST_F(HybridSamplerTest, NoSamplesAskedForStillWritesEveryValue) {
    for (int samples : {0, -3}) {
        HybridNet n;
        int x = n.Distribution("x", {}, {"Normal(0, 1)"});
        int d = n.Discrete("d", {x}, {"x > 0"});
        ASSERT_EQ(0, n.RunCode(14, samples));
        EXPECT_TRUE(n.Valid(x) && n.Valid(d));
        EXPECT_TRUE(n.Continuous(x)->GetSamples().empty());
        EXPECT_EQ((std::vector<double>{0.0, 0.0}), n.Beliefs(d));
    }
}

// The same model built twice: in arc order, and with every child made before its parent and
// a deleted node leaving a free entry. With the same draws both give the same samples, the
// discrete parent selecting its child's element through its own state in both.
TEST_F(HybridSamplerTest, HandleOrderAndFreeEntriesDoNotChangeTheResult) {
    // mode ~ states 0, 1 about equally likely; x | mode ~ N(-2, 1) or N(2, 1); x = 2 observed.
    auto build = [](HybridNet& n, bool reversed) {
        int x, mode, spare = -1;
        if (reversed) {
            x = n.Distribution("x", {}, {"Normal(0, 1)"});
            spare = n.Distribution("spare", {}, {"Normal(0, 1)"});
            mode = n.Discrete("mode", {}, {"Normal(0.5, 1)"});
            EXPECT_EQ(0, n.net.AddArc(mode, x));
        } else {
            mode = n.Discrete("mode", {}, {"Normal(0.5, 1)"});
            x = n.Distribution("x", {mode}, {"Normal(-2, 1)", "Normal(2, 1)"});
        }
        if (reversed) n.SetTexts(x, {"Normal(-2, 1)", "Normal(2, 1)"});
        int y = n.Distribution("y", {x}, {"Normal(x, 1)"});
        if (spare >= 0) {
            EXPECT_EQ(0, n.net.DeleteNode(spare));
        }
        return std::vector<int>{mode, x, y};
    };
    HybridNet plain, reversed;
    std::vector<int> a = build(plain, false), b = build(reversed, true);
    ASSERT_GT(b[0], b[1]);  // the parent after its child
    plain.Observe(a[1], 2.0);
    reversed.Observe(b[1], 2.0);

    for (int code : {14, 16}) {
        SCOPED_TRACE(code);
        Seed(7);
        ASSERT_EQ(0, plain.RunCode(code, 2000));
        Seed(7);
        ASSERT_EQ(0, reversed.RunCode(code, 2000));
        EXPECT_EQ(plain.Beliefs(a[0]), reversed.Beliefs(b[0]));
        const WeightedValueVector& p = plain.Continuous(a[2])->GetSamples();
        const WeightedValueVector& r = reversed.Continuous(b[2])->GetSamples();
        ASSERT_EQ(p.size(), r.size());
        for (size_t i = 0; i < p.size(); ++i) ASSERT_EQ(p[i].value, r[i].value) << i;
        // Weighted: P(mode = 1 | x = 2) = 1 / (1 + e^-8); forward: the prior's 1/2.
        double expected = code == 14 ? 1.0 / (1.0 + std::exp(-8.0)) : 0.5;
        EXPECT_NEAR(expected, reversed.Beliefs(b[0])[1], code == 14 ? 0.002 : 0.06);
    }
}

// A CPT in a hybrid network is drawn from its own column.
TEST_F(HybridSamplerTest, TableDefinedNodeIsDrawnFromItsColumn) {
    int x = Distribution("x", {}, {"Normal(0, 1)"});
    int c = net.AddNode(kTypeCpt, "c");
    KVR_Dmatrix* cpt = nullptr;
    ASSERT_EQ(0, net.GetNode(c)->GetDefinition()->GetDefinitionMatrix(&cpt));
    ASSERT_EQ(2, cpt->GetNumberOfItems());
    (*cpt)[0] = 0.2;
    (*cpt)[1] = 0.8;
    ASSERT_EQ(0, RunCode(16, 20000));
    EXPECT_NEAR(0.8, Beliefs(c)[1], 0.02);
    EXPECT_TRUE(Valid(x));
}

// A truth table is deterministic but has no equation: observed with its parent observed too,
// it is weighed by its table like any discrete node, not refused as an equation that cannot
// be inverted.
TEST_F(HybridSamplerTest, ObservedTruthTableIsNoEquation) {
    Distribution("x", {}, {"Normal(0, 1)"});
    int a = net.AddNode(kTypeCpt, "a");
    int t = net.AddNode(kTypeTruthTable, "t");
    ASSERT_EQ(0, net.AddArc(a, t));
    ObserveState(a, 0);
    ObserveState(t, 0);
    for (int code : {14, 16}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(0, RunCode(code, 100));
        EXPECT_TRUE(Valid(t));
    }
}

}  // namespace
}  // namespace vorne_test
