// DeMorgan and CAST gates: computed tables against hand-worked columns, the setters' checks,
// parent edits, the shared outcome lists and the unsupported operations.
#include <cmath>
#include <string>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "tests/definitions/fixture.h"
#include "tests/support/table_builders.h"

using namespace vorne_test;

namespace {

// Builds small networks of DeMorgan and CAST gates and compares the tables they compute with
// values worked out by hand. Each test adds nodes to net, links them or sets their numbers through
// the typed accessors, then reads results back, mostly through TrueColumn or Table. Columns run
// over the parents in arc order with the last parent changing fastest, and within a column True
// comes before False. Calls that later checks rest on are wrapped in ASSERT_EQ, so a refusal ends
// the test before a table is compared.
class GateTest : public ::testing::Test {
  protected:
    // The cast is unchecked, so h must name a DeMorgan node at the moment of the call. The
    // definition is looked up anew each time, which lets a handle be used again after ChangeType.
    KVR_demorgan* DeMorgan(int h) {
        return static_cast<KVR_demorgan*>(net.GetNode(h)->GetDefinition());
    }
    KVR_cast* Cast(int h) { return static_cast<KVR_cast*>(net.GetNode(h)->GetDefinition()); }
    std::vector<double> Table(int h) {
        return Cells(*net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer());
    }
    // P(True) of each column, in table order.
    std::vector<double> TrueColumn(int h) {
        std::vector<double> cells = Table(h), out;
        // Two cells per step, since a gate has just the outcomes True and False. For {0.5, 0.5,
        // 0.1, 0.9} the result is {0.5, 0.1}.
        for (size_t i = 0; i < cells.size(); i += 2) {
            // The False half is dropped from the result, so a wrong False cell would go unseen
            // without this sum.
            EXPECT_NEAR(1.0, cells[i] + cells[i + 1], 1e-12);
            out.push_back(cells[i]);
        }
        return out;
    }

    // Declared before net, so it is constructed first and destroyed after the network.
    ScopedDefinitionTypes types;
    KVR_network net;
};

TEST_F(GateTest, NewGatesHoldTheirPriorAndTrueFalseOutcomes) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int c = net.AddNode(KVR_cast::kType, "c");
    ExpectCells({0.5, 0.5}, Table(d));
    ExpectCells({0.5, 0.5}, Table(c));
    for (int h : {d, c}) {
        KVR_nodeDefinition* def = net.GetNode(h)->GetDefinition();
        EXPECT_EQ(2, def->GetNumberOfOutcomes());
        EXPECT_STREQ("True", (*def->GetOutcomesNames())[0]);
        EXPECT_STREQ("False", (*def->GetOutcomesNames())[1]);
        EXPECT_TRUE(def->IsReady());
    }
    // These compare addresses, not texts: gates of one type hand out one common list, while the
    // two types have separate lists with equal contents.
    EXPECT_NE(DeMorgan(d)->GetOutcomesNames(), Cast(c)->GetOutcomesNames());
    EXPECT_EQ(DeMorgan(d)->GetOutcomesNames(),
              DeMorgan(net.AddNode(KVR_demorgan::kType, "e"))->GetOutcomesNames());
}

