// The unrolling checked by identifiers and arcs (the definitions are doubles without tables),
// the bounds on its size, nodes a copy drops, and how the temporal update hands the results of
// the inner update back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "core/values/node_value.h"
#include "tests/core/temporal/temporal_fixture.h"
#include "tests/support/journal.h"
#include "tests/support/log_watch.h"
#include "tests/support/scoped_entries.h"
#include "tests/support/test_types.h"

namespace vorne_test {
namespace {

// Puts an unrolling on top of the shared temporal network. Unroll fills the target network and the
// handle list, and the other helpers only read those two, so a test calls Unroll before any of
// them.
class UnrollTest : public TemporalFixture {
  protected:
    // Unrolls over the given slices; the plate nodes are N, A, B in that (handle) order.
    void Unroll(int slices) {
        // A fatal assertion leaves this helper only, not the test that called it, so a test goes
        // on even after a failed unrolling.
        ASSERT_EQ(0, net.SetNumberOfSlices(slices));
        ASSERT_EQ(0, Ext().Unroll(unrolled, handles));
        // The list holds one entry per plate node and slice, which the index arithmetic in Copy
        // relies on.
        ASSERT_EQ(static_cast<size_t>(3 * slices), handles.size());
    }
    // The handles lie slice by slice: position 1 (A) in slice 2 is entry 2 * 3 + 1 = 7.
    int Copy(int position, int slice) { return handles[static_cast<size_t>(slice * 3 + position)]; }
    std::string Id(int h) {
        KVR_node* node = unrolled.GetNode(h);
        return node && node->GetId() ? node->GetId() : "?";
    }
    // Keeps the order of the parent list, so the comparisons below check the order of the parents
    // as well as which they are.
    std::vector<std::string> ParentIds(int h) {
        std::vector<std::string> ids;
        for (int p : Items(*unrolled.GetParents(h))) ids.push_back(Id(p));
        return ids;
    }

