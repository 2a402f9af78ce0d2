// Observation costs: the table over the cost parents, its shape changes with cost arcs and
// parent outcomes, SetCosts, and a table that follows parents which changed behind its back.
#include <functional>

#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/network/network.h"
#include "core/node/node_cost.h"
#include "tests/core/values/values_fixture.h"

namespace vorne_test {
namespace {

class NodeCosts : public ValuesFixture {};

TEST_F(NodeCosts, TableHasOneDimensionPerCostParentAndTakesOnlyFullLists) {
    EXPECT_EQ((std::vector<int>{1}), Sizes(Cost(c)->GetCosts()));
    EXPECT_EQ((std::vector<double>{0.0}), Cells(Cost(c)->GetCosts()));
    EXPECT_EQ((std::vector<int>{2, 3, 1}), Sizes(Cost(t)->GetCosts()));

    KVR_doubleArray sized;  // six slots, five of them given
    ASSERT_EQ(0, sized.SetSize(6));
    for (int i = 0; i < 5; ++i) sized.Add(i);
    KVR_doubleArray bySlot;  // six slots filled one by one, no item counted
    ASSERT_EQ(0, bySlot.SetSize(6));
    for (int i = 0; i < 6; ++i) bySlot[i] = 10 + i;
    struct Case {
        KVR_doubleArray costs;
        int status;
    } cases[] = {
        {Doubles({1, 2, 3, 4, 5}), -2},
        {Doubles({1, 2, 3, 4, 5, 6, 7}), -2},
        {sized, -2},
        {bySlot, 0},
        {Doubles({1, 2, 3, 4, 5, 6}), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.costs.NumItems());
        std::vector<double> before = Cells(Cost(t)->GetCosts());
        EXPECT_EQ(k.status, Cost(t)->SetCosts(k.costs));
        if (k.status) {
            EXPECT_EQ(before, Cells(Cost(t)->GetCosts()));
        }
    }
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), Cells(Cost(t)->GetCosts()));
}

TEST_F(NodeCosts, CostArcsAddAndRemoveTheirDimension) {
    ASSERT_EQ(0, Cost(t)->SetCosts(Doubles({0, 1, 2, 3, 4, 5})));
    // Removing A keeps the costs of its outcome 0.
    ASSERT_EQ(0, net.RemoveCostArc(a, t));
    EXPECT_EQ((std::vector<int>{3, 1}), Sizes(Cost(t)->GetCosts()));
    EXPECT_EQ((std::vector<double>{0, 1, 2}), Cells(Cost(t)->GetCosts()));
    // Added back, A comes after B and every cost is repeated along it.
    ASSERT_EQ(0, net.AddCostArc(a, t));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Sizes(Cost(t)->GetCosts()));
    EXPECT_EQ((std::vector<double>{0, 0, 1, 1, 2, 2}), Cells(Cost(t)->GetCosts()));

    // Utility and equation nodes cannot be cost parents; the arc is taken back.
    int e = Add("E", 4, 0);
    for (int parent : {u, e}) {
        SCOPED_TRACE(parent);
        EXPECT_EQ(-2, Cost(t)->AddParent(parent));
        EXPECT_EQ(-2, net.AddCostArc(parent, t));
        EXPECT_EQ(0, net.NumberOfParents(t, KVR_network::kCostArc) - 2);
        EXPECT_STREQ("Arc cannot be added", KVR_errorLog::Instance()->GetLastMessage());
    }
    EXPECT_EQ(-2, Cost(t)->AddParent(c));  // not a cost parent of T
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Sizes(Cost(t)->GetCosts()));
}

TEST_F(NodeCosts, AnOutcomeInsertedIntoACostParentCostsNothing) {
    ASSERT_EQ(0, net.RemoveCostArc(b, t));
    ASSERT_EQ(0, Cost(t)->SetCosts(Doubles({7, 8})));
    ASSERT_EQ(0, Definition(a)->InsertOutcome(0, "first"));
    EXPECT_EQ((std::vector<double>{0, 7, 8}), Cells(Cost(t)->GetCosts()));
    // A position outside the table is refused and changes nothing.
    EXPECT_EQ(-2, Cost(t)->AddOutcome(a, 9));
    EXPECT_EQ(-2, Cost(t)->DeleteOutcome(a, 9));
    EXPECT_EQ((std::vector<double>{0, 7, 8}), Cells(Cost(t)->GetCosts()));
}

TEST_F(NodeCosts, TableFollowsParentsThatChangedWithoutTellingIt) {
    // E has no children by normal arcs, so its outcome count may change wholesale; its cost
    // child hears nothing of it.
    int e = Add("E", 18, 2);
    ASSERT_EQ(0, net.AddCostArc(e, t));
    struct Case {
        const char* change;
        std::function<int()> apply;
        std::vector<int> sizes;
    } cases[] = {
        {"four outcomes", [&] { return Definition(e)->SetNumberOfOutcomes(4); }, {2, 3, 4, 1}},
        {"utility", [&] { return Node(e)->ChangeType(8); }, {2, 3, 1}},
        {"chance again", [&] { return Node(e)->ChangeType(18); }, {2, 3, 4, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        KVR_doubleArray ones;
        for (int i = 0; i < Cost(t)->GetCosts().GetNumberOfItems(); ++i) ones.Add(1.0);
        ASSERT_EQ(0, Cost(t)->SetCosts(ones));
        ASSERT_EQ(0, k.apply());
        EXPECT_EQ(k.sizes, Sizes(Cost(t)->GetCosts()));
        // Rebuilt from the parents: the old costs belonged to other outcomes.
        int cells = Cost(t)->GetCosts().GetNumberOfItems();
        EXPECT_EQ(std::vector<double>(static_cast<size_t>(cells), 0.0), Cells(Cost(t)->GetCosts()));
        EXPECT_EQ(-2, Cost(t)->SetCosts(Doubles({1, 2})));
    }
    // The arc from a parent that has no dimension goes without touching the table.
    ASSERT_EQ(0, Node(e)->ChangeType(8));
    ASSERT_EQ(0, Cost(t)->SetCosts(Doubles({0, 1, 2, 3, 4, 5})));
    EXPECT_EQ(0, net.RemoveCostArc(e, t));
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5}), Cells(Cost(t)->GetCosts()));
}

TEST_F(NodeCosts, CopiesAndEventsKeepTheTable) {
    ASSERT_EQ(0, Cost(t)->SetCosts(Doubles({0, 1, 2, 3, 4, 5})));
    KVR_nodeCost copy(*Cost(t));
    EXPECT_EQ(t, copy.GetHandle());
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5}), Cells(copy.GetCosts()));
    KVR_network copied(net);
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5}),
              Cells(copied.GetNode(t)->GetCost()->GetCosts()));
    EXPECT_EQ(0, Cost(t)->HandleEvent(KVR_network::kEventHandled));
    EXPECT_EQ(0, Cost(t)->HandleEvent(7));
    EXPECT_EQ("changed(5,123445)", Heard());
    // Reinit rebuilds from the parents with every cost 0.
    EXPECT_EQ(0, Cost(t)->Reinit());
    EXPECT_EQ(std::vector<double>(6, 0.0), Cells(Cost(t)->GetCosts()));
}

}  // namespace
}  // namespace vorne_test
