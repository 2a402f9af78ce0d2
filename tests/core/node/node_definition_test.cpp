// The definition bases: unsupported operations, events, the outcome operations of the
// causal-independence base with the notifications they send, outcome replacement and the
// cumulative tables.
#include <string>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/node/ci_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "tests/support/list_builders.h"
#include "tests/support/test_types.h"

using namespace vorne_test;

namespace {

constexpr int kCpt = 18;

// Copies the outcome names so that they compare as a plain vector. The definition must have a name
// list: GetOutcomesNames answers null for definitions without outcomes, and that pointer is used
// here unchecked.
std::vector<std::string> Names(KVR_nodeDefinition* d) {
    std::vector<std::string> out;
    KVR_idArray* ids = d->GetOutcomesNames();
    for (int i = 0; i < ids->NumItems(); ++i) out.push_back((*ids)[i]);
    return out;
}

class DefinitionTest : public ::testing::Test {
  protected:
    // A ci node with outcomes a, b, c and two children (given in this order).
    void SetUp() override {
        ci = net.AddNode(TestCi::kCode, "ci");
        ASSERT_EQ(0, Def(ci)->SetNumberOfOutcomes(Strings({"a", "b", "c"})));
        // Handles follow the order of adding, so ci is 0, second is 1 and first is 2, while the
        // arcs are added to first and then to second. Journal entries for child 2 before child 1
        // therefore show that children are told in arc order and not in handle order.
        second = net.AddNode(kCpt, "second");
        first = net.AddNode(kCpt, "first");
        net.AddArc(ci, first);
        net.AddArc(ci, second);
        // Drops the calls recorded while the network was built, so that the tests can compare the
        // whole journal.
        Journal().clear();
    }
    KVR_nodeDefinition* Def(int h) { return net.GetNode(h)->GetDefinition(); }
    // The cast is unchecked, so it holds only while node ci has a definition derived from
    // KVR_ciDefinition.
    KVR_ciDefinition* Ci() { return static_cast<KVR_ciDefinition*>(Def(ci)); }

