// Noisy-adder: both combination rules against hand-worked columns, distinguished states,
// weights, parent and outcome edits that keep the distinguished rows, and conversions.
#include <cmath>
#include <string>

#include "core/base/double_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/demorgan.h"
#include "definitions/tables/table.h"
#include "tests/definitions/fixture.h"
#include "tests/support/table_builders.h"

using namespace vorne_test;

namespace {

// Builds small networks with a noisy-adder child and mostly noisy-MAX parents, then compares the
// child's parameters, weights and computed table with numbers worked by hand. The parameters hold
// one row per parent outcome, parent after parent, and the leak as the last row; the columns are
// the child's outcomes. Weights follow the same order, one per parent and then the leak's. A
// parent's distinguished row puts its whole mass on the child's distinguished outcome, and most
// tests change one side of that rule through an edit and read the rows back.
class NoisyAdderTest : public ::testing::Test {
  protected:
    int AddAdder(const char* id) { return net.AddNode(KVR_noisyAdder::kType, id); }
    int AddParentNode(const char* id) { return net.AddNode(KVR_noisyMAX::kType, id); }
    // The cast is unchecked, so h must hold an adder at the time of the call. The definition is
    // looked up anew each time, which matters after ChangeType.
    KVR_noisyAdder* Adder(int h) {
        return static_cast<KVR_noisyAdder*>(net.GetNode(h)->GetDefinition());
    }
    KVR_nodeDefinition* Def(int h) { return net.GetNode(h)->GetDefinition(); }
    std::vector<double> Cpt(int h) { return Cells(*Adder(h)->GetCpt()); }
    std::vector<double> Params(int h) { return Cells(*Adder(h)->GetParameters()); }
    void SetParams(int h, std::vector<double> cells) {
        // Works on a copy, which keeps the current dimensions; the definition sees the new cells
        // through SetDefinitionMatrix.
        KVR_Dmatrix m = *Adder(h)->GetParameters();
        ASSERT_EQ(static_cast<int>(cells.size()), m.GetNumberOfItems());
        for (size_t i = 0; i < cells.size(); ++i) m[static_cast<int>(i)] = cells[i];
        ASSERT_EQ(0, Adder(h)->SetDefinitionMatrix(m));
    }
    // Three outcomes (distinguished 1), one binary parent (distinguished 1) whose outcome 0
    // row is (0.2, 0.5, 0.3); leak (0, 1, 0); weights 1, 1.
    void BuildOneParent() {
        child = AddAdder("C");
        parent = AddParentNode("P");
        ASSERT_EQ(0, net.AddArc(parent, child));
        // Row 1 belongs to P's distinguished outcome and so has its 1 at the child's distinguished
        // outcome 1.
        SetParams(child, {0.2, 0.5, 0.3, 0, 1, 0, 0, 1, 0});
    }

