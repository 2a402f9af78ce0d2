// The sample nodes on their own, inside a sampler over a small network: histogram bins,
// bounded draws, equation weights, draws from a message product, and statistics that
// received no weight.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "inference/hybrid/hybrid_sampler.h"
#include "inference/relevance/network_view.h"
#include "tests/inference/hybrid/hybrid_net.h"

namespace vorne_test {
namespace {

// A small network with a sampler over it, giving direct access to single sample nodes. Tests add
// nodes and evidence first, then call Build, and only then use C or D, which go through the
// sampler.
struct Sampled : HybridNet {
    void Build() {
        view = std::make_unique<NetworkView>(&net);
        sampler = std::make_unique<KVR_hybridSampler>(view.get());
    }
    // The cast is unchecked: the handle must belong to a continuous node here, and to a discrete
    // one in D.
    KVR_continuousSampleNode& C(int h) {
        return *static_cast<KVR_continuousSampleNode*>(sampler->GetNode(h));
    }
    KVR_discreteSampleNode& D(int h) {
        return *static_cast<KVR_discreteSampleNode*>(sampler->GetNode(h));
    }
    // Declared before the sampler, which is given a raw pointer to it, so that the sampler is
    // destroyed first.
    std::unique_ptr<NetworkView> view;
    std::unique_ptr<KVR_hybridSampler> sampler;
};

// There are 50 bins, so 5.0 in [0, 10] falls in 5 / 10 * 50 = 25, and the upper bound itself, at
// 50, is clamped to 49. Clamping has to come before the conversion because turning NaN, an
// infinity or 1e300 into an int is undefined. With equal bounds, values at or below them land in
// bin 0 and values above in bin 49.
TEST(HybridSampleNodeTest, HistogramBinsAreClampedBeforeConversion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double lower, upper, x;
        int bin;
    } cases[] = {
        {0, 10, 0.0, 0},   {0, 10, 9.99, 49}, {0, 10, 10.0, 49}, {0, 10, -3.0, 0},
        {0, 10, 1e300, 49}, {0, 10, 5.0, 25}, {0, 10, nan, 0},    {0, 10, -inf, 0},
        {2, 2, 2.0, 0},     {2, 2, 3.0, 49},  {2, 2, 1.0, 0},
    };
    for (const Case& k : cases) {
        Sampled s;
        int x = s.Distribution("x", {}, {"Normal(0, 1)"}, k.lower, k.upper);
        s.Build();
        EXPECT_EQ(k.bin, s.C(x).BinOf(k.x)) << k.lower << " " << k.upper << " " << k.x;
    }
}

TEST(HybridSampleNodeTest, BoundedDrawsAndEquationWeights) {
    Sampled s;
    int far = s.Distribution("far", {}, {"Normal(100, 1)"}, -1.0, 1.0);
    int inside = s.Equation("inside", {}, "0.5");
    int outside = s.Equation("outside", {}, "15");  // bounds -10, 10
    int fixed = s.Equation("fixed", {}, "0.25");
    s.Observe(fixed, 0.25);
    s.Build();
    Seed(3);

    // 1000 draws, none inside: weight 0, the last draw kept.
    EXPECT_EQ(0.0, s.C(far).DrawWeighted());
    // The rejected draw stays as the current value, so only the weight of 0 tells a caller that it
    // lies outside the bounds.
    EXPECT_GT(s.C(far).GetCurrentValue(), 1.0);
    EXPECT_EQ(1.0, s.C(inside).DrawWeighted());
    EXPECT_EQ(0.0, s.C(outside).DrawWeighted());
    EXPECT_EQ(1.0, s.C(fixed).ConditionalProbability());
    // An equation node has no spread: its conditional probability is 1 when the value equals the
    // equation's result and 0 otherwise, with no tolerance even for 1e-12.
    s.C(fixed).SetValue(0.25 + 1e-12);
    EXPECT_EQ(0.0, s.C(fixed).ConditionalProbability());
}

// A message that is zero wherever the element has mass leaves the product empty: the state is
// then drawn uniformly among all outcomes.
TEST(HybridSampleNodeTest, EmptyMessageProductDrawsUniformly) {
    Sampled s;
    int x = s.Distribution("x", {}, {"Normal(0, 1)"});
    int d = s.Discrete("d", {x}, {"x > 0"});
    // The node needs more than its two default states before an element giving state 2 can be
    // valid.
    ASSERT_EQ(0, s.Hybrid(d)->SetNumberOfStates(4));
    s.SetTexts(d, {"2"});
    s.Build();
    Seed(5);
    KVR_discreteSampleNode& node = s.D(d);
    // With no uniform start the message is zero except on state 0. Multiplied by an element that
    // is zero except on state 2, it leaves nothing in any of the four states.
    KVR_discreteMessage message(node.StatePtr(), 4, false);
    message.AddStateSample(0, 1.0);  // the element gives state 2 only
    KVR_Helement* element = node.CurrentElement();
    ASSERT_NE(nullptr, element);
    int counts[4] = {};
    for (int i = 0; i < 4000; ++i) {
        int state = -1;
        // The return value is the probability of the drawn state, 1 / 4 under the uniform
        // fallback.
        EXPECT_EQ(0.25, node.DrawStateFromMessageProduct(element, &message, &state));
        ASSERT_TRUE(node.IsValidState(state));
        ++counts[state];
    }
    // Each count has a standard deviation of sqrt(4000 * 0.25 * 0.75), about 27, so 150 is more
    // than five of them.
    for (int c : counts) EXPECT_NEAR(1000, c, 150);
}

TEST(HybridSampleNodeTest, StatisticsWithoutWeightStayAsTheyAre) {
    Sampled s;
    int x = s.Distribution("x", {}, {"Normal(0, 1)"}, 0.0, 1.0);
    int d = s.Discrete("d", {}, {"Normal(0.5, 1)"});
    int e = s.Discrete("e", {}, {"Normal(0.5, 1)"});
    s.ObserveState(e, 1);
    s.Build();
    KVR_continuousSampleNode& c = s.C(x);
    c.ResetStatistics();
    c.SetValue(0.5);
    // A sample of weight 0 is counted but adds nothing to the mean or to bin 25, where 0.5 falls
    // in [0, 1]. The total weight stays 0, and normalising must not divide by it.
    c.AddSample(0.0);
    c.NormalizeStatistics();
    EXPECT_EQ(1, c.GetNumberOfSamples());
    EXPECT_EQ(0.0, c.GetMean());
    EXPECT_EQ(0.0, c.GetHistogram()[25]);
    EXPECT_FALSE(std::isnan(c.GetVariance()));

    // No state drawn yet: the sample goes nowhere.
    KVR_discreteSampleNode& n = s.D(d);
    n.ResetStatistics();
    n.AddSample(1.0);
    n.NormalizeStatistics();
    // The weights stay at 0 after normalising; a division by their sum would give NaN and fail
    // this comparison.
    EXPECT_EQ(0.0, n.GetWeights()[0] + n.GetWeights()[1]);

    KVR_discreteSampleNode& observed = s.D(e);
    // For an observed node the reset itself writes the one-hot weights, so they are right before
    // any sample is added.
    observed.ResetStatistics();
    EXPECT_EQ(0.0, observed.GetWeights()[0]);
    EXPECT_EQ(1.0, observed.GetWeights()[1]);
}

}  // namespace
}  // namespace vorne_test
