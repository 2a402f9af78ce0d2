// The temporal structure: temporal arcs and definitions by order, their parent layout, pruning,
// the type rules and the slice count, over one network of plate, normal, anchor and terminal
// nodes. The definitions are the doubles, which keep no table: these tests read the layout
// through the parent lists of the private definitions.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "tests/core/temporal/temporal_fixture.h"
#include "tests/support/test_types.h"

namespace vorne_test {
namespace {

TEST_F(TemporalFixture, EachOrderExtendsTheNextLowerAfterTheStaticPart) {
    EXPECT_EQ((std::vector<int>{1, 2}), Orders(n));
    EXPECT_EQ((std::vector<int>{a}), TemporalParents(n, 1));
    EXPECT_EQ((std::vector<int>{b}), TemporalParents(n, 2));
    EXPECT_EQ((std::vector<int>{}), TemporalParents(n, 3));
    // The anchor Q has no place; A stands in the static part and again at order 1.
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {a, 1}}), SliceLayout(n, 1));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
    EXPECT_EQ(SliceLayout(n, 2), SliceLayout(n, 7));
    EXPECT_TRUE(Ext().HasTemporalArc(a, n, 1));
    EXPECT_TRUE(Ext().HasTemporalArc(b, n, 2));
    EXPECT_FALSE(Ext().HasTemporalArc(b, n, 1));
    EXPECT_FALSE(Ext().HasTemporalArc(a, n, 2));  // in D(N, 2), but not in its own part
    EXPECT_FALSE(Ext().HasTemporalArc(z, n, 0));
    EXPECT_NE(nullptr, Ext().GetTemporalDefinition(n, 2));
    EXPECT_EQ(nullptr, Ext().GetTemporalDefinition(n, 3));
    EXPECT_EQ(nullptr, Ext().GetTemporalDefinition(a, 1));
}

TEST_F(TemporalFixture, TemporalArcsAreRefusedOutsidePlatesAndTwice) {
    struct Case {
        int parent, child, order;
    };
    for (const Case& c : {Case{a, n, 0}, Case{a, n, -1}, Case{z, n, 1}, Case{n, z, 1},
                          Case{a, n, 1}, Case{a, 99, 1}, Case{-2, n, 1}})
        EXPECT_EQ(kOutOfRange, net.AddTemporalArc(c.parent, c.child, c.order))
            << c.parent << "->" << c.child << " order " << c.order;
    EXPECT_EQ((std::vector<int>{1, 2}), Orders(n));
    KVR_intArray out;
    EXPECT_EQ(kOutOfRange, net.GetTemporalOrders(z, out));
    EXPECT_EQ(kOutOfRange, net.GetTemporalParents(n, 0, out));
    EXPECT_EQ(0, net.AddTemporalArc(n, n, 1));  // a plate node of its own previous slice
    EXPECT_TRUE(Ext().HasTemporalArc(n, n, 1));
}

TEST_F(TemporalFixture, ALowerOrderArcGoesIntoEveryHigherOrderBeforeItsOwnPart) {
    ASSERT_EQ(0, net.AddTemporalArc(n, n, 1));
    EXPECT_EQ((std::vector<int>{a, n}), TemporalParents(n, 1));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {a, 1}, {n, 1}, {b, 2}}), SliceLayout(n, 2));
    // A new order between the others starts from the next lower one.
    ASSERT_EQ(0, net.AddTemporalArc(b, n, 3));
    ASSERT_EQ(0, net.AddTemporalArc(a, n, 2));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {a, 1}, {n, 1}, {b, 2}, {a, 2}, {b, 3}}), SliceLayout(n, 3));
}

