// The exact codes on the networks that stress them: impossible evidence, a loop under the
// polytree code, a long chain of small likelihoods, a grid too wide for any budget, and
// networks of hundreds and thousands of nodes on which all codes must agree.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "inference/exact/adjacency_index.h"
#include "tests/inference/exact/random_networks.h"

namespace vorne_test {
namespace {

// Each test builds a network that is hard for exact inference, runs UpdateBeliefs under one or
// more algorithm codes, and checks the status together with the beliefs left in the nodes. The
// expected beliefs come from a separate calculation, such as forward-backward for the chain, or
// from the first code run in ExpectCodesAgree. ForgetBeliefs goes before a run whose refusal or
// silence is checked, so that untouched nodes show as NaN and not as old results. The last test
// compares the two storage modes of AdjacencyIndex directly.
TEST(ExactNetworks, ImpossibleEvidenceWritesNothingAndSucceeds) {
    // B = 1 allows A in {0, 1}, C = 1 allows A in {2, 3}: together nothing, though neither
    // observation alone forces A.
    KVR_network net;
    // With this flag alone SetEvidence derives nothing from other evidence, so both observations
    // are accepted and the contradiction is left to the algorithms.
    net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    int a = net.AddNode(kTypeCpt, "A");
    int b = net.AddNode(kTypeCpt, "B");
    int c = net.AddNode(kTypeCpt, "C");
    ASSERT_EQ(0, net.GetNode(a)->GetDefinition()->SetNumberOfOutcomes(4));
    ASSERT_EQ(0, net.AddArc(a, b));
    ASSERT_EQ(0, net.AddArc(a, c));
    SetCells(net, a, {0.25, 0.25, 0.25, 0.25});
    // One row per outcome of A, with the child's outcome varying fastest. P(B = 1 | A) is 0.5,
    // 0.5, 0, 0 and P(C = 1 | A) is 0, 0, 0.5, 0.5, so the product is 0 for each outcome of A.
    SetCells(net, b, {0.5, 0.5, 0.5, 0.5, 1, 0, 1, 0});
    SetCells(net, c, {1, 0, 1, 0, 0.5, 0.5, 0.5, 0.5});
    ASSERT_EQ(0, net.GetNode(b)->GetValue()->SetEvidence(1));
    ASSERT_EQ(0, net.GetNode(c)->GetValue()->SetEvidence(1));
    for (int code : {0, 10, 11, 12}) {
        SCOPED_TRACE(code);
        net.SetDefaultAlgorithm(code);
        ForgetBeliefs(net);
        EXPECT_EQ(0, net.UpdateBeliefs());
        EXPECT_FALSE(IsValid(net, a));
        EXPECT_TRUE(std::isnan(Beliefs(net, a)[0])) << "nothing written";
        ExpectNear({0, 1}, Beliefs(net, b), 0.0);
    }
    // The polytree code normalises a belief of all zeros to the uniform vector.
    net.SetDefaultAlgorithm(2);
    EXPECT_EQ(0, net.UpdateBeliefs());
    ExpectNear({0.25, 0.25, 0.25, 0.25}, Beliefs(net, a), 0.0);
}

TEST(ExactNetworks, PolytreeCodeRefusesALoopAndChangesNothing) {
    KVR_network net;
    int a = net.AddNode(kTypeCpt, "A");
    int b = net.AddNode(kTypeCpt, "B");
    int d = net.AddNode(kTypeCpt, "D");
    ASSERT_EQ(0, net.AddArc(a, d));
    ASSERT_EQ(0, net.AddArc(b, d));
    // Closes the undirected cycle A, B, D without making a directed one. With the first two arcs
    // alone the network would still be singly connected.
    ASSERT_EQ(0, net.AddArc(a, b));
    net.SetDefaultAlgorithm(2);
    ForgetBeliefs(net);
    // Counted before the run, so that the refusal must log exactly one message.
    int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
    EXPECT_EQ(-1, net.UpdateBeliefs());
    EXPECT_EQ(logged + 1, KVR_errorLog::Instance()->GetNumberOfMessages());
    EXPECT_STREQ(
        "PolyTree algorithm can not be applied to this network, because it is not singly "
        "connected.",
        KVR_errorLog::Instance()->GetLastMessage());
    for (int h : {a, b, d}) {
        EXPECT_FALSE(IsValid(net, h));
        EXPECT_TRUE(std::isnan(Beliefs(net, h)[0]));
    }
}

TEST(ExactNetworks, ALongChainOfSmallLikelihoodsDoesNotUnderflow) {
    // X1 -> ... -> X300, each with an observed child of likelihood about 1e-3: P(e) is near
    // 1e-900, far below the smallest double.
    constexpr int kLength = 300;
    const double prior[2] = {0.6, 0.4};
    const double move[2][2] = {{0.9, 0.1}, {0.3, 0.7}};  // P(next | this)
    const double likelihood[2] = {1e-3, 2e-3};            // P(Y = 0 | X)
    KVR_network net;
    std::vector<int> xs;
    for (int i = 0; i < kLength; ++i) {
        int x = net.AddNode(kTypeCpt, nullptr);
        if (i > 0) {
            ASSERT_EQ(0, net.AddArc(xs.back(), x));
        }
        SetCells(net, x, i == 0 ? std::vector<double>{prior[0], prior[1]}
                                : std::vector<double>{move[0][0], move[0][1], move[1][0], move[1][1]});
        int y = net.AddNode(kTypeCpt, nullptr);
        ASSERT_EQ(0, net.AddArc(x, y));
        // One row per outcome of X; observing Y = 0 picks the first column, which is the
        // likelihood used below.
        SetCells(net, y, {likelihood[0], 1 - likelihood[0], likelihood[1], 1 - likelihood[1]});
        ASSERT_EQ(0, net.GetNode(y)->GetValue()->SetEvidence(0));
        xs.push_back(x);
    }
    // Forward-backward, each vector scaled to sum 1.
    auto scale = [](std::vector<double>& v) {
        double s = v[0] + v[1];
        v[0] /= s;
        v[1] /= s;
    };
    // The last beta stays at {1, 1}, since no observation follows it; the backward loop therefore
    // starts at kLength - 2.
    std::vector<std::vector<double>> alpha(kLength), beta(kLength, std::vector<double>{1, 1});
    alpha[0] = {prior[0] * likelihood[0], prior[1] * likelihood[1]};
    scale(alpha[0]);
    for (int i = 1; i < kLength; ++i) {
        alpha[static_cast<size_t>(i)].assign(2, 0.0);
        for (int to = 0; to < 2; ++to) {
            for (int from = 0; from < 2; ++from)
                alpha[static_cast<size_t>(i)][static_cast<size_t>(to)] += alpha[static_cast<size_t>(i) - 1][static_cast<size_t>(from)] * move[from][to];
            alpha[static_cast<size_t>(i)][static_cast<size_t>(to)] *= likelihood[to];
        }
        scale(alpha[static_cast<size_t>(i)]);
    }
    // beta[i] takes in the likelihood of node i + 1 and not its own, which alpha[i] already holds.
    // Their product thus counts each observation once.
    for (int i = kLength - 2; i >= 0; --i) {
        for (int from = 0; from < 2; ++from) {
            double s = 0.0;
            for (int to = 0; to < 2; ++to)
                s += move[from][to] * likelihood[to] * beta[static_cast<size_t>(i) + 1][static_cast<size_t>(to)];
            beta[static_cast<size_t>(i)][static_cast<size_t>(from)] = s;
        }
        scale(beta[static_cast<size_t>(i)]);
    }
    for (int code : {0, 2, 10, 11, 12}) {
        SCOPED_TRACE(code);
        net.SetDefaultAlgorithm(code);
        ForgetBeliefs(net);
        ASSERT_EQ(0, net.UpdateBeliefs());
        for (int i = 0; i < kLength; ++i) {
            std::vector<double> expected{alpha[static_cast<size_t>(i)][0] * beta[static_cast<size_t>(i)][0],
                                         alpha[static_cast<size_t>(i)][1] * beta[static_cast<size_t>(i)][1]};
            scale(expected);
            ASSERT_TRUE(IsValid(net, xs[static_cast<size_t>(i)])) << i;
            ExpectNear(expected, Beliefs(net, xs[static_cast<size_t>(i)]), 1e-12);
        }
    }
}

// The peak of the whole process, which never falls again, so memory used by earlier tests in the
// same process counts as well. Linux reports it in KiB.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ExactNetworks, AGridTooWideForAnyBudgetIsRefusedWithinAMemoryCap) {
    constexpr int kSide = 32;
    KVR_network net;
    std::vector<int> cell(kSide * kSide);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            int h = net.AddNode(kTypeCpt, nullptr);
            cell[static_cast<size_t>(i * kSide + j)] = h;
            if (i > 0) {
                ASSERT_EQ(0, net.AddArc(cell[static_cast<size_t>((i - 1) * kSide + j)], h));
            }
            if (j > 0) {
                ASSERT_EQ(0, net.AddArc(cell[static_cast<size_t>(i * kSide + j - 1)], h));
            }
        }
    // Arcs run down and to the right, so all other cells are ancestors of this corner. One target
    // is enough to keep all 1,024 nodes relevant, and it leaves code 0 no target set to split.
    net.SetTarget(cell.back());
    for (int code : {0, 10}) {
        SCOPED_TRACE(code);
        net.SetDefaultAlgorithm(code);
        EXPECT_EQ(kOutOfMemory, net.UpdateBeliefs());
        EXPECT_FALSE(IsValid(net, cell.back()));
        EXPECT_LT(PeakResidentKiB(), 1L << 20) << "under 1 GiB";
        EXPECT_EQ(1, net.GetNumberOfTargets());
    }
}

