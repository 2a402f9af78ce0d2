// Loopy propagation: exact on trees once the messages have crossed them, the prior after one
// iteration, no random number drawn, and deep chains.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/inference/sampling/sampling_fixture.h"
#include "tests/support/small_stack.h"

namespace vorne_test {
namespace {

// Checks how far evidence travels in loopy propagation for a given number of iterations. Each test
// builds a net, sets the iteration count through this helper, runs code 9 and compares the beliefs
// with the prior or with the exact posteriors. The helper starts from default parameters, so each
// call replaces the whole set and not just the length.
void SetPropagationLength(KVR_network& net, int proplen) {
    KVR_episParams params;
    params.proplen = proplen;
    ASSERT_EQ(0, net.SetEpisParams(params));
}

// After one iteration A has not yet heard from B and still shows its prior. The second brings the
// message: 0.02, 0.12 and 0.4 over their sum 0.54, about {0.037, 0.222, 0.741}. More iterations
// must change nothing.
TEST(LoopyPropagation, OneIterationGivesThePriorAndTwoThePosteriorOfAnArc) {
    SamplingNet s;
    int a = s.Node("A", 3, {}, {0.2, 0.3, 0.5});
    int b = s.Node("B", 2, {a}, {0.9, 0.1, 0.6, 0.4, 0.2, 0.8});
    ASSERT_EQ(0, s.Value(b)->SetEvidence(1));
    SetPropagationLength(s.net, 1);
    ASSERT_EQ(0, s.Run(9, 0));
    ExpectNear({0.2, 0.3, 0.5}, Beliefs(s.net, a), 1e-12);
    ExpectNear({0, 1}, Beliefs(s.net, b), 0);
    for (int proplen : {2, 7}) {
        SetPropagationLength(s.net, proplen);
        ASSERT_EQ(0, s.Run(9, 0));
        s.ExpectExact(1e-12);
    }
}

TEST(LoopyPropagation, ExactOnAPolytreeOnceTheIterationsCoverItsLongestPath) {
    // B - R - A - C - D is the longest path (4 arcs); C has two parents.
    SamplingNet s;
    int r = s.Node("R", 2, {}, {0.35, 0.65});
    int a = s.Node("A", 3, {r}, {0.6, 0.3, 0.1, 0.1, 0.2, 0.7});
    int b = s.Node("B", 2, {r}, {0.8, 0.2, 0.25, 0.75});
    int d = s.Node("D", 2, {}, {0.45, 0.55});
    int c = s.Node("C", 2, {a, d}, {0.9, 0.1, 0.7, 0.3, 0.5, 0.5, 0.4, 0.6, 0.2, 0.8, 0.1, 0.9});
    s.Node("F", 2, {a}, {0.3, 0.7, 0.6, 0.4, 0.9, 0.1});
    ASSERT_EQ(0, s.Value(b)->SetEvidence(0));
    ASSERT_EQ(0, s.Value(c)->SetEvidence(1));
    uint32_t seed = g_samplingSeed;
    // Five is the smallest sufficient count: one iteration more than the 4 arcs of the longest
    // path.
    for (int proplen : {5, 12}) {
        SCOPED_TRACE(proplen);
        SetPropagationLength(s.net, proplen);
        ASSERT_EQ(0, s.Run(9, 1000));
        s.ExpectExact(1e-12);
    }
    EXPECT_EQ(seed, g_samplingSeed) << "no number drawn";
    // Run sets this state and does not reset it afterwards, so a draw would show here although
    // 1000 samples were asked for.
    EXPECT_EQ(SamplingNet::kState, KVR_GetForwardSamplingState());
    SetPropagationLength(s.net, 3);
    ASSERT_EQ(0, s.Run(9, 1000));
    EXPECT_GT(std::abs(ReferencePosteriors(s.net)[d][0] - Beliefs(s.net, d)[0]), 1e-6)
        << "the news from B has not reached D";
}

TEST(LoopyPropagation, DeepChainsMarkTheirAncestorsOnASmallStack) {
    constexpr int kLength = 10000;
    SamplingNet s;
    s.net.SetRelevanceFlags(0);  // no relevance walk down the chain for every arc added
    int last = s.Node("N0", 2, {}, {0.5, 0.5});
    for (int i = 1; i < kLength; ++i) last = s.Node(nullptr, 2, {last}, {0.9, 0.1, 0.2, 0.8});
    s.net.SetRelevanceFlags(KVR_network::kDefaultRelevanceFlags);
    ASSERT_EQ(0, s.Value(last)->SetEvidence(1));
    // One iteration keeps the run short and leaves N0 at its prior, although the far end of the
    // chain is observed.
    SetPropagationLength(s.net, 1);
    int status = -1;
    RunOnSmallStack([&] { status = s.Run(9, 0); });
    EXPECT_EQ(0, status);
    ExpectNear({0.5, 0.5}, Beliefs(s.net, s.handles.front()), 1e-12);
}

}  // namespace
}  // namespace vorne_test
