// The decision list (choices, informational arcs, the numbers it carries) and the utility
// table (its table over the parents, expected utilities, rescaling).
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/status_codes.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "tests/definitions/fixture.h"

using namespace vorne_test;

// A decision keeps at least two choices, and its utility child's table follows each insertion and
// removal.
TEST_F(DefinitionsTest, DecisionChoices) {
    KVR_list* list = Decision();
    EXPECT_EQ((std::vector<std::string>{"Choice0", "Choice1"}), Names(list));
    EXPECT_STREQ("LIST", list->GetTypeName());
    EXPECT_EQ(2, list->GetSize());

    int lone = net.AddNode(17, "lone");
    // Counts below two succeed and leave the two default choices, unlike in a CPT, where 0 and
    // negative counts are refused.
    for (int n : {1, 0, -4}) {
        ASSERT_EQ(0, Def(lone)->SetNumberOfOutcomes(n));
        EXPECT_EQ((std::vector<std::string>{"Choice0", "Choice1"}), Names(Def(lone))) << n;
    }
    // D has the utility U as a child, so its count cannot be replaced as a whole.
    EXPECT_EQ(kNodeHasChildren, list->SetNumberOfOutcomes(3));
    EXPECT_EQ(kNodeHasChildren, list->SetNumberOfOutcomes(Strings({"x", "y", "z"})));

    ASSERT_EQ(0, list->InsertOutcome(1, "Choice0"));  // taken: generated instead
    EXPECT_EQ((std::vector<std::string>{"Choice0", "Choice2", "Choice1"}), Names(list));
    // The dimensions are C's outcomes, D's choices and the utility's own size of 1, so only the
    // middle one changes.
    EXPECT_EQ((std::vector<int>{3, 3, 1}), Dims(TableOf(u)));
    EXPECT_EQ(kOutOfRange, list->InsertOutcome(7, "far"));
    ASSERT_EQ(0, list->RemoveOutcome(0));
    EXPECT_EQ(kOutOfRange, list->RemoveOutcome(0));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Dims(TableOf(u)));
}

// A decision may have parents but keeps no table over them. A parent's outcome edit is therefore
// accepted with nothing to reshape, while calls that need a table return -51. A utility is still
// refused as a parent.
TEST_F(DefinitionsTest, DecisionParentsAreInformationalArcs) {
    int lone = net.AddNode(17, "lone");
    EXPECT_EQ(0, net.AddArc(c, lone));
    EXPECT_EQ(0, net.AddArc(d, lone));
    EXPECT_NE(0, net.AddArc(u, lone));
    EXPECT_EQ(2, net.NumberOfParents(lone));
    EXPECT_EQ(0, Def(lone)->ParentOutcomeInserted(c, 0));
    EXPECT_EQ(-51, Def(lone)->AbsorbParentEvidence(c));
    EXPECT_EQ(-51, Def(lone)->GetDefinitionMatrix(nullptr));
}

TEST_F(DefinitionsTest, DecisionNumbersFollowTheChoices) {
    KVR_list* list = Decision();
    ASSERT_EQ(0, list->SetDefinitionItems(Doubles({1.5, 2.5})));
    // The numbers move with their choices: 1.5, 2.5 becomes 2.5, 1.5.
    ASSERT_EQ(0, list->ChangeOrderOfOutcomes(Ints({1, 0})));
    KVR_doubleArray* numbers = nullptr;
    ASSERT_EQ(0, list->GetDefinitionItems(&numbers));
    EXPECT_EQ(2.5, (*numbers)[0]);
    EXPECT_EQ((std::vector<std::string>{"Choice1", "Choice0"}), Names(list));
    // Refused orders change neither the choices nor the numbers.
    EXPECT_EQ(kOutOfRange, list->ChangeOrderOfOutcomes(Ints({0, 0})));
    EXPECT_EQ(kOutOfRange, list->ChangeOrderOfOutcomes(Ints({2, 1, 0})));
    EXPECT_EQ((std::vector<std::string>{"Choice1", "Choice0"}), Names(list));
    EXPECT_EQ(2.5, (*numbers)[0]);
}

// For a decision the definition strings are the choice names, so setting them renames the choices.
// The count must match exactly; a surplus name is refused here, where RenameOutcomes on a CPT
// ignores it.
TEST_F(DefinitionsTest, DecisionStringsNeedOneNamePerChoice) {
    KVR_list* list = Decision();
    EXPECT_EQ(kOutOfRange, list->SetDefinitionStrings(Strings({"only"})));
    EXPECT_EQ(kOutOfRange, list->SetDefinitionStrings(Strings({"x", "y", "z"})));
    EXPECT_EQ((std::vector<std::string>{"Choice0", "Choice1"}), Names(list));
    ASSERT_EQ(0, list->SetDefinitionStrings(Strings({"go", "stay"})));
    EXPECT_EQ((std::vector<std::string>{"go", "stay"}), Names(list));
    EXPECT_EQ(2, list->GetNumberOfOutcomes());
    KVR_stringArray* strings = nullptr;
    ASSERT_EQ(0, list->GetDefinitionStrings(&strings));
    EXPECT_STREQ("stay", (*strings)[1]);
}