TEST_F(GateTest, DeMorganCombinesCausesBeforeInhibitors) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int cause = net.AddNode(KVR_demorgan::kType, "cause");
    int inhibitor = net.AddNode(KVR_demorgan::kType, "inhibitor");
    ASSERT_EQ(0, net.AddArc(cause, d));
    ASSERT_EQ(0, net.AddArc(inhibitor, d));
    ExpectCells({0.5, 0.5, 0.5, 0.5}, TrueColumn(d));  // new parents have no effect

    ASSERT_EQ(0, DeMorgan(d)->SetPriorBelief(0.1));
    ASSERT_EQ(0,
              DeMorgan(d)->SetParentTypes(Ints({KVR_demorgan::kCause, KVR_demorgan::kInhibitor})));
    ASSERT_EQ(0, DeMorgan(d)->SetParentWeights(Doubles({0.8, 0.5})));
    // Columns (cause, inhibitor): TT, TF, FT, FF.
    ExpectCells({0.41, 0.82, 0.05, 0.1}, TrueColumn(d));

    // The weights stay while the kinds change, so the same four numbers return in another order:
    // with both parents True neither acts and the prior 0.1 remains, with both False the result is
    // 0.82 * 0.5 = 0.41.
    ASSERT_EQ(
        0, DeMorgan(d)->SetParentTypes(Ints({KVR_demorgan::kBarrier, KVR_demorgan::kRequirement})));
    // A barrier acts when False, a requirement lowers p when False.
    ExpectCells({0.1, 0.05, 0.82, 0.41}, TrueColumn(d));

    // SetParentTypes accepts kinds it does not know as long as the length fits. Such parents are
    // left out of the computation, so each column equals the prior.
    ASSERT_EQ(0, DeMorgan(d)->SetParentTypes(Ints({7, -1})));  // no effect
    ExpectCells({0.1, 0.1, 0.1, 0.1}, TrueColumn(d));
}

TEST_F(GateTest, CastMovesFromTheBaseline) {
    int c = net.AddNode(KVR_cast::kType, "c");
    int p = net.AddNode(KVR_cast::kType, "p");
    int q = net.AddNode(KVR_cast::kType, "q");
    ASSERT_EQ(0, net.AddArc(p, c));
    ASSERT_EQ(0, Cast(c)->SetPositiveWeights(Doubles({0.6})));
    ASSERT_EQ(0, Cast(c)->SetNegativeWeights(Doubles({-0.4})));
    ExpectCells({0.8, 0.3}, TrueColumn(c));

    ASSERT_EQ(0, net.AddArc(q, c));
    // The list needs two entries now that q is a parent too. Column 0 has both parents True, so
    // the full weights 1.0 and -1.0 meet there.
    ASSERT_EQ(0, Cast(c)->SetPositiveWeights(Doubles({1.0, -1.0})));
    ASSERT_EQ(0, Cast(c)->SetBaseline(0.25));
    std::vector<double> column = TrueColumn(c);
    EXPECT_DOUBLE_EQ(0.25, column[0]);  // X = 0 and Y = 0: the baseline
    // A division by zero where full weights meet would show up as NaN or infinity.
    for (double v : column) EXPECT_TRUE(std::isfinite(v));

    // Weights outside [-1, 1] leave no direction either.
    ASSERT_EQ(0, Cast(c)->SetPositiveWeights(Doubles({2.0, -1.0})));
    EXPECT_DOUBLE_EQ(0.25, TrueColumn(c)[0]);
}

TEST_F(GateTest, SettersCheckLengthsAndRanges) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int c = net.AddNode(KVR_cast::kType, "c");
    // One parent each, so a list of two entries or of none has the wrong length below.
    ASSERT_EQ(0, net.AddArc(net.AddNode(KVR_demorgan::kType, "dp"), d));
    ASSERT_EQ(0, net.AddArc(net.AddNode(KVR_cast::kType, "cp"), c));
    struct Case {
        const char* name;
        int status;
    };
    // The calls run here in row order, since a braced list is evaluated from left to right. Rows
    // that expect a refusal subtract kOutOfRange, so 0 means the expected answer in each row.
    const Case cases[] = {
        {"prior 1.0", DeMorgan(d)->SetPriorBelief(1.0)},
        {"prior 1.01", DeMorgan(d)->SetPriorBelief(1.01) - kOutOfRange},
        {"prior -0.1", DeMorgan(d)->SetPriorBelief(-0.1) - kOutOfRange},
        {"prior NaN", DeMorgan(d)->SetPriorBelief(std::nan("")) - kOutOfRange},
        {"two weights", DeMorgan(d)->SetParentWeights(Doubles({1, 1})) - kOutOfRange},
        {"no kinds", DeMorgan(d)->SetParentTypes(KVR_intArray()) - kOutOfRange},
        {"baseline 0", Cast(c)->SetBaseline(0.0)},
        {"baseline 2", Cast(c)->SetBaseline(2.0) - kOutOfRange},
        {"two positive", Cast(c)->SetPositiveWeights(Doubles({1, 1})) - kOutOfRange},
        {"no negative", Cast(c)->SetNegativeWeights(KVR_doubleArray()) - kOutOfRange},
    };
    for (const Case& k : cases) EXPECT_EQ(0, k.status) << k.name;
    ASSERT_EQ(0, DeMorgan(d)->SetParentTypes(Ints({KVR_demorgan::kBarrier})));
    EXPECT_EQ(KVR_demorgan::kBarrier, DeMorgan(d)->GetParentType(0));
    // With a single parent, index 1 is already past the end; a bad index answers -1 instead of a
    // kind.
    EXPECT_EQ(-1, DeMorgan(d)->GetParentType(1));
    EXPECT_EQ(-1, DeMorgan(d)->GetParentType(-1));
    // Refused priors followed the accepted 1.0 and a refused baseline followed 0.0, so these reads
    // show that a refusal leaves the stored number alone.
    EXPECT_EQ(1.0, DeMorgan(d)->GetPriorBelief());
    EXPECT_EQ(0.0, Cast(c)->GetBaseline());
}

