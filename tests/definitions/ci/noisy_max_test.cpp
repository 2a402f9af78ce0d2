// Noisy-MAX: the derived table against hand-worked numbers, strength orders, parameter checks,
// net parameters, parent and outcome edits that keep the parameter rows valid, and the fit.
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/double_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
#include "tests/definitions/fixture.h"
#include "tests/support/table_builders.h"

using namespace vorne_test;

namespace {

// Checks how a noisy-MAX definition turns its parameter rows into a full conditional table, and
// how edits to the node or its parents carry both along. The parameters hold one row per parent
// outcome, block by block, then the leak row; the last row of a block is constrained to put all
// mass on the last outcome. Tests typically push rows in with SetParams, then read them back with
// Params and the derived table with Cpt. A second fixture near the end changes node types, where a
// plain table has to be fitted to parameters.
class NoisyMaxTest : public ::testing::Test {
  protected:
    int Add(const char* id) { return net.AddNode(KVR_noisyMAX::kType, id); }
    // The cast is unchecked, so the handle has to name a node whose definition is noisy-MAX.
    KVR_noisyMAX* Max(int h) { return static_cast<KVR_noisyMAX*>(net.GetNode(h)->GetDefinition()); }
    std::vector<double> Cpt(int h) { return Cells(*Max(h)->GetCpt()); }
    std::vector<double> Params(int h) { return Cells(*Max(h)->GetParameters()); }
    std::vector<int> Strengths(int h, int i) {
        return Items(*Max(h)->GetParentOutcomeStrengths(i));
    }
    // Edits a local matrix and hands it in through SetDefinitionMatrix, so that the derived table
    // is recomputed from the new rows. A failed ASSERT returns from this helper only; the calling
    // test goes on.
    void SetParams(int h, std::vector<double> cells) {
        KVR_Dmatrix m = *Max(h)->GetParameters();
        ASSERT_EQ(static_cast<int>(cells.size()), m.GetNumberOfItems());
        for (size_t i = 0; i < cells.size(); ++i) m[static_cast<int>(i)] = cells[i];
        ASSERT_EQ(0, Max(h)->SetDefinitionMatrix(m));
    }
    // A binary child of one binary parent: parent outcome 0 row (0.8, 0.2), leak (0.1, 0.9).
    void BuildOneParent() {
        parent = Add("P");
        child = Add("C");
        ASSERT_EQ(0, net.AddArc(parent, child));
        SetParams(child, {0.8, 0.2, 0, 1, 0.1, 0.9});
    }