TEST_F(TemporalFixture, OrdinaryParentsJoinTheStaticPartUnlessTheyAreAnchors) {
    int y = Add("Y", kTemporalNormal);
    ASSERT_EQ(0, net.AddArc(y, n));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {y, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
    int w = Add("W", kTemporalAnchor);
    ASSERT_EQ(0, net.AddArc(w, n));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {y, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
    ASSERT_EQ(0, net.RemoveArc(z, n));
    ASSERT_EQ(0, net.RemoveArc(w, n));
    EXPECT_EQ((Layout{{a, 0}, {y, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
    EXPECT_EQ((std::vector<int>{1, 2}), Orders(n));
}

TEST_F(TemporalFixture, DeletingTheOnlyTemporalParentOfAnOrderDeletesItsDefinition) {
    ASSERT_EQ(0, net.DeleteNode(b));
    EXPECT_EQ((std::vector<int>{1}), Orders(n));
    EXPECT_EQ(nullptr, Ext().GetTemporalDefinition(n, 2));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {a, 1}}), SliceLayout(n, 5));
}

TEST_F(TemporalFixture, ANodeThatIsTheTemporalParentAtTwoOrdersTakesBothDefinitions) {
    ASSERT_EQ(0, net.DeleteNode(b));
    ASSERT_EQ(0, net.AddTemporalArc(a, n, 2));
    KVR_network* privateNet = Ext().GetTemporalDefinition(n, 1)->GetNetwork();
    ASSERT_EQ(0, net.DeleteNode(a));
    EXPECT_EQ((std::vector<int>{}), Orders(n));
    // Every private node went with them: the copies too.
    EXPECT_EQ(0, privateNet->GetNumberOfNodes());
    ExpectArcListsAgree(*privateNet);
}

TEST_F(TemporalFixture, APlateNodeKeepsItsTypeWhileItHasTemporalArcs) {
    for (int h : {n, a, b})
        for (int type : {kTemporalNormal, kTemporalAnchor, kTemporalTerminal}) {
            EXPECT_EQ(kOutOfRange, net.SetDynamicType(h, type)) << h << " to " << type;
            EXPECT_EQ(kTemporalPlate, net.GetDynamicType(h));
        }
    EXPECT_EQ(kInconsistentNumbers, net.SetDynamicType(z, 4));
    EXPECT_EQ(kInconsistentNumbers, net.SetDynamicType(z, -1));
    EXPECT_EQ(kTemporalNormal, net.GetDynamicType(z));
    // Without its temporal arcs B may leave the plate.
    ASSERT_EQ(0, net.DeleteNode(n));
    EXPECT_EQ(0, net.SetDynamicType(b, kTemporalNormal));
}

TEST_F(TemporalFixture, AnAnchorLeavesTheTemporalDefinitionsAndComesBackInItsPlace) {
    ASSERT_EQ(0, net.SetDynamicType(z, kTemporalAnchor));
    EXPECT_EQ((Layout{{a, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
    EXPECT_EQ((Layout{{a, 0}, {a, 1}}), SliceLayout(n, 1));
    ASSERT_EQ(0, net.SetDynamicType(z, kTemporalNormal));
    EXPECT_EQ((Layout{{z, 0}, {a, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
    // The anchor Q, second in N's parent list, comes back after Z, before A.
    ASSERT_EQ(0, net.SetDynamicType(q, kTemporalNormal));
    EXPECT_EQ((Layout{{z, 0}, {q, 0}, {a, 0}, {a, 1}, {b, 2}}), SliceLayout(n, 2));
}

TEST_F(TemporalFixture, TypeRulesFollowTheArcs) {
    struct Case {
        int node, type, expected;
    };
    for (const Case& c : {Case{t, kTemporalNormal, kOutOfRange},    // its parent N is plate
                          Case{z, kTemporalTerminal, kOutOfRange},  // its child N is plate
                          Case{q, kTemporalPlate, 0},               // children plate only
                          Case{t, kTemporalPlate, 0}}) {
        EXPECT_EQ(c.expected, net.SetDynamicType(c.node, c.type)) << c.node << " " << c.type;
    }
}

TEST_F(TemporalFixture, AConversionThatDropsATemporalParentRebuildsTheDefinitions) {
    // A turns into an equation node: N's discrete definition drops it as an ordinary parent,
    // and the private definitions drop its copies, static or temporal.
    ASSERT_EQ(0, net.GetNode(a)->ChangeType(4));
    EXPECT_FALSE(net.GetParents(n)->IsInList(a));
    // The definitions are made again from the owner's parents and the temporal arcs: the
    // static part first, each temporal parent in its order, as far as the definition takes it.
    Layout layout = SliceLayout(n, 2);
    ASSERT_FALSE(layout.empty());
    EXPECT_EQ((std::pair<int, int>{z, 0}), layout.front());
    EXPECT_EQ((std::pair<int, int>{b, 2}), layout.back());
    for (size_t i = 1; i < layout.size(); ++i) EXPECT_LE(layout[i - 1].second, layout[i].second);
    ExpectArcListsAgree(*Ext().GetTemporalDefinition(n, 2)->GetNetwork());
}

TEST(TemporalSlices, ANetworkCountsSlicesOnlyOnceItHasAnExtension) {
    ScopedTestTypes types;
    KVR_network net;
    EXPECT_EQ(0, net.GetNumberOfSlices());
    EXPECT_EQ(nullptr, net.FindDynamicExtension());
    EXPECT_EQ(kInconsistentNumbers, net.SetNumberOfSlices(0));
    EXPECT_EQ(10, net.GetNumberOfSlices());
    EXPECT_EQ(0, net.SetNumberOfSlices(2000000000));  // stored; unrolling bounds it
    EXPECT_EQ(2000000000, net.GetNumberOfSlices());
}

TEST(TemporalCopy, ACopyLeavesNoEntryForAPrivateNodeItCouldNotMake) {
    ScopedTestTypes types;
    ScopedUncopiedType uncopied(4);
    KVR_network net;
    int p = net.AddNode(18, "P");
    int e = net.AddNode(4, "E");
    ASSERT_EQ(0, net.SetDynamicType(p, kTemporalPlate));
    ASSERT_EQ(0, net.SetDynamicType(e, kTemporalPlate));
    ASSERT_EQ(0, net.AddTemporalArc(p, p, 1));
    ASSERT_EQ(0, net.AddTemporalArc(e, p, 2));
    ASSERT_EQ(0, net.AddTemporalArc(p, e, 1));

    KVR_network copy;
    ASSERT_EQ(0, copy.CopyFrom(net, false));
    EXPECT_FALSE(copy.IsValidNodeHandle(e));
    KVR_dynamicExtension* ext = copy.FindDynamicExtension();
    ASSERT_NE(nullptr, ext);
    KVR_intArray orders;
    ASSERT_EQ(0, ext->GetTemporalOrders(p, orders));
    // D(P, 2) lost its only temporal parent with E's copy and is gone; D(P, 1) stays whole.
    EXPECT_EQ((std::vector<int>{1}), Items(orders));
    std::vector<KVR_sliceParent> parents;
    int handle = -1;
    ASSERT_EQ(0, ext->GetSliceDefinition(p, 5, parents, handle));
    ASSERT_EQ(1u, parents.size());
    EXPECT_EQ(p, parents[0].node);
    KVR_network* privateNet = ext->GetTemporalDefinition(p, 1)->GetNetwork();
    EXPECT_EQ(2, privateNet->GetNumberOfNodes());
    ExpectArcListsAgree(*privateNet);
}

}  // namespace
}  // namespace vorne_test