    // Declared before the network so that it is constructed first and destroyed after it.
    ScopedDefinitionTypes types;
    KVR_network net;
    int parent = -1, child = -1;
};

TEST_F(NoisyAdderTest, NewDefinitionHasThreeOutcomesAndALeakAtOutcomeOne) {
    int h = AddAdder("N");
    EXPECT_EQ(3, Adder(h)->GetNumberOfOutcomes());
    EXPECT_EQ(1, Adder(h)->GetDistinguishedState());
    ExpectCells({0, 1, 0}, Params(h));
    ExpectCells({1.0}, Cells(Table({1}, {1.0})));
    EXPECT_EQ(1, Adder(h)->GetWeights().NumItems());
    EXPECT_EQ(KVR_noisyAdder::kWeightedAverage, Adder(h)->GetFunction());
    EXPECT_STREQ("NOISY_ADDER", Adder(h)->GetTypeName());
    EXPECT_EQ(kOutOfRange, Adder(h)->CptToCi());
}

TEST_F(NoisyAdderTest, BothRulesCombineTheActiveRows) {
    BuildOneParent();
    struct Case {
        int function;
        std::vector<double> weights;
        std::vector<double> cpt;
    };
    // With P at outcome 0 and weights {3, 1}, the first cell is (3 * 0.2 + 1 * 0) / 4 = 0.15 and
    // the second (3 * 0.5 + 1 * 1) / 4 = 0.625. Single fault takes P's row unmixed. With P at its
    // distinguished outcome 1, both rows are (0, 1, 0), and so is the result.
    const Case cases[] = {
        {KVR_noisyAdder::kWeightedAverage, {1, 1}, {0.1, 0.75, 0.15, 0, 1, 0}},
        {KVR_noisyAdder::kWeightedAverage, {3, 1}, {0.15, 0.625, 0.225, 0, 1, 0}},
        {KVR_noisyAdder::kSingleFault, {1, 1}, {0.2, 0.5, 0.3, 0, 1, 0}},
        // Weights that cancel out: the two rows count equally.
        {KVR_noisyAdder::kWeightedAverage, {-1, 1}, {0.1, 0.75, 0.15, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ASSERT_EQ(0, Adder(child)->SetFunction(c.function));
        ASSERT_EQ(0, Adder(child)->SetWeights(Doubles(c.weights)));
        ExpectCells(c.cpt, Cpt(child));
        // Guards against a division by the weight sum, which is 0 for {-1, 1}.
        for (double v : Cpt(child)) EXPECT_TRUE(std::isfinite(v));
    }
    // An unknown rule is stored without complaint; the refusal comes when the table is computed.
    ASSERT_EQ(0, Adder(child)->SetFunction(2));
    EXPECT_EQ(2, Adder(child)->GetFunction());
    EXPECT_EQ(kOutOfRange, Adder(child)->CiToCpt());
}

TEST_F(NoisyAdderTest, SingleFaultWithTwoActiveParentsGivesTheLeak) {
    BuildOneParent();
    int other = AddParentNode("Q");
    ASSERT_EQ(0, net.AddArc(other, child));
    ASSERT_EQ(0, Adder(child)->SetFunction(KVR_noisyAdder::kSingleFault));
    // Blocks P (rows 0, 1), Q (rows 2, 3); Q's outcome 0 row is uniform.
    std::vector<double> cpt = Cpt(child);
    // Q runs faster than P. In this first column both parents are at outcome 0, hence active, and
    // the leak row is used; the next two columns have one active parent each and take its row, and
    // the last has none and gives the leak.
    ExpectCells({0, 1, 0}, std::vector<double>(cpt.begin(), cpt.begin() + 3));
    ExpectCells({0.2, 0.5, 0.3}, std::vector<double>(cpt.begin() + 3, cpt.begin() + 6));
    ExpectCells({1 / 3.0, 1 / 3.0, 1 / 3.0}, std::vector<double>(cpt.begin() + 6, cpt.begin() + 9));
    ExpectCells({0, 1, 0}, std::vector<double>(cpt.begin() + 9, cpt.end()));
}

TEST_F(NoisyAdderTest, WeightsOfTheWrongLengthAreRefused) {
    BuildOneParent();
    KVR_doubleArray oneShort;  // one weight in the two slots a parent and the leak need
    ASSERT_EQ(0, oneShort.SetSize(2));
    oneShort.Add(7);
    for (const KVR_doubleArray& wrong : {Doubles({1, 1, 1, 1, 1}), KVR_doubleArray(), oneShort}) {
        SCOPED_TRACE(wrong.NumItems());
        EXPECT_EQ(kOutOfRange, Adder(child)->SetWeights(wrong));
        // A refused call must leave the earlier weights in place, so they are read back after each
        // attempt.
        const KVR_doubleArray& kept = Adder(child)->GetWeights();
        ASSERT_EQ(2, kept.NumItems());
        EXPECT_EQ(1.0, kept[0]);
        EXPECT_EQ(1.0, kept[1]);
    }
}

TEST_F(NoisyAdderTest, DistinguishedStatesMoveTheConstrainedRows) {
    BuildOneParent();
    // Row 1, P's distinguished row, moves its 1 to column 2. The leak row is no parent's row and
    // keeps its 1 at outcome 1.
    ASSERT_EQ(0, Adder(child)->SetDistinguishedState(2));
    ExpectCells({0.2, 0.5, 0.3, 0, 0, 1, 0, 1, 0}, Params(child));
    EXPECT_EQ(kOutOfRange, Adder(child)->SetDistinguishedState(3));

    // The arguments are the parent's index and its outcome. Row 0 becomes distinguished, so (0.2,
    // 0.5, 0.3) is overwritten by (0, 0, 1); row 1 keeps its cells as an ordinary row.
    ASSERT_EQ(0, Adder(child)->SetParentDistinguishedState(0, 0));
    ExpectCells({0, 0, 1, 0, 0, 1, 0, 1, 0}, Params(child));
    EXPECT_EQ((std::vector<int>{0}), Items(Adder(child)->GetDistinguishedStates()));
    EXPECT_EQ(kOutOfRange, Adder(child)->SetParentDistinguishedState(0, 2));
    EXPECT_EQ(kOutOfRange, Adder(child)->SetParentDistinguishedState(1, 0));
}

TEST_F(NoisyAdderTest, CheckParametersHoldsTheDistinguishedRowsExactly) {
    BuildOneParent();
    char message[64];
    EXPECT_EQ(0, Adder(child)->CheckParameters(*Adder(child)->GetParameters(), message, 64));
    EXPECT_STREQ("Ok", message);
    // Row 1 still sums to 1 here, but its mass lies on outcome 2 while the distinguished state is
    // 1.
    EXPECT_EQ(kInconsistentNumbers,
              Adder(child)->CheckParameters(Table({3, 3}, {0.2, 0.5, 0.3, 0, 0, 1, 0, 1, 0}),
                                            message, 64));
    EXPECT_STREQ("Constraints violeted", message);
    EXPECT_EQ(kOutOfRange, Adder(child)->CheckParameters(Table({1, 3}, {0, 1, 0}), message, 64));
    EXPECT_STREQ("Inappropirate Dmatrix size", message);
}

TEST_F(NoisyAdderTest, ParentOutcomeEditsKeepTheDistinguishedRow) {
    BuildOneParent();
    // The new outcome's row is (0, 1, 0) rather than uniform, and the distinguished index shifts
    // from 1 to 2.
    ASSERT_EQ(0, Def(parent)->InsertOutcome(0, "x"));
    EXPECT_EQ((std::vector<int>{2}), Items(Adder(child)->GetDistinguishedStates()));
    ExpectCells({0, 1, 0, 0.2, 0.5, 0.3, 0, 1, 0, 0, 1, 0}, Params(child));

    // Old row 2, the distinguished one, comes first, so the index becomes 0 and (0.2, 0.5, 0.3)
    // ends in row 2.
    ASSERT_EQ(0, Def(parent)->ChangeOrderOfOutcomes(Ints({2, 0, 1})));
    EXPECT_EQ((std::vector<int>{0}), Items(Adder(child)->GetDistinguishedStates()));
    ExpectCells({0, 1, 0, 0, 1, 0, 0.2, 0.5, 0.3, 0, 1, 0}, Params(child));

    // Removing the distinguished outcome makes outcome 0 distinguished.
    ASSERT_EQ(0, Def(parent)->RemoveOutcome(0));
    EXPECT_EQ((std::vector<int>{0}), Items(Adder(child)->GetDistinguishedStates()));
    ExpectCells({0, 1, 0, 0.2, 0.5, 0.3, 0, 1, 0}, Params(child));
    Adder(child)->CheckConsistency(1);
    EXPECT_TRUE(Adder(child)->IsConsistent());
}

TEST_F(NoisyAdderTest, OwnOutcomeEditsFollowTheDistinguishedState) {
    BuildOneParent();
    // The insertion adds a zero column in front, so the rows keep their sums and the distinguished
    // state moves from 1 to 2.
    ASSERT_EQ(0, Adder(child)->InsertOutcome(0, "low"));
    EXPECT_EQ(2, Adder(child)->GetDistinguishedState());
    ExpectCells({0, 0.2, 0.5, 0.3, 0, 0, 1, 0, 0, 0, 1, 0}, Params(child));

    ASSERT_EQ(0, Adder(child)->ChangeOrderOfOutcomes(Ints({2, 0, 1, 3})));
    EXPECT_EQ(0, Adder(child)->GetDistinguishedState());

    // Dropping the distinguished column leaves (0, 0.2, 0.3) and two zero rows. Outcome 0 becomes
    // distinguished, so P's distinguished row is rewritten to (1, 0, 0); the leak row stays zero.
    ASSERT_EQ(0, Adder(child)->RemoveOutcome(0));
    EXPECT_EQ(0, Adder(child)->GetDistinguishedState());
    ExpectCells({0, 0.2, 0.3, 1, 0, 0, 0, 0, 0}, Params(child));
    Adder(child)->CheckConsistency(1);
    EXPECT_FALSE(Adder(child)->IsConsistent());  // the removed cells leave rows short

    int h = AddAdder("N");
    // Growing to four outcomes moves the distinguished state to the last one, 3.
    ASSERT_EQ(0, Adder(h)->SetNumberOfOutcomes(4));
    EXPECT_EQ(3, Adder(h)->GetDistinguishedState());
    ExpectCells({0, 1, 0, 0}, Params(h));  // the leak is not moved
}

TEST_F(NoisyAdderTest, ParentsAddReorderAndRemoveTheirBlocks) {
    int h = AddAdder("N");
    int a = AddParentNode("A");
    int b = AddParentNode("B");
    ASSERT_EQ(0, Def(b)->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, net.AddArc(a, h));
    ASSERT_EQ(0, net.AddArc(b, h));
    const double u = 1 / 3.0;
    // Rows 0 and 1 are A's, 2 to 4 are B's and 5 is the leak. A new parent's last outcome is
    // distinguished, and its other rows are uniform.
    ExpectCells({u, u, u, 0, 1, 0, u, u, u, u, u, u, 0, 1, 0, 0, 1, 0}, Params(h));
    EXPECT_EQ((std::vector<int>{1, 2}), Items(Adder(h)->GetDistinguishedStates()));
    ASSERT_EQ(0, Adder(h)->SetWeights(Doubles({2, 3, 4})));

    // Blocks, distinguished states and weights swap together, while the leak's weight 4 stays
    // last. A's block now starts at row 3, after B's three rows.
    ASSERT_EQ(0, net.ChangeOrderOfParents(h, Ints({1, 0})));
    EXPECT_EQ((std::vector<int>{2, 1}), Items(Adder(h)->GetDistinguishedStates()));
    ExpectCells({3, 2, 4}, std::vector<double>(Adder(h)->GetWeights().Items(),
                                               Adder(h)->GetWeights().Items() + 3));
    EXPECT_EQ(b, Adder(h)->GetBlockParent(0));
    EXPECT_EQ(3, Adder(h)->GetParentRowOffset(1));
    EXPECT_EQ((std::vector<int>{3, 2, 3}), Dims(*Adder(h)->GetCpt()));

    // B's three rows leave together with its weight 3.
    ASSERT_EQ(0, net.RemoveArc(b, h));
    ExpectCells({u, u, u, 0, 1, 0, 0, 1, 0}, Params(h));
    ExpectCells({2, 4}, std::vector<double>(Adder(h)->GetWeights().Items(),
                                            Adder(h)->GetWeights().Items() + 2));
}

TEST_F(NoisyAdderTest, ParentsOfOtherTypesMeetTheRemovalGate) {
    BuildOneParent();
    int gate = net.AddNode(KVR_demorgan::kType, "G");
    int utility = net.AddNode(KVR_table::kType, "U");
    int max = net.AddNode(KVR_noisyMAX::kType, "M");
    std::vector<double> before = Params(child);
    struct Case {
        const char* name;
        KVR_nodeDefinition* definition;
        int parent;
        int removed;   // ParentOutcomeRemoved
        int inserted;  // ParentOutcomeInserted
    };
    const Case cases[] = {
        // Other types change nothing for the adder; the noisy-MAX refuses them on removal.
        {"adder, gate", Adder(child), gate, 0, 0},
        {"adder, utility", Adder(child), utility, kOutOfRange, kOutOfRange},
        {"noisy-MAX, gate", Def(max), gate, kOutOfRange, 0},
    };
    // The definitions are called directly, and no arc joins G or U to them, so the answers come
    // from the handle passed in and not from an edit of a real parent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.removed, c.definition->ParentOutcomeRemoved(c.parent, 0));
        EXPECT_EQ(c.inserted, c.definition->ParentOutcomeInserted(c.parent, 0));
    }
    // Removing a node that is not a parent succeeds and changes nothing.
    EXPECT_EQ(0, Adder(child)->RemoveParent(gate));
    ExpectCells(before, Params(child));
}

TEST_F(NoisyAdderTest, ConversionsTakeWhatTheSourceCanGive) {
    BuildOneParent();
    ASSERT_EQ(0, Adder(child)->SetFunction(KVR_noisyAdder::kSingleFault));
    ASSERT_EQ(0, Adder(child)->SetWeights(Doubles({2, 5})));
    KVR_network copy(net);
    auto* d = static_cast<KVR_noisyAdder*>(copy.GetNode(child)->GetDefinition());
    ExpectCells(Params(child), Cells(*d->GetParameters()));
    EXPECT_EQ(KVR_noisyAdder::kSingleFault, d->GetFunction());
    EXPECT_EQ(5.0, d->GetWeights()[1]);

    // To a noisy-MAX: the adder's table is fitted (this one a noisy-MAX can represent: the
    // leak's tail sums bound the parent column's); back: default parameters.
    SetParams(child, {0.3, 0.5, 0.2, 0, 1, 0, 0.1, 0.6, 0.3});
    // Single fault is still set, so the table is (0.3, 0.5, 0.2) for P's outcome 0 and the leak
    // (0.1, 0.6, 0.3) for outcome 1. The tail sums 0.7 and 0.2 stay below the leak's 0.9 and 0.3.
    // It is read before ChangeType, while the node still holds an adder.
    std::vector<double> table = Cpt(child);
    ASSERT_EQ(0, net.GetNode(child)->ChangeType(KVR_noisyMAX::kType));
    auto* max = static_cast<KVR_noisyMAX*>(net.GetNode(child)->GetDefinition());
    EXPECT_EQ(3, max->GetNumberOfOutcomes());
    // The fitted table is compared with a wider tolerance, since a fit need not hit the cells
    // exactly.
    ExpectCells(table, Cells(*max->GetCpt()), 1e-3);

    // The way back keeps the three outcomes but none of the fitted numbers: P's outcome 0 is
    // uniform again and the leak is (0, 1, 0).
    ASSERT_EQ(0, net.GetNode(child)->ChangeType(KVR_noisyAdder::kType));
    EXPECT_EQ(3, Adder(child)->GetNumberOfOutcomes());
    ExpectCells({1 / 3.0, 1 / 3.0, 1 / 3.0, 0, 1, 0, 0, 1, 0}, Params(child));
}

}  // namespace
