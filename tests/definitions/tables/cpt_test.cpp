// The CPT: its table following parent and outcome edits, the notifications it sends, the
// numbers it accepts and refuses, and its consistency rule.
#include <string>
#include <vector>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "definitions/tables/cpt.h"
#include "tests/definitions/fixture.h"

using namespace vorne_test;

// A new node has two outcomes and a uniform column. C has three outcomes under A (2) and B (3), so
// its table has 2 * 3 * 3 = 18 cells of 1/3 with its own outcomes as the last dimension. The
// utility U ends in a dimension of size 1 instead and starts at zero.
TEST_F(DefinitionsTest, NewDefinitionsHoldTheirDefaults) {
    KVR_network other;
    int lone = other.AddNode(18, "lone");
    KVR_nodeDefinition* cpt = other.GetNode(lone)->GetDefinition();
    EXPECT_EQ((std::vector<std::string>{"State0", "State1"}), Names(cpt));
    ExpectCells({0.5, 0.5}, *cpt->GetDefinitionMatrixPointer());
    EXPECT_TRUE(cpt->IsReady());

    EXPECT_EQ((std::vector<int>{2, 3, 3}), Dims(TableOf(c)));
    EXPECT_EQ(18, Def(c)->GetSize());
    for (double p : Cells(TableOf(c))) EXPECT_DOUBLE_EQ(1.0 / 3, p);
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Dims(TableOf(u)));
    EXPECT_EQ(std::vector<double>(6, 0.0), Cells(TableOf(u)));
    EXPECT_EQ((std::vector<int>{a, b}), Items(Cpt(c)->GetDimensionParents()));
    EXPECT_STREQ("CPT", Def(c)->GetTypeName());
    EXPECT_EQ(18, KVR_typeFactory::TypeFromName("CPT"));
}

// Edits B's outcomes and checks that both children's tables follow, and that the events arrive in
// a fixed order. The cases run on the same network, so each one starts from the outcomes the
// previous one left.
TEST_F(DefinitionsTest, OutcomeEditsReachTheChildrenInOrder) {
    net.AddNode(18, "E");
    int e = net.FindNode("E");
    ASSERT_EQ(0, net.AddArc(b, e));  // B's children: C, then E
    Journal().clear();
    struct Case {
        const char* what;
        int (*edit)(KVR_nodeDefinition*);
        std::vector<std::string> journal;
    };
    std::string bc = Args(c, b), be = Args(e, b), sb = Args(b);
    // For insert, add and remove, the outcome event comes first, then the children in arc order,
    // then OnNodeChanged. A reorder reaches the children first, ends with OnOutcomesReordered and
    // sends no OnNodeChanged.
    const Case cases[] = {
        {"insert",
         [](KVR_nodeDefinition* def) { return def->InsertOutcome(1, "mid"); },
         {"OnOutcomeInserted(1,1)", "ParentOutcomeInserted" + bc + "(1)",
          "ParentOutcomeInserted" + be + "(1)", "OnNodeChanged(1,64)"}},
        {"add",
         [](KVR_nodeDefinition* def) { return def->AddOutcome("end"); },
         {"OnOutcomeInserted(1,4)", "ParentOutcomeInserted" + bc + "(4)",
          "ParentOutcomeInserted" + be + "(4)", "OnNodeChanged(1,64)"}},
        {"remove",
         [](KVR_nodeDefinition* def) { return def->RemoveOutcome(0); },
         {"OnOutcomeRemoved(1,0)", "ParentOutcomeRemoved" + bc + "(0)",
          "ParentOutcomeRemoved" + be + "(0)", "OnNodeChanged(1,64)"}},
        {"reorder",
         [](KVR_nodeDefinition* def) {
             return def->ChangeOrderOfOutcomes(Ints({3, 2, 1, 0}));
         },
         {"ParentOutcomesReordered" + bc, "ParentOutcomesReordered" + be,
          "OnOutcomesReordered(1)"}},
    };
    // B's count after each case: 3 + 1 = 4, then 5, then 4 after the removal, and 4 again because
    // a reorder keeps the count.
    int outcomes[] = {4, 5, 4, 4};
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        Journal().clear();
        EXPECT_EQ(0, cases[i].edit(Def(b))) << cases[i].what;
        EXPECT_EQ(cases[i].journal, Journal()) << cases[i].what;
        EXPECT_EQ((std::vector<int>{2, outcomes[i], 3}), Dims(TableOf(c))) << cases[i].what;
        EXPECT_EQ((std::vector<int>{outcomes[i], 2}), Dims(TableOf(e))) << cases[i].what;
        EXPECT_TRUE(Def(c)->IsReady()) << cases[i].what;
    }
    // Shows all four edits at once: "mid" went in at 1, "end" went last, the first outcome was
    // dropped, and the remaining four were reversed.
    EXPECT_EQ((std::vector<std::string>{"end", "b2", "b1", "mid"}), Names(Def(b)));
}

