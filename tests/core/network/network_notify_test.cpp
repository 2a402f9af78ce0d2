// The network's notifications: their gates (relevance flags, change-event mask), what they
// mark no longer valid, and the evidence queries over the values.
#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/node.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "tests/support/test_types.h"

using namespace vorne_test;

namespace {

constexpr int kCpt = 18;
constexpr int kValid = KVR_nodeValue::kValid;

class NotifyTest : public ::testing::Test {
  protected:
    // Node 2 carries evidence throughout most tests and serves as the value that a change
    // elsewhere must not invalidate.
    void SetUp() override {
        for (const char* id : {"a", "b", "observed"}) net.AddNode(kCpt, id);
        Value(2)->SetValueFlags(KVR_nodeValue::kEvidence | kValid);
        MarkAllValid();
    }
    KVR_nodeValue* Value(int h) { return net.GetNode(h)->GetValue(); }
    void MarkAllValid() {
        // Adds the bit to the flags already there, so node 2 keeps its evidence mark.
        for (int h = 0; h < 3; ++h) Value(h)->SetValueFlags(Value(h)->GetValueFlags() | kValid);
    }
    bool Valid(int h) { return (Value(h)->GetValueFlags() & kValid) != 0; }

    ScopedTestTypes types;
    KVR_network net;
};

TEST_F(NotifyTest, EachNotificationActsOnlyWhenRelevanceAndItsEventAreOn) {
    struct Case {
        const char* what;
        int relevance, mask;
        bool invalidates;
    };
    // Both gates must be open. Relevance 3 and 1 let the change through while 2 does not, so bit 1
    // decides. Mask 3 covers the arc events and 12 the evidence events; the default 463 contains
    // both.
    const Case cases[] = {
        {"defaults", 3, 463, true},
        {"relevance off", 2, 463, false},
        {"mask off", 3, 0, false},
        {"only arc events", 1, 3, true},
        {"only evidence events", 1, 12, false},
    };
    for (const Case& k : cases) {
        net.SetRelevanceFlags(k.relevance);
        net.SetChangeEventMask(k.mask);
        MarkAllValid();
        EXPECT_EQ(0, net.AddArc(0, 1)) << k.what;
        EXPECT_TRUE(Valid(0)) << k.what << ": the parent does not depend on its new arc";
        EXPECT_EQ(!k.invalidates, Valid(1)) << k.what;
        EXPECT_TRUE(Valid(2)) << k.what << ": a value with evidence stays valid";
        MarkAllValid();
        // Also clears the way for the next row, which adds the same arc again.
        EXPECT_EQ(0, net.RemoveArc(0, 1)) << k.what;
        EXPECT_EQ(!k.invalidates, Valid(1)) << k.what;
    }
}

TEST_F(NotifyTest, NodeEventsPropagateOnlyForDefinitionChanges) {
    struct Case {
        int event;
        bool invalidates;
    };
    ASSERT_EQ(0, net.AddArc(0, 1));
    // 64, 128 and 256 are all part of the default mask 463. 123445 shares bits 1 and 4 with that
    // mask and still invalidates nothing, so an overlap with the mask is not enough. An event that
    // is passed over still returns 0.
    for (const Case& k :
         {Case{64, true}, Case{128, true}, Case{256, true}, Case{123445, false}, Case{16, false}}) {
        MarkAllValid();
        EXPECT_EQ(0, net.OnNodeChanged(0, k.event)) << k.event;
        EXPECT_EQ(!k.invalidates, Valid(1)) << k.event;
    }
    EXPECT_EQ(kOutOfRange, net.OnNodeChanged(9, 128));
    // Leaves the event 64 on, so 128 no longer reaches the child.
    net.SetChangeEventMask(64);
    MarkAllValid();
    EXPECT_EQ(0, net.OnNodeChanged(0, 128));
    EXPECT_TRUE(Valid(1));
}

TEST_F(NotifyTest, EvidenceNotifications) {
    EXPECT_EQ(kOutOfRange, net.OnEvidenceSet(9));
    EXPECT_EQ(kOutOfRange, net.OnEvidenceCleared(-1));
    ASSERT_EQ(0, net.AddArc(2, 0));
    MarkAllValid();
    Value(2)->SetValueFlags(kValid);  // a value clears its evidence before it tells
    EXPECT_EQ(0, net.OnEvidenceCleared(2));
    EXPECT_FALSE(Valid(0));
    EXPECT_EQ(0, net.GetEntry(2)->flags & 0x200);  // the mark lives only during the walk

    // Dropping virtual evidence acts even while the change-event mask is 0.
    net.SetChangeEventMask(0);
    MarkAllValid();
    EXPECT_EQ(0, net.OnEvidenceSet(0));
    EXPECT_TRUE(Valid(1));
    EXPECT_EQ(0, net.OnEvidenceClearedAll());
    EXPECT_FALSE(Valid(1));
    // The relevance flags still gate this call, even though the change-event mask does not.
    net.SetRelevanceFlags(0);
    MarkAllValid();
    EXPECT_EQ(0, net.OnEvidenceClearedAll());
    EXPECT_TRUE(Valid(1));
}

// A truth table over one parent: the child's outcome "no" is impossible when the parent is
// observed "yes" (cells: parent no -> 0.5 0.5, parent yes -> 0.0 1.0).
class TruthTable : public TestDefinition<20> {
  public:
    TruthTable(int handle, KVR_network* net) : TestDefinition<20>(handle, net) {
        names_.Add("no");
        names_.Add("yes");
    }
    TruthTable(const TruthTable& other) : TestDefinition<20>(other) {}
    // Rebuilt on every call because the number of parents can change between calls. With a parent,
    // the cell is 2 * parent + outcome, so "no" under "yes" is cell 2, which holds 0.0. The table
    // belongs to this object and the next call overwrites it; sizes has room for one parent at
    // most.
    int GetDefinitionMatrix(KVR_Dmatrix** out) override {
        int parents = GetNetwork()->NumberOfParents(GetHandle());
        int sizes[2] = {2, 2};
        table_.Setup(sizes + (parents ? 0 : 1), parents ? 2 : 1);
        const double withParent[] = {0.5, 0.5, 0.0, 1.0};
        const double alone[] = {0.0, 1.0};
        for (int i = 0; i < table_.GetNumberOfItems(); ++i)
            table_[i] = parents ? withParent[i] : alone[i];
        *out = &table_;
        return 0;
    }
    KVR_idArray* GetOutcomesNames() override { return &names_; }

