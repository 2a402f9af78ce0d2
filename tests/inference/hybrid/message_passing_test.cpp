// Message passing between the hybrid sample nodes: code 15 on its own, code 13's weighted
// sampling from the importance functions the messages build, the schedule of the first
// iteration, the prior handed on by a root, where importance tables are built, and the
// messages that must stay as they were. Every generator is seeded; the statistical
// tolerances are several standard errors wide, and the effective sample sizes asked of
// code 13 held for thirty other seeds, each well above what weighting by the evidence
// alone (code 14) reaches on the same network.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "inference/hybrid/gaussian_mixture_numerics.h"
#include "inference/hybrid/hybrid_sampler.h"
#include "inference/hybrid/state_proposal_element.h"
#include "inference/relevance/network_view.h"
#include "tests/inference/hybrid/hybrid_net.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

// A sampler over the network, for a look at its nodes after (or before) passing messages.
struct Passed : HybridNet {
    // Restricted is how code 13 passes messages, unrestricted how code 15 does.
    KVR_hybridSampler& Build(bool restricted) {
        view = std::make_unique<NetworkView>(&net);
        sampler = std::make_unique<KVR_hybridSampler>(view.get());
        if (restricted)
            sampler->SetFlag(
                KVR_hybridSampler::kRestrictedScheduling | KVR_hybridSampler::kSamplingWithMessages,
                true);
        return *sampler;
    }
    KVR_hybridSampler& Pass(bool restricted) {
        Build(restricted).PassMessages();
        return *sampler;
    }
    KVR_hybridSampleNode& S(int h) { return *sampler->GetNode(h); }
    KVR_continuousMessage& ContinuousMessage(const KVR_messagePtr& m) {
        return *dynamic_cast<KVR_continuousMessage*>(m.get());
    }
    KVR_discreteMessage& DiscreteMessage(const KVR_messagePtr& m) {
        return *dynamic_cast<KVR_discreteMessage*>(m.get());
    }

    std::unique_ptr<NetworkView> view;
    std::unique_ptr<KVR_hybridSampler> sampler;
};

class MessagePassingTest : public ::testing::Test {
  protected:
    void SetUp() override { Seed(8191); }
};

// A message is estimated from a few hundred points, so what one sampler's messages come to
// strays from seed to seed further than a sharp check allows. Checks on a message itself
// therefore judge the average over this many samplers' messages.
constexpr int kPasses = 8;

// The share of the samples that count: (sum w)^2 / (n sum w^2), 1 when every weight is equal.
double EffectiveShare(const WeightedValueVector& samples) {
    double sum = 0.0, squares = 0.0;
    for (const KVR_weightedValue& s : samples) {
        sum += s.weight;
        squares += s.weight * s.weight;
    }
    return samples.empty() ? 0.0 : sum * sum / squares / static_cast<double>(samples.size());
}

