// Coupled components: Newton's method over the members of a set of simultaneous equations,
// its failures, and the elimination under it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "inference/continuous/coupled_components.h"
#include "inference/continuous/equation_network.h"
#include "tests/inference/continuous/equation_fixture.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

// Substituting a gives b = 2b - 3, so b = 3 and a = 6. The same pair is solved three ways: by
// Newton's method directly, as a component, and by the network's update.
TEST_F(EquationNetworkTest, TwoLinearEquationsMeetInOneStep) {
    int a = Coupled("a", {"b"}, "a = 2 * b");
    int b = Coupled("b", {"a"}, "b = a - 3");
    KVR_equationSolver solver(&net);
    // The residuals are linear: the first iteration lands on the solution, the second only
    // confirms it.
    std::vector<double> x{0.0, 0.0}, F(2);
    // x holds the starting point on the way in and the solution on the way out, in the order of
    // the member list: x[0] is a, x[1] is b. The last argument, the known values, is empty as
    // neither has a parent outside the pair.
    ASSERT_EQ(0, solver.NewtonSolve(x.data(), F.data(), 2, 1e-6, 1, {a, b}, {}));
    EXPECT_NEAR(6.0, x[0], 1e-6);
    EXPECT_NEAR(3.0, x[1], 1e-6);

    vorne::EquationValueMap solved;
    // Naming one member is enough: the map receives the values of the whole component.
    ASSERT_EQ(0, solver.SolveComponent(b, {}, solved));
    ASSERT_EQ(2u, solved.size());
    EXPECT_NEAR(6.0, solved["a"], 1e-9);
    EXPECT_NEAR(3.0, solved["b"], 1e-9);

    EXPECT_EQ(0, net.UpdateBeliefs());
    EXPECT_NEAR(6.0, Mean(a), 1e-9);
    EXPECT_NEAR(3.0, Mean(b), 1e-9);
    EXPECT_TRUE(Valid(a));
    EXPECT_TRUE(Valid(b));
    EXPECT_EQ(0.0, Deviation(b));
}

TEST_F(EquationNetworkTest, SingleNonlinearEquations) {
    struct Case {
        const char* text;
        double root;
    };
    // The roots are rounded to seven digits, which the tolerance below must cover: 1.414214 lies
    // 4.4e-7 above the square root of 2, inside 5e-7. The second equation also has a negative
    // root; the positive one is expected.
    const Case cases[] = {{"x = Cos(x)", 0.7390851}, {"x * x = 2", 1.414214}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EquationNet t;
        int x = t.Coupled("x", {}, k.text);
        EXPECT_EQ(0, t.net.UpdateBeliefs());
        EXPECT_NEAR(k.root, t.Mean(x), 5e-7);
    }
}

// p is an ordinary parent joined by an arc, not a coupled name. Its value 4 enters the solve as a
// constant, which leaves s * s = 4.
TEST_F(EquationNetworkTest, ParentsComeFromTheKnownValues) {
    int p = Equation("p", "p = 4");
    int s = Coupled("s", {}, "s * s = p", {p});
    EXPECT_EQ(0, net.UpdateBeliefs());
    EXPECT_NEAR(2.0, Mean(s), 1e-6);
}

TEST_F(EquationNetworkTest, ComponentFailures) {
    const std::string scc = "-2 Faile in computing SCC.";
    const std::string newton = "-2 Faile in solving nonlinear quations.";
    struct Case {
        const char* name;
        void (*build)(EquationNet&);
        std::vector<std::string> log;
    };
    // The log runs from the inside out: when Newton's method fails, its line precedes the
    // component's; the last two cases fail before it and log one line. "1 = 1" does not change
    // with s, so there is no slope to follow. s = Sqrt(s - 5) would need s * s - s + 5 = 0, which
    // has no real root.
    const Case cases[] = {
        {"a member that occurs in no equation",
         [](EquationNet& t) { t.Coupled("s", {}, "1 = 1"); }, {newton, scc}},
        {"a residual that is not finite",
         [](EquationNet& t) { t.Coupled("s", {}, "s = Sqrt(s - 5)"); }, {newton, scc}},
        {"a coupled name of no node",
         [](EquationNet& t) { t.Coupled("s", {"zz"}, "s = zz"); }, {scc}},
        // a is solved first, before b's parent p has a value.
        {"a member's parent not yet known",
         [](EquationNet& t) {
             int a = t.Coupled("a", {"b"}, "a = b");
             (void)a;
             // Built by hand and not with Coupled, because p has to be added after b. The steps
             // keep Coupled's order: arc, coupled names, equation.
             int b = t.net.AddNode(kTypeEquationScc, "b");
             int p = t.Equation("p", "p = 1");
             ASSERT_EQ(0, t.net.AddArc(p, b));
             ASSERT_EQ(0, t.Scc(b)->SetSccVariables({"a"}));
             ASSERT_EQ(0, t.Scc(b)->SetEquation("b = a + p"));
         },
         {scc}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EquationNet t;
        k.build(t);
        // Created after the build, so that the comparison is about the update alone.
        LogWatch log;
        EXPECT_EQ(kOutOfRange, t.net.UpdateBeliefs());
        EXPECT_EQ(k.log, log.Lines());
        // FindNode is negative for an unknown name; the last case has no s, and its a is checked
        // instead.
        int s = t.net.FindNode("s") >= 0 ? t.net.FindNode("s") : t.net.FindNode("a");
        EXPECT_FALSE(t.Valid(s));
    }
}

TEST(SolveLinearSystem, PivotsOnlyAgainstZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> matrix;  // row by row
        std::vector<double> b;
        int status;
        std::vector<double> x;
    };
    // Worked by hand: 2x + y = 3 and x + 3y = 5 give 0.8 and 1.4. In the third system the second
    // unknown has no coefficient at all; the solve fails and x keeps its -9 marks, so nothing was
    // written.
    const Case cases[] = {
        {"no exchange", {2, 1, 1, 3}, {3, 5}, 0, {0.8, 1.4}},
        {"zero pivot exchanged", {0, 1, 2, 0}, {3, 4}, 0, {2, 3}},
        {"zero column", {1, 0, 2, 0}, {1, 2}, kOutOfRange, {-9, -9}},
        {"nothing to solve", {}, {}, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int n = static_cast<int>(k.b.size());
        std::vector<double> cells = k.matrix, b = k.b, x(k.b.size(), -9.0);
        std::vector<double*> rows;
        // The solver takes pointers to rows, here into one flat vector that must not grow
        // afterwards. With n = 0 the loop never touches the empty vector.
        for (int i = 0; i < n; ++i) rows.push_back(&cells[static_cast<size_t>(i * n)]);
        EXPECT_EQ(k.status, vorne::SolveLinearSystem(rows.data(), b.data(), x.data(), n));
        for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(k.x[i], x[i], 1e-12);
    }
    // A NaN is a pivot like any other: the solve goes through and answers NaN.
    std::vector<double> cells{0, 1, nan, 0}, b{1, 1}, x(2);
    // The first pivot is 0, so the row starting with NaN has to be exchanged in. A test such as
    // "greater than 0" is false for NaN and would report a zero column instead.
    double* rows[] = {&cells[0], &cells[2]};
    EXPECT_EQ(0, vorne::SolveLinearSystem(rows, b.data(), x.data(), 2));
    EXPECT_TRUE(std::isnan(x[0]));
}

}  // namespace
}  // namespace vorne_test