    // Members are built in this order and destroyed in reverse, so the definition types are in
    // place before the network exists and until it is gone.
    ScopedDefinitionTypes types;
    KVR_network net;
    int parent = -1, child = -1;
};

TEST_F(NoisyMaxTest, NewDefinitionHasTwoOutcomesAndUniformLeak) {
    int h = Add("N");
    EXPECT_EQ(2, Max(h)->GetNumberOfOutcomes());
    EXPECT_STREQ("State0", (*Max(h)->GetOutcomesNames())[0]);
    ExpectCells({0.5, 0.5}, Params(h));
    ExpectCells({0.5, 0.5}, Cpt(h));
    EXPECT_STREQ("NOISY_MAX", Max(h)->GetTypeName());
}

// A column multiplies the tail sums (mass at outcome k or later) of the row each parent outcome
// picks with those of the leak, then subtracts neighbouring products. With one parent, row (0.8,
// 0.2) has tails (1, 0.2) and the leak (1, 0.9); the product (1, 0.18) gives the column (0.82,
// 0.18).
TEST_F(NoisyMaxTest, DerivedTableFollowsTheNoisyMaxRule) {
    struct Case {
        const char* name;
        int parents;  // binary parents
        int outcomes;
        std::vector<double> params;
        std::vector<double> cpt;
    };
    const Case cases[] = {
        {"no parent: the leak", 0, 3, {0.2, 0.3, 0.5}, {0.2, 0.3, 0.5}},
        {"one parent", 1, 2, {0.8, 0.2, 0, 1, 0.1, 0.9}, {0.82, 0.18, 0.1, 0.9}},
        // Tail sums: A0 (1, .5, .2), B0 (1, .8, .6), leak (1, .9, .8).
        {"two parents, three outcomes",
         2,
         3,
         {0.5, 0.3, 0.2, 0, 0, 1, 0.2, 0.2, 0.6, 0, 0, 1, 0.1, 0.1, 0.8},
         {0.64, 0.264, 0.096, 0.55, 0.29, 0.16, 0.28, 0.24, 0.48, 0.1, 0.1, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVR_network local;
        int h = local.AddNode(KVR_noisyMAX::kType, "N");
        auto* d = static_cast<KVR_noisyMAX*>(local.GetNode(h)->GetDefinition());
        // The outcome count is set before the rows are filled, because setting it resets the
        // parameters to uniform.
        ASSERT_EQ(0, d->SetNumberOfOutcomes(c.outcomes));
        for (int i = 0; i < c.parents; ++i) {
            int p = local.AddNode(KVR_noisyMAX::kType, nullptr);
            ASSERT_EQ(0, local.AddArc(p, h));
        }
        // Read after the arcs are in, when the matrix has its final shape: two binary parents and
        // three outcomes need (2 + 2 + 1) x 3 = 15 cells.
        KVR_Dmatrix m = *d->GetParameters();
        for (size_t i = 0; i < c.params.size(); ++i) m[static_cast<int>(i)] = c.params[i];
        ASSERT_EQ(0, d->SetDefinitionMatrix(m));
        ExpectCells(c.cpt, Cells(*d->GetCpt()));
        // The size is that of the derived table, not of the parameters: 4 against 6 in the
        // one-parent case.
        EXPECT_EQ(static_cast<int>(c.cpt.size()), d->GetSize());
        KVR_Dmatrix* shared = nullptr;
        ASSERT_EQ(0, d->GetDefinitionMatrix(&shared));
        // The caller receives the definition's own table rather than a copy, which is what lets a
        // later test plant a mark in it.
        EXPECT_EQ(d->GetCpt(), shared);
        d->CheckConsistency(1);
        EXPECT_TRUE(d->IsConsistent());
    }
}

TEST_F(NoisyMaxTest, TheDerivedTableIsRecomputedOnlyWhenStale) {
    BuildOneParent();
    KVR_Dmatrix* cpt = Max(child)->GetCpt();
    (*cpt)[0] = 42.0;  // a mark that only a recomputation removes
    KVR_Dmatrix* shared = nullptr;
    // The matrix, the size and the items are all served from the table already derived; a
    // recomputation in any of these calls would turn the 42 back into 0.82.
    ASSERT_EQ(0, Max(child)->GetDefinitionMatrix(&shared));
    EXPECT_EQ(42.0, (*shared)[0]);
    EXPECT_EQ(4, Max(child)->GetSize());
    KVR_doubleArray* items = nullptr;
    ASSERT_EQ(0, Max(child)->GetDefinitionItems(&items));
    EXPECT_EQ(42.0, (*items)[0]);
    // The setter takes the six parameter cells, although the getter above returned the items of
    // the four-cell derived table. It also makes that table stale, so the mark disappears on the
    // next read.
    ASSERT_EQ(0, Max(child)->SetDefinitionItems(Doubles({0.8, 0.2, 0, 1, 0.1, 0.9})));
    EXPECT_NEAR(0.82, (*Max(child)->GetCpt())[0], 1e-12);
}

TEST_F(NoisyMaxTest, StrengthOrdersRenameOrMoveTheRows) {
    BuildOneParent();
    // Entry r of a strength order names the parent outcome that owns row r. With {1, 0} the row
    // (0.8, 0.2) now belongs to outcome 1, so the table's columns swap while the parameters stay
    // put.
    ASSERT_EQ(0, Max(child)->SetParentOutcomeStrengths(0, Ints({1, 0})));
    ExpectCells({0.1, 0.9, 0.82, 0.18}, Cpt(child));
    ExpectCells({0.8, 0.2, 0, 1, 0.1, 0.9}, Params(child));

    ASSERT_EQ(0, Max(child)->SetParentOutcomeStrengths(0, Ints({0, 1})));
    // Unlike the setter, this call moves the rows with their outcomes. The row (0.8, 0.2) lands in
    // the last, constrained place and is overwritten with (0, 1), so its numbers are lost and both
    // columns equal the leak.
    ASSERT_EQ(0, Max(child)->ChangeParentOutcomeStrengths(0, Ints({1, 0})));
    EXPECT_EQ((std::vector<int>{1, 0}), Strengths(child, 0));
    ExpectCells({0, 1, 0, 1, 0.1, 0.9}, Params(child));
    ExpectCells({0.1, 0.9, 0.1, 0.9}, Cpt(child));

    // An order has to be a permutation of the parent's outcomes: these are too short, duplicated,
    // out of range and too long.
    for (auto bad : {std::vector<int>{0}, {0, 0}, {0, 2}, {1, 0, 2}}) {
        EXPECT_EQ(kOutOfRange, Max(child)->SetParentOutcomeStrengths(0, Ints(bad)));
        EXPECT_EQ(kOutOfRange, Max(child)->ChangeParentOutcomeStrengths(0, Ints(bad)));
    }
    EXPECT_EQ(kOutOfRange, Max(child)->SetParentOutcomeStrengths(1, Ints({0, 1})));
    EXPECT_EQ(kOutOfRange, Max(child)->ChangeParentOutcomeStrengths(-1, Ints({0, 1})));
}

TEST_F(NoisyMaxTest, CheckParametersNamesTheFirstFault) {
    BuildOneParent();
    struct Case {
        std::vector<int> dims;
        std::vector<double> cells;
        int status;
        const char* message;
    };
    // Each faulty table trips one check alone. The rows (1.2, -0.2) and (0.0001, 0.9999) still sum
    // to 1, so only the sign check and the constrained-row check can catch them. The last case
    // shows the tolerance: a sum of 1.000005 passes, while 1.01 does not.
    const Case cases[] = {
        {{2, 2}, {0.5, 0.5, 0, 1}, kOutOfRange, "Inappropirate Dmatrix size"},
        {{3, 2}, {1.2, -0.2, 0, 1, 0.1, 0.9}, kInconsistentNumbers, "Probability less than 0"},
        {{3, 2},
         {0.8, 0.2, 0.0001, 0.9999, 0.1, 0.9},
         kInconsistentNumbers,
         "Constraints violeted"},
        {{3, 2},
         {0.8, 0.2, 0, 1, 0.1, 0.91},
         kInconsistentNumbers,
         "Probabilities don't sum up to 1"},
        {{3, 2}, {0.8, 0.200005, 0, 1, 0.1, 0.9}, kNoError, "Ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Starting from other text proves that the message is written on success too.
        char message[64] = "unchanged";
        EXPECT_EQ(c.status, Max(child)->CheckParameters(Table(c.dims, c.cells), message, 64));
        EXPECT_STREQ(c.message, message);
    }
    // The text is cut to the buffer's size with its terminator included: three characters and a
    // null in four bytes.
    char tiny[4];
    Max(child)->CheckParameters(Table({2, 2}, {0.5, 0.5, 0, 1}), tiny, sizeof tiny);
    EXPECT_STREQ("Ina", tiny);
}

TEST_F(NoisyMaxTest, InconsistentParametersAreStoredAndClearTheFlag) {
    BuildOneParent();
    // The second row breaks the constraint, yet SetParams expects status 0: the matching shape is
    // enough to store a table, and CheckConsistency reports the values later.
    SetParams(child, {0.8, 0.2, 0.5, 0.5, 0.1, 0.9});
    Max(child)->CheckConsistency(1);
    EXPECT_FALSE(Max(child)->IsConsistent());
    // A table of another shape would stop matching the parent and is refused.
    EXPECT_EQ(kOutOfRange, Max(child)->SetDefinitionMatrix(Table({2, 2}, {1, 0, 0, 1})));
}

TEST_F(NoisyMaxTest, NetParametersFoldInTheLeak) {
    BuildOneParent();
    KVR_doubleArray folded;
    // The result has no leak row. Each parent row is combined with the leak instead, so the
    // constrained row (0, 1) comes out as the leak (0.1, 0.9) itself.
    ASSERT_EQ(0, Max(child)->GetNetParametersArray(folded));
    ExpectCells({0.82, 0.18, 0.1, 0.9},
                std::vector<double>(folded.Items(), folded.Items() + folded.NumItems()));

    // Different numbers go in first, so the leak can be recovered only from the folded list. Its
    // constrained row yields (0.1, 0.9), and dividing the tails gives 0.18 / 0.9 = 0.2 for the
    // first row.
    SetParams(child, {0.5, 0.5, 0, 1, 0.5, 0.5});
    ASSERT_EQ(0, Max(child)->SetNetParameters(folded));
    ExpectCells({0.8, 0.2, 0, 1, 0.1, 0.9}, Params(child));
    // Too long, and one short: three items in the four slots the list holds.
    for (const KVR_doubleArray& wrong :
         {Doubles({0.82, 0.18, 0.1, 0.9, 0.5}), Doubles({0.5, 0.5, 0.5})}) {
        SCOPED_TRACE(wrong.NumItems());
        EXPECT_EQ(kOutOfRange, Max(child)->SetNetParameters(wrong));
        ExpectCells({0.8, 0.2, 0, 1, 0.1, 0.9}, Params(child));
    }
}

TEST_F(NoisyMaxTest, NetParametersOverALeakWithoutTailKeepDefinedValues) {
    BuildOneParent();
    // Leak (1, 0): its tail sum in the last column is 0.
    SetParams(child, {0.8, 0.2, 0, 1, 1, 0});
    // Undoing the fold divides by the leak's tail sums, and here the last one is 0. The row keeps
    // the given (0.7, 0.3) instead of turning into an infinity or NaN.
    ASSERT_EQ(0, Max(child)->SetParametersFromNet(Table({3, 2}, {0.7, 0.3, 0, 1, 1, 0})));
    for (double v : Params(child)) EXPECT_TRUE(std::isfinite(v));
    ExpectCells({0.7, 0.3, 0, 1, 1, 0}, Params(child));
    EXPECT_EQ(kOutOfRange, Max(child)->SetParametersFromNet(Table({2, 2}, {1, 0, 0, 1})));
}

TEST_F(NoisyMaxTest, AddingAParentAddsUniformRowsAndItsConstrainedRow) {
    int h = Add("N");
    int p = Add("P");
    ASSERT_EQ(0, Max(p)->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, net.AddArc(p, h));
    // Three rows for the parent's outcomes, the last one constrained, are placed ahead of the
    // unchanged leak row.
    ExpectCells({0.5, 0.5, 0.5, 0.5, 0, 1, 0.5, 0.5}, Params(h));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Strengths(h, 0));
    EXPECT_EQ((std::vector<int>{3, 2}), Dims(*Max(h)->GetCpt()));
    EXPECT_EQ(0, Max(h)->GetParentRowOffset(0));
    EXPECT_EQ(kOutOfRange, Max(h)->GetParentRowOffset(1));
}

TEST_F(NoisyMaxTest, AbsorbingEvidenceFoldsTheRowIntoTheLeak) {
    BuildOneParent();
    // Without evidence on the parent there is no row to pick, so the call is refused.
    EXPECT_EQ(kOutOfRange, Max(child)->AbsorbParentEvidence(parent));
    SetEvidence(net, parent, 0);
    ASSERT_EQ(0, Max(child)->AbsorbParentEvidence(parent));
    EXPECT_EQ(0, Max(child)->GetNumberOfParents());
    ExpectCells({0.82, 0.18}, Params(child));
    ExpectCells({0.82, 0.18}, Cpt(child));
}

TEST_F(NoisyMaxTest, MarginalizingWeighsTheRowsByTheParentsDistribution) {
    BuildOneParent();
    SetParams(parent, {0.3, 0.7});
    // The tail of the averaged row is 0.3 x 0.2 + 0.7 x 1 = 0.76, and 0.9 x 0.76 = 0.684 becomes
    // the last cell of the new leak. The parent's block disappears.
    ASSERT_EQ(0, Max(child)->MarginalizeParent(parent));
    // Leak tail (1, .9) times 0.3 x (1, .2) + 0.7 x (1, 1).
    ExpectCells({0.316, 0.684}, Params(child));
    SetEvidence(net, parent, 0);
    EXPECT_EQ(kOutOfRange, Max(child)->MarginalizeParent(parent));
}

TEST_F(NoisyMaxTest, OwnOutcomeEditsKeepTheConstrainedRows) {
    BuildOneParent();
    // The new outcome gets a zero in ordinary rows, but the constrained row has to move its mass
    // to the new last column: (0, 1) becomes (0, 0, 1), not (0, 1, 0).
    ASSERT_EQ(0, Max(child)->AddOutcome("high"));
    ExpectCells({0.8, 0.2, 0, 0, 0, 1, 0.1, 0.9, 0}, Params(child));
    Max(child)->CheckConsistency(1);
    EXPECT_TRUE(Max(child)->IsConsistent());

    // The order lists old positions, so {2, 0, 1} brings the old third outcome to the front. The
    // constrained row does not follow the permutation and keeps its 1 in the last column.
    ASSERT_EQ(0, Max(child)->ChangeOrderOfOutcomes(Ints({2, 0, 1})));
    ExpectCells({0, 0.8, 0.2, 0, 0, 1, 0, 0.1, 0.9}, Params(child));
    EXPECT_STREQ("high", (*Max(child)->GetOutcomesNames())[0]);

    // The other rows are not rescaled: the leak (0, 0.1, 0.9) is simply cut to (0, 0.1).
    ASSERT_EQ(0, Max(child)->RemoveOutcome(2));
    ExpectCells({0, 0.8, 0, 1, 0, 0.1}, Params(child));
    // Two outcomes are the minimum, so the next removal is refused.
    EXPECT_EQ(kOutOfRange, Max(child)->RemoveOutcome(0));
}

// A network that reads the derived table of a node as soon as the node reports a change, as
// an automatic belief update does.
class ReadingNetwork : public KVR_network {
  public:
    // The read comes before the base class handles the event, so the table may be derived while
    // the definition is still in the middle of its edit.
    int OnNodeChanged(int h, int event) override {
        KVR_node* node = GetNode(h);
        if (node && node->GetDefinition()) node->GetDefinition()->GetDefinitionMatrixPointer();
        return KVR_network::OnNodeChanged(h, event);
    }
};

TEST_F(NoisyMaxTest, ATableReadDuringAnOutcomeEditIsNotKept) {
    ReadingNetwork reading;
    int p = reading.AddNode(KVR_noisyMAX::kType, "P");
    int h = reading.AddNode(KVR_noisyMAX::kType, "N");
    auto* d = static_cast<KVR_noisyMAX*>(reading.GetNode(h)->GetDefinition());
    ASSERT_EQ(0, d->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, reading.AddArc(p, h));
    ASSERT_EQ(0, d->SetDefinitionMatrix(Table({3, 3}, {0.5, 0.3, 0.2, 0, 0, 1, 0.2, 0.3, 0.5})));
    // The last column goes; the constrained row is set back to (0, 1) after the event.
    ASSERT_EQ(0, d->RemoveOutcome(2));
    ExpectCells({0.5, 0.3, 0, 1, 0.2, 0.3}, Cells(*d->GetParameters()));
    // First column: tails (0.8, 0.3) times the leak's (0.5, 0.3) give (0.4, 0.09), hence (0.31,
    // 0.09). A table kept from the read during the event would have used the cut row (0, 0) and
    // left zeros in the second column.
    ExpectCells({0.31, 0.09, 0.2, 0.3}, Cells(*d->GetCpt()));
}

TEST_F(NoisyMaxTest, ParentOutcomeEditsFollowTheStrengths) {
    BuildOneParent();
    // Old outcomes 0 and 1 become 1 and 2 and keep their rows. The new outcome 0 enters just
    // before the distinguished row with (0, 1), so it acts like the leak alone until it is given
    // numbers.
    ASSERT_EQ(0, Max(parent)->InsertOutcome(0, "x"));
    EXPECT_EQ((std::vector<int>{1, 0, 2}), Strengths(child, 0));
    ExpectCells({0.8, 0.2, 0, 1, 0, 1, 0.1, 0.9}, Params(child));
    ExpectCells({0.1, 0.9, 0.82, 0.18, 0.1, 0.9}, Cpt(child));

    // The rows stay and only the outcome numbers in the order are renamed: 1 stays 1, 0 becomes 2
    // and 2 becomes 0, which turns {1, 0, 2} into {1, 2, 0}.
    ASSERT_EQ(0, Max(parent)->ChangeOrderOfOutcomes(Ints({2, 1, 0})));
    EXPECT_EQ((std::vector<int>{1, 2, 0}), Strengths(child, 0));
    ExpectCells({0.1, 0.9, 0.82, 0.18, 0.1, 0.9}, Cpt(child));

    // Removing the distinguished outcome makes the row before it distinguished.
    ASSERT_EQ(0, Max(parent)->RemoveOutcome(0));
    EXPECT_EQ((std::vector<int>{0, 1}), Strengths(child, 0));
    ExpectCells({0.8, 0.2, 0, 1, 0.1, 0.9}, Params(child));
    ExpectCells({0.82, 0.18, 0.1, 0.9}, Cpt(child));
}

TEST_F(NoisyMaxTest, BlocksFollowTheParentsThroughReorderAndRemoval) {
    int h = Add("N");
    int a = Add("A");
    int b = Add("B");
    ASSERT_EQ(0, Max(b)->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, net.AddArc(a, h));
    ASSERT_EQ(0, net.AddArc(b, h));
    // Two rows for A, three for B, then the leak.
    SetParams(h, {0.6, 0.4, 0, 1, 0.3, 0.7, 0.2, 0.8, 0, 1, 0.5, 0.5});
    std::vector<double> before = Cpt(h);

    // Whole blocks change places and the leak stays last. Blocks differ in length here, so moving
    // rows by a fixed block size would show up.
    ASSERT_EQ(0, net.ChangeOrderOfParents(h, Ints({1, 0})));
    ExpectCells({0.3, 0.7, 0.2, 0.8, 0, 1, 0.6, 0.4, 0, 1, 0.5, 0.5}, Params(h));
    EXPECT_EQ(b, Max(h)->GetBlockParent(0));
    EXPECT_EQ((std::vector<int>{3, 2, 2}), Dims(*Max(h)->GetCpt()));
    std::vector<double> after = Cpt(h);
    // Column (b = j, a = i) now stands where (a = i, b = j) stood.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(before[static_cast<size_t>((i * 3 + j) * 2 + k)],
                            after[static_cast<size_t>((j * 2 + i) * 2 + k)], 1e-12);

    // Only B's three rows go; the leak is not adjusted for the lost parent.
    ASSERT_EQ(0, net.RemoveArc(b, h));
    ExpectCells({0.6, 0.4, 0, 1, 0.5, 0.5}, Params(h));
    EXPECT_EQ((std::vector<int>{2, 2}), Dims(*Max(h)->GetCpt()));
}

TEST_F(NoisyMaxTest, RefusesParentsWithoutATable) {
    int h = Add("N");
    EXPECT_EQ(kOutOfRange, Max(h)->AddParent(99));
    EXPECT_EQ(kOutOfRange, Max(h)->AddParent(h));  // not in its own parent list
}

TEST_F(NoisyMaxTest, CopiesKeepParametersAndStrengths) {
    BuildOneParent();
    ASSERT_EQ(0, Max(child)->SetParentOutcomeStrengths(0, Ints({1, 0})));
    // The copy is looked up with the same handle, so handles have to survive copying a network.
    KVR_network copy(net);
    auto* d = static_cast<KVR_noisyMAX*>(copy.GetNode(child)->GetDefinition());
    ExpectCells(Params(child), Cells(*d->GetParameters()));
    EXPECT_EQ((std::vector<int>{1, 0}), Items(*d->GetParentOutcomeStrengths(0)));
    ExpectCells({0.1, 0.9, 0.82, 0.18}, Cells(*d->GetCpt()));
}

TEST_F(NoisyMaxTest, SettingTheOutcomeCountResetsTheParameters) {
    int h = Add("N");
    int p = Add("P");
    ASSERT_EQ(0, net.AddArc(p, h));
    // A node with children may not have its outcomes reset; the child h itself has none, so its
    // own count can change.
    EXPECT_EQ(kNodeHasChildren, Max(p)->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, Max(h)->SetNumberOfOutcomes(3));
    ExpectCells({1 / 3.0, 1 / 3.0, 1 / 3.0, 0, 0, 1, 1 / 3.0, 1 / 3.0, 1 / 3.0}, Params(h));
}

// ---- fitting ----

TEST_F(NoisyMaxTest, FitRecoversATableTheModelCanRepresent) {
    int h = Add("N");
    int a = Add("A");
    int b = Add("B");
    ASSERT_EQ(0, Max(h)->SetNumberOfOutcomes(3));
    ASSERT_EQ(0, net.AddArc(a, h));
    ASSERT_EQ(0, net.AddArc(b, h));
    SetParams(h, {0.5, 0.3, 0.2, 0, 0, 1, 0.2, 0.2, 0.6, 0, 0, 1, 0.1, 0.1, 0.8});
    KVR_Dmatrix target = *Max(h)->GetCpt();

    // The generating rows are replaced by uniform ones, so the fit cannot find its answer already
    // stored in the node.
    SetParams(h, {1 / 3.0, 1 / 3.0, 1 / 3.0, 0, 0, 1, 1 / 3.0, 1 / 3.0, 1 / 3.0, 0, 0, 1, 1 / 3.0,
                  1 / 3.0, 1 / 3.0});
    KVR_Dmatrix fitted;
    // The result goes into a separate matrix, and the node changes only when SetDefinitionMatrix
    // installs it.
    ASSERT_EQ(0, Max(h)->FitParametersToCpt(target, fitted, 1.0 / 3, 0.0001));
    ASSERT_EQ(0, Max(h)->SetDefinitionMatrix(fitted));
    ExpectCells(Cells(target), Cpt(h), 1e-3);

    KVR_Dmatrix again;
    // The node now holds the fitted rows instead of the uniform ones, so equal results also show
    // that the fit does not depend on the stored parameters.
    ASSERT_EQ(0, Max(h)->FitParametersToCpt(target, again, 1.0 / 3, 0.0001));
    EXPECT_EQ(Cells(fitted), Cells(again));  // deterministic, bit for bit
    char message[32];
    EXPECT_EQ(0, Max(h)->CheckParameters(fitted, message, 32)) << message;
}

TEST_F(NoisyMaxTest, FitWithoutParentsTakesTheOnlyColumn) {
    int h = Add("N");
    KVR_Dmatrix fitted;
    // With no parents the leak is the whole table, so the column is taken over exactly, hence the
    // zero tolerance.
    ASSERT_EQ(0, Max(h)->FitParametersToCpt(Table({2}, {0.3, 0.7}), fitted, 0.5, 0.0001));
    ExpectCells({0.3, 0.7}, Cells(fitted), 0.0);
    EXPECT_EQ(kOutOfRange,
              Max(h)->FitParametersToCpt(Table({3}, {0.3, 0.3, 0.4}), fitted, 0.5, 0.0001));
}

TEST_F(NoisyMaxTest, TrialsLeaveTheParametersAsTheyWere) {
    BuildOneParent();
    KVR_Dmatrix target = *Max(child)->GetCpt();
    KVR_Dmatrix params = *Max(child)->GetParameters();
    // These parameters produced the target, so a zero step leaves a distance of 0 and a real step
    // makes it worse.
    EXPECT_DOUBLE_EQ(0.0, Max(child)->TryStep(params, target, 0, 0.0));
    EXPECT_GT(Max(child)->TryStep(params, target, 0, 0.1), 0.0);
    ExpectCells({0.8, 0.2, 0, 1, 0.1, 0.9}, Cells(params), 0.0);
    // A negative value marks tables of different shapes, since a real distance cannot fall below
    // 0.
    EXPECT_EQ(-1.0, KVR_noisyMAX::CptDistance(Table({2}, {1, 0}), Table({3}, {1, 0, 0})));
}

}  // namespace

namespace {

// Conversions through the node's type change, between a CPT and a noisy-MAX.
class NoisyMaxConversionTest : public ::testing::Test {
  protected:
    // A three-outcome CPT C over two binary CPT parents, holding the table of the noisy-MAX
    // parameters A0 (0.5, 0.3, 0.2), B0 (0.2, 0.2, 0.6), leak (0.1, 0.1, 0.8).
    int BuildCpt(KVR_network& net) {
        int a = net.AddNode(18, "A");
        int b = net.AddNode(18, "B");
        int c = net.AddNode(18, "C");
        // EXPECT is used because ASSERT needs a function returning void, and this one returns the
        // handle.
        EXPECT_EQ(0, net.GetNode(c)->GetDefinition()->SetNumberOfOutcomes(3));
        EXPECT_EQ(0, net.AddArc(a, c));
        EXPECT_EQ(0, net.AddArc(b, c));
        KVR_Dmatrix& m = *net.GetNode(c)->GetDefinition()->GetDefinitionMatrixPointer();
        std::vector<double> cells = kTable;
        for (size_t i = 0; i < cells.size(); ++i) m[static_cast<int>(i)] = cells[i];
        return c;
    }
    // C's outcome runs fastest, then B, then A. The third column (A = 1, B = 0) is B0's tails (1,
    // 0.8, 0.6) times the leak's (1, 0.9, 0.8), or (1, 0.72, 0.48), giving (0.28, 0.24, 0.48).
    const std::vector<double> kTable = {0.64, 0.264, 0.096, 0.55, 0.29, 0.16,
                                        0.28, 0.24,  0.48,  0.1,  0.1,  0.8};
    ScopedDefinitionTypes types;
};

TEST_F(NoisyMaxConversionTest, ACptBecomesFittedParameters) {
    KVR_network first, second;
    int c = BuildCpt(first);
    // Both networks are built by the same calls, so the handle c serves for either one.
    BuildCpt(second);
    ASSERT_EQ(0, first.GetNode(c)->ChangeType(KVR_noisyMAX::kType));
    ASSERT_EQ(0, second.GetNode(c)->ChangeType(KVR_noisyMAX::kType));
    auto* max = static_cast<KVR_noisyMAX*>(first.GetNode(c)->GetDefinition());
    // The fit is approximate: the derived table has to match within 1e-3, while the parameters
    // behind it are allowed 1e-2.
    ExpectCells(kTable, Cells(*max->GetCpt()), 1e-3);
    ExpectCells({0.5, 0.3, 0.2, 0, 0, 1, 0.2, 0.2, 0.6, 0, 0, 1, 0.1, 0.1, 0.8},
                Cells(*max->GetParameters()), 1e-2);
    auto* other = static_cast<KVR_noisyMAX*>(second.GetNode(c)->GetDefinition());
    EXPECT_EQ(Cells(*max->GetParameters()), Cells(*other->GetParameters()));
    max->CheckConsistency(1);
    EXPECT_TRUE(max->IsConsistent());

    // And back: the CPT takes the derived table.
    std::vector<double> derived = Cells(*max->GetCpt());
    // The derived cells were saved above because the type change replaces the definition that max
    // points to.
    ASSERT_EQ(0, first.GetNode(c)->ChangeType(18));
    ExpectCells(derived, Cells(*first.GetNode(c)->GetDefinition()->GetDefinitionMatrixPointer()));
}

TEST_F(NoisyMaxConversionTest, AParentThatBecomesAUtilityLosesItsBlock) {
    KVR_network net;
    int c = BuildCpt(net);
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(KVR_noisyMAX::kType));
    int a = net.FindNode("A");
    ASSERT_EQ(0, net.GetNode(a)->ChangeType(8));
    auto* max = static_cast<KVR_noisyMAX*>(net.GetNode(c)->GetDefinition());
    EXPECT_EQ(1, net.NumberOfParents(c));
    EXPECT_EQ(1, max->GetNumberOfParents());
    // B's two outcomes by C's three remain, and the parameters keep B's two rows plus the leak,
    // three in all.
    EXPECT_EQ((std::vector<int>{2, 3}), Dims(*max->GetCpt()));
    EXPECT_EQ(3, max->GetParameters()->GetSizeOfDimension(0));
}

}  // namespace
