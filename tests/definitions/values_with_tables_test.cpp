// Values, costs, extra definitions and cases over the engine's own table definitions: a CPT
// that makes evidence impossible, a decision list, a utility table, and a cost parent whose
// outcomes change.
#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/cases/evidence_case.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/values/belief_vector.h"
#include "core/values/expected_utility.h"
#include "core/values/list_of_decisions.h"
#include "core/values/node_value.h"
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

}  // namespace
}  // namespace vorne_test
