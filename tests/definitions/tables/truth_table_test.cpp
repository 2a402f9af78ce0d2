// The truth table: one-hot columns from construction, parent edits and conversions, and the
// resulting states that files store.
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "definitions/tables/truth_table.h"
#include "tests/definitions/fixture.h"

using namespace vorne_test;

namespace {

// Fixture whose table has six cells: three outcomes of T for each of the two outcomes of A, with
// T's own outcome running fastest. Cells 0 to 2 are the column for A's first outcome, cells 3 to 5
// the column for its second.
class TruthTableTest : public DefinitionsTest {
  protected:
    // T: a truth table with outcomes t0, t1, t2 and parent A.
    void SetUp() override {
        DefinitionsTest::SetUp();
        t = net.AddNode(20, "T");
        ASSERT_EQ(0, Def(t)->SetNumberOfOutcomes(Strings({"t0", "t1", "t2"})));
        ASSERT_EQ(0, net.AddArc(a, t));
        // Whatever the edits above logged is dropped, so a test that compares the journal sees the
        // notifications of its own calls.
        Journal().clear();
    }
    KVR_truthTable* Tt() { return dynamic_cast<KVR_truthTable*>(Def(t)); }
    // Gives one outcome name per column, in column order. The status is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> Resulting() {
        KVR_stringArray out;
        EXPECT_EQ(0, Tt()->GetResultingStates(out));
        std::vector<std::string> names;
        for (int i = 0; i < out.NumItems(); ++i) names.push_back(out[i]);
        return names;
    }
    int t = -1;
};

}  // namespace

TEST_F(TruthTableTest, ANewTruthTableSelectsTheFirstOutcome) {
    KVR_network other;
    int lone = other.AddNode(20, "lone");
    KVR_nodeDefinition* def = other.GetNode(lone)->GetDefinition();
    EXPECT_EQ((std::vector<double>{1.0, 0.0}), Cells(*def->GetDefinitionMatrixPointer()));
    def->CheckConsistency(1);
    EXPECT_TRUE(def->IsConsistent());
    EXPECT_STREQ("TRUTHTABLE", def->GetTypeName());
    EXPECT_EQ(20, def->GetType());
}

TEST_F(TruthTableTest, MakingColumnsDeterministicPicksTheLatestLargest) {
    struct Case {
        std::vector<double> column;
        std::vector<double> expected;
    };
    // A tie goes to the later outcome, so 0.4, 0.2, 0.4 selects index 2. In the last row the
    // largest cell is -1 at index 0, yet the one is expected at the last outcome, as for the
    // all-zero column.
    const Case cases[] = {
        {{0.4, 0.2, 0.4}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 1}},
        {{0.1, 0.8, 0.1}, {0, 1, 0}},
        {{-1, -2, -3}, {0, 0, 1}},
    };
    for (const Case& k : cases) {
        std::vector<double> both = k.column;
        both.insert(both.end(), k.column.begin(), k.column.end());
        ASSERT_EQ(0, Def(t)->SetDefinitionItems(Doubles(both)));
        ASSERT_EQ(0, Tt()->MakeDeterministic());
        std::vector<double> expected = k.expected;
        expected.insert(expected.end(), k.expected.begin(), k.expected.end());
        EXPECT_EQ(expected, Cells(TableOf(t)));
    }
}

TEST_F(TruthTableTest, InsertedParentOutcomesSelectTheLastOutcome) {
    ASSERT_EQ(0, Tt()->SetResultingStates(Ints({1, 0})));
    // The new outcome lands between A's two old ones, so its column goes between theirs and
    // selects t2, while the old columns keep t1 and t0.
    ASSERT_EQ(0, Def(a)->InsertOutcome(1, "amid"));
    EXPECT_EQ((std::vector<std::string>{"t1", "t2", "t0"}), Resulting());
    Def(t)->CheckConsistency(1);
    EXPECT_TRUE(Def(t)->IsConsistent());
}

TEST_F(TruthTableTest, ResultingStatesByIndexOrName) {
    ASSERT_EQ(0, Tt()->SetResultingStates(Ints({2, 1})));
    EXPECT_EQ((std::vector<double>{0, 0, 1, 0, 1, 0}), Cells(TableOf(t)));
    EXPECT_EQ((std::vector<std::string>{"OnNodeChanged(5,128)"}), Journal());

    struct Case {
        const char* what;
        int status;
        std::vector<std::string> after;
    };
    // The calls run while this list is built, and braced initializers are evaluated left to right,
    // so the edits are done before the first status is compared. An unknown name is not refused:
    // its row expects status 0.
    std::vector<Case> cases = {
        {"index out of range", Tt()->SetResultingStates(Ints({0, 3})), {"t2", "t1"}},
        {"too few indices", Tt()->SetResultingStates(Ints({0})), {"t2", "t1"}},
        {"ints of another count", Def(t)->SetDefinitionInts(Ints({0, 1, 2})), {"t2", "t1"}},
        {"names of another count", Def(t)->SetDefinitionStrings(Strings({"t0"})), {"t2", "t1"}},
        {"names", Def(t)->SetDefinitionStrings(Strings({"t1", "t0"})), {"t1", "t0"}},
        {"unknown name", Def(t)->SetDefinitionStrings(Strings({"nope", "t2"})), {"t0", "t2"}},
        {"ints", Def(t)->SetDefinitionInts(Ints({2, 2})), {"t2", "t2"}},
    };
    // Cases run in order, each on the table the previous one left.
    const int expected[] = {
        kOutOfRange, kOutOfRange, kInconsistentNumbers, kInconsistentNumbers, 0, 0, 0};
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(expected[i], cases[i].status) << cases[i].what;
    EXPECT_EQ((std::vector<std::string>{"t2", "t2"}), Resulting());
    EXPECT_EQ(-51, Cpt(c)->SetDefinitionInts(Ints({0})));
}

TEST_F(TruthTableTest, OnlyZerosAndOnesAreConsistent) {
    // SetProbabilities returns 0 even for cells that are not one-hot; the verdict shows in
    // IsConsistent.
    ASSERT_EQ(0, Tt()->SetProbabilities(Doubles({0.5, 0.5, 0, 1, 0, 0})));
    EXPECT_FALSE(Def(t)->IsConsistent());
    ASSERT_EQ(0, Tt()->SetProbabilities(Doubles({1, 1, 0, 1, 0, 0})));
    EXPECT_FALSE(Def(t)->IsConsistent());  // 0/1 but the column sums to 2
    ASSERT_EQ(0, Tt()->SetProbabilities(Doubles({0, 1, 0, 1, 0, 0})));
    EXPECT_TRUE(Def(t)->IsConsistent());
}

TEST_F(TruthTableTest, ANewOutcomeCountGivesOneHotColumns) {
    int lone = net.AddNode(20, "lone");
    // Going from two to three outcomes puts the one on the last outcome, whereas a newly built
    // table has it on the first.
    ASSERT_EQ(0, Def(lone)->SetNumberOfOutcomes(3));
    EXPECT_EQ((std::vector<double>{0, 0, 1}), Cells(TableOf(lone)));
    Def(lone)->CheckConsistency(1);
    EXPECT_TRUE(Def(lone)->IsConsistent());
}
