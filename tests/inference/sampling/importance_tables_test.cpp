// The start tables of adaptive importance sampling and the cut-off of the propagated ones, on
// a node X that is an ancestor of evidence: X -> E, E observed.
#include <gtest/gtest.h>

#include <numeric>

#include "inference/sampling/adaptive.h"
#include "tests/inference/sampling/sampling_fixture.h"

namespace vorne_test {
namespace {

// Exercises two operations on the importance table of a node with an observed child: the heuristic
// start and the epsilon cut-off. The constructor builds the net, decomposes it into its single
// component, and stacks a relevance view and an initialized sample net on top. Each test then runs
// an operation on index 0 and reads the table back through X(). E's cells are all 0.5, so its
// evidence favours no outcome of X.
class ImportanceTables {
  public:
    // X with the prior given; E's table allows its evidence under every outcome of X.
    explicit ImportanceTables(std::vector<double> prior, KVR_episParams params = {}) {
        int n = static_cast<int>(prior.size());
        EXPECT_EQ(0, s.net.SetEpisParams(params));
        int x = s.Node("X", n, {}, prior);
        s.Node("E", 2, {x}, std::vector<double>(static_cast<size_t>(2 * n), 0.5));
        EXPECT_EQ(0, s.Value(s.net.FindNode("E"))->SetEvidence(1));
        components = RelevanceDecompose(s.net, true, true);
        EXPECT_EQ(1, components->GetCount());
        view.reset(new RelevanceView(components->Get(0)));
        net.reset(new SampleNet(view.get()));
        EXPECT_EQ(0, net->Initialize());
        EXPECT_TRUE(X().learn);
        EXPECT_FALSE(net->GetNode(1).learn) << "evidence itself learns nothing";
    }
    SampleNode& X() { return net->GetNode(0); }

