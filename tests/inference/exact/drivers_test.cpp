// The exact drivers' grouping, halving, budgets and fallback, watched through a runner that
// records the targets and budget of every run and fails the runs that hold too many targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inference/exact/drivers.h"
#include "vorne.h"

namespace vorne_test {
namespace {

// Each test hands Record to a driver as its runner, then reads from g_runs which target sets and
// budgets the driver tried and in what order. Record computes no beliefs: it decides success by
// the number of targets alone and, on success, clears the pending entries of the nodes it counts
// as solved. Test and callback share state only through the globals, so a Watch has to be
// constructed before the driver call, and g_mostTargets and g_solveAll set after it.
struct RecordedRun {
    std::vector<int> targets;
    unsigned budget;
    // False when the driver passes a null mask, as code 0 does for its first run over all targets.
    bool withPending;
};

std::vector<RecordedRun> g_runs;
int g_mostTargets = 1 << 30;  // runs with more targets fail
bool g_solveAll = false;       // a run computes every node as a by-product

bool Record(KVR_network& net, vorne::PendingMask* pending, unsigned budget) {
    RecordedRun run{{}, budget, pending != nullptr};
    // Targets are collected in the network's walking order, not in the order the driver chose
    // them, so the expected lists ascend even where a group comes from a reversed list.
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h))
        if (net.IsTarget(h) == 1) run.targets.push_back(h);
    // Recorded before success is decided, so failed attempts show up in the counts too.
    g_runs.push_back(run);
    bool ok = static_cast<int>(run.targets.size()) <= g_mostTargets;
    // A failed run leaves the mask alone: its targets stay pending for the halves that follow. The
    // mask is indexed by node handle.
    if (ok && pending) {
        for (int h : run.targets) (*pending)[static_cast<size_t>(h)] = 0;
        if (g_solveAll) std::fill(pending->begin(), pending->end(), 0);
    }
    return ok;
}

// Only the constructor does anything, so a second Watch in the same scope restarts the recording
// and also puts both switches back to their defaults.
struct Watch {
    Watch() {
        g_runs.clear();
        g_mostTargets = 1 << 30;
        g_solveAll = false;
    }
};

// n nodes without arcs: the topological order is the handle order.
std::vector<int> Nodes(KVR_network& net, int n) {
    std::vector<int> nodes;
    for (int i = 0; i < n; ++i) nodes.push_back(net.AddNode(kTypeCpt, nullptr));
    return nodes;
}