TEST_F(DefinitionsTest, InsertedParentOutcomesGetUniformColumns) {
    KVR_doubleArray p = Doubles({0.2, 0.8, 0.6, 0.4});
    int e = net.AddNode(18, "E");
    ASSERT_EQ(0, net.AddArc(a, e));
    ASSERT_EQ(0, Cpt(e)->SetProbabilities(p));
    ASSERT_EQ(0, Def(a)->InsertOutcome(1, "amid"));
    // The table is stored parent first, so each pair is one column of E. The new outcome of A at
    // position 1 puts its uniform pair between the two old ones, which keep their numbers.
    ExpectCells({0.2, 0.8, 0.5, 0.5, 0.6, 0.4}, TableOf(e));
    ASSERT_EQ(0, Def(a)->RemoveOutcome(0));
    // Removing A's first outcome drops only the pair 0.2, 0.8; the uniform pair moves to the
    // front.
    ExpectCells({0.5, 0.5, 0.6, 0.4}, TableOf(e));
}

TEST_F(DefinitionsTest, ParentEditsKeepTheTableAlignedWithTheParents) {
    NumberC();  // cell (a, b, c) holds 9a + 3b + c
    // Reordered parents: cell (b, a, c) still holds 9a + 3b + c.
    ASSERT_EQ(0, net.ChangeOrderOfParents(c, Ints({1, 0})));
    EXPECT_EQ((std::vector<int>{3, 2, 3}), Dims(TableOf(c)));
    EXPECT_EQ((std::vector<int>{b, a}), Items(Cpt(c)->GetDimensionParents()));
    // With dimensions (3, 2, 3) the strides are 6, 3 and 1, so this is the cell b = 2, a = 1, c =
    // 1.
    EXPECT_EQ(9 + 3 * 2 + 1, TableOf(c)[2 * 6 + 1 * 3 + 1]);
    // One entry cannot order two parents.
    EXPECT_EQ(kOutOfRange, Def(c)->ReorderParents(Ints({0})));

    // A removed: the slice at its outcome 0 stays (and is normalised later only on edits).
    ASSERT_EQ(0, net.RemoveArc(a, c));
    EXPECT_EQ((std::vector<int>{3, 3}), Dims(TableOf(c)));
    // In the order (b, a, c) the cells with a = 0 hold 3b + c, which gives 0 to 8 once A's
    // dimension is gone.
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}), Cells(TableOf(c)));

    // Added again it goes last, its values repeated along it and the columns normalised.
    ASSERT_EQ(0, net.AddArc(a, c));
    EXPECT_EQ((std::vector<int>{3, 2, 3}), Dims(TableOf(c)));
    // Cells 9 and 6 are b = 1, c = 0 for a = 1 and a = 0. Both come from the old column 3, 4, 5,
    // whose sum is 12, so the two are equal after normalising.
    EXPECT_DOUBLE_EQ(3.0 / 12, TableOf(c)[6 + 3]);
    EXPECT_DOUBLE_EQ(3.0 / 12, TableOf(c)[6]);
}

