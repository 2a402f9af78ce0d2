// The hybrid messages: estimates that keep their uniform start as one unit of weight, fixed
// messages that ignore draws, and kinds that refuse each other's operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/base/random_deviates.h"
#include "core/base/status_codes.h"
#include "inference/hybrid/hybrid_message.h"

namespace {

TEST(DiscreteMessageTest, NormalisesWithTheUniformStartCountedOnce) {
    int state = -1;
    KVR_discreteMessage m(&state, 4, true);
    EXPECT_TRUE(m.IsUniform());
    EXPECT_EQ(kNoError, m.AddStateSample(1, 2.0));
    EXPECT_FALSE(m.IsUniform());
    EXPECT_TRUE(m.HasFlag(KVR_hybridMessage::kDirty));
    m.Normalize();
    // The uniform start puts 0.25 on each of the four states, one unit in total. The sample of
    // weight 2 raises state 1 to 2.25, so the sum to divide by is 1 + 2 = 3.
    const std::vector<double> expected{0.25 / 3, 2.25 / 3, 0.25 / 3, 0.25 / 3};
    for (int s = 0; s < 4; ++s) EXPECT_DOUBLE_EQ(expected[s], m.Probability(s));
    EXPECT_FALSE(m.HasFlag(KVR_hybridMessage::kDirty));

    // Without the uniform start the vector sums to 0, and normalising has to fall back to equal
    // shares instead of dividing by that sum.
    KVR_discreteMessage zeros(&state, 3, false);
    zeros.Normalize();
    for (int s = 0; s < 3; ++s) EXPECT_DOUBLE_EQ(1.0 / 3, zeros.Probability(s));
}

TEST(DiscreteMessageTest, SamplesByRunningSumsAndLeavesEvidenceAlone) {
    g_messageRandom = KVR_random(7);
    int state = -1;
    KVR_discreteMessage m(&state, 3, false);
    m.AddStateSample(1, 1.0);  // everything on state 1
    for (int i = 0; i < 50; ++i) {
        // Starts at a value no state can have, so a call that returned kNoError without filling it
        // would show. The draw goes both to the output and to the node's state.
        int out = -5;
        EXPECT_EQ(kNoError, m.SampleState(&out));
        EXPECT_EQ(1, out);
        EXPECT_EQ(1, state);
    }
    // Reset leaves a vector summing to 0 < u: the last state.
    m.Reset();
    m.Sample();
    EXPECT_EQ(2, state);
    // State 2 came from the end of the running sum, not from any mass. The zero vector was not
    // normalised on the way, or this would be 1/3.
    EXPECT_EQ(0.0, m.ProbabilityOfCurrent());

    m.SetEvidenceState(0);
    EXPECT_EQ(0, state);
    // 2 differs from the evidence state 0, so a Sample that wrote the evidence back would be
    // caught as well as one that drew.
    state = 2;
    m.Sample();  // fixed: the node state is not drawn again
    EXPECT_EQ(2, state);
    // Reset drops collected samples but not evidence: the flag and the observed state both survive
    // it.
    m.Reset();
    EXPECT_TRUE(m.HasFlag(KVR_hybridMessage::kEvidence));
    EXPECT_EQ(0, m.GetEvidenceState());
}

TEST(DiscreteMessageTest, IgnoresSamplesOutsideItsStatesAndNaNWeights) {
    int state = -1;
    KVR_discreteMessage m(&state, 2, true);
    // AddSample takes its state from the node, which is still -1 here.
    EXPECT_EQ(kOutOfRange, m.AddSample(1.0));  // the node has no state yet
    EXPECT_EQ(kOutOfRange, m.AddStateSample(2, 1.0));
    // A NaN added to one state would spread through the sum to every probability, so the weight is
    // dropped and the message still counts as uniform.
    m.AddStateSample(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(m.IsUniform());
    EXPECT_EQ(0.5, m.Probability(0));
    EXPECT_EQ(0.0, m.Probability(-1));
}

TEST(ContinuousMessageTest, DensityOfEvidenceUniformAndFittedMessages) {
    double value = 0.0, lower = 0.0, upper = 4.0;
    KVR_continuousMessage uniform(&value, &lower, &upper, true, 2, 0.001, 10.0);
    // The uniform density is 1 / (4 - 0) = 0.25, with both bounds included.
    for (double x : {0.0, 1.3, 4.0}) EXPECT_DOUBLE_EQ(0.25, uniform.Density(x));
    g_messageRandom = KVR_random(11);
    for (int i = 0; i < 100; ++i) {
        double out = -1.0;
        uniform.SampleValue(&out);
        EXPECT_GE(out, 0.0);
        EXPECT_LE(out, 4.0);
        EXPECT_EQ(out, value);
    }

    KVR_continuousMessage fixed(&value, &lower, &upper, true, 2, 0.001, 10.0);
    fixed.SetEvidenceValue(2.5);
    EXPECT_EQ(2.5, value);
    EXPECT_EQ(1.0, fixed.Density(2.5));
    // Evidence is a point compared exactly: 1 at the observed value and 0 elsewhere, even 1e-7
    // away.
    EXPECT_EQ(0.0, fixed.Density(2.5000001));
    value = 1.0;
    fixed.Sample();
    EXPECT_EQ(1.0, value);
    // Unlike Sample, which just left the node at 1.0, SampleValue on a fixed message hands out the
    // evidence and also writes it back to the node.
    double out = 0.0;
    fixed.SampleValue(&out);
    EXPECT_EQ(2.5, out);
    EXPECT_EQ(2.5, value);
}

TEST(ContinuousMessageTest, RefitsLazilyAfterSamplesAndClonesShareTheNode) {
    g_mixtureRandom = KVR_random(3);
    double value = 0.0, lower = -10.0, upper = 10.0;
    KVR_continuousMessage m(&value, &lower, &upper, true, 1, 0.001, 0.01);
    // The cycle adds each of 1.0, 1.1, 1.2, 1.3 and 1.4 forty times, so the single component must
    // end with mean 1.2.
    for (int i = 0; i < 200; ++i) m.AddValueSample(1.0 + (i % 5) * 0.1, 1.0);
    m.AddValueSample(std::numeric_limits<double>::quiet_NaN(), 1.0);
    EXPECT_EQ(200, m.GetSampleCount());
    EXPECT_TRUE(m.HasFlag(KVR_hybridMessage::kDirty));
    // Adding samples only marks the message dirty; the first Density call refits the mixture and
    // clears the flag. The mixture is therefore read after this line, not before.
    EXPECT_GT(m.Density(1.2), m.Density(3.0));
    EXPECT_FALSE(m.HasFlag(KVR_hybridMessage::kDirty));
    EXPECT_NEAR(1.2, m.GetMixture().components[0].mean, 1e-6);

    std::unique_ptr<KVR_hybridMessage> copy;
    ASSERT_EQ(kNoError, m.Clone(copy));
    // The clone points at the same node value, so setting it through the copy changes what the
    // original sees, while the fitted density is equal in both.
    copy->SetValue(7.0);
    EXPECT_EQ(7.0, value);
    EXPECT_DOUBLE_EQ(m.Density(1.2), copy->Density(1.2));

    m.Reset();
    EXPECT_EQ(0, m.GetSampleCount());
    // Reset does not bring back the uniform start, although the message was constructed with one.
    EXPECT_FALSE(m.IsUniform());
}

// A discrete operation on a continuous message, and the reverse, answers -53 and changes
// nothing.
TEST(HybridMessageTest, KindsRefuseEachOthersOperations) {
    int state = 1;
    double value = 0.5, lower = 0.0, upper = 1.0;
    KVR_discreteMessage d(&state, 2, true);
    KVR_continuousMessage c(&value, &lower, &upper, true, 2, 0.001, 10.0);
    std::unique_ptr<KVR_hybridMessage> none;
    // The 9s mark the outputs: a refused call must leave them alone, just as it leaves the node's
    // state, its value and both messages.
    double x = 9.0;
    int s = 9;
    KVR_gaussianMixture mixture;
    EXPECT_EQ(kNotSupportedByMessage, d.Clone(none));
    EXPECT_EQ(kNotSupportedByMessage, d.SetEvidenceValue(1.0));
    EXPECT_EQ(kNotSupportedByMessage, d.GetValue(&x));
    EXPECT_EQ(kNotSupportedByMessage, d.SetValue(1.0));
    EXPECT_EQ(kNotSupportedByMessage, d.CopyDensity(mixture));
    EXPECT_EQ(kNotSupportedByMessage, d.SampleValue(&x));
    EXPECT_EQ(kNotSupportedByMessage, d.AddValueSample(1.0, 1.0));
    // Density and Probability return a double, so the refusal arrives as the negative number -53.0
    // and must not be used as a weight.
    EXPECT_EQ(-53.0, d.Density(0.5));
    EXPECT_EQ(kNotSupportedByMessage, c.SetEvidenceState(0));
    EXPECT_EQ(kNotSupportedByMessage, c.GetState(&s));
    EXPECT_EQ(kNotSupportedByMessage, c.SetState(0));
    EXPECT_EQ(kNotSupportedByMessage, c.SampleState(&s));
    EXPECT_EQ(kNotSupportedByMessage, c.AddStateSample(0, 1.0));
    EXPECT_EQ(-53.0, c.Probability(0));
    EXPECT_FALSE(none);
    EXPECT_EQ(9.0, x);
    EXPECT_EQ(9, s);
    EXPECT_EQ(1, state);
    EXPECT_EQ(0.5, value);
    EXPECT_TRUE(d.IsUniform());
    EXPECT_TRUE(c.IsUniform());
    EXPECT_EQ(0, c.GetSampleCount());
}

}  // namespace