    // Declared before net, so it is built first and destroyed last. The test types are then in
    // place for as long as the network holds nodes made from them.
    ScopedTestTypes types;
    RecordingNetwork net;
    int ci = -1, first = -1, second = -1;
};

TEST_F(DefinitionTest, UnsupportedOperationsAnswerWrongNodeType) {
    KVR_nodeDefinition* d = Def(first);
    KVR_intArray ints;
    KVR_stringArray strings;
    KVR_doubleArray items;
    KVR_Dmatrix matrix;
    KVR_Dmatrix* matrixOut = nullptr;
    // The items of a braced list are evaluated from left to right, so the number in a failure
    // message is the position in this list, counted from 0. GetSize and GetNumberOfOutcomes also
    // answer with the status, so their result is not always a count.
    const int answers[] = {
        d->AbsorbParentEvidence(0),
        d->MarginalizeParent(0),
        d->GetSize(),
        d->CopyFrom(Def(second)),
        d->RebuildFromParents(),
        d->AddOutcome("x"),
        d->InsertOutcome(0, "x"),
        d->RemoveOutcome(0),
        d->GetNumberOfOutcomes(),
        d->RenameOutcome(0, "x"),
        d->RenameOutcomes(strings),
        d->SetNumberOfOutcomes(strings),
        d->SetNumberOfOutcomes(3),
        d->ChangeOrderOfOutcomes(ints),
        d->ReplaceOutcomes(strings, ints),
        d->GetDefinitionMatrix(&matrixOut),
        d->SetDefinitionMatrix(matrix),
        d->SetDefinitionStrings(strings),
        d->SetDefinitionInts(ints),
        d->SetDefinitionItems(items),
        d->SparePointerHook(nullptr),
    };
    for (size_t i = 0; i < sizeof(answers) / sizeof(answers[0]); ++i)
        EXPECT_EQ(kWrongNodeType, answers[i]) << "operation " << i;
    EXPECT_EQ(0, d->SpareIntHook(5));
    // Getters that return a pointer have no room for a status and answer null instead.
    EXPECT_EQ(nullptr, d->GetOutcomesNames());
    EXPECT_EQ(nullptr, d->GetDefinitionMatrixPointer());
}

TEST_F(DefinitionTest, OnlyTheHandledEventIsPassedOn) {
    // Event 7 is accepted with status 0 but goes no further. The journal below holds one entry,
    // for 123445, so the status does not tell whether an event was passed on.
    EXPECT_EQ(0, Def(first)->HandleEvent(7));
    EXPECT_EQ(0, Def(first)->HandleEvent(123445));
    EXPECT_EQ((std::vector<std::string>{"OnNodeChanged(2,123445)"}), Journal());
}

TEST_F(DefinitionTest, ADefinitionForAFreeEntryIsNotReady) {
    // SetUp uses handles 0 to 2, so entry 40 has no node. The definition can still be constructed,
    // and its operations answer kNotReady instead of reaching for a node.
    TestCi orphan(40, &net);
    EXPECT_FALSE(orphan.IsReady());
    EXPECT_EQ(kNotReady, orphan.InsertOutcome(0, "x"));
    EXPECT_EQ(kNotReady, orphan.RemoveOutcome(0));
    EXPECT_EQ(kNotReady, orphan.RenameOutcome(0, "x"));
    // A definition may be constructed without a network and given one later. Setting null
    // afterwards is refused, though.
    TestDefinition<18> none(0, nullptr);
    EXPECT_FALSE(none.IsReady());
    EXPECT_EQ(kOutOfRange, none.SetNetwork(nullptr));
    EXPECT_EQ(0, none.SetNetwork(&net));
    // Here the target is ready and the source is not, so ConvertFrom has to check the definition
    // it reads from as well.
    EXPECT_EQ(kNotReady, Def(first)->ConvertFrom(&orphan));
}

TEST_F(DefinitionTest, SettingTheOutcomeCountMakesStatesAndSendsTheStructureEvent) {
    int lone = net.AddNode(TestCi::kCode, "lone");
    Journal().clear();
    EXPECT_EQ(0, Def(lone)->SetNumberOfOutcomes(3));
    EXPECT_EQ((std::vector<std::string>{"State0", "State1", "State2"}), Names(Def(lone)));
    EXPECT_EQ((std::vector<std::string>{"OnNodeChanged(3,256)"}), Journal());
    EXPECT_EQ(3, Ci()->GetParameters()->GetSizeOfDimension(1));
    // One outcome is too few; two is the smallest count a node may have.
    EXPECT_EQ(kOutOfRange, Def(lone)->SetNumberOfOutcomes(1));
    // lone has no children and may change its count wholesale. ci has two, and both forms of the
    // call are refused for it, so its three outcomes stay.
    EXPECT_EQ(kNodeHasChildren, Def(ci)->SetNumberOfOutcomes(4));
    EXPECT_EQ(kNodeHasChildren, Def(ci)->SetNumberOfOutcomes(Strings({"x", "y"})));
    EXPECT_EQ(3, Def(ci)->GetNumberOfOutcomes());
}

TEST_F(DefinitionTest, InsertingAnOutcomeTellsTheNetworkThenTheChildrenInOrder) {
    // A value other than 0 in all parameters makes the inserted cell stand out. The row goes from
    // 0.5, 0.5, 0.5 to 0.5, 0, 0.5, 0.5.
    Ci()->GetParameters()->FillWith(0.5);
    EXPECT_EQ(0, Def(ci)->InsertOutcome(1, "a"));  // taken: a generated name instead
    EXPECT_EQ((std::vector<std::string>{"a", "State3", "b", "c"}), Names(Def(ci)));
    EXPECT_EQ((std::vector<std::string>{"OnOutcomeInserted(0,1)", "ParentOutcomeInserted(2,0)(1)",
                                        "ParentOutcomeInserted(1,0)(1)", "OnNodeChanged(0,64)"}),
              Journal());
    KVR_Dmatrix& parameters = *Ci()->GetParameters();
    ASSERT_EQ(4, parameters.GetSizeOfDimension(1));
    EXPECT_EQ(0.5, parameters[0]);
    EXPECT_EQ(0.0, parameters[1]);
    EXPECT_EQ(0.5, parameters[2]);
    // The table derived from the parameters no longer matches them after the insertion, so its
    // valid flag has to be cleared.
    EXPECT_EQ(0, Ci()->GetCiFlags() & KVR_ciDefinition::kCptValid);

    EXPECT_EQ(kOutOfRange, Def(ci)->InsertOutcome(9, "z"));
    EXPECT_EQ(0, Def(ci)->AddOutcome("z"));
    EXPECT_EQ("z", Names(Def(ci)).back());
}

TEST_F(DefinitionTest, RemovingAnOutcomeKeepsTwo) {
    EXPECT_EQ(0, Def(ci)->RemoveOutcome(0));
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), Names(Def(ci)));
    EXPECT_EQ((std::vector<std::string>{"OnOutcomeRemoved(0,0)", "ParentOutcomeRemoved(2,0)(0)",
                                        "ParentOutcomeRemoved(1,0)(0)", "OnNodeChanged(0,64)"}),
              Journal());
    // Index 0 exists, so the refusal comes from the count: two outcomes are left and a removal
    // would leave one.
    EXPECT_EQ(kOutOfRange, Def(ci)->RemoveOutcome(0));
    EXPECT_EQ(2, Ci()->GetParameters()->GetSizeOfDimension(1));
}

