// The hybrid definitions: the element table follows every parent and state edit, the states
// of a discrete child of continuous parents, copies and conversions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "tests/definitions/hybrid/hybrid_fixture.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

using TextList = std::vector<std::string>;

// Follows the element tables of hybrid nodes through edits of parents, states and node types.
// Tests usually mark the cells with distinct texts, make one edit through the network or a
// definition, and compare texts and dimensions afterwards, which shows where each element went.
// Parents with states contribute a dimension in parent order, and a last dimension of size 1
// belongs to the node itself. The fixture's network is shared by the steps of one test, so their
// order matters.
class HybridDefinition : public ::testing::Test, public HybridNetwork {};

TEST_F(HybridDefinition, ANewContinuousDefinitionHoldsTheDefaultElementAndTheUnitRange) {
    int h = net.AddNode(kTypeHequation, "H");
    for (int node : {x, h}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(TextList({"0"}), Texts(node));
        EXPECT_EQ(std::vector<int>({1}), Dims(node));
        EXPECT_EQ(1, Hybrid(node)->GetSize());
        KVR_Helement* e = Table(node).GetElementAtIndex(0);
        ASSERT_NE(nullptr, e);
        EXPECT_TRUE(e->IsEquation());
        // Start values differ from the expected ones here and for the bounds, so a call that
        // answers 0 without writing its output is caught.
        double v = -1.0;
        EXPECT_EQ(0, e->Evaluate(&v));
        EXPECT_EQ(0.0, v);
        double lower = 0.0, upper = 0.0;
        EXPECT_EQ(0, Hybrid(node)->GetLowerBound(&lower));
        EXPECT_EQ(0, Hybrid(node)->GetUpperBound(&upper));
        EXPECT_EQ(-1.0, lower);
        EXPECT_EQ(1.0, upper);
    }
    EXPECT_STREQ("HEQUATION", Hybrid(h)->GetTypeName());
    EXPECT_EQ(kTypeHequation, Hybrid(h)->GetType());
}

TEST_F(HybridDefinition, ADiscreteParentsStateEditsMoveTheElements) {
    Mark(x, {"a"});
    ASSERT_EQ(0, net.AddArc(d, x));
    // The single element is spread over the parent's three states: one cell keeps it or a clone,
    // and no two cells share an element, as the pointer check shows.
    EXPECT_EQ(std::vector<int>({3, 1}), Dims(x));
    EXPECT_EQ(TextList({"a", "a", "a"}), Texts(x));
    EXPECT_NE(Table(x).GetElementAtIndex(0), Table(x).GetElementAtIndex(1));

    Mark(x, {"a", "b", "c"});
    // Cells after the insertion point shift by one: {a, b, c} becomes {a, a, b, c}, where the
    // second "a" belongs to the new state.
    ASSERT_EQ(0, Child(d)->InsertState(1, "new"));
    EXPECT_EQ(TextList({"a", "a", "b", "c"}), Texts(x)) << "the new state copies the first cell";
    ASSERT_EQ(0, Child(d)->RemoveState(1));
    EXPECT_EQ(TextList({"a", "b", "c"}), Texts(x));
    // Entry i names the old state that moves to position i, so {2, 0, 1} turns a, b, c into c, a,
    // b.
    ASSERT_EQ(0, Child(d)->ChangeOrderOfStates(Ints({2, 0, 1})));
    EXPECT_EQ(TextList({"c", "a", "b"}), Texts(x));

    // State 0 is the one marked "c" after the reordering, so its element is the one that survives.
    ASSERT_EQ(0, net.RemoveArc(d, x));
    EXPECT_EQ(TextList({"c"}), Texts(x)) << "the element of the parent's state 0 stays";
    EXPECT_EQ(std::vector<int>({1}), Dims(x));
}

TEST_F(HybridDefinition, OnlyHybridNodesCanBeParents) {
    EXPECT_EQ(kOutOfRange, Hybrid(x)->AddParent(c));
    // AddArc must fail as well and leave no arc behind; its exact status is not fixed here.
    EXPECT_NE(0, net.AddArc(c, x));
    EXPECT_EQ(0, net.NumberOfParents(x));
    EXPECT_EQ(kOutOfRange, Hybrid(x)->AddParent(999));

    ASSERT_EQ(0, net.AddArc(p, x));
    EXPECT_EQ(1, Hybrid(x)->GetSize()) << "a continuous parent owns no dimension";
    EXPECT_EQ(0, net.RemoveArc(p, x));
    EXPECT_EQ(1, Hybrid(x)->GetSize());
}

