// The node table: handles and their reuse, identifiers and their index, arcs and cost arcs
// under their rules, node deletion and targets.
#include <cstring>
#include <string>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/records/node_info.h"
#include "core/records/user_properties.h"
#include "tests/support/test_types.h"

using namespace vorne_test;

namespace {

constexpr int kCpt = 18;
// Cost arcs refuse a parent of this type, and the filter for discrete parents leaves it out.
constexpr int kTable = 8;

// The network is declared after the test types and is therefore destroyed first, while the types
// its nodes were built from are still registered.
class NodeTableTest : public ::testing::Test {
  protected:
    int Add(const char* id, int type = kCpt) { return net.AddNode(type, id); }
    std::string IdOf(int h) { return net.GetNode(h)->GetId(); }
    std::string LastMessage() { return KVR_errorLog::Instance()->GetLastMessage(); }

    ScopedTestTypes types;
    RecordingNetwork net;
};

TEST_F(NodeTableTest, DefaultIdentifiersCountFromTheNodeCount) {
    EXPECT_EQ(0, Add(nullptr));
    EXPECT_EQ(1, Add(nullptr));
    EXPECT_EQ("Node0", IdOf(0));
    EXPECT_EQ("Node1", IdOf(1));
    // The number comes from the node count at the time of the call: with two nodes present the
    // next default is "Node2".
    EXPECT_EQ("Node2", IdOf(Add(nullptr)));

    KVR_network other;
    other.AddNode(kCpt, "Node2");
    other.AddNode(kCpt, "Node3");
    // Two nodes exist, so the search starts at "Node2". That and "Node3" are taken, which leads to
    // "Node4"; the name is set to the same text as the identifier.
    int h = other.AddNode(kCpt, nullptr);
    EXPECT_STREQ("Node4", other.GetNode(h)->GetId());
    EXPECT_STREQ("Node4", other.GetNode(h)->Header()->GetName());
}

TEST_F(NodeTableTest, FreedEntriesAreReused) {
    Add("a");
    Add("b");
    Add("c");
    ASSERT_EQ(0, net.DeleteNode(0));
    EXPECT_EQ(2, net.GetNumberOfNodes());
    EXPECT_EQ(nullptr, net.GetNode(0));
    // Index numNodes (2) is taken, so the lowest free entry serves.
    EXPECT_EQ(0, Add("d"));
    // "d" has filled entry 0 and brought the count back to 3, so deleting handle 2 leaves two
    // nodes, in entries 0 and 1.
    ASSERT_EQ(0, net.DeleteNode(2));
    // Now index numNodes (2) is free itself.
    EXPECT_EQ(2, Add("e"));
    // Handle 7 lies inside the table of 50 but its entry is empty, which is treated like a
    // negative handle.
    EXPECT_EQ(kOutOfRange, net.DeleteNode(7));
    EXPECT_EQ(kOutOfRange, net.DeleteNode(-1));
}

TEST_F(NodeTableTest, WalkingTheTable) {
    EXPECT_EQ(kOutOfRange, net.GetFirstNode());
    EXPECT_EQ(kOutOfRange, net.GetLastNode());
    for (const char* id : {"a", "b", "c", "d"}) Add(id);
    // Leaves holes at 0 and 2, so the walk has to step over free entries both at the start and in
    // the middle.
    net.DeleteNode(0);
    net.DeleteNode(2);
    EXPECT_EQ(1, net.GetFirstNode());
    EXPECT_EQ(3, net.GetNextNode(1));
    EXPECT_EQ(kOutOfRange, net.GetNextNode(3));
    // -1 is not a way to start the walk; callers have to begin with GetFirstNode.
    EXPECT_EQ(kOutOfRange, net.GetNextNode(-1));
    EXPECT_EQ(3, net.GetLastNode());
    KVR_intArray all;
    all.Add(99);
    // The handles are appended and the list is not emptied first, so the 99 stays in front.
    net.GetAllNodes(all);
    EXPECT_EQ((std::vector<int>{99, 1, 3}), Items(all));
}

TEST_F(NodeTableTest, IdentifiersAreUniqueAcrossNodesAndSubmodels) {
    Add("Rain");
    // A duplicate gives no node at all, unlike an illegal identifier, which is replaced by a
    // default one.
    EXPECT_EQ(kOutOfRange, Add("Rain"));
    EXPECT_EQ(0, net.FindNode("Rain"));
    EXPECT_EQ(kOutOfRange, net.FindNode("rain"));
    EXPECT_EQ(kOutOfRange, net.FindNode(nullptr));

    ASSERT_GE(net.GetSubmodelHandler()->AddSubmodel(KVR_network::kMainSubmodel, "Weather"), 0);
    EXPECT_EQ(kOutOfRange, Add("Weather"));
    // The network's own identifier (its main submodel's) stands apart: a node may share it,
    // as in "net asia { node asia ... }".
    EXPECT_EQ(0, net.IdInUse(net.Header()->GetId(), -1));
    EXPECT_GE(Add(net.Header()->GetId()), 0);
    // The second argument is a handle to leave out of the search, and -1 leaves out none. That is
    // how a node can be given the identifier it already has: "Rain" counts as used for -1 but not
    // for its owner, 0.
    EXPECT_EQ(1, net.IdInUse("Weather", -1));
    EXPECT_EQ(1, net.IdInUse("Rain", -1));
    EXPECT_EQ(0, net.IdInUse("Rain", 0));
}

TEST_F(NodeTableTest, DuplicatesGoToTheLowestHandle) {
    // '@' identifiers are never in use; several nodes may carry one.
    Add("x");
    EXPECT_EQ(1, Add("@aux"));
    EXPECT_EQ(2, Add("@aux"));
    EXPECT_EQ(0, net.IdInUse("@aux", -1));
    EXPECT_EQ(1, net.FindNode("@aux"));
    // The identifier has to pass to the next node that carries it, not vanish from the index along
    // with the first.
    net.DeleteNode(1);
    EXPECT_EQ(2, net.FindNode("@aux"));

    // While a file skips the test (load flag 4) any identifier may repeat.
    net.SetLoadFlags(KVR_network::kLoading | KVR_network::kSkipIdTest);
    // Handles 0 and 2 are taken and the count is 2, so index 2 is not free and the lowest free
    // entry, 1, serves. The next node then finds index 3 free.
    EXPECT_EQ(1, Add("x"));
    EXPECT_EQ(3, Add("x"));
    net.SetLoadFlags(0);
    // The three nodes named "x" now sit at 0, 1 and 3. Taking away the lowest one each time must
    // bring up the next: 0, then 1, then 3.
    EXPECT_EQ(0, net.FindNode("x"));
    net.DeleteNode(0);
    EXPECT_EQ(1, net.FindNode("x"));
    net.DeleteNode(1);
    EXPECT_EQ(3, net.FindNode("x"));
}

TEST_F(NodeTableTest, IllegalIdentifierGivesDefaultIdAndKeepsTheTextAsName) {
    // The text starts with a digit and holds a space. The node is added all the same, so a caller
    // learns of the replacement from the log and not from the result.
    int h = Add("9 lives");
    ASSERT_GE(h, 0);
    EXPECT_EQ("Illegal identifier", LastMessage());
    EXPECT_EQ("Node0", IdOf(h));
    EXPECT_STREQ("9 lives", net.GetNode(h)->Header()->GetName());
    EXPECT_EQ(h, net.FindNode("Node0"));
}

TEST_F(NodeTableTest, RenamingKeepsTheIndexInStep) {
    int a = Add("a");
    int b = Add("b");
    int child = Add("c");
    ASSERT_EQ(0, net.AddArc(a, child));
    // Drops the entries written while the arc was added, so that the rename alone is recorded.
    Journal().clear();

    EXPECT_EQ(0, net.GetNode(a)->SetId("alpha"));
    EXPECT_EQ(kOutOfRange, net.FindNode("a"));
    EXPECT_EQ(a, net.FindNode("alpha"));
    // The child's definition hears of it before the identifier is stored.
    EXPECT_EQ((std::vector<std::string>{"ParentIdChanged(2,0) a>alpha"}), Journal());

    // A refused rename must leave both the stored identifier and the index as they were.
    EXPECT_EQ(kIllegalIdentifier, net.GetNode(b)->SetId("alpha"));
    EXPECT_EQ("b", IdOf(b));
    EXPECT_EQ(0, net.GetNode(b)->SetId("b"));  // its own identifier
    net.SetLoadFlags(KVR_network::kSkipIdTest);
    // With the test skipped a and b share "alpha". The lower handle, a, answers for it until it is
    // deleted, and then b takes over. The old text "b" must be gone from the index by then.
    EXPECT_EQ(0, net.GetNode(b)->SetId("alpha"));
    net.SetLoadFlags(0);
    EXPECT_EQ(a, net.FindNode("alpha"));
    net.DeleteNode(a);
    EXPECT_EQ(b, net.FindNode("alpha"));
    EXPECT_EQ(kOutOfRange, net.FindNode("b"));

    // A header emptied behind the network's back is no longer found under its old text.
    net.GetNode(b)->Header()->CleanUp(1);
    // The index entry for b still dates from before the header was emptied, so a lookup has to
    // agree with the text the node holds now.
    EXPECT_EQ(kOutOfRange, net.FindNode("alpha"));
}

TEST_F(NodeTableTest, TheTableGrowsByItsStepAndListsStayInPlace) {
    int first = Add("first");
    // Callers may hold on to this pointer while nodes are added, so growing the table must not
    // move the lists themselves.
    KVR_intArray* parents = net.GetParents(first);
    for (int i = 0; i < 120; ++i) ASSERT_GE(Add(nullptr), 0);
    // 121 nodes need two steps of 50: the capacity goes from 50 to 100 and then to 150.
    EXPECT_EQ(150, net.GetCapacity());
    EXPECT_EQ(121, net.GetNumberOfNodes());
    EXPECT_EQ(parents, net.GetParents(first));
    EXPECT_EQ(first, net.FindNode("first"));
}

TEST_F(NodeTableTest, AccessorsAnswerForHandlesThatNameNoNode) {
    Add("a");
    // Covers a negative handle, two empty entries inside the table (1 and 49), the first index
    // past its capacity (50) and one far beyond. List accessors answer with an empty list instead
    // of null, IsAdjacent with 0 and the others with kOutOfRange.
    for (int h : {-1, 1, 49, 50, 100000}) {
        EXPECT_EQ(0, net.GetParents(h)->NumItems()) << h;
        EXPECT_EQ(0, net.GetChildren(h, KVR_network::kCostArc)->NumItems()) << h;
        EXPECT_EQ(kOutOfRange, net.NumberOfParents(h)) << h;
        EXPECT_EQ(kOutOfRange, net.NumberOfChildren(h, KVR_network::kCostArc)) << h;
        EXPECT_EQ(0, net.IsAdjacent(h, 0)) << h;
        EXPECT_EQ(0, net.IsAdjacent(0, h)) << h;
        EXPECT_EQ(kOutOfRange, net.ChangeOrderOfParents(h, KVR_intArray())) << h;
        EXPECT_EQ(kOutOfRange, net.RemoveAllParents(h)) << h;
        EXPECT_EQ(kOutOfRange, net.SetTarget(h)) << h;
        EXPECT_EQ(kOutOfRange, net.IsTarget(h)) << h;
        EXPECT_EQ(kOutOfRange, net.SetDynamicType(h, 3)) << h;
        EXPECT_EQ(kOutOfRange, net.IsTestGroupCost(h)) << h;
    }
    // A list handed out for a bad handle never carries another caller's items.
    net.GetParents(-1)->Add(7);
    EXPECT_EQ(0, net.GetParents(-1)->NumItems());
}

// ---- arcs ----

class ArcTest : public NodeTableTest {
  protected:
    // The handles come out as 0 to 3 for a to d, which is how they appear in the journal texts
    // below. Entries made while adding the nodes are cleared away.
    void SetUp() override {
        a = Add("a");
        b = Add("b");
        c = Add("c");
        d = Add("d");
        Journal().clear();
    }
    int a = -1, b = -1, c = -1, d = -1;
};

TEST_F(ArcTest, AnArcIsTakenOnceInEitherDirection) {
    struct Case {
        int parent, child, expected;
    };
    ASSERT_EQ(0, net.AddArc(a, b));
    // In order: the same arc again, its reverse, a node to itself, a child entry that is empty and
    // a negative parent.
    for (const Case& k : std::vector<Case>{{a, b, kOutOfRange},
                                           {b, a, kOutOfRange},
                                           {a, a, kOutOfRange},
                                           {a, 9, kOutOfRange},
                                           {-1, a, kOutOfRange}})
        EXPECT_EQ(k.expected, net.AddArc(k.parent, k.child)) << k.parent << "->" << k.child;
    EXPECT_EQ((std::vector<int>{b}), Items(*net.GetChildren(a)));
    EXPECT_EQ((std::vector<int>{a}), Items(*net.GetParents(b)));
    EXPECT_EQ(1, net.IsAdjacent(a, b));
    EXPECT_EQ(1, net.IsAdjacent(b, a));
}

TEST_F(ArcTest, TheChildHearsFirstThenTheNetwork) {
    ASSERT_EQ(0, net.AddArc(a, b));
    ASSERT_EQ(0, net.RemoveArc(a, b));
    // The two kinds of entry name their nodes in opposite order: the definition's gives child then
    // parent, (1,0), and the network's gives parent then child, (0,1).
    EXPECT_EQ((std::vector<std::string>{"AddParent(1,0)", "OnArcAdded(0,1)", "RemoveParent(1,0)",
                                        "OnArcRemoved(0,1)"}),
              Journal());
    EXPECT_EQ(kOutOfRange, net.RemoveArc(a, b));
    EXPECT_EQ(0, net.NumberOfParents(b));
}

TEST_F(ArcTest, ArcsThatCloseACycleAreRefusedUnlessTheTestIsSkipped) {
    ASSERT_EQ(0, net.AddArc(a, b));
    ASSERT_EQ(0, net.AddArc(b, c));
    // a -> b -> c already leads from a to c, so c -> a would close the loop. The result has three
    // values: 1, 0, or kOutOfRange for a pair that is already joined.
    EXPECT_EQ(1, net.CreatesCycle(c, a));
    EXPECT_EQ(0, net.CreatesCycle(a, d));
    EXPECT_EQ(kOutOfRange, net.CreatesCycle(a, b));  // adjacent
    EXPECT_EQ(kOutOfRange, net.AddArc(c, a));
    // A refused arc may not stay behind in either of the two lists.
    EXPECT_EQ(0, net.NumberOfParents(a));
    EXPECT_EQ(0, net.NumberOfChildren(c));

    net.SetLoadFlags(KVR_network::kSkipCycleTest);
    EXPECT_EQ(0, net.AddArc(c, a));
    net.SetLoadFlags(0);
    EXPECT_EQ(0, net.IsAcyclic());
    // With a cycle in place every further arc would close one too.
    EXPECT_EQ(1, net.CreatesCycle(a, d));
    // Taking out the one arc that closed the loop is enough to make normal additions possible
    // again.
    ASSERT_EQ(0, net.RemoveArc(c, a));
    EXPECT_EQ(0, net.CreatesCycle(a, d));
    EXPECT_EQ(0, net.AddArc(a, d));
}

TEST_F(ArcTest, TemporalTypesLimitTheChildrenOfTerminalAndPlateNodes) {
    struct Case {
        int parentType, childType, expected;
    };
    // The rows show that a parent of type 3 takes children of types 2 and 3 but not 0 or 1, and
    // one of type 2 takes a child of type 2 but not 3. The rows with parents of type 0 and 1 are
    // accepted.
    const Case cases[] = {
        {3, 0, kWrongNodeType},
        {3, 1, kWrongNodeType},
        {3, 3, 0},
        {3, 2, 0},
        {2, 3, kWrongNodeType},
        {2, 2, 0},
        {0, 3, 0},
        {1, 0, 0},
    };
    for (const Case& k : cases) {
        // A new network for each row keeps the types and arcs of one pair from limiting the next.
        KVR_network n;
        int p = n.AddNode(kCpt, "p");
        int ch = n.AddNode(kCpt, "ch");
        // Types are given in an order their rules allow while there is no arc yet.
        ASSERT_EQ(0, n.SetDynamicType(ch, k.childType));
        ASSERT_EQ(0, n.SetDynamicType(p, k.parentType));
        EXPECT_EQ(k.expected, n.AddArc(p, ch)) << k.parentType << "->" << k.childType;
        EXPECT_EQ(k.expected == 0 ? 1 : 0, n.NumberOfParents(ch));
    }
    // 4 is refused and the node keeps type 0.
    EXPECT_EQ(kInconsistentNumbers, net.SetDynamicType(a, 4));
    EXPECT_EQ(0, net.GetDynamicType(a));
}

TEST_F(ArcTest, AnArcTheChildRefusesIsTakenBackAndLogged) {
    RefusingChildren().insert(b);
    // The arc is entered in both lists before the child is asked, so they must be undone on
    // refusal. The journal below holds the question alone: the network announces neither an
    // addition nor a removal.
    EXPECT_EQ(kWrongNodeType, net.AddArc(a, b));
    EXPECT_EQ("Arc rejected by child node", LastMessage());
    EXPECT_EQ(0, net.NumberOfChildren(a));
    EXPECT_EQ(0, net.NumberOfParents(b));
    EXPECT_EQ((std::vector<std::string>{"AddParent(1,0)"}), Journal());

    // A node without any definition cannot take a parent either.
    int untyped = Add("untyped", 0);
    EXPECT_EQ(kWrongNodeType, net.AddArc(a, untyped));
    EXPECT_EQ(0, net.NumberOfChildren(a));
}

TEST_F(ArcTest, CostArcsTakeOnlyParentsTheCostTableAccepts) {
    int utility = Add("u", kTable);
    EXPECT_EQ(0, net.AddCostArc(a, b));
    EXPECT_EQ(0, net.AddArc(b, a, KVR_network::kCostArc));  // no cycle test for cost arcs
    EXPECT_EQ(0, net.NumberOfParents(a));                   // nor normal arcs
    // Normal and cost arcs are kept in separate lists, so b is a cost parent of a while a has no
    // normal parent.
    EXPECT_EQ((std::vector<int>{b}), Items(*net.GetParents(a, KVR_network::kCostArc)));

    EXPECT_EQ(kOutOfRange, net.AddCostArc(utility, c));
    EXPECT_EQ("Arc cannot be added", LastMessage());
    EXPECT_EQ(0, net.NumberOfChildren(utility, KVR_network::kCostArc));
    EXPECT_EQ(0, net.NumberOfParents(c, KVR_network::kCostArc));
    EXPECT_EQ(kOutOfRange, net.AddCostArc(a, a));

    EXPECT_EQ(kOutOfRange, net.RemoveCostArc(a, c));  // not there
    // Naming the arc kind in RemoveArc does the same as RemoveCostArc, so the second removal finds
    // nothing left.
    EXPECT_EQ(0, net.RemoveArc(a, b, KVR_network::kCostArc));
    EXPECT_EQ(kOutOfRange, net.RemoveCostArc(a, b));
    ExpectArcListsAgree(net);
}

TEST_F(ArcTest, TheLastCostChildTakesTheTestGroupMarkWithIt) {
    KVR_userProperties& properties = net.GetNode(a)->GetInfo()->GetUserProperties();
    // The value is compared without regard to case, so "tRUE" counts as set.
    properties.AddProperty("DIAG_TESTGROUPCOST", "tRUE");
    EXPECT_EQ(1, net.IsTestGroupCost(a));
    net.AddCostArc(a, b);
    net.AddCostArc(a, c);
    // c is still a cost child after this, so the mark stays. Removing that last arc deletes the
    // property itself, and the search for it then returns a negative index.
    net.RemoveCostArc(a, b);
    EXPECT_EQ(1, net.IsTestGroupCost(a));
    net.RemoveCostArc(a, c);
    EXPECT_EQ(0, net.IsTestGroupCost(a));
    EXPECT_LT(properties.FindProperty("DIAG_TESTGROUPCOST"), 0);

    properties.AddProperty("DIAG_TESTGROUPCOST", "yes");
    // The property being present is not enough; its value has to read as true.
    EXPECT_EQ(0, net.IsTestGroupCost(a));
}

TEST_F(ArcTest, ParentsAreReorderedOnlyWithAPermutation) {
    net.AddArc(a, d);
    net.AddArc(b, d);
    net.AddArc(c, d);
    Journal().clear();
    KVR_intArray order;
    // order[i] is the old position of the parent that moves to place i. Over a, b, c the order {2,
    // 0, 1} gives c, a, b.
    for (int i : {2, 0, 1}) order.Add(i);
    EXPECT_EQ(0, net.ChangeOrderOfParents(d, order));
    EXPECT_EQ((std::vector<int>{c, a, b}), Items(*net.GetParents(d)));
    EXPECT_EQ((std::vector<std::string>{"ReorderParents(3,2,0,1)"}), Journal());

    KVR_intArray twice;
    // Repeats 0 and leaves out 2, so it would double one parent and lose another. It is refused
    // before the child hears of it, which is why the journal still has one entry.
    for (int i : {0, 0, 1}) twice.Add(i);
    EXPECT_EQ(kOutOfRange, net.ChangeOrderOfParents(d, twice));
    EXPECT_EQ((std::vector<int>{c, a, b}), Items(*net.GetParents(d)));
    EXPECT_EQ(1u, Journal().size());
}

TEST_F(ArcTest, RemovingAllParentsTakesTheFirstEachTime) {
    net.AddArc(a, d);
    net.AddArc(b, d);
    Journal().clear();
    // Goes through the ordinary removal for every parent, so the child and the network are told
    // about a and then about b.
    EXPECT_EQ(0, net.RemoveAllParents(d));
    EXPECT_EQ(0, net.NumberOfParents(d));
    EXPECT_EQ((std::vector<std::string>{"RemoveParent(3,0)", "OnArcRemoved(0,3)",
                                        "RemoveParent(3,1)", "OnArcRemoved(1,3)"}),
              Journal());
}

TEST_F(ArcTest, DeletingANodeRemovesEveryArcThroughTheOrdinaryRemovals) {
    int e = Add("e");
    int f = Add("f");
    // c has two parents, one child, one cost parent and one cost child.
    net.AddArc(a, c);
    net.AddArc(b, c);
    net.AddArc(c, d);
    net.AddCostArc(e, c);
    net.AddCostArc(c, f);
    net.SetTarget(c);
    Journal().clear();

    // The journal fixes the order: normal children first (d), then normal parents (a, b), then the
    // cost child f and the cost parent e. Cost arcs are announced to the network but give no
    // RemoveParent entry, as they are not parents in the child's definition.
    ASSERT_EQ(0, net.DeleteNode(c));
    EXPECT_EQ(
        (std::vector<std::string>{"RemoveParent(3,2)", "OnArcRemoved(2,3)", "RemoveParent(2,0)",
                                  "OnArcRemoved(0,2)", "RemoveParent(2,1)", "OnArcRemoved(1,2)",
                                  "OnArcRemoved(2,5)", "OnArcRemoved(4,2)"}),
        Journal());
    EXPECT_EQ(0, net.GetNumberOfTargets());
    EXPECT_EQ(5, net.GetNumberOfNodes());
    EXPECT_EQ(kOutOfRange, net.FindNode("c"));
    for (int h : {a, b, d, e, f}) {
        EXPECT_EQ(0, net.NumberOfParents(h) + net.NumberOfChildren(h)) << h;
        EXPECT_EQ(0, net.NumberOfParents(h, 1) + net.NumberOfChildren(h, 1)) << h;
    }
    // The freed entry is reused clean.
    EXPECT_EQ(c, Add("again"));
    // Five nodes remain and index 5 is held by f, so the new node got the lowest free entry, 2,
    // which was c's. The old target mark must not pass to it.
    EXPECT_EQ(0, net.IsTarget(c));
    EXPECT_EQ(0, net.NumberOfParents(c));
}

TEST_F(ArcTest, Targets) {
    EXPECT_EQ(0, net.SetTarget(a));
    // Setting a mark that is set, or removing one that is not, is reported as kOutOfRange and
    // leaves the count alone.
    EXPECT_EQ(kOutOfRange, net.SetTarget(a));
    EXPECT_EQ(0, net.SetTarget(b));
    EXPECT_EQ(2, net.GetNumberOfTargets());
    EXPECT_EQ(1, net.IsTarget(a));
    EXPECT_EQ(0, net.UnsetTarget(a));
    EXPECT_EQ(kOutOfRange, net.UnsetTarget(a));
    EXPECT_EQ(0, net.IsTarget(a));
    net.ClearAllTargets();
    EXPECT_EQ(0, net.GetNumberOfTargets());
    EXPECT_EQ(0, net.IsTarget(b));
}

TEST_F(ArcTest, FilteringByDefinitionType) {
    int utility = Add("u", kTable);
    int decision = Add("dec", 17);
    net.AddArc(a, d);
    net.AddArc(utility, d);
    net.AddArc(decision, d);
    KVR_intArray out;
    out.Add(42);
    // These filters empty the output list before filling it, so the 42 is gone, unlike
    // GetAllNodes, which appends. The table node is left out and the decision is kept.
    net.GetDiscreteParents(d, out, 0);
    EXPECT_EQ((std::vector<int>{a, decision}), Items(out));
    net.FilterNodesByType(*net.GetParents(d), 8, out);
    EXPECT_EQ((std::vector<int>{utility}), Items(out));
    // With 1 as the last argument none of the three parents qualifies, and the result from the
    // call before is cleared.
    net.GetDiscreteParents(d, out, 1);
    EXPECT_EQ(0, out.NumItems());
}

}  // namespace