// Codes 0 and 2 (when the network is a polytree), 10, 11 and 12 on one network: the same
// beliefs within 1e-12.
void ExpectCodesAgree(KVR_network& net, const std::vector<int>& codes) {
    std::vector<std::vector<double>> first;
    for (int code : codes) {
        SCOPED_TRACE(code);
        net.SetDefaultAlgorithm(code);
        ForgetBeliefs(net);
        ASSERT_EQ(0, net.UpdateBeliefs());
        std::vector<std::vector<double>> now;
        for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
            EXPECT_TRUE(IsValid(net, h)) << h;
            now.push_back(Beliefs(net, h));
        }
        // The first code in the list supplies the beliefs the others are held to, so its place in
        // the list matters. Nodes are walked in the same order each time, which lets index i stand
        // for the same node in both vectors.
        if (first.empty()) {
            first = now;
            continue;
        }
        for (size_t i = 0; i < now.size(); ++i) ExpectNear(first[i], now[i], 1e-12);
    }
}

TEST(ExactNetworks, AllCodesAgreeOnHundredsOfNodesWithEvidenceAndVirtualEvidence) {
    std::mt19937 random(99);
    RandomShape tree;
    tree.nodes = 400;
    tree.polytree = true;
    std::unique_ptr<KVR_network> polytree = RandomNetwork(tree, random);
    ObserveBySampling(*polytree, random, 0.1, 0.05);
    ExpectCodesAgree(*polytree, {2, 0, 10, 11, 12});

    RandomShape loopy;
    loopy.nodes = 300;
    loopy.maxParents = 3;
    loopy.window = 6;
    std::unique_ptr<KVR_network> net = RandomNetwork(loopy, random);
    ObserveBySampling(*net, random, 0.1, 0.05);
    // Code 2 is left out because it refuses networks that are not singly connected.
    ExpectCodesAgree(*net, {0, 10, 11, 12});
}