    // Declaration order matters: view points into components and net into view, and members are
    // destroyed in reverse order, so each goes before what it was built from.
    SamplingNet s;
    std::unique_ptr<RelevanceComponentList> components;
    std::unique_ptr<RelevanceView> view;
    std::unique_ptr<SampleNet> net;
};

// The divisor counts the zeros, so they must be distinct and fewer than n. Uniform(21, {20}) gives
// twenty entries of 0.05 and a last entry of 0.
std::vector<double> Uniform(int n, const std::vector<int>& zeros) {
    std::vector<double> row(static_cast<size_t>(n), 1.0 / (n - static_cast<int>(zeros.size())));
    for (int z : zeros) row[static_cast<size_t>(z)] = 0.0;
    return row;
}

TEST(ImportanceTablesTest, TheHeuristicStartRaisesSmallEntriesToTheCutoffOfTheOutcomeCount) {
    std::vector<double> wide(21, 0.049), wideExpected = Uniform(21, {20});
    wide[0] = 0.02;
    wide[20] = 0.0;
    // Closes the row to a sum of 1: 0.02 and eighteen entries of 0.049 make 0.902, which leaves
    // 0.098 here.
    wide[1] = 1.0 - std::accumulate(wide.begin() + 2, wide.end(), 0.02);
    struct Case {
        const char* what;
        std::vector<double> prior;
        bool uniform;
        std::vector<double> expected;
    } cases[] = {
        {"4 outcomes: cut-off 0.1, the mass from the largest, the zero kept",
         {0.95, 0.03, 0.02, 0},
         false,
         {0.8, 0.1, 0.1, 0}},
        {"ties: the first largest gives", {0.49, 0.49, 0.02}, false, {0.41, 0.49, 0.1}},
        {"6 outcomes: cut-off 0.04",
         {0.9, 0.05, 0.03, 0.01, 0.01, 0},
         false,
         {0.83, 0.05, 0.04, 0.04, 0.04, 0}},
        {"20 outcomes: cut-off 0.0025", std::vector<double>(20, 0.05), false,
         std::vector<double>(20, 0.05)},
        {"21 outcomes: uniform over the possible", wide, false, wideExpected},
        {"the uniform rule asked for", {0.7, 0.3, 0}, true, {0.5, 0.5, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ImportanceTables t(k.prior);
        t.net->InitHeuristicImportance(0, k.uniform);
        ExpectNear(k.expected, t.X().importance, 1e-12);
    }
}

// Entries above epsilon give in proportion to their excess over it, not to their size. With five
// outcomes and epsilon 0.006, the raises total 0.0177. A share by size would push 0.0061 down to
// about 0.00599, below the cut-off; a share by excess takes only about 0.000002 from it.
TEST(ImportanceTablesTest, TheCutoffTakesTheRaisedMassFromTheLargeEntriesInProportion) {
    KVR_episParams coarse;
    // Three outcomes at 0.4 would need a mass of 1.2, so no distribution can satisfy the cut-off.
    // The row {0.5, 0.3, 0.2} lacks 0.3 and has only 0.1 to spare.
    coarse.eps1 = 0.4;
    std::vector<double> wide(25, 0.04);
    wide[0] = 0.00001;
    wide[1] = 1.0 - 22 * 0.04 - 0.00001;
    wide[2] = 0.0;
    struct Case {
        const char* what;
        std::vector<double> row;
        KVR_episParams params;
        bool uniform;
        std::vector<double> expected;  // empty: checked by the invariants only
    } cases[] = {
        {"2 outcomes: eps1", {0.999, 0.001}, {}, false, {0.994, 0.006}},
        {"nothing below epsilon", {0.5, 0.5}, {}, false, {0.5, 0.5}},
        {"a zero stays", {0.995, 0.005, 0}, {}, false, {0.994, 0.006, 0}},
        {"5 outcomes (numstates1): eps1, no entry falls below it",
         {0.9936, 0.0061, 0.0001, 0.0001, 0.0001},
         {},
         false,
         {}},
        {"6 outcomes: eps2",
         {0.99495, 0.005, 0.00005, 0, 0, 0},
         {},
         false,
         {0.99495 - 0.00005 * 0.99485 / 0.99975, 0.005 - 0.00005 * 0.0049 / 0.99975, 0.0001, 0, 0,
          0}},
        {"25 outcomes: eps4", wide, {}, false, {}},
        {"a row that cannot give the mass becomes uniform",
         {0.5, 0.3, 0.2},
         coarse,
         false,
         {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {"the uniform flag", {0.7, 0.3, 0}, {}, true, {0.5, 0.5, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ImportanceTables t(k.row, k.params);
        // Sets the input directly, so that the cut-off works on this row and not on whatever
        // Initialize prepared.
        t.X().importance = k.row;
        t.net->ApplyImportanceCutoff(0, k.uniform);
        const std::vector<double>& q = t.X().importance;
        EXPECT_NEAR(1.0, std::accumulate(q.begin(), q.end(), 0.0), 1e-12);
        int n = static_cast<int>(q.size());
        double epsilon = n <= 5 ? k.params.eps1 : n <= 8 ? k.params.eps2 : k.params.eps4;
        for (int i = 0; i < n; ++i) {
            if (k.row[static_cast<size_t>(i)] == 0.0) {
                EXPECT_EQ(0.0, q[static_cast<size_t>(i)]) << i;
            } else if (!k.uniform && k.expected.empty()) {
                // No tolerance here: a raised entry must not end even a rounding error below
                // epsilon. Only the rows of 5 and 25 outcomes come this way, as the others list
                // their expected values.
                EXPECT_GE(q[static_cast<size_t>(i)], epsilon) << i;
            }
        }
        if (!k.expected.empty()) ExpectNear(k.expected, q, 1e-12);
    }
}

TEST(ImportanceTablesTest, NodesOutsideTheAncestorsOfEvidenceKeepTheirPotential) {
    ImportanceTables t({0.99, 0.01});
    // Initialize marked X as learning because of its observed child, so the flag is cleared by
    // hand. Tolerance 0 below then demands that both calls leave the row untouched.
    t.X().learn = false;
    t.net->InitHeuristicImportance(0, false);
    t.net->ApplyImportanceCutoff(0, false);
    ExpectNear({0.99, 0.01}, t.X().importance, 0);
}

}  // namespace
}  // namespace vorne_test
