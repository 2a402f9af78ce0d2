#include <gtest/gtest.h>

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

}  // namespace