TEST_F(MessagePassingTest, CodeFifteenPassesMessagesAndWritesNothing) {
    struct Case {
        const char* name;
        // Builds the network; answers the nodes without evidence.
        std::function<std::vector<int>(HybridNet&)> build;
    } cases[] = {
        {"continuous evidence",
         [](HybridNet& n) {
             int x = n.Distribution("x", {}, {"Normal(0, 1)"});
             int z = n.Distribution("z", {x}, {"Normal(x, 1)"});
             n.Observe(n.Distribution("y", {z}, {"Normal(z, 1)"}), 1.0);
             return std::vector<int>{x, z};
         }},
        {"no evidence",
         [](HybridNet& n) {
             int x = n.Distribution("x", {}, {"Normal(0, 1)"});
             int y = n.Distribution("y", {x}, {"Normal(x, 1)"});
             return std::vector<int>{x, y, n.Discrete("d", {y}, {"Normal(y, 1)"})};
         }},
        {"a discrete child observed",
         [](HybridNet& n) {
             int x = n.Distribution("x", {}, {"Normal(0, 1)"});
             n.ObserveState(n.Discrete("d", {x}, {"Normal(x, 1)"}), 1);
             return std::vector<int>{x};
         }},
        {"an observed equation with a discrete and a continuous parent",
         [](HybridNet& n) {
             int mode = n.Discrete("mode", {}, {"Normal(0.5, 1)"});
             int x = n.Distribution("x", {}, {"Normal(0, 1)"});
             n.Observe(n.Node(kTypeHequation, "y", {mode, x}, {"x + 1", "x - 1"}), 0.5);
             return std::vector<int>{mode, x};
         }},
        {"a set-up that fails (an observed equation of observed parents)",
         [](HybridNet& n) {
             int x = n.Distribution("x", {}, {"Normal(0, 1)"});
             n.Observe(x, 1.0);
             int y = n.Equation("y", {x}, "x + 1");
             n.Observe(y, 5.0);
             return std::vector<int>{n.Distribution("w", {y}, {"Normal(y, 1)"})};
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HybridNet n;
        std::vector<int> unobserved = k.build(n);
        EXPECT_EQ(kNoError, n.RunCode(15, 1000));
        for (int h : unobserved) {
            EXPECT_FALSE(n.Valid(h)) << n.net.GetNode(h)->GetId();
            if (KVR_valcontinuous* value = n.Continuous(h)) {
                EXPECT_TRUE(value->GetSamples().empty());
            }
        }
    }
}

int Prior(HybridNet& n) {
    return n.Distribution("x", {}, {"Normal(0, 1)"});
}

// x ~ N(0, 1) and its descendants with evidence: the weighted posterior of x, and an
// effective share of the samples that only an importance function nearer the posterior
// than x's prior reaches.
TEST_F(MessagePassingTest, CodeThirteenWeighsSamplesFromTheImportanceFunctions) {
    struct Case {
        const char* name;
        // Builds the network below x; answers x.
        std::function<int(HybridNet&)> build;
        double mean, variance, share;
    } cases[] = {
        {"y ~ N(x, 1), y = 1",
         [](HybridNet& n) {
             int x = Prior(n);
             n.Observe(n.Distribution("y", {x}, {"Normal(x, 1)"}), 1.0);
             return x;
         },
         0.5, 0.5, 0.8},
        {"the same, the child made before its parent and a free entry between",
         [](HybridNet& n) {
             int y = n.Distribution("y", {}, {"Normal(x, 1)"});
             int spare = n.Distribution("spare", {}, {"Normal(0, 1)"});
             int x = Prior(n);
             EXPECT_EQ(0, n.net.DeleteNode(spare));
             EXPECT_EQ(0, n.net.AddArc(x, y));
             EXPECT_GT(x, y);
             n.Observe(y, 1.0);
             return x;
         },
         0.5, 0.5, 0.8},
        {"two children observed at 1 and 2: the product of two λ messages",
         [](HybridNet& n) {
             int x = Prior(n);
             n.Observe(n.Distribution("y1", {x}, {"Normal(x, 1)"}), 1.0);
             n.Observe(n.Distribution("y2", {x}, {"Normal(x, 1)"}), 2.0);
             return x;
         },
         1.0, 1.0 / 3.0, 0.6},
        {"a grandchild observed at 3: λ through an unobserved node",
         [](HybridNet& n) {
             int x = Prior(n);
             int z = n.Distribution("z", {x}, {"Normal(x, 1)"});
             n.Observe(n.Distribution("y", {z}, {"Normal(z, 1)"}), 3.0);
             return x;
         },
         1.0, 2.0 / 3.0, 0.45},
        {"y = x + z observed at 2: λ from a fixed equation",
         [](HybridNet& n) {
             int x = Prior(n);
             int z = n.Distribution("z", {}, {"Normal(0, 1)"});
             n.Observe(n.Equation("y", {x, z}, "x + z"), 2.0);
             return x;
         },
         1.0, 0.5, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HybridNet n;
        int x = k.build(n);
        ASSERT_EQ(kNoError, n.RunCode(13, 20000));
        Moments m = n.WeightedMoments(x);
        EXPECT_NEAR(k.mean, m.mean, 0.04);
        EXPECT_NEAR(k.variance, m.variance, 0.06);
        EXPECT_GT(EffectiveShare(n.Continuous(x)->GetSamples()), k.share);
    }
}

// mode ~ the normalised densities of N(1, 1) at 0 and 1; x | mode ~ N(-2, 1) or N(2, 1);
// y ~ N(x, 1) observed at -1, so y | mode ~ N(-2, 2) or N(2, 2).
TEST_F(MessagePassingTest, DiscreteRootIsDrawnFromItsReweightedRow) {
    Passed n;
    int mode = n.Discrete("mode", {}, {"Normal(1, 1)"});
    int x = n.Distribution("x", {mode}, {"Normal(-2, 1)", "Normal(2, 1)"});
    n.Observe(n.Distribution("y", {x}, {"Normal(x, 1)"}), -1.0);
    double p0 = NormalDensity(0.0, 1.0, 1.0), p1 = NormalDensity(1.0, 1.0, 1.0);
    double post0 = p0 * NormalDensity(-1.0, -2.0, 2.0), post1 = p1 * NormalDensity(-1.0, 2.0, 2.0);

    double lean = 0.0;
    for (int pass = 0; pass < kPasses; ++pass) {
        n.Pass(true);
        ASSERT_TRUE(n.S(mode).importanceTable);
        KVR_Helement* row = n.S(mode).importanceTable->GetElementAtIndex(0);
        ASSERT_NE(nullptr, dynamic_cast<vorne::StateProposalElement*>(row));
        EXPECT_NEAR(1.0, row->Probability(0) + row->Probability(1), 1e-12);
        lean += row->Probability(0);
    }
    // The row leans towards the state the evidence favours, away from the prior's 0.38.
    EXPECT_GT(lean / kPasses, 0.6);

    ASSERT_EQ(kNoError, n.RunCode(13, 20000));
    EXPECT_NEAR(post0 / (post0 + post1), n.Beliefs(mode)[0], 0.02);
}

TEST_F(MessagePassingTest, ImportanceTablesOnlyWhereTheConditionalStaysPutPerConfiguration) {
    Passed n;
    int mode = n.Discrete("mode", {}, {"Normal(0.5, 1)"});
    int x = n.Distribution("x", {mode}, {"Normal(-1, 1)", "Normal(1, 1)"});
    int z = n.Distribution("z", {x}, {"Normal(x, 1)"});
    int y = n.Distribution("y", {z}, {"Normal(z, 1)"});
    int w = n.Distribution("w", {x}, {"Normal(x, 1)"});
    n.Observe(y, 2.0);
    n.Pass(true);
    struct Case {
        const char* name;
        int h;
        bool table;
    } cases[] = {{"discrete root", mode, true},
                 {"continuous node of a discrete parent", x, true},
                 {"continuous node of a continuous parent", z, false},
                 {"node without evidence below", w, false},
                 {"fixed node", y, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.table, n.S(k.h).importanceTable != nullptr);
    }
    // x's table holds, per state of mode, its prior times its own message: mixtures whose
    // weights sum to 1, inside x's bounds.
    const HelementTable& table = *n.S(x).importanceTable;
    ASSERT_EQ(2, table.GetNumberOfElements());
    for (int i = 0; i < 2; ++i) {
        auto* e = dynamic_cast<KVR_distributionElement*>(table.GetElementAtIndex(i));
        ASSERT_NE(nullptr, e);
        const KVR_gaussianMixture& p = e->GetMixture();
        double sum = 0.0;
        for (const KVR_mixtureComponent& c : p.components) sum += c.weight;
        EXPECT_NEAR(1.0, sum, 1e-12);
        EXPECT_EQ(-10.0, p.low);
        EXPECT_EQ(10.0, p.high);
    }
    // The definition's own elements are left as they were.
    auto* own =
        dynamic_cast<KVR_distributionElement*>(n.Hybrid(x)->GetElementTable().GetElementAtIndex(0));
    ASSERT_NE(nullptr, own);
    EXPECT_NE(table.GetElementAtIndex(0), own);
}

// A root with one child hands it its prior as it is: one component of weight 1 with the
// distribution's moments, or the conditional's state probabilities; no point is drawn.
TEST_F(MessagePassingTest, RootWithOneChildHandsOnItsPrior) {
    for (bool restricted : {true, false}) {
        SCOPED_TRACE(restricted ? "restricted" : "unrestricted");
        Passed n;
        int x = n.Distribution("x", {}, {"Normal(1, 2)"});
        int z = n.Distribution("z", {x}, {"Normal(x, 1)"});
        n.Observe(n.Distribution("y", {z}, {"Normal(z, 1)"}), 2.0);
        int mode = n.Discrete("mode", {}, {"Normal(1, 1)"});
        int u = n.Distribution("u", {mode}, {"Normal(-1, 1)", "Normal(1, 1)"});
        n.Observe(n.Distribution("v", {u}, {"Normal(u, 1)"}), 0.0);
        n.Pass(restricted);

        KVR_continuousMessage& pi = n.ContinuousMessage(n.S(z).parentMessages[0]);
        EXPECT_FALSE(pi.IsUniform());
        EXPECT_EQ(0, pi.GetSampleCount());
        const std::vector<KVR_mixtureComponent>& c = pi.GetMixture().components;
        ASSERT_EQ(2u, c.size());
        EXPECT_EQ(1.0, c[0].weight);
        EXPECT_EQ(1.0, c[0].mean);
        EXPECT_EQ(4.0, c[0].variance);
        EXPECT_EQ(0.0, c[1].weight);
        EXPECT_EQ(0.0, c[1].variance);

        KVR_discreteMessage& states = n.DiscreteMessage(n.S(u).parentMessages[0]);
        double p0 = NormalDensity(0.0, 1.0, 1.0), p1 = NormalDensity(1.0, 1.0, 1.0);
        EXPECT_DOUBLE_EQ(p0 / (p0 + p1), states.Probability(0));
        EXPECT_DOUBLE_EQ(p1 / (p0 + p1), states.Probability(1));
    }
}

// The mean and variance of a mixture.
Moments MixtureMoments(const KVR_gaussianMixture& mixture) {
    Moments m;
    for (const KVR_mixtureComponent& c : mixture.components) {
        m.total += c.weight;
        m.mean += c.weight * c.mean;
        m.variance += c.weight * (c.variance + c.mean * c.mean);
    }
    m.mean /= m.total;
    m.variance = m.variance / m.total - m.mean * m.mean;
    return m;
}

// Two observed children: x's own message is the product of their λ messages, drawn from
// the product of the two mixtures and fitted.
TEST_F(MessagePassingTest, OwnMessageIsTheProductOfTheLambdas) {
    Passed n;
    int x = n.Distribution("x", {}, {"Normal(0, 1)"});
    n.Observe(n.Distribution("y1", {x}, {"Normal(x, 1)"}), 1.0);
    n.Observe(n.Distribution("y2", {x}, {"Normal(x, 1)"}), 2.0);
    // The product of the λ messages and the own message, each averaged over the passes.
    Moments product, own;
    for (int pass = 0; pass < kPasses; ++pass) {
        n.Pass(true);
        Moments a = MixtureMoments(n.ContinuousMessage(n.S(x).childMessages[0]).GetMixture());
        Moments b = MixtureMoments(n.ContinuousMessage(n.S(x).childMessages[1]).GetMixture());
        Moments o = MixtureMoments(n.ContinuousMessage(n.S(x).ownMessage).GetMixture());
        double variance = 1.0 / (1.0 / a.variance + 1.0 / b.variance);
        product.variance += variance / kPasses;
        product.mean += (a.mean / a.variance + b.mean / b.variance) * variance / kPasses;
        own.mean += o.mean / kPasses;
        own.variance += o.variance / kPasses;
    }
    // Each λ alone would be some 0.5 off in its mean and twice as wide.
    EXPECT_NEAR(product.mean, own.mean, 0.35);
    EXPECT_NEAR(product.variance, own.variance, 0.4 * product.variance);
}

// x -> z -> y (observed at 3) and x -> w: x's own message is z's λ alone, so the π that
// x sends z once that λ has arrived, which must leave it out, is x's prior N(0, 1) again.
// Counting the λ in would pull it some 0.7 towards the evidence.
TEST_F(MessagePassingTest, PiToAChildLeavesOutThatChildsLambda) {
    Passed n;
    int x = n.Distribution("x", {}, {"Normal(0, 1)"});
    int z = n.Distribution("z", {x}, {"Normal(x, 1)"});
    n.Observe(n.Distribution("y", {z}, {"Normal(z, 1)"}), 3.0);
    n.Distribution("w", {x}, {"Normal(x, 1)"});
    n.Pass(false);
    ASSERT_FALSE(n.S(x).ownMessage->IsUniform());
    KVR_continuousMessage& pi = n.ContinuousMessage(n.S(z).parentMessages[0]);
    ASSERT_GT(pi.GetSampleCount(), 0);
    double total = 0.0, mean = 0.0;
    for (const KVR_mixtureComponent& c : pi.GetMixture().components) {
        total += c.weight;
        mean += c.weight * c.mean;
    }
    EXPECT_LT(mean / total, 0.35);
}

// x -> z -> y (observed), x -> w -> v: under code 13 the first iteration starts from the
// root towards the evidence and from the fixed node upwards; under code 15 from everywhere.
TEST_F(MessagePassingTest, FirstIterationStartsFromRootsAndFixedNodesWhenRestricted) {
    using Marks = std::vector<bool>;
    for (bool restricted : {true, false}) {
        SCOPED_TRACE(restricted ? "restricted" : "unrestricted");
        Passed n;
        int x = n.Distribution("x", {}, {"Normal(0, 1)"});
        int z = n.Distribution("z", {x}, {"Normal(x, 1)"});
        int y = n.Distribution("y", {z}, {"Normal(z, 1)"});
        int w = n.Distribution("w", {x}, {"Normal(x, 1)"});
        int v = n.Distribution("v", {w}, {"Normal(w, 1)"});
        n.Observe(y, 1.0);
        KVR_hybridSampler& sampler = n.Build(restricted);
        for (int h : sampler.GetOrder()) n.S(h).CreateMessages();
        sampler.InitialiseMarks();

        const bool all = !restricted;
        EXPECT_EQ((Marks{true, all}), n.S(x).childMarks);
        EXPECT_EQ((Marks{all}), n.S(z).childMarks);
        EXPECT_EQ((Marks{all}), n.S(w).childMarks);
        EXPECT_EQ((Marks{all}), n.S(z).parentMarks);
        EXPECT_EQ((Marks{all}), n.S(v).parentMarks);
        EXPECT_EQ((Marks{true}), n.S(y).parentMarks);
        // Only what lies above evidence hears from its children when restricted.
        EXPECT_TRUE(n.S(z).childMessages[0]);
        EXPECT_EQ(all, n.S(w).childMessages[0] != nullptr);
        EXPECT_FALSE(n.S(y).ownMessage);

        // A λ arriving at x from z: x's parent-less marks stay empty, and the π goes back
        // only where it can tell something new.
        n.S(x).MarkNeighbours(z, false);
        EXPECT_EQ((Marks{all, all}), n.S(x).pendingChildMarks);
        n.S(x).CommitMarks();
        EXPECT_EQ((Marks{all, all}), n.S(x).childMarks);
        EXPECT_EQ((Marks{false, false}), n.S(x).pendingChildMarks);
    }
}

// Messages that have nothing to go on stay as they were: a node whose children are all
// fixed sends no π, and a λ all of whose points weigh nothing leaves the uniform start.
TEST_F(MessagePassingTest, MessagesWithoutPointsKeepTheirContent) {
    Passed n;
    int x = n.Distribution("x", {}, {"Normal(0, 1)"});
    // Observed where no value of x inside its bounds gives it any density.
    int y = n.Distribution("y", {x}, {"Normal(x, 1)"}, -1e7, 1e7);
    n.Observe(y, 1e4);
    n.Pass(true);
    EXPECT_TRUE(n.S(y).parentMessages[0]->IsUniform());
    EXPECT_TRUE(n.S(x).childMessages[0]->IsUniform());
    EXPECT_TRUE(n.S(x).ownMessage->IsUniform());
    EXPECT_FALSE(n.S(x).importanceTable);

    LogWatch log;
    EXPECT_EQ(kNoUsefulSamples, n.RunCode(13, 10));
    EXPECT_EQ(
        std::vector<std::string>{"-5 No useful samples have been generated for some of nodes."},
        log.Lines());
    EXPECT_FALSE(n.Valid(x));
}

// y = x + 1 or x - 1 by the state of mode, observed: the λ to mode inverts y through x in
// the element each state selects. A state whose element cannot be solved for x leaves
// mode without a λ from y rather than one that rules that state out.
TEST_F(MessagePassingTest, FixedEquationInvertsThroughTheElementOfEachDiscreteState) {
    struct Case {
        const char* name;
        std::string first;
        bool heard;
    } cases[] = {{"both solvable", "x + 1", true}, {"first unsolvable", "x * x", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Passed n;
        int mode = n.Discrete("mode", {}, {"Normal(0.5, 1)"});
        int x = n.Distribution("x", {}, {"Normal(0, 1)"});
        int y = n.Node(kTypeHequation, "y", {mode, x}, {k.first, "x - 1"});
        n.Observe(y, 0.5);
        n.Pass(false);
        EXPECT_EQ(k.heard, !n.S(mode).childMessages[0]->IsUniform());
        // x hears from y either way: the state of mode that y's inversion needs is drawn.
        EXPECT_FALSE(n.S(x).childMessages[0]->IsUniform());
    }
}

TEST_F(MessagePassingTest, WithoutEvidenceCodeThirteenIsForwardSampling) {
    HybridNet n;
    int x = n.Distribution("x", {}, {"Normal(0, 1)"});
    int y = n.Distribution("y", {x}, {"Normal(x, 1)"});
    int d = n.Discrete("d", {y}, {"Normal(y, 1)"});
    Seed(3);
    ASSERT_EQ(kNoError, n.RunCode(16, 2000));
    WeightedValueVector forward = n.Continuous(y)->GetSamples();
    std::vector<double> beliefs = n.Beliefs(d);
    Seed(3);
    ASSERT_EQ(kNoError, n.RunCode(13, 2000));
    const WeightedValueVector& thirteen = n.Continuous(y)->GetSamples();
    ASSERT_EQ(forward.size(), thirteen.size());
    for (size_t i = 0; i < forward.size(); ++i) {
        ASSERT_EQ(forward[i].value, thirteen[i].value) << i;
        ASSERT_EQ(1.0, thirteen[i].weight) << i;
    }
    EXPECT_EQ(beliefs, n.Beliefs(d));
}

// The local distribution a node's messages give: x's prior N(0, 1) times its own message,
// a mixture whose product with the prior is known in closed form.
TEST_F(MessagePassingTest, LocalDistributionIsThePriorTimesTheOwnMessage) {
    Passed n;
    int x = n.Distribution("x", {}, {"Normal(0, 1)"});
    n.Observe(n.Distribution("y", {x}, {"Normal(x, 1)"}), 1.0);
    n.net.SetNumSamples(20000);
    n.Pass(true);
    const KVR_gaussianMixture& own = n.ContinuousMessage(n.S(x).ownMessage).GetMixture();
    double total = 0.0, mean = 0.0, square = 0.0;
    for (const KVR_mixtureComponent& c : own.components) {
        if (!(c.weight > 1e-7) || !(c.variance > 0.0)) continue;
        // N(0, 1) N(x; m, v) = N(m; 0, 1 + v) N(x; m / (1 + v), v / (1 + v)).
        double w = c.weight * NormalDensity(c.mean, 0.0, 1.0 + c.variance);
        double m = c.mean / (1.0 + c.variance), v = c.variance / (1.0 + c.variance);
        total += w;
        mean += w * m;
        square += w * (v + m * m);
    }
    ASSERT_GT(total, 0.0);
    mean /= total;
    double variance = square / total - mean * mean;

    KVR_hybridSampleNode& node = n.S(x);
    node.ResetStatistics();
    node.ComputeLocalDistribution();
    node.NormalizeStatistics();
    EXPECT_NEAR(mean, node.GetMean(), 0.03);
    EXPECT_NEAR(variance, node.GetVariance(), 0.04);
}

}  // namespace
}  // namespace vorne_test