TEST_F(DefinitionsTest, UtilityTablesFollowTheirParents) {
    KVR_table* table = Utility();
    EXPECT_STREQ("TABLE", table->GetTypeName());
    EXPECT_EQ(-51, table->AddOutcome("x"));
    EXPECT_EQ(nullptr, table->GetOutcomesNames());
    // Cell (c, d) holds 2c + d + 1.
    ASSERT_EQ(0, table->SetUtilities(Doubles({1, 2, 3, 4, 5, 6})));  // (c, d)
    ASSERT_EQ(0, Def(c)->InsertOutcome(0, "cfirst"));
    // C's new first outcome adds a row of zeros in front, since a utility has no columns to make
    // uniform.
    EXPECT_EQ((std::vector<double>{0, 0, 1, 2, 3, 4, 5, 6}), Cells(TableOf(u)));
    ASSERT_EQ(0, net.ChangeOrderOfParents(u, Ints({1, 0})));
    // With D first, the d = 0 row collects 0, 1, 3, 5 and the d = 1 row 0, 2, 4, 6.
    EXPECT_EQ((std::vector<double>{0, 1, 3, 5, 0, 2, 4, 6}), Cells(TableOf(u)));
    ASSERT_EQ(0, net.RemoveArc(c, u));
    // Removing C keeps the slice at its outcome 0. That is now the inserted "cfirst", hence the
    // zeros.
    EXPECT_EQ((std::vector<double>{0, 0}), Cells(TableOf(u)));

    int lone = net.AddNode(8, "lone");
    ASSERT_EQ(0, net.AddArc(b, lone));
    EXPECT_EQ((std::vector<double>{0, 0, 0}), Cells(TableOf(lone)));
    EXPECT_EQ(kOutOfRange, dynamic_cast<KVR_table*>(Def(lone))->SetUtilities(Doubles({1, 2})));
    EXPECT_EQ(kOutOfRange, Def(lone)->SetDefinitionItems(Doubles({1, 2, 3, 4})));
    EXPECT_EQ((std::vector<double>{0, 0, 0}), Cells(TableOf(lone)));
}

TEST_F(DefinitionsTest, ExpectedUtilityOfARootParent) {
    int lone = net.AddNode(8, "lone");
    ASSERT_EQ(0, net.AddArc(a, lone));
    auto* table = dynamic_cast<KVR_table*>(Def(lone));
    ASSERT_EQ(0, table->SetUtilities(Doubles({10, 20})));
    ASSERT_EQ(0, Cpt(a)->SetProbabilities(Doubles({0.2, 0.8})));
    // Weighs the utilities by A's distribution: 0.2 * 10 + 0.8 * 20 = 18. The arc itself stays.
    ASSERT_EQ(0, table->MarginalizeParent(a));
    ExpectCells({18}, TableOf(lone));
    // A dropped dimension is not dropped twice when the caller then removes the arc.
    ASSERT_EQ(0, net.RemoveArc(a, lone));
    ExpectCells({18}, TableOf(lone));
}

TEST_F(DefinitionsTest, RescalingUtilities) {
    const double unset = KVR_table::UnsetValue();
    struct Case {
        std::vector<double> before;
        double oldLow, oldHigh, newLow, newHigh;
        std::vector<double> after;
        bool event;
    };
    // Old bounds of 0, 0 are replaced by the lowest and highest value of the table, so 20 within
    // 10 to 30 becomes 0.5. Equal values leave no span to scale by and all go to the new high.
    // Unset cells are left out of the range and stay unset. No event is sent when the two ranges
    // are the same or when no cell is set.
    const Case cases[] = {
        {{10, 20, 30}, 0, 0, 0, 1, {0, 0.5, 1}, true},
        {{10, 20, 30}, 0, 100, 0, 1, {0.1, 0.2, 0.3}, true},
        {{10, 20, 30}, 5, 5, 7, 7, {7, 7, 7}, true},
        {{10, 20, 30}, 10, 30, 10, 30, {10, 20, 30}, false},
        {{4, 4, 4}, 0, 0, 0, 1, {1, 1, 1}, true},
        {{10, unset, 30}, 0, 0, 0, 1, {0, unset, 1}, true},
        {{unset, unset, unset}, 0, 0, 0, 1, {unset, unset, unset}, false},
    };
    int lone = net.AddNode(8, "lone");
    ASSERT_EQ(0, net.AddArc(b, lone));
    auto* table = dynamic_cast<KVR_table*>(Def(lone));
    for (const Case& k : cases) {
        ASSERT_EQ(0, table->SetUtilities(Doubles(k.before)));
        // Setting the utilities may itself be recorded, so the journal is cleared to leave only
        // the rescaling.
        Journal().clear();
        ASSERT_EQ(0, table->RescaleUtilities(k.oldLow, k.oldHigh, k.newLow, k.newHigh));
        ExpectCells(k.after, TableOf(lone));
        EXPECT_EQ(k.event, !Journal().empty()) << k.oldLow << " " << k.oldHigh;
    }
    // The unset cell counts neither as the minimum nor as the maximum.
    ASSERT_EQ(0, table->SetUtilities(Doubles({unset, -3, 8})));
    EXPECT_EQ(-3, table->GetMinimumUtility());
    EXPECT_EQ(8, table->GetMaximumUtility());
}