TEST_F(DefinitionsTest, ParentsThatCannotIndexTheTableAreRefused) {
    int e = net.AddNode(18, "E");
    EXPECT_EQ(kWrongNodeType, net.AddArc(u, e));  // a utility has no outcomes to index by
    // The refusal must leave no arc behind, or E would list a parent that its table has no
    // dimension for.
    EXPECT_EQ(0, net.NumberOfParents(e));
    EXPECT_EQ(0, net.AddArc(d, e));  // a decision: a dimension of its choices
    EXPECT_EQ((std::vector<int>{2, 2}), Dims(TableOf(e)));
    // AddParent is called here without AddArc, so the definition itself has to reject a parent
    // that does not fit, and the table must keep its shape.
    EXPECT_EQ(kOutOfRange, Def(e)->AddParent(999));
    EXPECT_EQ(kOutOfRange, Def(e)->AddParent(a));  // not in the parent list
    EXPECT_EQ(kOutOfRange, Def(e)->AddParent(d));  // already has its dimension
    EXPECT_EQ((std::vector<int>{2, 2}), Dims(TableOf(e)));
}

// The third choice is added before the arc, so E's new dimension takes its size from the choices D
// has at that moment: 3 columns of 2 cells, each 0.5.
TEST_F(DefinitionsTest, ADecisionParentOfThreeChoicesGivesThreeUniformColumns) {
    int e = net.AddNode(18, "E");
    ASSERT_EQ(0, Def(d)->AddOutcome("third"));
    ASSERT_EQ(0, net.AddArc(d, e));
    ExpectCells({0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, TableOf(e));
}

TEST_F(DefinitionsTest, AParentThatChangesTypeKeepsTheChildTableInStep) {
    NumberC();
    // Still indexed by its outcomes: nothing changes.
    ASSERT_EQ(0, net.GetNode(a)->ChangeType(17));
    EXPECT_EQ((std::vector<int>{2, 3, 3}), Dims(TableOf(c)));
    // Cell 10 of (2, 3, 3) is a = 1, b = 0, c = 1, that is 9 + 0 + 1. The value shows that the
    // numbers survived, not just the shape.
    EXPECT_EQ(10, TableOf(c)[10]);
    // No longer able to index a table: the arc goes with its dimension, the rest is kept.
    ASSERT_EQ(0, net.GetNode(a)->ChangeType(8));
    EXPECT_EQ((std::vector<int>{b}), Items(*net.GetParents(c)));
    EXPECT_EQ((std::vector<int>{3, 3}), Dims(TableOf(c)));
    // Dropping A's dimension keeps the slice at its outcome 0, as removing the arc does.
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}), Cells(TableOf(c)));
}

// Evidence takes A's dimension out of C's table while the arc stays, which puts the table and the
// parent list out of step. RemoveInvalidParents repairs this by building a new table, so the
// numbers of the old one are lost.
TEST_F(DefinitionsTest, ATableOutOfStepWithItsParentsIsRebuilt) {
    Observe(a, 1);
    NumberC();
    ASSERT_EQ(0, Def(c)->AbsorbParentEvidence(a));
    // The slice at a = 1 is kept, where the cells hold 9 + 3b + c.
    EXPECT_EQ((std::vector<double>{9, 10, 11, 12, 13, 14, 15, 16, 17}), Cells(TableOf(c)));
    // A is still listed but owns no dimension: the next check rebuilds from the parents.
    Journal().clear();
    ASSERT_EQ(0, Def(c)->RemoveInvalidParents());
    EXPECT_EQ((std::vector<int>{2, 3, 3}), Dims(TableOf(c)));
    // The rebuilt columns are uniform over C's three outcomes; nothing of the absorbed slice is
    // carried over.
    EXPECT_DOUBLE_EQ(1.0 / 3, TableOf(c)[0]);
    EXPECT_EQ((std::vector<std::string>{"OnNodeChanged(2,256)"}), Journal());
}

