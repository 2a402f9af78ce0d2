// The influence-diagram solvers on diagrams small enough to check by hand or by enumeration:
// expected utilities per information state (Cooper), the best first decision (Shachter), the
// decision order with its assumed arcs, and the failures of both.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "definitions/gates/demorgan.h"
#include "tests/inference/node_cells.h"
#include "vorne.h"

namespace vorne_test {
namespace {

// Builds small networks of chance, decision and utility nodes, runs UpdateBeliefs and compares the
// cells, dimensions, flags and log messages left behind with numbers worked out in the test. Arcs
// are added before tables are filled, because SetCells requires the cell count that the arcs have
// given the table. The Cooper tests leave the algorithm code unset, while the Shachter ones set 1
// before updating. The message log is one shared instance, so a test either notes its length
// before the update or reads the last message right after a failure.
std::vector<double> Values(KVR_network& net, int h) {
    KVR_Dmatrix* m = nullptr;
    EXPECT_EQ(0, net.GetNode(h)->GetValue()->GetMatrix(&m));
    return std::vector<double>(m->GetItems().Items(), m->GetItems().Items() + m->GetNumberOfItems());
}

std::vector<int> Dimensions(KVR_network& net, int h) {
    KVR_Dmatrix* m = nullptr;
    EXPECT_EQ(0, net.GetNode(h)->GetValue()->GetMatrix(&m));
    const KVR_intArray& d = m->GetDimensions();
    return std::vector<int>(d.Items(), d.Items() + d.NumItems());
}

std::vector<int> IndexingParents(KVR_network& net, int h) {
    const KVR_intArray& p = net.GetNode(h)->GetValue()->GetIndexingParents();
    return std::vector<int>(p.Items(), p.Items() + p.NumItems());
}

std::string LastMessage() {
    const char* m = KVR_errorLog::Instance()->GetLastMessage();
    return m ? m : "";
}

// Callers take since from GetNumberOfMessages before the update. Starting there keeps a message
// logged by an earlier test from satisfying the check. The whole text must match, not a part of
// it.
bool Logged(int since, const std::string& text) {
    KVR_errorLog* log = KVR_errorLog::Instance();
    for (int i = since; i < log->GetNumberOfMessages(); ++i)
        if (log->GetMessage(i) && text == log->GetMessage(i)) return true;
    return false;
}

// F1: X (0.3, 0.7), a decision D and a utility U over (X, D).
struct F1 {
    KVR_network net;
    int x, d, u;
    // The constructor checks with EXPECT because the fatal ASSERT macros contain a return that a
    // constructor does not accept.
    explicit F1(bool informed, std::vector<double> utilities = {10, 4, 0, 6}) {
        x = net.AddNode(kTypeCpt, "X");
        d = net.AddNode(kTypeList, "D");
        u = net.AddNode(kTypeTable, "U");
        // The arc from X comes before the one from D, which makes X the slower index of U: cell 1
        // is X = 0 with D = 1.
        EXPECT_EQ(0, net.AddArc(x, u));
        EXPECT_EQ(0, net.AddArc(d, u));
        if (informed) {
            EXPECT_EQ(0, net.AddArc(x, d));
        }
        SetCells(net, x, {0.3, 0.7});
        SetCells(net, u, utilities);
    }
};

TEST(Cooper, F1GivesTheExpectedUtilityOfEachAlternative) {
    F1 f(false);
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    // X is averaged out: 0.3 x 10 + 0.7 x 0 = 3.0 for the first alternative and 0.3 x 4 + 0.7 x 6
    // = 5.4 for the second.
    ExpectNear({3.0, 5.4}, Values(f.net, f.d));
    EXPECT_TRUE(IndexingParents(f.net, f.d).empty());
    EXPECT_TRUE(IsValid(f.net, f.d));
    EXPECT_EQ(std::vector<int>{f.d}, IndexingParents(f.net, f.u));
    ExpectNear({3.0, 5.4}, Values(f.net, f.u));
    ExpectNear({0.3, 0.7}, Values(f.net, f.x));
    EXPECT_EQ(3, f.net.GetNumberOfNodes());
}

TEST(Cooper, AnObservedParentIndexesTheDecision) {
    F1 f(true);
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    EXPECT_EQ((std::vector<int>{f.x}), IndexingParents(f.net, f.d));
    EXPECT_EQ((std::vector<int>{2, 2}), Dimensions(f.net, f.d));
    ExpectNear({10, 4, 0, 6}, Values(f.net, f.d));
    ExpectNear({0.3, 0.7}, Values(f.net, f.x));
}

// The highest and lowest utility coincide here, so scaling by their spread would mean dividing by
// zero. The result must still be 0.3 x 7 + 0.7 x 7 = 7 for both alternatives.
TEST(Cooper, EqualUtilitiesComeBackAsTheConstant) {
    F1 f(false, {7, 7, 7, 7});
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    ExpectNear({7, 7}, Values(f.net, f.d));
}

TEST(Cooper, TwoChildlessUtilitiesAreSummedThroughATemporaryNode) {
    F1 f(false);
    int v = f.net.AddNode(kTypeTable, "V");
    ASSERT_EQ(0, f.net.AddArc(f.d, v));
    // V depends on D alone and adds 1 or 2 to the expected utilities of U: 3.0 + 1 = 4.0 and 5.4 +
    // 2 = 7.4.
    SetCells(f.net, v, {1, 2});
    int nodes = f.net.GetNumberOfNodes();
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    EXPECT_EQ(nodes, f.net.GetNumberOfNodes());
    ExpectNear({4.0, 7.4}, Values(f.net, f.d));
    ExpectNear({1, 2}, Values(f.net, v));
}

TEST(Cooper, WithoutUtilitiesTheBeliefsStayAndDecisionsAreNotValid) {
    KVR_network net;
    int x = net.AddNode(kTypeCpt, "X");
    int d = net.AddNode(kTypeList, "D");
    int y = net.AddNode(kTypeCpt, "Y");
    ASSERT_EQ(0, net.AddArc(d, y));
    SetCells(net, x, {0.3, 0.7});
    SetCells(net, y, {0.9, 0.1, 0.2, 0.8});
    int since = KVR_errorLog::Instance()->GetNumberOfMessages();
    ASSERT_EQ(0, net.UpdateBeliefs());
    EXPECT_TRUE(Logged(since, "Utilities not specified. Policies cannot be evaluated"));
    ExpectNear({0.3, 0.7}, Values(net, x));
    EXPECT_TRUE(IsValid(net, x));
    EXPECT_FALSE(IsValid(net, d));
}

TEST(Cooper, ADeMorganGateKeepsItsTable) {
    // G = DeMorgan over the DeMorgan root X (gates take only gate parents, and no table takes
    // a gate parent): a CPT conversion would refuse G, which has a parent, and leave it a
    // default table.
    KVR_network net;
    int x = net.AddNode(kTypeDeMorgan, "X");
    int g = net.AddNode(kTypeDeMorgan, "G");
    int d = net.AddNode(kTypeList, "D");
    int u = net.AddNode(kTypeTable, "U");
    int y = net.AddNode(kTypeCpt, "Y");
    ASSERT_EQ(0, net.AddArc(x, g));
    ASSERT_EQ(0, net.AddArc(y, u));
    ASSERT_EQ(0, net.AddArc(d, u));
    SetCells(net, y, {0.3, 0.7});
    SetCells(net, u, {10, 4, 0, 6});
    ASSERT_EQ(0, dynamic_cast<KVR_demorgan*>(net.GetNode(x)->GetDefinition())->SetPriorBelief(0.2));
    ASSERT_EQ(0, dynamic_cast<KVR_demorgan*>(net.GetNode(g)->GetDefinition())->SetPriorBelief(0.4));
    // The gate's beliefs as the Bayesian-network update gives them, before any conversion.
    KVR_network plain;
    // Dropping the utility and the decision leaves the copy with chance nodes only. Its nodes are
    // looked up by name, so nothing depends on the copy keeping the handles of net.
    ASSERT_EQ(0, plain.CopyFrom(net, false));
    plain.DeleteNode(plain.FindNode("U"));
    plain.DeleteNode(plain.FindNode("D"));
    ASSERT_EQ(0, plain.UpdateBeliefs());
    std::vector<double> gate = Values(plain, plain.FindNode("G"));
    // A belief of 0.5 would be the same as that of a uniform table, and the comparison below could
    // then not tell whether the gate's own table had survived.
    ASSERT_NE(0.5, gate[0]);
    ASSERT_EQ(0, net.UpdateBeliefs());
    ExpectNear(gate, Values(net, g));
    EXPECT_TRUE(IsValid(net, g));
    ExpectNear({3.0, 5.4}, Values(net, d));
}

TEST(Cooper, DecisionOrderAssumedAndArcKept) {
    KVR_network net;
    int d1 = net.AddNode(kTypeList, "D1");
    int d2 = net.AddNode(kTypeList, "D2");
    int u = net.AddNode(kTypeTable, "U");
    ASSERT_EQ(0, net.AddArc(d1, u));
    ASSERT_EQ(0, net.AddArc(d2, u));
    SetCells(net, u, {0, 1, 3, 2});
    int since = KVR_errorLog::Instance()->GetNumberOfMessages();
    ASSERT_EQ(0, net.UpdateBeliefs());
    EXPECT_TRUE(Logged(since, "Temporal order assumed: node [D1] before node [D2]"));
    EXPECT_EQ(1, net.GetParents(d2)->IsInList(d1));
    // D2 is indexed by D1: the best second choice for each first one.
    ExpectNear({0, 1, 3, 2}, Values(net, d2));
    // D1 is valued as if D2 were chosen best afterwards: max(0, 1) = 1 and max(3, 2) = 3.
    ExpectNear({1, 3}, Values(net, d1));
}

TEST(Cooper, NoArcWhenAnUnobservedChanceNodeLinksTheDecisions) {
    KVR_network net;
    int d1 = net.AddNode(kTypeList, "D1");
    int x = net.AddNode(kTypeCpt, "X");
    int d2 = net.AddNode(kTypeList, "D2");
    int u = net.AddNode(kTypeTable, "U");
    ASSERT_EQ(0, net.AddArc(d1, x));
    // The path from D1 through X to D2 already puts D1 first, so neither an assumed order nor an
    // extra arc is expected. The tables keep their defaults because only structure and log are
    // checked.
    ASSERT_EQ(0, net.AddArc(x, d2));
    ASSERT_EQ(0, net.AddArc(x, u));
    ASSERT_EQ(0, net.AddArc(d2, u));
    int since = KVR_errorLog::Instance()->GetNumberOfMessages();
    ASSERT_EQ(0, net.UpdateBeliefs());
    EXPECT_FALSE(Logged(since, "Temporal order assumed: node [D1] before node [D2]"));
    EXPECT_EQ(0, net.GetParents(d2)->IsInList(d1));
}

TEST(InfluenceDiagram, AnUnknownAlgorithmCodeResetsValuesAndAnswersMinus2) {
    F1 f(true);
    // This first update has to succeed so that D holds a value indexed by X. The failing one must
    // then bring it back to a single row of two cells and clear the valid flag of X.
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    f.net.SetIdAlgorithm(2);
    EXPECT_EQ(-2, f.net.UpdateBeliefs());
    EXPECT_TRUE(IndexingParents(f.net, f.d).empty());
    EXPECT_EQ(std::vector<int>{2}, Dimensions(f.net, f.d));
    EXPECT_FALSE(IsValid(f.net, f.x));
}

TEST(InfluenceDiagram, TheChangeEventMaskAndAutoUpdateAreRestored) {
    for (int code : {0, 1}) {
        F1 f(false);
        f.net.SetIdAlgorithm(code);
        f.net.SetChangeEventMask(455);
        ASSERT_EQ(0, f.net.UpdateBeliefs());
        EXPECT_EQ(455, f.net.GetChangeEventMask());
        EXPECT_EQ(KVR_network::kDefaultRelevanceFlags, f.net.GetRelevanceFlags());
    }
}

TEST(Shachter, F1ChoosesTheAlternativeOfHighestExpectedUtility) {
    F1 f(false);
    f.net.SetIdAlgorithm(1);
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    // The value is a choice and not a utility: exactly 1 for the alternative worth 5.4 and exactly
    // 0 for the one worth 3.0.
    ExpectNear({0, 1}, Values(f.net, f.d), 0.0);
    EXPECT_TRUE(IsValid(f.net, f.d));
    EXPECT_FALSE(IsValid(f.net, f.x));
}

TEST(Shachter, AnUnobservedParentOfTheFirstDecisionIsRefused) {
    F1 f(true);
    f.net.SetIdAlgorithm(1);
    // X informs D but has no evidence, so there is no single best alternative: the first would win
    // for X = 0 (10 against 4), the second for X = 1 (6 against 0).
    EXPECT_EQ(-2, f.net.UpdateBeliefs());
    EXPECT_EQ("Can't solve this network using best policy algorithm", LastMessage());
    ASSERT_EQ(0, f.net.GetNode(f.x)->GetValue()->SetEvidence(0));
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    ExpectNear({1, 0}, Values(f.net, f.d), 0.0);
}

// On a tie the later alternative wins, so with no utility at all a decision of three alternatives
// gets its third. The random comparison below breaks ties the same way.
TEST(Shachter, EqualUtilitiesAndNoUtilityChooseTheLastAlternative) {
    F1 equal(false, {7, 7, 7, 7});
    equal.net.SetIdAlgorithm(1);
    ASSERT_EQ(0, equal.net.UpdateBeliefs());
    ExpectNear({0, 1}, Values(equal.net, equal.d), 0.0);

    KVR_network net;
    int d = net.AddNode(kTypeList, "D");
    ASSERT_EQ(0, net.GetNode(d)->GetDefinition()->SetNumberOfOutcomes(3));
    net.SetIdAlgorithm(1);
    ASSERT_EQ(0, net.UpdateBeliefs());
    ExpectNear({0, 0, 1}, Values(net, d), 0.0);
}

TEST(Shachter, NoPendingDecisionFails) {
    F1 f(false);
    f.net.SetIdAlgorithm(1);
    // Evidence on the only decision means that it has been taken, which leaves the algorithm
    // nothing to choose.
    ASSERT_EQ(0, f.net.GetNode(f.d)->GetValue()->SetEvidence(0));
    EXPECT_EQ(-2, f.net.UpdateBeliefs());
    EXPECT_EQ("Error when running Shachter's algorithm", LastMessage());
}

TEST(Shachter, ThirteenMergedParentsAreTakenFourteenRefused) {
    for (int parents : {13, 14}) {
        SCOPED_TRACE(parents);
        KVR_network net;
        int d = net.AddNode(kTypeList, "D");
        int u = net.AddNode(kTypeTable, "U");
        int v = net.AddNode(kTypeTable, "V");
        ASSERT_EQ(0, net.AddArc(d, u));
        for (int i = 1; i < parents; ++i) {
            int x = net.AddNode(kTypeCpt, ("X" + std::to_string(i)).c_str());
            // Odd numbers go to U and even ones to V, so neither utility reaches the limit alone.
            // For 13, U has D and six chance parents and V the other six; only the merged utility
            // has all 13.
            ASSERT_EQ(0, net.AddArc(x, i % 2 ? u : v));
        }
        net.SetIdAlgorithm(1);
        int status = net.UpdateBeliefs();
        if (parents == 13) {
            EXPECT_EQ(0, status);
        } else {
            EXPECT_EQ(-2, status);
            EXPECT_EQ("Cannot solve this network using SHACHTER's algorithm. Error while merging "
                      "utility nodes (too many parents)",
                      LastMessage());
        }
    }
}

// A multi-attribute node over two utility tables of the decision: the merged utility is
// w1 x U1 + w2 x U2, so the weights decide the choice.
TEST(Shachter, MauWeightsScaleTheirUtilities) {
    KVR_network net;
    int d = net.AddNode(kTypeList, "D");
    int u1 = net.AddNode(kTypeTable, "U1");
    int u2 = net.AddNode(kTypeTable, "U2");
    int m = net.AddNode(kTypeMau, "M");
    ASSERT_EQ(0, net.AddArc(d, u1));
    ASSERT_EQ(0, net.AddArc(d, u2));
    ASSERT_EQ(0, net.AddArc(u1, m));
    ASSERT_EQ(0, net.AddArc(u2, m));
    SetCells(net, u1, {4, 0});  // 2 x: 8, 0
    SetCells(net, u2, {0, 3});  // 3 x: 0, 9
    KVR_doubleArray weights(2);
    weights[0] = 2;
    weights[1] = 3;
    ASSERT_EQ(0, net.GetNode(m)->GetDefinition()->SetDefinitionItems(weights));
    net.SetIdAlgorithm(1);
    ASSERT_EQ(0, net.UpdateBeliefs());
    // The merged utilities are 8 + 0 = 8 and 0 + 9 = 9, so the second alternative wins.
    ExpectNear({0, 1}, Values(net, d), 0.0);
    weights[1] = 2;  // 8 against 6
    ASSERT_EQ(0, net.GetNode(m)->GetDefinition()->SetDefinitionItems(weights));
    ASSERT_EQ(0, net.UpdateBeliefs());
    ExpectNear({1, 0}, Values(net, d), 0.0);
    EXPECT_EQ(4, net.GetNumberOfNodes());
}

TEST(Shachter, MauWeightsIndexedByADecisionAreRefused) {
    KVR_network net;
    int d = net.AddNode(kTypeList, "D");
    int u = net.AddNode(kTypeTable, "U");
    int m = net.AddNode(kTypeMau, "M");
    ASSERT_EQ(0, net.AddArc(d, u));
    ASSERT_EQ(0, net.AddArc(u, m));
    // This arc makes D a parent of M itself, next to the utility, so the weights would vary with
    // the alternative.
    ASSERT_EQ(0, net.AddArc(d, m));
    net.SetIdAlgorithm(1);
    EXPECT_EQ(-2, net.UpdateBeliefs());
    EXPECT_EQ("Error when running Shachter's algorithm", LastMessage());
}

// Random single-decision diagrams: X -> Y, D -> Y, U over (Y, D), optionally X -> D. The
// expected utility of each alternative (per observed X) by enumeration must equal Cooper's,
// and Shachter's choice (with X observed when D sees it) Cooper's argmax.
TEST(InfluenceAgreement, CooperMatchesEnumerationAndShachterItsArgmax) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.05, 1.0);
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        bool informed = round % 2 == 1;
        // The sizes alternate with different periods, so the rounds run through eight shapes three
        // times. Round 5, for example, is informed and has three outcomes of X, two of Y and three
        // alternatives.
        int nx = 2 + round % 2, ny = 2 + (round / 2) % 2, nd = 2 + (round / 4) % 2;
        KVR_network net;
        int x = net.AddNode(kTypeCpt, "X");
        int d = net.AddNode(kTypeList, "D");
        int y = net.AddNode(kTypeCpt, "Y");
        int u = net.AddNode(kTypeTable, "U");
        ASSERT_EQ(0, net.GetNode(x)->GetDefinition()->SetNumberOfOutcomes(nx));
        ASSERT_EQ(0, net.GetNode(d)->GetDefinition()->SetNumberOfOutcomes(nd));
        ASSERT_EQ(0, net.GetNode(y)->GetDefinition()->SetNumberOfOutcomes(ny));
        ASSERT_EQ(0, net.AddArc(x, y));
        ASSERT_EQ(0, net.AddArc(d, y));
        ASSERT_EQ(0, net.AddArc(y, u));
        ASSERT_EQ(0, net.AddArc(d, u));
        if (informed) {
            ASSERT_EQ(0, net.AddArc(x, d));
        }
        std::vector<double> px(nx), py(nx * nd * ny), ut(ny * nd);
        double total = 0;
        for (double& p : px) total += (p = unit(random));
        for (double& p : px) p /= total;
        for (int r = 0; r < nx * nd; ++r) {
            double sum = 0;
            for (int k = 0; k < ny; ++k) sum += (py[r * ny + k] = unit(random));
            for (int k = 0; k < ny; ++k) py[r * ny + k] /= sum;
        }
        for (double& v : ut) v = 100 * unit(random) - 30;
        SetCells(net, x, px);
        SetCells(net, y, py);
        SetCells(net, u, ut);
        // eu[i][j]: E[U | X = i, D = j] (informed) or summed over X (not informed).
        std::vector<std::vector<double>> eu(nx, std::vector<double>(nd, 0.0));
        // Y is summed out for each pair of X and D. The row of Y is i * nd + j because its arc
        // from X was added before that from D; U is read as k * nd + j for the same reason.
        for (int i = 0; i < nx; ++i)
            for (int j = 0; j < nd; ++j)
                for (int k = 0; k < ny; ++k)
                    eu[i][j] += py[(i * nd + j) * ny + k] * ut[k * nd + j];
        ASSERT_EQ(0, net.UpdateBeliefs());
        std::vector<double> cooper = Values(net, d);
        std::vector<double> expected;
        if (informed) {
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < nd; ++j) expected.push_back(eu[i][j]);
        } else {
            for (int j = 0; j < nd; ++j) {
                double e = 0;
                // Without the arc into D the decision cannot follow X, so the rows are averaged
                // with the prior of X.
                for (int i = 0; i < nx; ++i) e += px[i] * eu[i][j];
                expected.push_back(e);
            }
        }
        ExpectNear(expected, cooper, 1e-7);
        int row = informed ? round % nx : 0;
        if (informed) {
            // Shachter refuses a first decision with an unobserved parent, so X gets evidence
            // here, after Cooper's update. The choice is then compared with that row of the
            // expected table.
            ASSERT_EQ(0, net.GetNode(x)->GetValue()->SetEvidence(row));
        }
        net.SetIdAlgorithm(1);
        ASSERT_EQ(0, net.UpdateBeliefs());
        std::vector<double> choice = Values(net, d);
        // The comparison below accepts equality, so a tie goes to the last alternative, as in the
        // solver.
        int argmax = 0;
        for (int j = 0; j < nd; ++j)
            if (expected[row * nd + j] >= expected[row * nd + argmax]) argmax = j;
        for (int j = 0; j < nd; ++j) EXPECT_EQ(j == argmax ? 1.0 : 0.0, choice[j]) << j;
    }
}


