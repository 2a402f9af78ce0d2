// One outcome edit of a node reaches, in one pass, the observation costs of its cost children,
// its own extra definition and the saved cases, and each keeps its entries with the outcomes
// they belong to.
#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/cases/evidence_case.h"
#include "core/node/extra_definition.h"
#include "core/node/node_definition.h"
#include "tests/core/values/values_fixture.h"

namespace vorne_test {
namespace {

// Edits the outcomes of B through its definition and checks that what is stored per outcome
// elsewhere follows: T's cost table, B's extra definition and a record in a saved case. SetUp
// fills these with labels and costs that differ by outcome, so an entry left at its old position
// shows up. One test runs single insertions, removals and a reordering along with their
// notifications; the other replaces the whole outcome list at once.
class OutcomeEdits : public ValuesFixture {
  protected:
    void SetUp() override {
        ValuesFixture::SetUp();
        // T's costs over (A, B): cell A*3 + B.
        ASSERT_EQ(0, Cost(t)->SetCosts(Doubles({0, 1, 2, 3, 4, 5})));
        KVR_extraDefinition* extra = Extra(b);
        ASSERT_EQ(0, extra->SetFaultStates(Order({1, 0, 1})));
        // The default starts at the last outcome, so edits in front of it move it: inserting at 0
        // turns 2 into 3, removing at 0 turns it into 1. Removing outcome 2 itself resets it to 0.
        ASSERT_EQ(0, extra->SetDefaultOutcome(2));
        for (int i = 0; i < 3; ++i) {
            std::string label = "b" + std::to_string(i);
            ASSERT_EQ(0, extra->SetFaultLabel(i, label.c_str()));
            ASSERT_EQ(0, extra->SetStateComment(i, ("comment " + label).c_str()));
        }
        KVR_evidenceCase* k = net.AddCase("k");
        ASSERT_NE(nullptr, k);
        ASSERT_EQ(0, k->AddEvidence(b, 2));
        ASSERT_EQ(0, k->AddEvidence(a, 1));
        // Drops what the set-up made the network hear, so that Heard() holds just the edit's
        // notifications.
        net.heard.clear();
    }
};

TEST_F(OutcomeEdits, ReachCostsExtraDefinitionAndCasesInStep) {
    enum Edit { kInsert, kRemove, kReorder };
    struct Case {
        const char* name;
        Edit edit;
        int pos;
        std::vector<double> costs;
        std::vector<int> faults;
        int defaultOutcome;
        std::vector<std::string> labels;
        int caseOutcome;  // B's outcome in the case, -4: record removed
        const char* heard;
    } cases[] = {
        {"insert first",
         kInsert,
         0,
         {0, 0, 1, 2, 0, 3, 4, 5},
         {0, 1, 0, 1},
         3,
         {"", "b0", "b1", "b2"},
         3,
         "inserted(1,0) changed(1,64)"},
        {"append",
         kInsert,
         3,
         {0, 1, 2, 0, 3, 4, 5, 0},
         {1, 0, 1, 0},
         2,
         {"b0", "b1", "b2", ""},
         2,
         "inserted(1,3) changed(1,64)"},
        {"remove first",
         kRemove,
         0,
         {1, 2, 4, 5},
         {0, 1},
         1,
         {"b1", "b2"},
         1,
         "removed(1,0) changed(1,64)"},
        {"remove the observed",
         kRemove,
         2,
         {0, 1, 3, 4},
         {1, 0},
         0,
         {"b0", "b1"},
         -4,
         "removed(1,2) changed(1,64)"},
        {"reorder",
         kReorder,
         0,
         {2, 0, 1, 5, 3, 4},
         {1, 1, 0},
         0,
         {"b2", "b0", "b1"},
         0,
         "reordered(1)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Edits would add up, so each case gets a rebuilt network; TearDown comes first because
        // the test framework has already run SetUp. The rebuild must give B handle 1 and the case
        // index 0 again, as the checks below rely on both.
        TearDown();
        SetUp();
        KVR_nodeDefinition* definition = Definition(b);
        // Entry i of an order is the old index that moves to place i: {2, 0, 1} turns fault states
        // {1, 0, 1} into {1, 1, 0}.
        int status = k.edit == kInsert   ? definition->InsertOutcome(k.pos, "fresh")
                     : k.edit == kRemove ? definition->RemoveOutcome(k.pos)
                                         : definition->ChangeOrderOfOutcomes(Order({2, 0, 1}));
        ASSERT_EQ(0, status);
        // B is the faster-running axis, so an insertion at 0 puts a zero in front of both {0, 1,
        // 2} and {3, 4, 5}.
        EXPECT_EQ(k.costs, Cells(Cost(t)->GetCosts()));
        KVR_extraDefinition* extra = Extra(b);
        EXPECT_EQ(k.faults, Items(extra->GetFaultStates()));
        EXPECT_EQ(k.defaultOutcome, extra->GetDefaultOutcome());
        EXPECT_EQ(k.labels, Texts(extra->GetFaultLabels()));
        // Every per-outcome list moved with the labels.
        for (int i = 0; i < extra->GetNumberOfEntries(); ++i) {
            std::string comment = k.labels[i].empty() ? "" : "comment " + k.labels[i];
            EXPECT_EQ(comment, extra->GetStateComment(i));
        }
        EXPECT_EQ(static_cast<int>(k.labels.size()), extra->GetFaultNames().NumItems());
        EXPECT_EQ(static_cast<int>(k.labels.size()), extra->GetStateRepairInfos().NumItems());
        KVR_evidenceCase* saved = net.GetCase(0);
        int record = saved->FindEvidence(b);
        // The -4 survives when B's record is gone, as expected once the observed outcome 2 is
        // removed.
        int node = -1, outcome = -4;
        if (record >= 0) saved->GetEvidence(record, node, outcome);
        EXPECT_EQ(k.caseOutcome, outcome);
        // A's record is untouched.
        ASSERT_EQ(0, saved->GetEvidence(saved->FindEvidence(a), node, outcome));
        EXPECT_EQ(1, outcome);
        EXPECT_EQ(k.heard, Heard());
    }
}

TEST_F(OutcomeEdits, ReplacingOutcomesKeepsEveryListInStep) {
    // From (State0, State1, State2) to (State2, x): B's labels and T's costs follow through
    // removals, an addition and a temporary outcome.
    KVR_stringArray names;
    names.Add("State2");
    names.Add("x");
    KVR_intArray newToOld = Order({2, -1});
    // The -1 marks an outcome without a predecessor: x gets an empty label and zero costs, while
    // old column 2 of the costs, 2 and 5, moves to the front, giving {2, 0, 5, 0}.
    ASSERT_EQ(0, Definition(b)->ReplaceOutcomes(names, newToOld));
    EXPECT_EQ((std::vector<std::string>{"b2", ""}), Texts(Extra(b)->GetFaultLabels()));
    EXPECT_EQ((std::vector<int>{2, 2, 1}), Sizes(Cost(t)->GetCosts()));
    EXPECT_EQ((std::vector<double>{2, 0, 5, 0}), Cells(Cost(t)->GetCosts()));
    EXPECT_EQ(0, Extra(b)->GetDefaultOutcome());
}

}  // namespace
}  // namespace vorne_test