// Absorbing needs evidence on the parent and keeps one slice; marginalising needs a parent without
// evidence and sums over its outcomes. Each is refused where the other applies.
TEST_F(DefinitionsTest, EvidenceAndMarginalisationDropTheParentDimension) {
    NumberC();
    EXPECT_EQ(kOutOfRange, Def(c)->AbsorbParentEvidence(b));  // no evidence on B
    Observe(b, 2);
    EXPECT_EQ(kOutOfRange, Def(c)->MarginalizeParent(b));  // evidence: not summed out
    ASSERT_EQ(0, Def(c)->AbsorbParentEvidence(b));
    // With b = 2 fixed the cells hold 9a + 6 + c: 6, 7, 8 for a = 0 and 15, 16, 17 for a = 1.
    EXPECT_EQ((std::vector<double>{6, 7, 8, 15, 16, 17}), Cells(TableOf(c)));
    // Summed out weighted by A's own distribution.
    ASSERT_EQ(0, Cpt(a)->SetProbabilities(Doubles({0.25, 0.75})));
    ASSERT_EQ(0, Def(c)->MarginalizeParent(a));
    // B's dimension is already gone, so the sum runs over two rows of three. The first cell is
    // 0.25 * 6 + 0.75 * 15 = 12.75.
    ExpectCells({0.25 * 6 + 0.75 * 15, 0.25 * 7 + 0.75 * 16, 0.25 * 8 + 0.75 * 17}, TableOf(c));
    EXPECT_EQ(kOutOfRange, Def(u)->MarginalizeParent(d));  // a decision is never summed out
}

TEST_F(DefinitionsTest, OwnOutcomeEditsReshapeTheLastDimension) {
    KVR_network other;
    int x = other.AddNode(18, "X");
    KVR_nodeDefinition* def = other.GetNode(x)->GetDefinition();
    ASSERT_EQ(0, def->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, static_cast<KVR_cpt*>(def)->SetProbabilities(Doubles({0.2, 0.3, 0.5})));
    EXPECT_EQ(kOutOfRange, def->InsertOutcome(4, "far"));
    // Too short, and in the next line the right length but with outcome 1 named twice and 2 left
    // out. An order must name each outcome exactly once.
    EXPECT_EQ(kOutOfRange, def->ChangeOrderOfOutcomes(Ints({1, 0})));
    EXPECT_EQ(kOutOfRange, def->ChangeOrderOfOutcomes(Ints({1, 1, 0})));
    ExpectCells({0.2, 0.3, 0.5}, *def->GetDefinitionMatrixPointer());

    ASSERT_EQ(0, def->RemoveOutcome(1));
    // The remaining cells are not normalised: they add up to 0.7, so the consistency check below
    // fails until new numbers are set.
    ExpectCells({0.2, 0.5}, *def->GetDefinitionMatrixPointer());
    def->CheckConsistency(1);
    EXPECT_FALSE(def->IsConsistent());
    EXPECT_EQ(kOutOfRange, def->RemoveOutcome(0));  // two always remain
    EXPECT_EQ(2, def->GetNumberOfOutcomes());

    ASSERT_EQ(0, def->InsertOutcome(0, "State2"));  // taken: a generated name instead
    // The outcomes were State0 and State2. The generated name is State3, not State1, although that
    // one was freed by the removal.
    EXPECT_EQ((std::vector<std::string>{"State3", "State0", "State2"}), Names(def));
    // An outcome inserted in the node itself gets 0 and leaves the other cells alone, unlike one
    // inserted in a parent, which brings a uniform column.
    ExpectCells({0.0, 0.2, 0.5}, *def->GetDefinitionMatrixPointer());
    ASSERT_EQ(0, def->ChangeOrderOfOutcomes(Ints({2, 0, 1})));
    ExpectCells({0.5, 0.0, 0.2}, *def->GetDefinitionMatrixPointer());
    EXPECT_EQ((std::vector<std::string>{"State2", "State3", "State0"}), Names(def));

    // For each new outcome this gives the old one it takes its numbers from. "keep" continues old
    // outcome 0 with 0.5; -1 means no predecessor, so "fresh" gets 0. The other old outcomes are
    // dropped.
    KVR_intArray newToOld = Ints({0, -1});
    ASSERT_EQ(0, def->ReplaceOutcomes(Strings({"keep", "fresh"}), newToOld));
    EXPECT_EQ((std::vector<std::string>{"keep", "fresh"}), Names(def));
    ExpectCells({0.5, 0.0}, *def->GetDefinitionMatrixPointer());
}

