// Values, costs, extra definitions and cases over the engine's own table definitions: a CPT
// that makes evidence impossible, a decision list, a utility table, and a cost parent whose
// outcomes change.
#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/cases/evidence_case.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/values/belief_vector.h"
#include "core/values/expected_utility.h"
#include "core/values/list_of_decisions.h"
#include "core/values/node_value.h"
#include "definitions/gates/cast.h"
#include "definitions/tables/cpt.h"
#include "tests/support/test_types.h"

namespace vorne_test {
namespace {

class ValuesWithTables : public ::testing::Test {
  protected:
    void SetUp() override {
        a = net.AddNode(KVR_cpt::kType, "A");
        c = net.AddNode(KVR_cpt::kType, "C");
        d = net.AddNode(17, "D");
        u = net.AddNode(8, "U");
        ASSERT_EQ(0, net.GetNode(a)->GetDefinition()->SetNumberOfOutcomes(2));
        ASSERT_EQ(0, net.GetNode(c)->GetDefinition()->SetNumberOfOutcomes(2));
        ASSERT_EQ(0, net.GetNode(d)->GetDefinition()->SetNumberOfOutcomes(2));
        ASSERT_EQ(0, net.AddArc(a, c));
        ASSERT_EQ(0, net.AddArc(d, u));
        ASSERT_EQ(0, net.AddCostArc(a, u));
        // Given A = State0, C is always State0.
        KVR_doubleArray p;
        for (double x : {1.0, 0.0, 0.5, 0.5}) p.Add(x);
        auto* cpt = dynamic_cast<KVR_cpt*>(net.GetNode(c)->GetDefinition());
        ASSERT_NE(nullptr, cpt);
        ASSERT_EQ(0, cpt->SetProbabilities(p));
    }
    KVR_nodeValue* Value(int h) { return net.GetNode(h)->GetValue(); }

    KVR_network net;
    int a = -1, c = -1, d = -1, u = -1;
};

TEST_F(ValuesWithTables, ImpossibleEvidenceIsRefusedAndLeavesNoEvidence) {
    EXPECT_EQ(KVR_beliefVector::kType, Value(c)->GetType());
    EXPECT_EQ(KVR_listOfDecisions::kType, Value(d)->GetType());
    EXPECT_EQ(KVR_expectedUtility::kType, Value(u)->GetType());
    // Without the conflicting-evidence check: it would derive C = State0 from A's evidence,
    // and C's value would refuse to contradict that before the table is asked.
    net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    ASSERT_EQ(0, Value(a)->SetEvidence(0));
    EXPECT_EQ(-2, Value(c)->SetEvidence(1));
    EXPECT_STREQ("Outcome [State1] of node [C] is impossible",
                 KVR_errorLog::Instance()->GetLastMessage());
    EXPECT_EQ(-2, Value(c)->GetEvidence());
    EXPECT_EQ(0, Value(c)->GetValueFlags() & KVR_nodeValue::kEvidence);
    EXPECT_EQ(0, Value(c)->SetEvidence(0));
    // With A unobserved the same outcome is possible again.
    ASSERT_EQ(0, Value(a)->ClearEvidence());
    EXPECT_EQ(0, Value(c)->SetEvidence(1));
    EXPECT_EQ(1, Value(c)->GetEvidence());
}

TEST_F(ValuesWithTables, CostsExtraDefinitionAndCasesFollowACptsOutcomes) {
    KVR_evidenceCase* k = net.AddCase("k");
    ASSERT_EQ(0, k->AddEvidence(a, 1));
    KVR_nodeCost* cost = net.GetNode(u)->GetCost();
    KVR_doubleArray costs;
    costs.Add(3.0);
    costs.Add(4.0);
    ASSERT_EQ(0, cost->SetCosts(costs));
    ASSERT_EQ(0, net.GetNode(a)->GetExtraDefinition()->SetFaultLabel(1, "broken"));

    ASSERT_EQ(0, net.GetNode(a)->GetDefinition()->InsertOutcome(0, "New"));
    EXPECT_EQ(3, cost->GetCosts().GetNumberOfItems());
    EXPECT_EQ(0.0, cost->GetCosts()[0]);
    EXPECT_EQ(4.0, cost->GetCosts()[2]);
    EXPECT_STREQ("broken", net.GetNode(a)->GetExtraDefinition()->GetFaultLabels()[2]);
    int node = -1, outcome = -1;
    ASSERT_EQ(0, k->GetEvidence(0, node, outcome));
    EXPECT_EQ(2, outcome);
    EXPECT_EQ(0, net.GetNode(u)->GetExtraDefinition()->GetNumberOfEntries());
}

TEST_F(ValuesWithTables, EvidenceStaysWhileItsOutcomeIndexExists) {
    enum Edit { kAppend, kRemoveFirst, kRemoveLast, kToCast };
    struct Case {
        const char* name;
        int outcomes;  // A's outcomes before the evidence
        int evidence;
        Edit edit;
        int after;  // GetEvidence after the edit
    } cases[] = {
        {"an outcome appended", 2, 1, kAppend, 1},
        // The value keeps the index, not the outcome: it hears nothing of the shift.
        {"the first of three removed, index 1 observed", 3, 1, kRemoveFirst, 1},
        {"the first of three removed, index 2 observed", 3, 2, kRemoveFirst, -2},
        {"the observed last outcome removed", 3, 2, kRemoveLast, -2},
        {"a type change that keeps the outcome", 3, 1, kToCast, 1},
        {"a type change that loses the outcome", 3, 2, kToCast, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KVR_network n;
        int p = n.AddNode(KVR_cpt::kType, "P");
        int child = n.AddNode(KVR_cpt::kType, "K");
        ASSERT_EQ(0, n.AddArc(p, child));
        KVR_nodeDefinition* definition = n.GetNode(p)->GetDefinition();
        while (definition->GetNumberOfOutcomes() < k.outcomes)
            ASSERT_EQ(0, definition->AddOutcome(nullptr));
        // Uniform, so that no outcome is impossible evidence.
        KVR_doubleArray uniform;
        for (int i = 0; i < k.outcomes; ++i) uniform.Add(1.0 / k.outcomes);
        ASSERT_EQ(0, definition->SetDefinitionItems(uniform));
        ASSERT_EQ(0, n.GetNode(p)->GetValue()->SetEvidence(k.evidence));
        switch (k.edit) {
            case kAppend:
                ASSERT_EQ(0, definition->AddOutcome("Added"));
                break;
            case kRemoveFirst:
                ASSERT_EQ(0, definition->RemoveOutcome(0));
                break;
            case kRemoveLast:
                ASSERT_EQ(0, definition->RemoveOutcome(definition->GetNumberOfOutcomes() - 1));
                break;
            case kToCast:
                ASSERT_EQ(0, n.GetNode(p)->ChangeType(KVR_cast::kType));
                break;
        }
        KVR_nodeValue* value = n.GetNode(p)->GetValue();
        EXPECT_EQ(k.after, value->GetEvidence());
        // The flags, the network's list and the child's absorption all say the same.
        const bool held = k.after >= 0;
        EXPECT_EQ(held, (value->GetValueFlags() & KVR_nodeValue::kEvidence) != 0);
        KVR_intArray observed;
        ASSERT_EQ(0, n.GetEvidenceNodes(observed));
        EXPECT_EQ(held ? 1 : 0, observed.NumItems());
        if (k.edit != kToCast) {
            EXPECT_EQ(held ? 0 : -2, n.GetNode(child)->GetDefinition()->AbsorbParentEvidence(p));
        }
    }
}

}  // namespace
}  // namespace vorne_test