TEST(ExactNetworks, AComponentOfThousandsOfNodesKeepsOnlyItsEdges) {
    // 3,000 nodes in one component: the elimination graphs keep their edges sparsely and
    // still find the cliques the polytree code agrees with.
    std::mt19937 random(3);
    KVR_network net;
    std::vector<int> nodes;
    for (int i = 0; i < 3000; ++i) {
        int h = net.AddNode(kTypeCpt, nullptr);
        if (i > 0) {
            int other = nodes[random() % nodes.size()];
            // Each new node gets one arc, in a random direction, to an earlier node. That makes
            // 2,999 arcs, one connected component and no cycle, so code 2 can serve as the
            // reference.
            ASSERT_EQ(0, random() % 2 ? net.AddArc(other, h) : net.AddArc(h, other));
        }
        nodes.push_back(h);
    }
    // Tables are filled only after the last arc is in, because an arc may also enter an older node
    // and enlarge its table.
    for (int h : nodes)
        FillRandomTable(*net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer(), random, 0.0);
    std::unique_ptr<RelevanceComponentList> components = RelevanceDecompose(net, true, true);
    ASSERT_TRUE(components);
    ASSERT_EQ(1, components->GetCount());
    // Makes sure the component is beyond the size limit for dense storage; if that limit were
    // raised past it, the test would fail here instead of quietly covering the dense table.
    ASSERT_GT(components->Get(0)->GetNumberOfRecords(), vorne::kDenseAdjacencyLimit);
    ExpectCodesAgree(net, {2, 0, 10});
}

TEST(ExactNetworks, SparseAndDenseEdgeTablesAnswerAlike) {
    std::mt19937 random(11);
    constexpr int kN = 300;
    // The second argument forces sparse storage at a size that is dense by default, so both modes
    // can be fed the same writes.
    vorne::AdjacencyIndex dense(kN), sparse(kN, true);
    ASSERT_TRUE(dense.IsDense());
    ASSERT_FALSE(sparse.IsDense());
    for (int step = 0; step < 200000; ++step) {
        int a = static_cast<int>(random() % kN), b = static_cast<int>(random() % kN);
        // About a third of the writes are 0, so entries are cleared as well as set. With 200,000
        // writes over 90,000 ordered pairs, many entries are overwritten.
        uint16_t value = random() % 3 == 0 ? 0 : static_cast<uint16_t>(1 + random() % 500);
        dense.Set(a, b, value);
        sparse.Set(a, b, value);
        // Reads a pair drawn independently of the one just written, to catch a write that disturbs
        // other entries.
        int c = static_cast<int>(random() % kN), d = static_cast<int>(random() % kN);
        ASSERT_EQ(dense.Get(c, d), sparse.Get(c, d)) << step;
    }
    // The full sweep also covers pairs that the random reads never hit.
    for (int a = 0; a < kN; ++a)
        for (int b = 0; b < kN; ++b) ASSERT_EQ(dense.Get(a, b), sparse.Get(a, b));
}

}  // namespace
}  // namespace vorne_test