TEST_F(DefinitionsTest, OutcomeCountChanges) {
    KVR_cpt* lone = Cpt(net.AddNode(18, "L"));
    // A count of 1 is accepted but still gives two outcomes, while 0 and negative counts are
    // refused further down.
    ASSERT_EQ(0, lone->SetNumberOfOutcomes(1));
    EXPECT_EQ((std::vector<std::string>{"State0", "State1"}), Names(lone));
    // A repeated name and one that starts with a digit do not make the call fail. The list ends up
    // consistent, and the first name is kept as given.
    ASSERT_EQ(0, lone->SetNumberOfOutcomes(Strings({"x", "x", "9y"})));
    EXPECT_EQ(3, lone->GetNumberOfOutcomes());
    lone->GetOutcomesNames()->CheckConsistency(1);
    EXPECT_TRUE(lone->GetOutcomesNames()->IsConsistent());
    EXPECT_EQ("x", Names(lone)[0]);

    // Refusals leave the outcomes as they were.
    EXPECT_EQ(kOutOfRange, lone->SetNumberOfOutcomes(0));
    EXPECT_EQ(kOutOfRange, lone->SetNumberOfOutcomes(-3));
    EXPECT_EQ(3, lone->GetNumberOfOutcomes());
    EXPECT_TRUE(lone->IsReady());
    // A has children whose tables are indexed by its outcomes, so the count cannot be replaced as
    // a whole; the single insertions and removals go through, as they reach the children one by
    // one.
    EXPECT_EQ(kNodeHasChildren, Def(a)->SetNumberOfOutcomes(5));
    EXPECT_EQ(kNodeHasChildren, Def(a)->SetNumberOfOutcomes(Strings({"p", "q", "r"})));
    EXPECT_EQ((std::vector<std::string>{"a0", "a1"}), Names(Def(a)));
    // A count whose table could not be held is refused before anything changes.
    EXPECT_EQ(kOutOfMemory, lone->SetNumberOfOutcomes(KVR_Dmatrix::kMaxCells + 1));
    EXPECT_EQ(3, lone->GetNumberOfOutcomes());
    EXPECT_EQ(kNodeHasChildren, Def(c)->SetNumberOfOutcomes(Strings({"lo", "hi"})));
}

TEST_F(DefinitionsTest, RenamingOutcomes) {
    // Fewer names than outcomes are refused; in the next line a surplus name is ignored and
    // unsuitable ones are replaced.
    EXPECT_EQ(kOutOfRange, Def(c)->RenameOutcomes(Strings({"x", "y"})));
    ASSERT_EQ(0, Def(c)->RenameOutcomes(Strings({"x", "x", "1z", "surplus"})));
    std::vector<std::string> names = Names(Def(c));
    ASSERT_EQ(3u, names.size());
    EXPECT_EQ("x", names[0]);
    EXPECT_NE("x", names[1]);
    // Renaming a single outcome to a name already in use is refused, whereas the list version
    // above finds another name.
    EXPECT_EQ(kOutOfRange, Def(c)->RenameOutcome(0, names[2].c_str()));
    EXPECT_EQ(kOutOfRange, Def(c)->RenameOutcome(3, "q"));
    EXPECT_EQ(0, Def(c)->RenameOutcome(0, "q"));
    EXPECT_EQ("q", Names(Def(c))[0]);
}