TEST_F(HybridDefinition, TheParentIndexCountsOnlyTheParentsWithADimension) {
    int e = net.AddNode(kTypeDchildHparent, "E");
    for (int parent : {p, d, e}) ASSERT_EQ(0, net.AddArc(parent, x));
    // The index counts dimensions, not arcs: the first of the three parents has none, so the
    // second gets 0 and the third gets 1.
    EXPECT_EQ(1, Hybrid(x)->GetParentIndex(e));
    EXPECT_EQ(0, Hybrid(x)->GetParentIndex(d));
    EXPECT_EQ(kOutOfRange, Hybrid(x)->GetParentIndex(c));
    EXPECT_EQ(std::vector<int>({3, 2, 1}), Dims(x));

    Mark(x, {"d0e0", "d0e1", "d1e0", "d1e1", "d2e0", "d2e1"});
    // Parents P, D, E become E, P, D: the continuous P moves too, but owns no dimension.
    ASSERT_EQ(0, net.ChangeOrderOfParents(x, Ints({2, 0, 1})));
    EXPECT_EQ(std::vector<int>({2, 3, 1}), Dims(x));
    // Cell 1 is now e0 with d1, which was old cell 1 * 2 + 0 = 2, the one marked "d1e0".
    EXPECT_EQ(TextList({"d0e0", "d1e0", "d2e0", "d0e1", "d1e1", "d2e1"}), Texts(x));
    EXPECT_EQ(0, Hybrid(x)->GetParentIndex(e));
}

TEST_F(HybridDefinition, TheStatesOfADiscreteChild) {
    int e = net.AddNode(kTypeDchildHparent, "E");
    KVR_defDchildHparent* child = Child(e);
    EXPECT_STREQ("state0", child->GetStateIds()[0]);
    EXPECT_STREQ("state1", child->GetStateIds()[1]);
    EXPECT_EQ(kOutOfRange, child->RemoveState(0)) << "two states always stay";
    EXPECT_EQ(kOutOfRange, child->SetNumberOfStates(1));
    EXPECT_EQ(kOutOfRange, child->SetNumberOfStates(0));
    EXPECT_EQ(kOutOfRange, child->SetStates(Strings({"only"})));
    EXPECT_EQ(2, child->GetNumberOfOutcomes());

    // The table keeps its shape however often the states are set again.
    ASSERT_EQ(0, net.AddArc(d, e));
    // The second round sets the count it already has. States of the node itself never become a
    // table dimension, so its last dimension stays 1.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0, child->SetNumberOfStates(4));
        EXPECT_EQ(std::vector<int>({3, 1}), Dims(e));
    }
    EXPECT_STREQ("State3", child->GetStateIds()[3]);
    ASSERT_EQ(0, child->SetStates(Strings({"lo", "mid", "hi"})));
    EXPECT_EQ(std::vector<int>({3, 1}), Dims(e));
    EXPECT_STREQ("mid", child->GetOutcomesNames()->operator[](1));

    std::string id;
    // The ids are now State3, mid and hi. The generated id skips the taken State3 and does not
    // fall back to lower free numbers such as State0.
    ASSERT_EQ(0, child->RenameState(0, "State3"));
    EXPECT_EQ(0, child->MakeUniqueStateId(id));
    EXPECT_EQ("State4", id);
    // An id with a space is not stored, yet the call succeeds: the state is added under a
    // generated id.
    ASSERT_EQ(0, child->AddState("no good"));
    EXPECT_EQ(4, child->GetNumberOfStates());
    EXPECT_STREQ("State4", child->GetStateIds()[3]);

    // A node with children keeps its state count.
    ASSERT_EQ(0, net.AddArc(e, x));
    // Calls that replace the whole set of states are refused once there is a child. InsertState
    // and RemoveState stay possible, and the child's table follows them.
    EXPECT_EQ(kNodeHasChildren, child->SetNumberOfStates(5));
    EXPECT_EQ(kNodeHasChildren, child->SetStates(Strings({"a", "b"})));
    EXPECT_EQ(4, child->GetNumberOfStates());
}

