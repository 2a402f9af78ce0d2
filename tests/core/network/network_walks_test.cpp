// Graph walks: ancestors and descendants, the cycle test, the loop test, the topological
// order and the depths, also on graphs that hold a cycle and on graphs far deeper than any
// call stack.
#include <chrono>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/node_entry.h"
#include "tests/support/test_types.h"

using namespace vorne_test;

namespace {

constexpr int kCpt = 18;

class WalkTest : public ::testing::Test {
  protected:
    // n nodes, then the arcs as given (with the cycle test skipped when asked).
    void Build(int n, std::vector<std::pair<int, int>> arcs, bool skipCycleTest = false) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(i, net.AddNode(kCpt, nullptr));
        if (skipCycleTest) net.SetLoadFlags(KVR_network::kLoading | KVR_network::kSkipCycleTest);
        for (auto& arc : arcs) ASSERT_EQ(0, net.AddArc(arc.first, arc.second));
        net.SetLoadFlags(0);
    }
    std::vector<int> Order() { return Items(*net.GetTopologicalOrder()); }

    ScopedTestTypes types;
    KVR_network net;
};

TEST_F(WalkTest, TopologicalOrderPlacesParentsFirstInHandleOrder) {
    Build(4, {{3, 1}, {1, 0}});
    EXPECT_EQ((std::vector<int>{3, 1, 0, 2}), Order());
    // Parents are placed in parent-list order, depth first.
    KVR_network other;
    for (int i = 0; i < 5; ++i) other.AddNode(kCpt, nullptr);
    other.AddArc(4, 0);
    other.AddArc(2, 0);
    other.AddArc(3, 2);
    EXPECT_EQ((std::vector<int>{4, 3, 2, 0, 1}), Items(*other.GetTopologicalOrder()));
}

TEST_F(WalkTest, ACycleReadWithoutTheTestStillGivesAnOrder) {
    // 1 -> 3 -> 2 -> 1 is a cycle, fed by 4 and feeding 0.
    Build(5, {{4, 3}, {1, 3}, {3, 2}, {2, 1}, {1, 0}}, true);
    EXPECT_EQ(0, net.IsAcyclic());
    // The cycle's nodes come together in ascending handle order, after what feeds them.
    EXPECT_EQ((std::vector<int>{4, 1, 2, 3, 0}), Order());
    int deepest = net.ComputeDepths();
    EXPECT_GE(deepest, 1);
    EXPECT_LE(deepest, 4);
    EXPECT_EQ(0, net.IsSinglyConnected());
}

TEST_F(WalkTest, Depths) {
    Build(4, {{0, 1}, {1, 2}, {2, 3}});
    EXPECT_EQ(3, net.ComputeDepths());
    EXPECT_EQ(3, net.GetEntry(0)->depth);
    EXPECT_EQ(0, net.GetEntry(3)->depth);
    KVR_network single;
    single.AddNode(kCpt, nullptr);
    EXPECT_EQ(0, single.ComputeDepths());
    KVR_network empty;
    EXPECT_EQ(0, empty.ComputeDepths());
}

TEST_F(WalkTest, LoopTestOnTheUndirectedGraph) {
    Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    EXPECT_EQ(0, net.IsSinglyConnected());
    net.RemoveArc(2, 3);
    EXPECT_EQ(1, net.IsSinglyConnected());
    KVR_network empty;
    EXPECT_EQ(1, empty.IsSinglyConnected());
}

TEST_F(WalkTest, AFinishedRootIsNoPartOfALaterPath) {
    // 1 -> 0 <- 2 <- 3: the walk from 0 (it has a parent) ends at once; the walk from 2 then
    // meets 0 again, which must read as finished, not as a node on its own path.
    Build(4, {{1, 0}, {2, 0}, {3, 2}});
    EXPECT_EQ(1, net.IsAcyclic());
    EXPECT_EQ(0, net.CreatesCycle(3, 1));
}

