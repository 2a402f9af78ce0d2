// Every sampling and propagation code against the exact posteriors, and the same beliefs bit
// for bit from the same state and seed.
#include <gtest/gtest.h>

#include "tests/inference/sampling/sampling_fixture.h"

namespace vorne_test {
namespace {

constexpr int kSamples = 100000;

struct Network {
    const char* what;
    void (*build)(SamplingNet&);
};
const Network kNetworks[] = {{"a loop with a child observed", &BuildLoop},
                             {"a parent forced upward, conflict check off", &BuildForcedParent},
                             {"virtual evidence", &BuildVirtualEvidence}};

TEST(SamplingAccuracy, EveryCodeComesWithinOneHundredthOfTheExactBeliefs) {
    for (const Network& network : kNetworks) {
        SCOPED_TRACE(network.what);
        for (int code : {1, 3, 4, 5, 6, 7, 8, 9}) {
            SCOPED_TRACE(code);
            SamplingNet s;
            network.build(s);
            ASSERT_EQ(0, s.Run(code, kSamples));
            // Loopy propagation is exact on trees only; around the loop it is off by 0.015.
            s.ExpectExact(code == 9 && network.build == &BuildLoop ? 0.02 : 0.01);
        }
    }
}

TEST(SamplingAccuracy, TheSameStateAndSeedGiveTheSameBeliefs) {
    for (int code : {1, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(code);
        SamplingNet s;
        BuildLoop(s);
        ASSERT_EQ(0, s.Run(code, 2000));
        std::vector<std::vector<double>> first = s.AllBeliefs();
        ASSERT_EQ(0, s.Run(code, 2000));
        EXPECT_EQ(first, s.AllBeliefs());
        if (code == 9) continue;  // draws nothing
        ASSERT_EQ(0, s.Run(code, 2000, SamplingNet::kState + 1, SamplingNet::kSeed + 1));
        EXPECT_NE(first, s.AllBeliefs()) << "another state or seed, other samples";
    }
}

}  // namespace
}  // namespace vorne_test