TEST_F(GateTest, ParentsOfAnotherTypeAreRefused) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int c = net.AddNode(KVR_cast::kType, "c");
    int noisy = net.AddNode(KVR_noisyMAX::kType, "noisy");
    int cpt = net.AddNode(18, "cpt");
    // Called on the definition itself, so the refusal does not depend on AddArc.
    EXPECT_EQ(kWrongNodeType, DeMorgan(d)->AddParent(cpt));
    EXPECT_EQ(kWrongNodeType, net.AddArc(noisy, d));
    EXPECT_EQ(kWrongNodeType, net.AddArc(cpt, c));
    EXPECT_EQ(kWrongNodeType, net.AddArc(c, d));
    EXPECT_EQ(kWrongNodeType, net.AddArc(d, c));
    EXPECT_EQ(0, net.NumberOfParents(d));
    // A handle that names no node, or a node that is not a parent, is answered with kOutOfRange
    // rather than kWrongNodeType.
    EXPECT_EQ(kOutOfRange, DeMorgan(d)->AddParent(99));
    EXPECT_EQ(kOutOfRange, DeMorgan(d)->RemoveParent(c));
}

TEST_F(GateTest, ParentEditsKeepListsAndTableInStep) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int a = net.AddNode(KVR_demorgan::kType, "a");
    int b = net.AddNode(KVR_demorgan::kType, "b");
    ASSERT_EQ(0, net.AddArc(a, d));
    ASSERT_EQ(0, net.AddArc(b, d));
    ASSERT_EQ(0, DeMorgan(d)->SetPriorBelief(0.1));
    ASSERT_EQ(0,
              DeMorgan(d)->SetParentTypes(Ints({KVR_demorgan::kCause, KVR_demorgan::kInhibitor})));
    ASSERT_EQ(0, DeMorgan(d)->SetParentWeights(Doubles({0.8, 0.5})));

    // Kinds and weights must move together with the parents. Had the weights stayed in place,
    // column TT would be (1 - 0.9 * 0.5) * 0.2 = 0.11 instead of 0.41.
    ASSERT_EQ(0, net.ChangeOrderOfParents(d, Ints({1, 0})));
    EXPECT_EQ((std::vector<int>{KVR_demorgan::kInhibitor, KVR_demorgan::kCause}),
              Items(DeMorgan(d)->GetParentTypes()));
    // Columns (inhibitor, cause): TT, TF, FT, FF.
    ExpectCells({0.41, 0.05, 0.82, 0.1}, TrueColumn(d));

    // The inhibitor now stands first, so its entries leave the front of both lists, and the cause
    // keeps its own weight 0.8.
    ASSERT_EQ(0, net.RemoveArc(b, d));
    EXPECT_EQ((std::vector<int>{KVR_demorgan::kCause}), Items(DeMorgan(d)->GetParentTypes()));
    ExpectCells({0.82, 0.1}, TrueColumn(d));
    EXPECT_EQ(4, DeMorgan(d)->GetSize());

    // A rebuild gives every parent weight 1.0.
    ASSERT_EQ(0, DeMorgan(d)->RebuildFromParents());
    // Prior and kind survive the rebuild: 1 - 0.9 * (1 - 1.0) = 1.0 for a True parent, 0.1 for a
    // False one.
    ExpectCells({1.0, 0.1}, TrueColumn(d));
    // The setter lets the unknown kind 9 in, but a rebuild refuses it and must leave the weights
    // and the table size as they were.
    ASSERT_EQ(0, DeMorgan(d)->SetParentTypes(Ints({9})));
    EXPECT_EQ(kOutOfRange, DeMorgan(d)->RebuildFromParents());
    EXPECT_EQ(1, DeMorgan(d)->GetParentWeights().NumItems());
    EXPECT_EQ(4, DeMorgan(d)->GetSize());
}