    KVR_network unrolled;
    std::vector<int> handles;
};

using Ids = std::vector<std::string>;

TEST_F(UnrollTest, SlicesAreWiredToTheirOwnSliceEarlierSlicesAndTheNodesOutside) {
    Unroll(3);
    EXPECT_EQ((std::vector<int>{n, a, b}), std::vector<int>(handles.begin(), handles.begin() + 3));
    EXPECT_EQ((Ids{"N_1", "A_1", "B_1", "N_2", "A_2", "B_2"}),
              (Ids{Id(Copy(0, 1)), Id(Copy(1, 1)), Id(Copy(2, 1)), Id(Copy(0, 2)), Id(Copy(1, 2)),
                   Id(Copy(2, 2))}));
    // Slice 0 reuses the six nodes of the network; slices 1 and 2 add three copies each: 6 + 2 * 3
    // = 12.
    EXPECT_EQ(12, unrolled.GetNumberOfNodes());
    // Slice 0 is the network itself; the anchor Q reaches slice 0 only.
    EXPECT_EQ((Ids{"Z", "Q", "A"}), ParentIds(n));
    // Static parents come first: Z lies outside the plate and is shared, while A is taken from the
    // same slice. Order 1 then reaches back to slice 0. Order 2 would need a slice before 0, so B
    // is absent.
    EXPECT_EQ((Ids{"Z", "A_1", "A"}), ParentIds(Copy(0, 1)));
    // In slice 2 both orders apply: order 1 gives A of slice 1, order 2 gives B of slice 0.
    EXPECT_EQ((Ids{"Z", "A_2", "A_1", "B"}), ParentIds(Copy(0, 2)));
    EXPECT_EQ((Ids{}), ParentIds(Copy(1, 2)));
    EXPECT_EQ((Ids{"N"}), Ids{Id(unrolled.GetChildren(q)->Items()[0])});
    EXPECT_EQ(1, unrolled.NumberOfChildren(q));
    // The terminal node hangs on the last slice.
    EXPECT_EQ((Ids{"N_2"}), ParentIds(t));
    // The unrolled network is an ordinary static one: the plate, anchor and terminal types are
    // gone, and so is the extension.
    for (int h = unrolled.GetFirstNode(); h >= 0; h = unrolled.GetNextNode(h))
        EXPECT_EQ(kTemporalNormal, unrolled.GetDynamicType(h)) << Id(h);
    EXPECT_EQ(nullptr, unrolled.FindDynamicExtension());
    EXPECT_EQ(net.GetRelevanceFlags(), unrolled.GetRelevanceFlags());
    EXPECT_EQ(1, unrolled.IsAcyclic());
    ExpectArcListsAgree(unrolled);
}

TEST_F(UnrollTest, OneSliceIsThePlainCopyWithTerminalsJoinedAgain) {
    // With a single slice the last slice is slice 0, so T hangs on N itself and no temporal arc
    // finds a slice to start from.
    Unroll(1);
    EXPECT_EQ(net.GetNumberOfNodes(), unrolled.GetNumberOfNodes());
    EXPECT_EQ((Ids{"N"}), ParentIds(t));
    EXPECT_EQ((Ids{"Z", "Q", "A"}), ParentIds(n));
}

TEST_F(UnrollTest, ATakenIdentifierGivesTheCopyADefaultOne) {
    // The clashing node is no plate node, so the list still holds three entries per slice and Copy
    // stays right.
    int clash = net.AddNode(18, "A_1");
    net.SetTarget(a);
    Unroll(3);
    EXPECT_EQ("A_1", Id(clash));
    // Only the copy whose identifier is taken falls back to a default one; A in slice 2 still gets
    // A_2.
    EXPECT_EQ(0u, Id(Copy(1, 1)).rfind("Node", 0)) << Id(Copy(1, 1));
    EXPECT_EQ("A_2", Id(Copy(1, 2)));
    // Handles, not identifiers, tie the copies together.
    EXPECT_EQ((Ids{"Z", Id(Copy(1, 1)), "A"}), ParentIds(Copy(0, 1)));
    // The target mark of A goes to its copies in the later slices, and not to the copies of N.
    EXPECT_EQ(1, unrolled.IsTarget(Copy(1, 1)));
    EXPECT_EQ(1, unrolled.IsTarget(Copy(1, 2)));
    EXPECT_EQ(0, unrolled.IsTarget(Copy(0, 1)));
}

TEST_F(UnrollTest, ANetworkTooLargeToUnrollIsRefusedBeforeAnythingIsBuilt) {
    // The first count is the smallest that must fail for three plate nodes: 3 * (max / 3 + 1) is
    // above max. INT_MAX checks that the size test holds where 3 * slices would not fit an int.
    for (int slices : {kMaxUnrolledNodes / 3 + 1, INT_MAX}) {
        ASSERT_EQ(0, net.SetNumberOfSlices(slices));
        LogWatch log;
        KVR_network target;
        // Starts non-empty, so that an empty list afterwards proves Unroll cleared it even though
        // it refused.
        std::vector<int> out{7};
        EXPECT_EQ(kOutOfMemory, Ext().Unroll(target, out)) << slices;
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(0, target.GetNumberOfNodes());
        // Read before UpdateBeliefs is called, so the single line belongs to Unroll alone.
        EXPECT_EQ((std::vector<std::string>{"-42 OUT OF MEMORY"}), log.Lines());
        EXPECT_EQ(kOutOfMemory, Ext().UpdateBeliefs());
    }
    ASSERT_EQ(0, net.SetNumberOfSlices(kMaxUnrolledNodes / 3 - 10));
    std::vector<int> list;
    EXPECT_EQ(3, Ext().ListPlateNodes(list));
}

// Y and E have the type that cannot be copied, so the plain copy leaves holes at their handles.
// Every lookup from an old handle to a new node must then tell a dropped node from a new one that
// sits in its place.
TEST(UnrollDropped, NodesTheCopyDropsAreSkippedAndTheirHandlesNotMistaken) {
    ScopedTestTypes types;
    ScopedUncopiedType uncopied(4);
    KVR_network net;
    int y = net.AddNode(4, "Y");  // normal, dropped by the plain copy
    int m = net.AddNode(18, "M");
    int n = net.AddNode(18, "N");
    int t = net.AddNode(18, "T");
    int e = net.AddNode(4, "E");  // plate, dropped
    for (int h : {m, n, e}) ASSERT_EQ(0, net.SetDynamicType(h, kTemporalPlate));
    ASSERT_EQ(0, net.SetDynamicType(t, kTemporalTerminal));
    ASSERT_EQ(0, net.AddArc(y, n));
    ASSERT_EQ(0, net.AddArc(e, t));
    ASSERT_EQ(0, net.AddArc(n, t));
    ASSERT_EQ(0, net.AddTemporalArc(e, n, 1));
    ASSERT_EQ(0, net.SetNumberOfSlices(3));

    KVR_network unrolled;
    std::vector<int> handles;
    ASSERT_EQ(0, net.GetDynamicExtension()->Unroll(unrolled, handles));
    ASSERT_EQ(9u, handles.size());
    // A dropped plate node keeps its place in the list, marked kNoSliceCopy, so the position
    // arithmetic still holds: E is at entries 2, 5 and 8.
    EXPECT_EQ((std::vector<int>{m, n, kNoSliceCopy}),
              std::vector<int>(handles.begin(), handles.begin() + 3));
    EXPECT_EQ(kNoSliceCopy, handles[5]);
    EXPECT_EQ(kNoSliceCopy, handles[8]);
    // M_1 takes the free handle of Y, which N_1 must not take for its parent Y.
    EXPECT_EQ(y, handles[3]);
    // N loses its static parent Y and its temporal parent E, so it has no parents in any of the
    // three slices.
    for (size_t i : {size_t{1}, size_t{4}, size_t{7}})
        EXPECT_EQ(0, unrolled.NumberOfParents(handles[i])) << i;
    // T had the plate parents E and N; only N's copy in the last slice, entry 1 + 2 * 3 = 7, is
    // left to join.
    EXPECT_EQ((std::vector<int>{handles[7]}), Items(*unrolled.GetParents(t)));
    ExpectArcListsAgree(unrolled);
}

// The stand-in inner update: every value of the unrolled network becomes valid.
int MarkAllValid(KVR_network& net) {
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        // The valid flag is added to the flags already there, so evidence marks survive.
        KVR_nodeValue* value = net.GetNode(h)->GetValue();
        value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
    }
    return 0;
}

// Fails without touching the network, so any change seen afterwards would come from the temporal
// update itself.
int Refuse(KVR_network&) {
    return kConflictingEvidence;
}

TEST_F(UnrollTest, ValuesWithoutATableAreTakenOverWholeAndPlateNodesWithoutOutcomesReadNothing) {
    ScopedUpdateEntry entry(&MarkAllValid);
    ASSERT_EQ(0, net.SetNumberOfSlices(3));
    // Setting up the network may write entries too; clearing here leaves only those of the update.
    Journal().clear();
    ASSERT_EQ(0, Ext().UpdateBeliefs());
    KVR_nodeValue* normal = net.GetNode(z)->GetValue();
    EXPECT_TRUE(normal->GetValueFlags() & KVR_nodeValue::kValid);
    // Taking over the value must not take over its owner: it still belongs to the original network
    // under Z's own handle.
    EXPECT_EQ(&net, normal->GetNetwork());
    EXPECT_EQ(z, normal->GetHandle());
    const std::vector<std::string>& journal = Journal();
    EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(),
                                       "ValueCopyFrom" + Args(z, normal->GetType())));
    // The doubles report no outcomes: the plate value is offered an empty table and refuses.
    EXPECT_FALSE(net.GetNode(n)->GetValue()->GetValueFlags() & KVR_nodeValue::kValid);
}

TEST_F(UnrollTest, AFailingInnerUpdateLeavesTheValuesAsTheyWere) {
    ScopedUpdateEntry entry(&Refuse);
    KVR_nodeValue* value = net.GetNode(t)->GetValue();
    // Set by hand, so that the test can tell flags left alone from flags cleared at the start of
    // the update.
    value->SetValueFlags(KVR_nodeValue::kValid);
    EXPECT_EQ(kConflictingEvidence, Ext().UpdateBeliefs());
    EXPECT_EQ(KVR_nodeValue::kValid, value->GetValueFlags());
}

}  // namespace
}  // namespace vorne_test
