#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/base/random.h"

namespace {

TEST(RandomGenerator, FollowsTheRecurrenceFromItsSeed) {
    KVR_random g(1);
    for (double k : {41.0, 18467.0, 6334.0, 26500.0, 19169.0}) EXPECT_EQ(g.Uniform(), k / 32767.0);

    KVR_random a(987654321u), b(987654321u);
    for (int i = 0; i < 1000; ++i) {
        double u = a.Uniform();
        EXPECT_EQ(u, b.Uniform());
        EXPECT_GE(u, 0.0);
        EXPECT_LE(u, 1.0);
    }
}

TEST(RandomGenerator, ReachesBothEndsExactly) {
    // Seeds whose next states have bits 16 to 30 all clear, and all set.
    EXPECT_EQ(KVR_random(0xa170f641u).Uniform(), 0.0);
    EXPECT_EQ(KVR_random(0xf01bf641u).Uniform(), 1.0);
}

TEST(RandomGenerator, SeedZeroTakesTheClock) {
    // Seeded from the time, a generator repeats no fixed sequence: it differs from seed 1's
    // unless the time and clock happen to give exactly 1.
    KVR_random timed(0), fixed(1);
    bool differs = false;
    for (int i = 0; i < 4 && !differs; ++i) differs = timed.Uniform() != fixed.Uniform();
    EXPECT_TRUE(differs);
}

// The first five draws of the recurrence from state 1.
const double kFromOne[] = {41.0, 18467.0, 6334.0, 26500.0, 19169.0};

TEST(ForwardSamplingState, StartsAtOneOnEveryThreadAndCanBeSet) {
    std::vector<double> fresh;
    std::thread([&fresh] {
        for (int i = 0; i < 5; ++i) fresh.push_back(KVR_ForwardSamplingUniform() * 32767.0);
    }).join();
    EXPECT_EQ(std::vector<double>(std::begin(kFromOne), std::end(kFromOne)), fresh);

    // This thread's state is its own: another thread's draws leave it alone.
    KVR_SetForwardSamplingState(1);
    EXPECT_EQ(KVR_ForwardSamplingUniform(), kFromOne[0] / 32767.0);
    std::thread([] { KVR_ForwardSamplingUniform(); }).join();
    EXPECT_EQ(KVR_ForwardSamplingUniform(), kFromOne[1] / 32767.0);
    EXPECT_EQ(1103527590u * 214013u + 2531011u, [] {
        KVR_SetForwardSamplingState(1103527590u);
        KVR_ForwardSamplingUniform();
        return KVR_GetForwardSamplingState();
    }());
}

TEST(SamplingSeed, AFixedSeedStartsEveryRunAtItsLow15Bits) {
    for (unsigned seed : {1u, 0x8001u, 0xffff8001u}) {
        KVR_SetSamplingSeed(seed);
        g_samplingSeed = 777;
        KVR_StartSamplingSeed();
        EXPECT_EQ(1u, g_samplingSeed) << seed;
    }
    KVR_SetSamplingSeed(0);
    for (int i = 0; i < 3; ++i) {
        KVR_StartSamplingSeed();
        EXPECT_LE(g_samplingSeed, 0x7fffu) << "the clock start is cut to 15 bits too";
    }
}

TEST(SamplingSeed, TheDrawNeverReachesEitherEnd) {
    // States whose next states have bits 16 to 30 all clear, and all set.
    g_samplingSeed = 0xa170f641u;
    EXPECT_EQ(1e-11, KVR_SamplingSeedUniform());
    g_samplingSeed = 0xf01bf641u;
    EXPECT_EQ(1.0 - 1e-11, KVR_SamplingSeedUniform());
    g_samplingSeed = 1;
    EXPECT_EQ(kFromOne[0] / 32767.0, KVR_SamplingSeedUniform());
}

}  // namespace