TEST_F(HybridDefinition, EveryElementOfADiscreteChildKnowsTheStateCount) {
    int e = net.AddNode(kTypeDchildHparent, "E");
    ASSERT_EQ(0, net.AddArc(d, e));
    // Reads the table at each call, so it sees elements that were replaced or cloned since the
    // last one.
    auto counts = [&] {
        std::vector<int> n;
        for (int i = 0; i < Table(e).GetNumberOfElements(); ++i)
            n.push_back(Table(e).GetElementAtIndex(i)->GetNumberOfStates());
        return n;
    };
    EXPECT_EQ(std::vector<int>({2, 2, 2}), counts());
    ASSERT_EQ(0, Child(e)->AddState("third"));
    EXPECT_EQ(std::vector<int>({3, 3, 3}), counts());
    // New elements start without the node's state count, so the table has to tell them when they
    // are put in.
    Mark(e, {"0", "1", "2"});
    EXPECT_EQ(std::vector<int>({3, 3, 3}), counts()) << "an element set into a cell";
    ASSERT_EQ(0, Child(d)->InsertState(0, "first"));
    EXPECT_EQ(std::vector<int>({3, 3, 3, 3}), counts()) << "a cell cloned for a new parent state";
    // Removal must reach all four elements as well as the table's own count, or an element could
    // still give a probability to the lost state.
    ASSERT_EQ(0, Child(e)->RemoveState(2));
    EXPECT_EQ(std::vector<int>({2, 2, 2, 2}), counts());
    EXPECT_EQ(2, Table(e).GetNumberOfStates());
    EXPECT_EQ(0, Table(x).GetNumberOfStates()) << "continuous nodes have no states";
}

TEST_F(HybridDefinition, OperationsOfTheOtherKindAnswerWrongType) {
    std::string id;
    double bound = 0.0;
    // Both kinds are reached through the base class, which offers the operations of either; the
    // kind that lacks one answers with a status.
    KVR_defHybrid* distribution = Hybrid(x);
    KVR_defHybrid* child = Hybrid(d);
    EXPECT_EQ(kWrongNodeType, distribution->GetNumberOfStates());
    EXPECT_EQ(kWrongNodeType, distribution->AddState("s"));
    EXPECT_EQ(kWrongNodeType, distribution->SetNumberOfStates(3));
    EXPECT_EQ(kWrongNodeType, distribution->MakeUniqueStateId(id));
    EXPECT_EQ(kWrongNodeType, distribution->GetNumberOfOutcomes());
    // This call returns a pointer instead of a status, so the refusal is null.
    EXPECT_EQ(nullptr, distribution->GetOutcomesNames());
    EXPECT_EQ(kWrongNodeType, child->SetUpperBound(1.0));
    EXPECT_EQ(kWrongNodeType, child->GetLowerBound(&bound));
    KVR_Dmatrix* m = nullptr;
    EXPECT_EQ(kWrongNodeType, distribution->GetDefinitionMatrix(&m));
}

TEST_F(HybridDefinition, ConversionsTakeOnlyTheirOwnType) {
    int h = net.AddNode(kTypeHequation, "H");
    // Both nodes are continuous, but their types differ, and that alone is enough to refuse.
    EXPECT_EQ(kOutOfRange, Hybrid(x)->ConvertFrom(Hybrid(h)));
    EXPECT_EQ(kOutOfRange, Hybrid(d)->ConvertFrom(net.GetNode(c)->GetDefinition()));
    EXPECT_EQ(0, Hybrid(x)->ConvertFrom(Hybrid(x)));

    // A source of the same type and shape gives its elements and range.
    int y = net.AddNode(kTypeDistribution, "Y");
    // Both nodes get the same parent, so their tables have the same three cells before copying.
    ASSERT_EQ(0, net.AddArc(d, x));
    ASSERT_EQ(0, net.AddArc(d, y));
    Mark(x, {"a", "b", "c"});
    Hybrid(x)->SetLowerBound(2.0);
    Hybrid(x)->SetUpperBound(5.0);
    ASSERT_EQ(0, Hybrid(y)->CopyFrom(Hybrid(x)));
    EXPECT_EQ(TextList({"a", "b", "c"}), Texts(y));
    EXPECT_NE(Table(x).GetElementAtIndex(0), Table(y).GetElementAtIndex(0));
    double upper = 0.0;
    Hybrid(y)->GetUpperBound(&upper);
    EXPECT_EQ(5.0, upper);

    // A discrete child takes the states.
    int e = net.AddNode(kTypeDchildHparent, "E");
    // The new node starts with two states and ends with three; the element table must learn the
    // new count too.
    ASSERT_EQ(0, Hybrid(e)->ConvertFrom(Hybrid(d)));
    EXPECT_EQ(3, Child(e)->GetNumberOfStates());
    EXPECT_EQ(3, Table(e).GetNumberOfStates());
}