TEST_F(DefinitionTest, ReorderingTellsTheChildrenThenTheCasesAndSendsNoEvent) {
    // Item i of the order is the old position of the outcome that moves to i. With 2, 0, 1 the
    // names a, b, c become c, a, b.
    EXPECT_EQ(0, Def(ci)->ChangeOrderOfOutcomes(Ints({2, 0, 1})));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), Names(Def(ci)));
    EXPECT_EQ((std::vector<std::string>{"ChangeOrderOfOutcomes(0)", "ParentOutcomesReordered(2,0)",
                                        "ParentOutcomesReordered(1,0)", "OnOutcomesReordered(0)"}),
              Journal());
}

TEST_F(DefinitionTest, RenamingOutcomes) {
    EXPECT_EQ(0, Def(ci)->RenameOutcome(2, "z"));
    // The name a still belongs to outcome 0, so outcome 1 cannot take it. A single rename refuses
    // a clash, while the rename of the whole list below changes the name instead.
    EXPECT_EQ(kOutOfRange, Def(ci)->RenameOutcome(1, "a"));
    EXPECT_EQ(kOutOfRange, Def(ci)->RenameOutcome(3, "w"));  // no such outcome
    EXPECT_EQ(kOutOfRange, Def(ci)->RenameOutcomes(Strings({"x", "y"})));
    EXPECT_EQ(0, Def(ci)->RenameOutcomes(Strings({"x", "x", "9"})));
    // The second x is taken and gets a number, giving x0. The text 9 cannot start an identifier
    // and gets a letter in front, giving x9.
    EXPECT_EQ((std::vector<std::string>{"x", "x0", "x9"}), Names(Def(ci)));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(DefinitionTest, ReplacingOutcomesPassesThroughATemporaryOne) {
    int lone = net.AddNode(TestCi::kCode, "lone");
    Def(lone)->SetNumberOfOutcomes(Strings({"a", "b", "c"}));
    Journal().clear();
    // Each item gives the old position of a new outcome, and -1 marks one that has no old
    // counterpart. Here c comes from position 2 and x is new.
    KVR_intArray newToOld = Ints({2, -1});
    // A removal is refused when it would leave fewer than two outcomes, so the temporary one keeps
    // the count high enough. The count goes 4, 3, 2, 3, 2. Without it, removing both a and b from
    // three outcomes would fail at the second removal.
    EXPECT_EQ(0, Def(lone)->ReplaceOutcomes(Strings({"c", "x"}), newToOld));
    EXPECT_EQ((std::vector<std::string>{"c", "x"}), Names(Def(lone)));
    // The map is also an output: after the call it describes the outcomes as they now stand, so a
    // caller that still needs the old positions has to keep a copy.
    EXPECT_EQ((std::vector<int>{0, 1}), Items(newToOld));
    // tmpStateUI0 appended at 3, b and a removed, x appended at 2, the temporary removed at 1.
    EXPECT_EQ((std::vector<std::string>{"OnOutcomeInserted(3,3)", "OnNodeChanged(3,64)",
                                        "OnOutcomeRemoved(3,1)", "OnNodeChanged(3,64)",
                                        "OnOutcomeRemoved(3,0)", "OnNodeChanged(3,64)",
                                        "OnOutcomeInserted(3,2)", "OnNodeChanged(3,64)",
                                        "OnOutcomeRemoved(3,1)", "OnNodeChanged(3,64)"}),
              Journal());

    // Swaps the two outcomes left by the first call and adds one: x comes from position 1, c from
    // position 0, and n is new.
    KVR_intArray swap = Ints({1, 0, -1});
    EXPECT_EQ(0, Def(lone)->ReplaceOutcomes(Strings({"x", "c", "n"}), swap));
    EXPECT_EQ((std::vector<std::string>{"x", "c", "n"}), Names(Def(lone)));
}

TEST_F(DefinitionTest, ReplacingOutcomesRefusesBadMapsUntouched) {
    struct Case {
        std::vector<const char*> names;
        std::vector<int> newToOld;
    };
    const Case cases[] = {
        {{"a", "b"}, {0}},     // lengths differ
        {{"a", "b"}, {0, 3}},  // no old outcome 3
        {{"a", "b"}, {1, 1}},  // an old outcome twice
        {{"a", "b"}, {0, -2}},
    };
    for (const Case& k : cases) {
        Journal().clear();
        // ReplaceOutcomes takes the map by reference and may write to it, so each case hands over
        // its own array.
        KVR_intArray map = Ints(k.newToOld);
        EXPECT_EQ(kOutOfRange, Def(ci)->ReplaceOutcomes(Strings(k.names), map));
        EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Names(Def(ci)));
        // An empty journal shows that the map is checked before the first step. A check made later
        // would already have recorded the insertion of the temporary outcome.
        EXPECT_TRUE(Journal().empty());
    }
}

