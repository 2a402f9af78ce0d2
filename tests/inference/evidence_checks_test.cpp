// Evidence the network refuses, with the engine's own definitions: an outcome its table makes
// impossible, and an observation that contradicts what other evidence forces.
#include <gtest/gtest.h>

#include "vorne.h"

namespace {

class EvidenceChecks : public ::testing::Test {
  protected:
    int Node(int type, const char* id, std::vector<int> parents, std::vector<double> cells) {
        int h = net.AddNode(type, id);
        for (int p : parents) EXPECT_EQ(0, net.AddArc(p, h));
        KVR_Dmatrix& m = *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        EXPECT_EQ(cells.size(), static_cast<size_t>(m.GetNumberOfItems())) << id;
        for (int i = 0; i < m.GetNumberOfItems(); ++i) m[i] = cells[static_cast<size_t>(i)];
        return h;
    }
    KVR_nodeValue* Value(int h) { return net.GetNode(h)->GetValue(); }
    const char* LastMessage() { return KVR_errorLog::Instance()->GetLastMessage(); }

    KVR_network net;
};

TEST_F(EvidenceChecks, AnImpossibleOutcomeIsRefusedAndWithdrawn) {
    int p = Node(kTypeCpt, "P", {}, {1.0, 0.0});
    EXPECT_EQ(kOutOfRange, Value(p)->SetEvidence(1));
    EXPECT_STREQ("Outcome [State1] of node [P] is impossible", LastMessage());
    EXPECT_EQ(kOutOfRange, Value(p)->GetEvidence());
    EXPECT_EQ(0, Value(p)->GetValueFlags() & KVR_nodeValue::kEvidence);
    EXPECT_EQ(0, Value(p)->SetEvidence(0));
}

TEST_F(EvidenceChecks, ConflictingEvidenceNamesBothNodesAndIsWithdrawn) {
    // T = A and B.
    int a = Node(kTypeCpt, "A", {}, {0.5, 0.5});
    int b = Node(kTypeCpt, "B", {}, {0.5, 0.5});
    int t = Node(kTypeTruthTable, "T", {a, b}, {1, 0, 1, 0, 1, 0, 0, 1});
    ASSERT_EQ(0, Value(t)->SetEvidence(0));
    ASSERT_EQ(0, Value(b)->SetEvidence(1));
    EXPECT_EQ(kConflictingEvidence, Value(a)->SetEvidence(1));
    EXPECT_STREQ("ERROR: conficting evidence between nodes [A] and [T]", LastMessage());
    // A's own evidence is gone; what T and B force on it is derived again.
    EXPECT_EQ(0, Value(a)->GetValueFlags() & KVR_nodeValue::kEvidence);
    EXPECT_EQ(0, Value(a)->GetEvidence());
    EXPECT_EQ(0, Value(a)->SetEvidence(0));
    EXPECT_EQ(0, Value(t)->GetEvidence());

    // With the check off nothing is derived, and the same evidence stands.
    net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    ASSERT_EQ(0, Value(a)->ClearEvidence());
    EXPECT_EQ(0, Value(a)->SetEvidence(1));
}

TEST_F(EvidenceChecks, EvidenceForcesItsConsequencesAsPropagatedEvidence) {
    // T copies A: A's evidence fixes T, T's evidence fixes A; with one parent an observation
    // against what is fixed is refused before any conflict is looked for.
    int a = Node(kTypeCpt, "A", {}, {0.5, 0.5});
    int t = Node(kTypeTruthTable, "T", {a}, {1, 0, 0, 1});
    ASSERT_EQ(0, Value(a)->SetEvidence(1));
    EXPECT_EQ(1, Value(t)->GetEvidence());
    EXPECT_NE(0, Value(t)->GetValueFlags() & KVR_nodeValue::kPropagatedEvidence);
    ASSERT_EQ(0, Value(a)->ClearEvidence());
    EXPECT_EQ(kOutOfRange, Value(t)->GetEvidence()) << "derived again from what is left";
    ASSERT_EQ(0, Value(t)->SetEvidence(0));
    EXPECT_EQ(0, Value(a)->GetEvidence());
    EXPECT_EQ(kOutOfRange, Value(a)->SetEvidence(1));
}

}  // namespace