TEST_F(HybridDefinition, ACopiedNetworkKeepsIndependentElements) {
    ASSERT_EQ(0, net.AddArc(d, x));
    Mark(x, {"a + 1", "b", "c"});
    Hybrid(x)->SetUpperBound(7.0);
    KVR_network copy(net);
    ASSERT_EQ(4, copy.GetNumberOfNodes());
    auto* cx = dynamic_cast<KVR_defHybrid*>(copy.GetNode(x)->GetDefinition());
    ASSERT_NE(nullptr, cx);
    ASSERT_EQ(3, cx->GetSize());
    KVR_Helement* copied = cx->GetElementTable().GetElementAtIndex(0);
    KVR_Helement* original = Table(x).GetElementAtIndex(0);
    ASSERT_NE(copied, original);
    // The two values are set on different elements after copying. If the networks shared the
    // element, the later 1.0 would win and the result would be 2 instead of 11.
    copied->SetVariable("a", 10.0);
    original->SetVariable("a", 1.0);
    double v = 0.0;
    copied->Evaluate(&v);
    EXPECT_EQ(11.0, v);
    double upper = 0.0;
    cx->GetUpperBound(&upper);
    EXPECT_EQ(7.0, upper);
    auto* cd = dynamic_cast<KVR_defDchildHparent*>(copy.GetNode(d)->GetDefinition());
    ASSERT_NE(nullptr, cd);
    EXPECT_EQ(3, cd->GetNumberOfStates());
}

TEST_F(HybridDefinition, AParentsTypeChangeIsFollowed) {
    ASSERT_EQ(0, net.AddArc(d, x));
    Mark(x, {"a", "b", "c"});
    // Still a possible parent, but without a dimension: the table is rebuilt over the parents.
    ASSERT_EQ(0, net.GetNode(d)->ChangeType(kTypeHequation));
    EXPECT_EQ(1, net.NumberOfParents(x));
    EXPECT_EQ(TextList({"0"}), Texts(x));

    // A node becoming hybrid drops the parents it cannot have, and says so.
    int k = net.AddNode(kTypeCpt, "K");
    ASSERT_EQ(0, net.AddArc(c, k));
    // Created before the type change, so that it is in place when the message is logged.
    LogWatch watch;
    ASSERT_EQ(0, net.GetNode(k)->ChangeType(kTypeDistribution));
    EXPECT_EQ(0, net.NumberOfParents(k));
    EXPECT_EQ(1, Hybrid(k)->GetSize());
    // Ends the test on an empty log, because the next line reads the first entry.
    ASSERT_FALSE(watch.Lines().empty());
    EXPECT_EQ("-2 Parent could not be added", watch.Lines()[0]);
}

TEST_F(HybridDefinition, ADimensionParentTurnedIntoATableNodeLosesItsArc) {
    ASSERT_EQ(0, net.AddArc(d, x));
    Mark(x, {"a", "b", "c"});
    // The new type cannot be a parent of a hybrid node, so the arc goes, and the table shrinks as
    // it does after RemoveArc: the element of state 0 stays.
    ASSERT_EQ(0, net.GetNode(d)->ChangeType(kTypeCpt));
    EXPECT_EQ(0, net.NumberOfParents(x));
    EXPECT_EQ(TextList({"a"}), Texts(x));
}

}  // namespace
}  // namespace vorne_test