// Three decisions of 1000 alternatives, each with its own utility: the total utility's table
// over all three would pass the table limit, and its enumeration take 10^9 updates.
TEST(InfluenceLimits, TablesPastTheCellLimitAreRefusedBeforeEnumerating) {
    for (int code : {0, 1}) {
        SCOPED_TRACE(code);
        KVR_network net;
        for (int i = 0; i < 3; ++i) {
            std::string n = std::to_string(i);
            // Under code 0 the large nodes are decisions; under code 1 they are chance nodes, and
            // the small decision added after the loop is the one to be solved.
            int d = net.AddNode(code == 0 ? kTypeList : kTypeCpt, ("D" + n).c_str());
            ASSERT_EQ(0, net.GetNode(d)->GetDefinition()->SetNumberOfOutcomes(1000));
            int u = net.AddNode(kTypeTable, ("U" + n).c_str());
            ASSERT_EQ(0, net.AddArc(d, u));
        }
        if (code == 1) net.AddNode(kTypeList, "Choice");
        net.SetIdAlgorithm(code);
        EXPECT_EQ(-42, net.UpdateBeliefs());
        EXPECT_EQ(code == 0 ? 6 : 7, net.GetNumberOfNodes());
    }
}

TEST(Shachter, UtilitiesTooFarApartForTheirRescalingStillNameAnAlternative) {
    // The distance between the extremes is 2e308, beyond the largest double of about 1.8e308, so
    // it overflows to infinity.
    F1 f(false, {1e308, -1e308, -1e308, 1e308});
    f.net.SetIdAlgorithm(1);
    ASSERT_EQ(0, f.net.UpdateBeliefs());
    std::vector<double> choice = Values(f.net, f.d);
    // Cells that are all zero or not a number fail here, while the test leaves open which
    // alternative is named.
    EXPECT_EQ(1.0, choice[0] + choice[1]);
}

}  // namespace
}  // namespace vorne_test
