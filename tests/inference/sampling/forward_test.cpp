// The frame the samplers share: components of one record, failing components and the status
// of the last one, no samples at all, rows without mass, and code 4 before its first
// re-estimation.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/inference/sampling/sampling_fixture.h"

namespace vorne_test {
namespace {

const int kForwardCodes[] = {1, 3, 4, 6};
const int kAllCodes[] = {1, 3, 4, 5, 6, 7, 8, 9};
const char kNoUseful[] = "No useful samples have been generated for some of nodes.";

bool IsForward(int code) {
    return code != 7 && code != 8 && code != 9;
}

TEST(ForwardSampling, ComponentsOfOneRecordDrawNoNumber) {
    SamplingNet s;
    int x = s.Node("X", 3, {}, {0.2, 0.3, 0.5});
    int p = s.Node("P", 2, {}, {0.4, 0.6});
    int q = s.Node("Q", 2, {p}, {0.9, 0.1, 0.2, 0.8});
    ASSERT_EQ(0, s.net.SetTarget(x));
    ASSERT_EQ(0, s.net.SetTarget(q));  // P is summed into Q
    for (int code : kForwardCodes) {
        SCOPED_TRACE(code);
        ASSERT_EQ(0, s.Run(code, 1000));
        EXPECT_EQ(SamplingNet::kState, KVR_GetForwardSamplingState());
        ExpectNear({0.2, 0.3, 0.5}, Beliefs(s.net, x), 1e-15);
        ExpectNear({0.48, 0.52}, Beliefs(s.net, q), 1e-15);
    }
}

TEST(ForwardSampling, NoSamplesFailsEveryComponentOfSeveralRecords) {
    for (int code : kAllCodes) {
        if (code == 9) continue;  // propagation draws no sample
        SCOPED_TRACE(code);
        SamplingNet s;
        BuildLoop(s);
        int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
        EXPECT_EQ(kNoUsefulSamples, s.Run(code, 0));
        EXPECT_EQ(logged + 1, KVR_errorLog::Instance()->GetNumberOfMessages());
        EXPECT_STREQ(kNoUseful, KVR_errorLog::Instance()->GetLastMessage());
        for (const char* id : {"A", "B", "C"}) EXPECT_FALSE(s.Valid(s.net.FindNode(id))) << id;
        EXPECT_TRUE(s.Valid(s.net.FindNode("D"))) << "evidence keeps its value";
        // E is a component of its own after D: solved by the forward samplers, never reached
        // by the others, which stop at the first failure.
        EXPECT_EQ(IsForward(code), s.Valid(s.net.FindNode("E")));
    }
}

// Component 1: X1 allows State1 only for A1 in State0 or State1, Y1 only for State2 or
// State3, and both are observed in State1: no sample is possible, though neither rules out
// all outcomes of A1 but one (which the decomposition would force). Component 2: A2 -> B2,
// B2 observed.
void BuildFirstOfTwoImpossible(SamplingNet& s) {
    s.net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    int a1 = s.Node("A1", 4, {}, {0.25, 0.25, 0.25, 0.25});
    int x1 = s.Node("X1", 2, {a1}, {0.5, 0.5, 0.5, 0.5, 1, 0, 1, 0});
    int y1 = s.Node("Y1", 2, {a1}, {1, 0, 1, 0, 0.5, 0.5, 0.5, 0.5});
    int a2 = s.Node("A2", 2, {}, {0.3, 0.7});
    int b2 = s.Node("B2", 2, {a2}, {0.9, 0.1, 0.4, 0.6});
    ASSERT_EQ(0, s.Value(x1)->SetEvidence(1));
    ASSERT_EQ(0, s.Value(y1)->SetEvidence(1));
    ASSERT_EQ(0, s.Value(b2)->SetEvidence(0));
}

TEST(ForwardSampling, OnlyTheLastComponentDecidesTheStatus) {
    for (int code : kAllCodes) {
        SCOPED_TRACE(code);
        SamplingNet s;
        BuildFirstOfTwoImpossible(s);
        int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
        // The forward samplers go on to the second component and answer its status; the
        // others stop at the first (loopy propagation finds A1's belief without mass).
        EXPECT_EQ(IsForward(code) ? kNoError : kNoUsefulSamples, s.Run(code, 20000));
        EXPECT_EQ(logged + 1, KVR_errorLog::Instance()->GetNumberOfMessages());
        EXPECT_STREQ(kNoUseful, KVR_errorLog::Instance()->GetLastMessage());
        EXPECT_FALSE(s.Valid(s.net.FindNode("A1")));
        int a2 = s.net.FindNode("A2");
        EXPECT_EQ(IsForward(code), s.Valid(a2));
        if (IsForward(code)) ExpectNear({0.27 / 0.55, 0.28 / 0.55}, Beliefs(s.net, a2), 0.01);
    }
}

TEST(ForwardSampling, ARowWithoutMassDropsItsSample) {
    // B's table holds a row of zeros (an inconsistent table that loaded): A = State1 has no
    // weight at all, whatever B is.
    for (int code : kAllCodes) {
        SCOPED_TRACE(code);
        SamplingNet s;
        int a = s.Node("A", 2, {}, {0.5, 0.5});
        s.Node("B", 2, {a}, {0.3, 0.7, 0, 0});
        ASSERT_EQ(0, s.Run(code, 40000));
        ExpectNear({1, 0}, Beliefs(s.net, a), 0);
        s.ExpectExact(0.01);
    }
}

TEST(ForwardSampling, SelfImportanceEqualsLikelihoodWeightingBeforeItsFirstReestimation) {
    SamplingNet s;
    BuildLoop(s);
    ASSERT_EQ(0, s.Run(3, 101));
    std::vector<std::vector<double>> weighting = s.AllBeliefs();
    ASSERT_EQ(0, s.Run(4, 101));
    EXPECT_EQ(weighting, s.AllBeliefs());
    // The re-estimation after sample 100 changes the draws that follow it.
    ASSERT_EQ(0, s.Run(3, 5000));
    weighting = s.AllBeliefs();
    ASSERT_EQ(0, s.Run(4, 5000));
    EXPECT_NE(weighting, s.AllBeliefs());
}

}  // namespace
}  // namespace vorne_test
