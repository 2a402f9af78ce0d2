/*
 * Checks the Gaussian deviate against a copy of the generator it draws from, and that the
 * generators of different roles do not disturb one another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/random_deviates.h"

namespace {

TEST(GaussianDeviate, SumsTwelveMixtureDrawsScaledByTheRootOfTheVariance) {
    // The generator is a plain value: a copy predicts the twelve draws exactly.
    KVR_random twin = g_mixtureRandom;
    // Twelve uniform draws have mean 6 and variance 1 in sum, so starting at -6 centres them on 0.
    double sum = -6.0;
    for (int i = 0; i < 12; ++i) sum += twin.Uniform();
    EXPECT_EQ(sum * 2.0 + 5.0, GaussianDeviate(5.0, 4.0));
    EXPECT_EQ(twin.Uniform(), g_mixtureRandom.Uniform()) << "exactly twelve draws were taken";
}

TEST(GaussianDeviate, StaysWithinSixDeviationsAndIsExactWithoutVariance) {
    EXPECT_EQ(-3.25, GaussianDeviate(-3.25, 0.0));
    for (int i = 0; i < 2000; ++i) {
        double x = GaussianDeviate(1.0, 9.0);
        // Six deviations of 3, the root of 9.
        EXPECT_LE(std::fabs(x - 1.0), 18.0);
    }
}

TEST(HybridGenerators, EachRoleDrawsFromItsOwnSequence) {
    KVR_random messages = g_messageRandom;
    g_sampleNodeRandom.Uniform();
    g_mixtureRandom.Uniform();
    EXPECT_EQ(messages.Uniform(), g_messageRandom.Uniform());
}

}  // namespace