// Half-open range: Slice(nodes, 38, 70) is the 32 nodes from 38 to 69.
std::vector<int> Slice(const std::vector<int>& v, size_t from, size_t to) {
    return std::vector<int>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

std::vector<size_t> Counts() {
    std::vector<size_t> counts;
    for (const RecordedRun& r : g_runs) counts.push_back(r.targets.size());
    return counts;
}

TEST(ExactDrivers, Code11TakesGroupsFromTheEndOfTheTopologicalOrder) {
    // An absent, zero or non-numeric threshold has to give the same groups as an explicit 32.
    for (const char* threshold : {static_cast<const char*>(nullptr), "0", "abc", "32"}) {
        SCOPED_TRACE(threshold ? threshold : "absent");
        Watch watch;
        KVR_network net;
        std::vector<int> nodes = Nodes(net, 70);
        if (threshold) net.GetUserProperties().AddProperty("KVR_REL_DECOMP_THRESHOLD", threshold);
        EXPECT_TRUE(vorne::RelevanceDecompositionUpdate(net, &Record));
        // 70 = 32 + 32 + 6, and the short group comes last because the groups start at the end of
        // the order. An ASSERT, since the lines below index g_runs.
        ASSERT_EQ((std::vector<size_t>{32, 32, 6}), Counts());
        EXPECT_EQ(Slice(nodes, 38, 70), g_runs[0].targets);
        EXPECT_EQ(Slice(nodes, 6, 38), g_runs[1].targets);
        EXPECT_EQ(Slice(nodes, 0, 6), g_runs[2].targets);
        for (const RecordedRun& r : g_runs) {
            EXPECT_EQ(0u, r.budget);
            EXPECT_TRUE(r.withPending);
        }
        EXPECT_EQ(0, net.GetNumberOfTargets()) << "none stays none";
    }
}

TEST(ExactDrivers, AFailingGroupIsHalvedSecondHalfFirstUnderTheGroupBudget) {
    Watch watch;
    KVR_network net;
    std::vector<int> nodes = Nodes(net, 32);
    net.GetUserProperties().AddProperty("KVR_REL_DECOMP_THRESHOLD3", "1000");
    net.GetUserProperties().AddProperty("KVR_REL_DECOMP_THRESHOLD2", "5");
    g_mostTargets = 8;
    EXPECT_TRUE(vorne::RelevanceDecompositionUpdate(net, &Record));
    // Halving goes depth first: 32 fails, one 16 fails and is solved as 8 and 8, and only then is
    // the other 16 tried.
    EXPECT_EQ((std::vector<size_t>{32, 16, 8, 8, 16, 8, 8}), Counts());
    for (const RecordedRun& r : g_runs) EXPECT_EQ(1000u, r.budget) << "THRESHOLD2 is not used";
    EXPECT_EQ(Slice(nodes, 0, 16), g_runs[1].targets);  // the second half of the reversed list
    EXPECT_EQ(Slice(nodes, 0, 8), g_runs[2].targets);
    EXPECT_EQ(Slice(nodes, 8, 16), g_runs[3].targets);
}

TEST(ExactDrivers, SingleNodesRunWithTheDefaultBudgetAndTheirFailureEndsTheRun) {
    Watch watch;
    KVR_network net;
    Nodes(net, 4);
    net.GetUserProperties().AddProperty("KVR_REL_DECOMP_THRESHOLD", "4");
    g_mostTargets = 1;
    EXPECT_TRUE(vorne::RelevanceDecompositionUpdate(net, &Record));
    EXPECT_EQ((std::vector<size_t>{4, 2, 1, 1, 2, 1, 1}), Counts());
    // Without KVR_REL_DECOMP_THRESHOLD3 the group of 4 runs with budget 0, its halves of 2 with
    // 65536, and single nodes with 0 again.
    for (const RecordedRun& r : g_runs)
        EXPECT_EQ(r.targets.size() == 1 ? 0u : r.targets.size() == 4 ? 0u : 65536u, r.budget);

    Watch again;
    g_mostTargets = 0;
    EXPECT_FALSE(vorne::RelevanceDecompositionUpdate(net, &Record));
    // A single node cannot be halved, so its failure ends everything: the remaining nodes are
    // never tried, and the temporary targets are still removed.
    EXPECT_EQ((std::vector<size_t>{4, 2, 1}), Counts());
    EXPECT_EQ(0, net.GetNumberOfTargets());
}

TEST(ExactDrivers, NodesComputedAsByProductsAreNotGroupedAgain) {
    Watch watch;
    KVR_network net;
    Nodes(net, 70);
    g_solveAll = true;
    EXPECT_TRUE(vorne::RelevanceDecompositionUpdate(net, &Record));
    // The first run clears the whole mask, so the 38 nodes outside its group need no run of their
    // own.
    EXPECT_EQ((std::vector<size_t>{32}), Counts());
    Watch again;
    g_solveAll = true;
    EXPECT_TRUE(vorne::RelevanceDecomposition2Update(net, &Record));
    EXPECT_EQ((std::vector<size_t>{70}), Counts());
}

TEST(ExactDrivers, Code12HalvesTheWholeTargetSetUnderTheSplitBudget) {
    Watch watch;
    KVR_network net;
    std::vector<int> nodes = Nodes(net, 8);
    net.GetUserProperties().AddProperty("KVR_REL_DECOMP_THRESHOLD3", "7");
    net.SetTarget(nodes[1]);
    net.SetTarget(nodes[2]);
    net.SetTarget(nodes[6]);
    EXPECT_TRUE(vorne::RelevanceDecomposition2Update(net, &Record));
    ASSERT_EQ(1u, g_runs.size()) << "a set that fits runs once";
    EXPECT_EQ((std::vector<int>{nodes[1], nodes[2], nodes[6]}), g_runs[0].targets);
    EXPECT_EQ(65536u, g_runs[0].budget) << "THRESHOLD3 is not read";

    Watch again;
    net.GetUserProperties().AddProperty("KVR_REL_DECOMP_THRESHOLD2", "300");
    g_mostTargets = 1;
    EXPECT_TRUE(vorne::RelevanceDecomposition2Update(net, &Record));
    // The list is 6, 2, 1 (reverse order): its second half (2, 1) first, then 6.
    EXPECT_EQ((std::vector<size_t>{3, 2, 1, 1, 1}), Counts());
    // The list of three splits into (6) and (2, 1). The pair fails as well and its second half is
    // node 1, so run 2 holds node 1 alone.
    EXPECT_EQ((std::vector<int>{nodes[1]}), g_runs[2].targets);
    EXPECT_EQ(300u, g_runs[1].budget);
    EXPECT_EQ(0u, g_runs[2].budget);
    EXPECT_EQ(3, net.GetNumberOfTargets()) << "the targets as they were";
    for (int i : {1, 2, 6}) EXPECT_EQ(1, net.IsTarget(nodes[static_cast<size_t>(i)]));
}

TEST(ExactDrivers, Code0FallsBackToCode11UnlessOneTargetOrDisabled) {
    struct Case {
        const char* what;
        int targets;
        bool disabled;
        bool result;
        size_t runs;
    } cases[] = {
        {"two targets fall back", 2, false, true, 4},  // all, then the group, its halves
        {"one target cannot split", 1, false, false, 1},
        {"fallback disabled", 2, true, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Watch watch;
        KVR_network net;
        std::vector<int> nodes = Nodes(net, 5);
        for (int i = 0; i < k.targets; ++i) net.SetTarget(nodes[static_cast<size_t>(i)]);
        if (k.disabled) net.GetUserProperties().AddProperty("KVR_REL_DECOMP_DISABLE_FALLBACK", "");
        // With two targets a limit of 1 fails the full run and the group but lets the halves pass,
        // which makes 4 runs. With one target only a limit of 0 can make the first run fail.
        g_mostTargets = k.targets == 1 ? 0 : 1;  // the run over every target fails
        EXPECT_EQ(k.result, vorne::ClusteringWithFallbackUpdate(net, &Record));
        EXPECT_EQ(k.runs, g_runs.size());
        EXPECT_FALSE(g_runs[0].withPending);
        EXPECT_EQ(0u, g_runs[0].budget);
        EXPECT_EQ(k.targets, net.GetNumberOfTargets());
    }
}

// Goes through UpdateBeliefs and not through Record, so the dispatch of each code has to report
// success with nothing to compute.
TEST(ExactDrivers, ANetworkWithoutNodesIsSolvedByEveryExactCode) {
    for (int code : {0, 2, 10, 11, 12}) {
        KVR_network net;
        net.SetDefaultAlgorithm(code);
        EXPECT_EQ(0, net.UpdateBeliefs()) << code;
    }
}

}  // namespace
}  // namespace vorne_test