TEST_F(DefinitionsTest, ProbabilityListsMustHaveOneNumberPerCell) {
    // A list can be sized up front and filled by slot, or grown with Add, which may leave more
    // slots than items. The counts must not be confused: 18 items in 32 slots fit the table, while
    // 15 items in 16 slots do not.
    KVR_doubleArray filledBySlot(18);
    filledBySlot.FillWith(1.0 / 3);
    KVR_doubleArray counted;
    for (int i = 0; i < 18; ++i) counted.Add(1.0 / 3);  // 18 items in 32 slots
    KVR_doubleArray shortCounted;
    for (int i = 0; i < 15; ++i) shortCounted.Add(1.0 / 3);  // 15 items in 16 slots
    KVR_doubleArray longer(19);
    KVR_doubleArray shorter(17);
    KVR_doubleArray empty;
    struct Case {
        const char* what;
        const KVR_doubleArray& values;
        int expected;
    };
    const Case cases[] = {
        {"filled by slot", filledBySlot, 0},
        {"counted", counted, 0},
        {"short counted", shortCounted, kOutOfRange},
        {"longer", longer, kOutOfRange},
        {"shorter", shorter, kOutOfRange},
        {"empty", empty, kOutOfRange},
    };
    for (const Case& k : cases) {
        // Puts known numbers back before each case, so an accepted list from an earlier case
        // cannot hide a change. The journal is cleared afterwards to leave only the events of the
        // two calls under test.
        NumberC();
        Journal().clear();
        std::vector<double> before = Cells(TableOf(c));
        EXPECT_EQ(k.expected, Cpt(c)->SetProbabilities(k.values)) << k.what;
        EXPECT_EQ(k.expected, Def(c)->SetDefinitionItems(k.values)) << k.what;
        if (k.expected) {
            EXPECT_EQ(before, Cells(TableOf(c))) << k.what;
            EXPECT_TRUE(Journal().empty()) << k.what;
        } else {
            EXPECT_DOUBLE_EQ(1.0 / 3, TableOf(c)[17]) << k.what;
        }
    }
    // Only SetProbabilities checks and reports.
    NumberC();
    Journal().clear();
    ASSERT_EQ(0, Cpt(c)->SetProbabilities(filledBySlot));
    EXPECT_TRUE(Def(c)->IsConsistent());
    EXPECT_EQ((std::vector<std::string>{"OnNodeChanged(2,128)"}), Journal());
}

TEST_F(DefinitionsTest, TablesOfAnotherShapeAreRefused) {
    // Also 18 cells, so the refusal has to come from comparing the dimensions and not the cell
    // count.
    KVR_Dmatrix wrong(Ints({3, 2, 3}));
    wrong.FillWith(0.25);
    EXPECT_EQ(kOutOfRange, Def(c)->SetDefinitionMatrix(wrong));
    EXPECT_EQ((std::vector<int>{2, 3, 3}), Dims(TableOf(c)));
    KVR_Dmatrix right(Ints({2, 3, 3}));
    right.FillWithIndices();
    EXPECT_EQ(0, Def(c)->SetDefinitionMatrix(right));
    EXPECT_EQ(17, TableOf(c)[17]);

    // CopyTableTo only into a table of the same shape.
    int e = net.AddNode(18, "E");
    // E still has a single dimension of 2 here, so the copy does nothing.
    Def(c)->CallCopyTableTo(Def(e));
    EXPECT_EQ((std::vector<double>{0.5, 0.5}), Cells(TableOf(e)));
    // Three outcomes and the arcs from A and then B give E the shape (2, 3, 3) that C has.
    ASSERT_EQ(0, Def(e)->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, net.AddArc(a, e));
    ASSERT_EQ(0, net.AddArc(b, e));
    Def(c)->CallCopyTableTo(Def(e));
    EXPECT_EQ(Cells(TableOf(c)), Cells(TableOf(e)));
}

