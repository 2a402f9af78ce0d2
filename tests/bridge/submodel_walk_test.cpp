/*
 * Checks the order in which WalkSubmodels visits a tree of submodels, the child lists it hands to
 * its visitor, and how it ends early or on a bad root. The tests build their trees through
 * Handler, and most record the visited handles with Walk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bridge/submodel_walk.h"
#include "core/base/int_array.h"
#include "core/network/network.h"
#include "core/network/submodel.h"

namespace {

constexpr int kMain = KVR_submodelHandler::kMainSubmodel;

// The network is declared first so that it outlives the handler, which is given its address in
// Init.
struct Handler {
    KVR_network network;
    KVR_submodelHandler submodels;
    Handler() { submodels.Init(&network); }
    int Add(int parent, const char* id) { return submodels.AddSubmodel(parent, id); }
};

// Returns the handles in the order visited. A visitor's -1 ends the whole walk, after stopAt
// itself has been recorded.
std::vector<int> Walk(const KVR_submodelHandler& submodels, int root, int stopAt = -1) {
    std::vector<int> order;
    WalkSubmodels(submodels, root, [&](int handle, const KVR_submodel&, const KVR_intArray&) {
        order.push_back(handle);
        return handle == stopAt ? -1 : 0;
    });
    return order;
}

// Java sees a submodel before its children, the main submodel first, siblings in the
// handler's order.
TEST(SubmodelWalk, PreOrderFromTheMainSubmodel) {
    Handler h;
    int a = h.Add(kMain, "A");
    int b = h.Add(a, "B");
    int c = h.Add(kMain, "C");
    int d = h.Add(b, "D");
    ASSERT_GT(d, 0);
    EXPECT_EQ(Walk(h.submodels, kMain), (std::vector<int>{kMain, a, b, d, c}));
    // Stopping at b drops both its child d and the sibling branch c.
    EXPECT_EQ(Walk(h.submodels, kMain, b), (std::vector<int>{kMain, a, b}));
    EXPECT_EQ(Walk(h.submodels, c), (std::vector<int>{c}));
}

TEST(SubmodelWalk, ChildrenHandedToTheVisitorAreTheDirectOnes) {
    Handler h;
    int a = h.Add(kMain, "A");
    int b = h.Add(a, "B");
    std::vector<std::vector<int>> children;
    WalkSubmodels(h.submodels, kMain, [&](int, const KVR_submodel&, const KVR_intArray& list) {
        // The handles are copied out because they are compared only after the walk has ended.
        children.emplace_back(list.Items(), list.Items() + list.NumItems());
        return 0;
    });
    EXPECT_EQ(children, (std::vector<std::vector<int>>{{a}, {b}, {}}));
}

// A chain as deep as a file may make it: no recursion, so no stack to exhaust.
TEST(SubmodelWalk, DeepNestingNeedsNoStack) {
    Handler h;
    int parent = kMain;
    const int depth = 10000;
    for (int i = 0; i < depth; ++i) {
        parent = h.Add(parent, nullptr);
        ASSERT_GT(parent, 0) << i;
    }
    std::vector<int> order = Walk(h.submodels, kMain);
    // One more than depth, for the main submodel.
    EXPECT_EQ(order.size(), static_cast<size_t>(depth + 1));
    EXPECT_EQ(order.back(), parent);
}

TEST(SubmodelWalk, BadRootIsReportedAndSkipped) {
    Handler h;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Walk(h.submodels, kMain + 77).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "C++ warning: bad submodel handle.\n");
}

}  // namespace