  private:
    KVR_Dmatrix table_;
    KVR_idArray names_;
};

TEST_F(NotifyTest, AnObservedOutcomeOfProbabilityZeroIsRefused) {
    KVR_definitionMaker oldMake = nullptr;
    KVR_definitionCopier oldCopy = nullptr;
    // The type is swapped just long enough to build the two nodes, which keep their TruthTable
    // after the old maker and copier are put back.
    KVR_typeFactory::RegisterDefinition(20, &MakeDefinitionOf<TruthTable>, nullptr, &oldMake,
                                        &oldCopy);
    int parent = net.AddNode(20, "parent");
    int child = net.AddNode(20, "child");
    KVR_typeFactory::RegisterDefinition(20, oldMake, oldCopy);
    // Writes the evidence straight into the value and then notifies the network, so the result is
    // that of the network's own check. The cast relies on the nodes' values being TestValue<3>.
    auto observe = [&](int h, int outcome) {
        auto* value = static_cast<TestValue<3>*>(Value(h));
        value->evidence = outcome;
        value->SetValueFlags(KVR_nodeValue::kEvidence);
        return net.OnEvidenceSet(h);
    };
    // Without a parent the table is {0.0, 1.0}, so "no" is impossible for the parent itself.
    EXPECT_EQ(kOutOfRange, observe(parent, 0));
    EXPECT_STREQ("Outcome [no] of node [parent] is impossible",
                 KVR_errorLog::Instance()->GetLastMessage());
    EXPECT_EQ(0, observe(parent, 1));

    ASSERT_EQ(0, net.AddArc(parent, child));
    // The parent is observed at 1, so the cell is 2 * 1 + 0 = 2, with probability 0.0. Outcome 1
    // reads cell 3, which holds 1.0.
    EXPECT_EQ(kOutOfRange, observe(child, 0));
    EXPECT_STREQ("Outcome [no] of node [child] is impossible",
                 KVR_errorLog::Instance()->GetLastMessage());
    EXPECT_EQ(0, observe(child, 1));
    // A parent without evidence leaves its coordinate free: "no" is possible then.
    Value(parent)->SetValueFlags(0);
    // Cell 0 offers 0.5 for "no" once the parent may also be "no".
    EXPECT_EQ(0, observe(child, 0));
    net.SetChangeEventMask(0);
    Value(parent)->SetValueFlags(KVR_nodeValue::kEvidence);
    EXPECT_EQ(0, observe(child, 0));  // the check belongs to the evidence event
}

TEST_F(NotifyTest, EvidenceNodesAreThoseWithOwnOrPropagatedEvidence) {
    Value(0)->SetValueFlags(KVR_nodeValue::kPropagatedEvidence);
    KVR_intArray out;
    EXPECT_EQ(0, net.GetEvidenceNodes(out));
    // Node 0 carries the propagated flag alone and node 2 its own evidence; either is enough to be
    // listed.
    EXPECT_EQ((std::vector<int>{0, 2}), Items(out));
    net.InvalidateValues();
    EXPECT_FALSE(Valid(1));
    EXPECT_TRUE(Valid(2));
}

TEST_F(NotifyTest, TheSliceCountInvalidatesValues) {
    EXPECT_EQ(0, net.SetNumberOfSlices(5));
    EXPECT_FALSE(Valid(0));
    MarkAllValid();
    // A refused count changes nothing, so the values stay valid.
    EXPECT_EQ(kInconsistentNumbers, net.SetNumberOfSlices(0));
    EXPECT_TRUE(Valid(0));
}

}  // namespace