TEST_F(DefinitionsTest, ColumnsMustBeDistributionsWithinTheTolerance) {
    KVR_cpt* lone = Cpt(net.AddNode(18, "L"));
    struct Case {
        double first, second;
        bool consistent;
    };
    // The sum may be off by 0.000005 but not by 0.00001. The pair 1.0001, -0.0001 adds up to 1 and
    // still fails, because its cells are not probabilities. The numbers are stored in all cases;
    // only the consistency flag differs.
    const Case cases[] = {
        {0.999995, 0.0, true}, {1.000005, 0.0, true},    {0.99999, 0.0, false},
        {1.00001, 0.0, false}, {1.0001, -0.0001, false}, {0.3, 0.7, true},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(0, lone->SetProbabilities(Doubles({k.first, k.second})));
        EXPECT_EQ(k.consistent, lone->IsConsistent() != 0) << k.first << ", " << k.second;
    }
}

TEST_F(DefinitionsTest, CopiesFollowTheTable) {
    NumberC();
    ASSERT_EQ(0, Decision()->SetDefinitionItems(Doubles({4, 5})));
    KVR_network copy;
    Journal().clear();
    ASSERT_EQ(0, copy.CopyFrom(net, false));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty journal.
    EXPECT_TRUE(Journal().empty()) << Journal().front();  // the source hears nothing
    KVR_nodeDefinition* cc = copy.GetNode(c)->GetDefinition();
    EXPECT_EQ(Cells(TableOf(c)), Cells(*cc->GetDefinitionMatrixPointer()));
    EXPECT_EQ(Names(Def(c)), Names(cc));
    KVR_doubleArray* numbers = nullptr;
    ASSERT_EQ(0, copy.GetNode(d)->GetDefinition()->GetDefinitionItems(&numbers));
    EXPECT_EQ(2, numbers->NumItems());
    // The copy belongs to the new network: editing it leaves the original alone.
    ASSERT_EQ(0, copy.GetNode(a)->GetDefinition()->AddOutcome("a2"));
    // The copied arc leads to the copied C, whose table gains a slice for "a2".
    EXPECT_EQ((std::vector<int>{3, 3, 3}), Dims(*cc->GetDefinitionMatrixPointer()));
    EXPECT_EQ((std::vector<int>{2, 3, 3}), Dims(TableOf(c)));
}

TEST_F(DefinitionsTest, MillionCellTablesAreSetAndEditedInOnePass) {
    KVR_network big;
    int p1 = big.AddNode(18, "P1");
    int p2 = big.AddNode(18, "P2");
    int x = big.AddNode(18, "X");
    // The counts are set before the arcs, because a node with children refuses a new count.
    ASSERT_EQ(0, big.GetNode(p1)->GetDefinition()->SetNumberOfOutcomes(100));
    ASSERT_EQ(0, big.GetNode(p2)->GetDefinition()->SetNumberOfOutcomes(100));
    ASSERT_EQ(0, big.GetNode(x)->GetDefinition()->SetNumberOfOutcomes(100));
    ASSERT_EQ(0, big.AddArc(p1, x));
    ASSERT_EQ(0, big.AddArc(p2, x));
    auto* def = static_cast<KVR_cpt*>(big.GetNode(x)->GetDefinition());
    ASSERT_EQ(1000000, def->GetSize());
    KVR_doubleArray values(1000000);
    // 100 outcomes of 0.01 make each column add up to 1.
    values.FillWith(0.01);
    ASSERT_EQ(0, def->SetProbabilities(values));
    EXPECT_TRUE(def->IsConsistent());
    ASSERT_EQ(0, def->InsertOutcome(50, "extra"));
    ASSERT_EQ(0, big.GetNode(p1)->GetDefinition()->InsertOutcome(3, "more"));
    // P1 grew to 101 and X itself to 101, which makes 101 * 100 * 101 = 1020100 cells. The reorder
    // below then swaps the two parent dimensions at that size.
    EXPECT_EQ((std::vector<int>{101, 100, 101}), Dims(*def->GetDefinitionMatrixPointer()));
    ASSERT_EQ(0, big.ChangeOrderOfParents(x, Ints({1, 0})));
    EXPECT_EQ((std::vector<int>{100, 101, 101}), Dims(*def->GetDefinitionMatrixPointer()));
}