TEST_F(GateTest, TypeChangeToAGateKeepsTheTableMatchingTheParents) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int a = net.AddNode(KVR_demorgan::kType, "a");
    ASSERT_EQ(0, net.AddArc(a, d));
    int c = net.AddNode(KVR_cast::kType, "c");
    int p = net.AddNode(KVR_cast::kType, "p");
    ASSERT_EQ(0, net.AddArc(p, c));
    // The CAST node becomes a DeMorgan gate while it keeps its CAST parent.
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(KVR_demorgan::kType));
    // AddArc would refuse this parent, but a type change keeps an arc that already exists, so the
    // table needs a dimension for it ahead of the gate's own.
    EXPECT_EQ(1, net.NumberOfParents(c));
    EXPECT_EQ((std::vector<int>{2, 2}), Dims(*DeMorgan(c)->GetDefinitionMatrixPointer()));
    ExpectCells({0.5, 0.5}, TrueColumn(c));
    // A copied gate keeps its numbers.
    ASSERT_EQ(0, DeMorgan(d)->SetParentWeights(Doubles({0.4})));
    // Handles carry over to the copy, so d names the matching node in both networks.
    KVR_network copy(net);
    auto* copied = static_cast<KVR_demorgan*>(copy.GetNode(d)->GetDefinition());
    EXPECT_EQ(0.4, copied->GetParentWeights()[0]);
    ExpectCells(Table(d), Cells(*copied->GetDefinitionMatrixPointer()));
    EXPECT_EQ(kWrongNodeType, copied->ConvertFrom(Cast(p)));
}

// Outcomes are fixed and their list is shared by the gates of a type, and the table is computed
// from the gate's numbers, so direct edits of either are refused.
TEST_F(GateTest, UnsupportedOperationsAnswerWrongNodeType) {
    int d = net.AddNode(KVR_demorgan::kType, "d");
    int c = net.AddNode(KVR_cast::kType, "c");
    for (int h : {d, c}) {
        KVR_nodeDefinition* def = net.GetNode(h)->GetDefinition();
        KVR_Dmatrix m;
        const int answers[] = {
            def->AddOutcome("x"),
            def->InsertOutcome(0, "x"),
            def->RemoveOutcome(0),
            def->RenameOutcome(0, "x"),
            def->SetNumberOfOutcomes(3),
            def->ChangeOrderOfOutcomes(Ints({1, 0})),
            def->AbsorbParentEvidence(h),
            def->MarginalizeParent(h),
            def->ParentOutcomeInserted(h, 0),
            def->ParentOutcomeRemoved(h, 0),
            def->ParentOutcomesReordered(h, Ints({1, 0})),
            def->RemoveInvalidParents(),
            def->SetDefinitionMatrix(m),
            def->SetDefinitionItems(Doubles({1})),
            def->SetDefinitionStrings(Strings({"True"})),
            def->SetDefinitionInts(Ints({0})),
        };
        for (int answer : answers) EXPECT_EQ(kWrongNodeType, answer);
    }
}

}  // namespace