TEST_F(WalkTest, AncestorsAndDescendants) {
    Build(5, {{0, 1}, {1, 2}, {3, 2}, {2, 4}});
    net.ClearMarks(KVR_nodeEntry::kAncestor);
    net.MarkAncestors(2);
    std::vector<int> marked;
    for (int h = 0; h < 5; ++h)
        if (net.GetEntry(h)->flags & KVR_nodeEntry::kAncestor) marked.push_back(h);
    EXPECT_EQ((std::vector<int>{0, 1, 3}), marked);

    KVR_intArray out;
    EXPECT_EQ(0, net.GetDescendants(1, out));
    EXPECT_EQ((std::vector<int>{2, 4}), Items(out));
    EXPECT_EQ(kOutOfRange, net.GetDescendants(9, out));

    net.SetMarks(64 | 128);
    EXPECT_EQ(64 | 128, net.GetEntry(7)->flags);  // free entries too
    net.ClearMarks(64);
    EXPECT_EQ(128, net.GetEntry(0)->flags & (64 | 128));
}

// A model file decides how deep the graph is; none of these may recurse along it, and none
// may cost more than a few passes over nodes and arcs, whichever order the arcs come in. The
// networks are built as a reader builds them, with the change notifications off (each one
// looks at every node).
TEST_F(WalkTest, LongChainsInEitherBuildOrder) {
    const int n = 20000;
    auto started = std::chrono::steady_clock::now();
    KVR_network topDown;
    KVR_network bottomUp;
    topDown.SetChangeEventMask(0);
    bottomUp.SetChangeEventMask(0);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(i, topDown.AddNode(kCpt, nullptr));
        ASSERT_EQ(i, bottomUp.AddNode(kCpt, nullptr));
    }
    for (int i = 1; i < n; ++i) ASSERT_EQ(0, topDown.AddArc(i - 1, i));
    for (int i = n - 1; i > 0; --i) ASSERT_EQ(0, bottomUp.AddArc(i - 1, i));
    for (KVR_network* chain : {&topDown, &bottomUp}) {
        EXPECT_EQ(kOutOfRange, chain->AddArc(n - 1, 0));
        EXPECT_EQ(1, chain->IsAcyclic());
        EXPECT_EQ(1, chain->IsSinglyConnected());
        EXPECT_EQ(n - 1, chain->ComputeDepths());
        const KVR_intArray& order = *chain->GetTopologicalOrder();
        ASSERT_EQ(n, order.NumItems());
        EXPECT_EQ(0, order[0]);
        EXPECT_EQ(n - 1, order[n - 1]);
        KVR_intArray below;
        chain->GetDescendants(0, below);
        EXPECT_EQ(n - 1, below.NumItems());
        EXPECT_EQ(n / 2, chain->FindNode(("Node" + std::to_string(n / 2)).c_str()));
        EXPECT_EQ(0, chain->DeleteNode(n / 2));
        ExpectArcListsAgree(*chain);
    }
    // A root of many children, tested child by child.
    KVR_network hub;
    hub.SetChangeEventMask(0);
    hub.AddNode(kCpt, "hub");
    for (int i = 1; i < n; ++i) {
        ASSERT_EQ(i, hub.AddNode(kCpt, nullptr));
        ASSERT_EQ(0, hub.AddArc(0, i));
    }
    EXPECT_EQ(n - 1, hub.NumberOfChildren(0));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 60.0);
}

TEST_F(WalkTest, DeepCycleReadWithoutTheTest) {
    const int n = 20000;
    std::vector<std::pair<int, int>> arcs;
    for (int i = 1; i < n; ++i) arcs.push_back({i - 1, i});
    arcs.push_back({n - 1, 0});
    net.SetChangeEventMask(0);
    Build(n, arcs, true);
    EXPECT_EQ(0, net.IsAcyclic());
    std::vector<int> order = Order();
    ASSERT_EQ(n, static_cast<int>(order.size()));
    for (int i = 0; i < n; ++i) ASSERT_EQ(i, order[static_cast<size_t>(i)]);
    net.ClearMarks(KVR_nodeEntry::kAncestor);
    EXPECT_EQ(0, net.MarkAncestors(5));
    EXPECT_TRUE(net.GetEntry(5)->flags & KVR_nodeEntry::kAncestor);  // its own ancestor
}

}  // namespace