TEST_F(DefinitionTest, CumulativeAndIncrementalRuns) {
    KVR_Dmatrix m;
    int sizes[2] = {2, 3};
    m.Setup(sizes, 2);
    const double cells[] = {0.2, 0.3, 0.5, 0.6, 0.4, 0.0};
    for (int i = 0; i < 6; ++i) m[i] = cells[i];
    // Runs are as long as the outcome count of ci, three cells here. Each cell becomes the sum of
    // itself and the cells after it in its run, so 0.2, 0.3, 0.5 turns into 1.0, 0.8, 0.5.
    Ci()->MakeCumulative(m);
    const double cumulative[] = {1.0, 0.8, 0.5, 1.0, 0.4, 0.0};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(cumulative[i], m[i]) << i;
    // The inverse step: each cell loses the value of the next one in its run, and the last cell
    // stays. 1.0 less 0.8 gives back 0.2, up to rounding, hence the tolerance.
    Ci()->MakeIncremental(m);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(cells[i], m[i], 1e-12) << i;
    Ci()->MakeCumulative(m);
    Ci()->MakeIncremental2(m);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(cells[i], m[i], 1e-12) << i;

    // Negative results become 0; runs that do not fit are left alone.
    KVR_Dmatrix odd;
    int oddSizes[1] = {4};
    odd.Setup(oddSizes, 1);
    const double oddCells[] = {0.1, 0.5, 0.2, 9.0};
    for (int i = 0; i < 4; ++i) odd[i] = oddCells[i];
    // The first three cells form the one full run. 0.1 less 0.5 is negative and becomes 0, 0.5
    // less 0.2 gives 0.3, and 0.2 stays as the last of its run. The fourth cell belongs to no full
    // run and keeps its 9.
    Ci()->MakeIncremental(odd);
    EXPECT_EQ(0.0, odd[0]);
    EXPECT_DOUBLE_EQ(0.3, odd[1]);
    EXPECT_EQ(0.2, odd[2]);
    EXPECT_EQ(9.0, odd[3]);
    Ci()->MakeCumulative(odd);  // four runs of three do not fit in four cells: one is done
    EXPECT_EQ(9.0, odd[3]);
}

TEST_F(DefinitionTest, TheDerivedTableAndItsCopy) {
    KVR_Dmatrix* cpt = nullptr;
    Ci()->GetParameters()->FillWith(0.25);
    // Marks the derived table as out of date, so that the matrix asked for next has to come from
    // the parameters just filled.
    Ci()->InvalidateCpt();
    ASSERT_EQ(0, Def(ci)->GetDefinitionMatrix(&cpt));
    // The node has no parents, so the table is a single run with one cell for each of the three
    // outcomes.
    EXPECT_EQ(3, Def(ci)->GetSize());
    EXPECT_EQ(0.25, (*cpt)[2]);
    KVR_doubleArray* items = nullptr;
    ASSERT_EQ(0, Def(ci)->GetDefinitionItems(&items));
    EXPECT_EQ(3, items->GetSize());

    // A second definition for the same node entry, living on the stack and not installed in the
    // node, serves as the target of the copy.
    TestCi other(ci, &net);
    Def(ci)->CallCopyTableTo(&other);
    EXPECT_EQ(KVR_ciDefinition::kCptValid, other.GetCiFlags());
    EXPECT_EQ(0.25, (*other.GetParameters())[1]);
}

TEST_F(DefinitionTest, DroppingParentsThatAreNotDiscrete) {
    int equation = net.AddNode(4, "eq");
    int discrete = net.AddNode(kCpt, "d");
    // The network accepts both arcs, the one from the equation node included. It is
    // RemoveInvalidParents that sorts them out, dropping the equation parent and leaving the
    // discrete one.
    ASSERT_EQ(0, net.AddArc(equation, ci));
    ASSERT_EQ(0, net.AddArc(discrete, ci));
    EXPECT_EQ(0, Def(ci)->RemoveInvalidParents());
    EXPECT_EQ((std::vector<int>{discrete}), Items(*net.GetParents(ci)));
}

}  // namespace
