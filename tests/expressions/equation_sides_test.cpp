/*
 * Checks how equation text becomes a left and a right expression tree, and how those trees are
 * then moved, renamed, copied and solved for one variable. Structure is compared through the
 * printed text, which drops spaces and keeps the parentheses the meaning needs. Solutions are also
 * checked by value: they are put back into a copy taken before solving, because solving rewrites
 * the equation in place. The last two tests are about size, running very deep trees on a small
 * stack and a huge expansion under a memory limit.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>

#include "tests/expressions/expression_helpers.h"
#include "tests/support/small_stack.h"

namespace {

using vorne_test::Repeat;
using vorne_test::RunOnSmallStack;
using vorne_test::Signed;
using vorne_test::ValueOf;
using vorne_test::Values;

std::string TextOf(const KVR_equationSides& sides) {
    std::string out;
    sides.WriteText(out);
    return out;
}

// A parse failure is reported but does not stop the test, since ASSERT cannot be used in a
// function that returns a value; the caller then goes on with whatever sides are left.
KVR_equationSides Parsed(const std::string& text) {
    KVR_equationSides sides;
    std::string error;
    EXPECT_EQ(sides.Parse(text, nullptr, &error), kNoError) << text << ": " << error;
    return sides;
}

TEST(EquationSides, ParseSplitsTheTopLevelEquation) {
    KVR_equationSides sides = Parsed("y = a + 2*b");
    EXPECT_EQ(Signed(*sides.GetLeft()), "y");
    EXPECT_EQ(Signed(*sides.GetRight()), "a+2*b");
    EXPECT_FALSE(sides.IsNondeterministic());
    EXPECT_EQ(TextOf(sides), "y=a+2*b");
    EXPECT_TRUE(Parsed("y = Normal(x, 1)").IsNondeterministic());
    EXPECT_TRUE(Parsed("Uniform(0, 1) = y").IsNondeterministic());
    // Only the outermost equals sign splits the equation; one inside parentheses stays an operator
    // within its side.
    EXPECT_EQ(TextOf(Parsed("y = (a = b)")), "y=(a=b)");

    std::string error;
    int position = -1;
    // The object still holds the equation parsed above. A failed parse must not leave those old
    // trees behind, so both sides are expected to be null afterwards.
    EXPECT_EQ(sides.Parse("a + b", &position, &error), -3);
    EXPECT_EQ(error, "Toplevel '=' sign missing in equation");
    EXPECT_FALSE(sides.GetLeft());
    EXPECT_FALSE(sides.GetRight());
    EXPECT_EQ(sides.Parse("a =", &position, &error), -2);
    EXPECT_EQ(error, "Factor expected");
    EXPECT_EQ(position, 3);
    EXPECT_EQ(sides.Parse("a = b", nullptr, nullptr), 0);
    // This text has no equals sign either, but the syntax error is reported first: -2, not the -3
    // that a complete expression without the sign gives.
    EXPECT_EQ(sides.Parse("a +", nullptr, nullptr), -2);
    EXPECT_EQ(sides.Parse("a", nullptr, nullptr), -3);
}

TEST(EquationSides, SolveForIsolatesTheVariable) {
    struct Case {
        const char* equation;
        const char* variable;
        const char* right;  // null: not solvable
        Values point;       // the other variables; the solution must satisfy the equation
    };
    // The points lie where the inverse is defined, such as y - 1 = 0.5 for Asin. In the expected
    // text a leading minus binds tighter than the power: for y = -4, -y^0.5 is 4^0.5 = 2, and
    // -(2^2) gives -4 back. The null rows include x + x, because repeated occurrences are not
    // gathered into 2*x.
    const Case cases[] = {
        {"y = 2*x + 3", "x", "0.5*y-1.5", {{"y", 7}}},
        {"y = Sqrt(x)", "x", "Sqr(y)", {{"y", 3}}},
        {"y = Log(x, 2)", "x", "2^y", {{"y", 5}}},
        {"y = Log(2, x)", "x", "2^(1/y)", {{"y", 0.5}}},
        {"y = -Exp(x)", "x", "Ln(-y)", {{"y", -2}}},
        {"y = -(x^2)", "x", "-y^0.5", {{"y", -4}}},
        {"y = x^3", "x", "y^0.3333333333333333", {{"y", 8}}},
        {"y = 2^x", "x", "Ln(y)/Ln(2)", {{"y", 8}}},
        {"y = Sin(x) + 1", "x", "Asin(y-1)", {{"y", 1.5}}},
        {"y = 3 - x", "x", "3-y", {{"y", 1}}},
        {"y = 6 / x", "x", "6/y", {{"y", 4}}},
        {"2*x = y", "x", "0.5*y", {{"y", 4}}},
        {"-x = y", "x", "-y", {{"y", 4}}},
        {"y = Tan(Pow10(x) * z)", "x", "Log10(Atan(y)/z)", {{"y", 0.5}, {"z", 0.25}}},
        {"y = x*x", "x", nullptr, {}},
        {"y = x + x", "x", nullptr, {}},
        {"y = Abs(x)", "x", nullptr, {}},
        {"y = If(x, 1, 2)", "x", nullptr, {}},
        {"y = x < 2", "x", nullptr, {}},
        {"y = Normal(x, 1)", "x", nullptr, {}},
        {"y = z", "x", nullptr, {}},
    };
    for (const Case& c : cases) {
        KVR_equationSides sides = Parsed(c.equation);
        const KVR_equationSides original = sides;
        const int status = sides.SolveFor(c.variable);
        if (!c.right) {
            EXPECT_EQ(status, -2) << c.equation;
            continue;
        }
        ASSERT_EQ(status, 0) << c.equation;
        EXPECT_EQ(Signed(*sides.GetLeft()), c.variable);
        EXPECT_EQ(Signed(*sides.GetRight()), c.right) << c.equation;
        // The solution satisfies the equation it came from.
        const double x = ValueOf(*sides.GetRight(), c.point);
        KVR_equationSides check = original;
        for (const auto& [name, value] : c.point) check.SetVariableValue(name, value);
        check.SetVariableValue(c.variable, x);
        EXPECT_NEAR(KVR_SignedValue(*check.GetLeft()), KVR_SignedValue(*check.GetRight()), 1e-9)
            << c.equation;
    }
}

TEST(EquationSides, MovesEitherSideAcrossWithoutSimplifying) {
    KVR_equationSides sides = Parsed("a + b = c - d");
    KVR_equationSides other = sides;
    // The moved side is subtracted as a whole, so it needs parentheses: without them the sign of d
    // would be wrong. A zero stays behind on the side it left.
    sides.MoveRightToLeft();
    EXPECT_EQ(TextOf(sides), "a+b-(c-d)=0");
    other.MoveLeftToRight();
    EXPECT_EQ(TextOf(other), "0=c-d-(a+b)");
    KVR_equationSides empty;
    empty.MoveLeftToRight();
    EXPECT_EQ(TextOf(empty), "0=0-0");
}

TEST(EquationSides, DefaultFormTermsVariablesAndCopies) {
    KVR_equationSides sides;
    EXPECT_EQ(TextOf(sides), "=");
    EXPECT_EQ(sides.SolveFor("x"), -2);
    EXPECT_EQ(sides.Isolate("x"), -2);
    sides.SetDefaultForm("n", {"a", "b"});
    EXPECT_EQ(TextOf(sides), "n=a+b");
    sides.SetDefaultForm("n", {});
    EXPECT_EQ(TextOf(sides), "n=0");
    // A right side that is just 0 is replaced by the first variable rather than extended to 0+a.
    sides.AddVariableToRight("a");
    EXPECT_EQ(TextOf(sides), "n=a");
    sides.AddVariableToRight("b");
    EXPECT_EQ(TextOf(sides), "n=a+b");
    sides.RenameVariable("a", "c");
    EXPECT_EQ(TextOf(sides), "n=c+b");

    KVR_equationSides model = Parsed("y = a + y*Normal(b, 1)");
    // The old content of the vector must be discarded. Each name comes once, in order of first
    // appearance, including those inside a distribution.
    std::vector<std::string> names{"stale"};
    model.CollectVariables(names);
    EXPECT_EQ(names, (std::vector<std::string>{"y", "a", "b"}));

    KVR_equationSides copy(model);
    // The alias makes the next line a self-assignment, which must leave the trees intact.
    const KVR_equationSides& same = copy;
    copy = same;
    model.RenameVariable("a", "q");
    EXPECT_EQ(TextOf(copy), "y=a+y*Normal(b,1)");
    EXPECT_TRUE(copy.IsNondeterministic());
    copy.SetVariableValue("y", 2);
    EXPECT_EQ(KVR_SignedValue(*copy.GetLeft()), 2);
    copy = sides;
    EXPECT_FALSE(copy.IsNondeterministic());
    EXPECT_EQ(TextOf(copy), "n=c+b");
}

// Every walk over the deepest trees the parser takes, on a stack of 1 MB.
TEST(EquationSides, DeepestTreesFitASmallStack) {
    // Rows that nest several constructs per repeat use fewer repeats: 499 times a parenthesis and
    // a product, or 333 times a minus, a parenthesis and a sum, come to about the 998 of the
    // single ones.
    const std::string texts[] = {
        "y=" + Repeat("x+", 998) + "x",
        "y=" + Repeat("Sqrt(", 998) + "x" + Repeat(")", 998),
        "y=" + Repeat("(2*", 499) + "x" + Repeat(")", 499),
        "y=" + Repeat("-(1+", 333) + "x" + Repeat(")", 333),
        "y=" + Repeat("(1-x)*", 997) + "x",
    };
    for (const std::string& text : texts) {
        RunOnSmallStack(
            [&text] {
                // The trees are local to the lambda, so their destruction also has to fit the
                // small stack.
                KVR_equationSides sides;
                ASSERT_EQ(sides.Parse(text, nullptr, nullptr), 0) << text.substr(0, 20);
                KVR_equationSides copy = sides;
                std::string printed;
                copy.WriteText(printed);
                copy.SetVariableValue("x", 0.5);
                (void)KVR_SignedValue(*copy.GetRight());
                std::vector<KVR_expressionPtr*> distributions;
                KVR_expressionPtr right = copy.GetRight()->Clone();
                right->CollectDistributions(&right, distributions);
                EXPECT_TRUE(right->IsDeterministic());
                vorne::SimplifyRepeatedly(right);
                // The status is ignored because x occurs once in some texts and many times in
                // others; what matters here is the stack used.
                copy.SolveFor("x");
                copy.MoveLeftToRight();
                copy.WriteText(printed);
            },
            1 << 20);
    }
}

// y = (a0+b0)*...*(a39+b39) + x solved for x: the right side expands under the bounds and
// keeps its value, well inside a limited address space. Exits with 0 when all holds.
void SolveTheBlowUpEquation() {
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves terabytes of shadow memory: no address limit there.
    rlimit limit{1024L << 20, 1024L << 20};
    setrlimit(RLIMIT_AS, &limit);
#endif
    std::string text = "y = (a0+b0)";
    // Multiplying out 40 factors of two terms each would give 2^40 products, about 10^12, so the
    // expansion has to stop early.
    for (int i = 1; i < 40; ++i) text += "*(a" + std::to_string(i) + "+b" + std::to_string(i) + ")";
    KVR_equationSides sides = Parsed(text + " + x");
    if (sides.SolveFor("x") != 0) std::exit(1);
    long nodes = 0;
    int depth = 0;
    vorne::MeasureTree(*sides.GetRight(), 1L << 30, nodes, depth);
    if (nodes > 3 * vorne::kMaxSimplifiedNodes) std::exit(2);
    Values point{{"y", 3}};
    // Factor i is 0.5 + 0.5 + 0.01 * i = 1 + 0.01 * i, so the solution must equal 3 minus the
    // product of these.
    double product = 1;
    for (int i = 0; i < 40; ++i) {
        point["a" + std::to_string(i)] = 0.5;
        point["b" + std::to_string(i)] = 0.5 + 0.01 * i;
        product *= 1 + 0.01 * i;
    }
    double x = ValueOf(*sides.GetRight(), point);
    std::exit(std::fabs(x - (3 - product)) < 1e-9 * product ? 0 : 3);
}

// The address limit holds for a whole process, so the work runs in the child that EXPECT_EXIT
// starts. Exit code 1 means not solved, 2 too many nodes and 3 a wrong value.
TEST(EquationSides, TheBlowUpEquationStaysBounded) {
    EXPECT_EXIT(SolveTheBlowUpEquation(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
