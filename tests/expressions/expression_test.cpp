/*
 * Checks expression trees from the outside: how they print, what they evaluate to, and what the
 * walks over them, the clones and the small builders return. Trees mostly come from MustParse, get
 * values by variable name, and are then compared by their signed text or signed value. A sign is
 * kept on a node apart from its value, so printing and evaluation go through the signed helpers
 * wherever a minus matters. The numeric type codes and priorities are pinned as plain numbers at
 * the end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "tests/expressions/expression_helpers.h"

namespace {

using vorne_test::MustParse;
using vorne_test::Signed;
using vorne_test::ValueOf;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each text is parsed, printed, parsed again and printed again; the second print has to equal the
// first, so a missing parenthesis that regroups the tree would show up as a different text.
TEST(ExpressionText, PrintsTheFewestParenthesesThatReadBack) {
    struct Case {
        const char* text;
        const char* printed;
    };
    // A leading minus belongs to the factor right after it. So "-(a+b)*c" is a negated sum times c
    // and prints as "(-(a+b))*c", while "-x^2" negates x before the power and differs from
    // "-(x^2)". Two signs cancel, as in "--x". Parentheses stay where the default left grouping
    // would change the tree: "a-(b-c)" keeps them and "(a-b)-c" loses them.
    const Case cases[] = {
        {"a-(b-c)", "a-(b-c)"},
        {"(a-b)-c", "a-b-c"},
        {"a^(b^c)", "a^(b^c)"},
        {"a^b^c", "a^b^c"},
        {"-(a+b)*c", "(-(a+b))*c"},
        {"-x", "-x"},
        {"-(a+b)", "-(a+b)"},
        {"--x", "x"},
        {"-x^2", "-x^2"},
        {"-(x^2)", "-(x^2)"},
        {"2^-1", "2^-1"},
        {"a+b*c", "a+b*c"},
        {"(a+b)*c", "(a+b)*c"},
        {"a/(b*c)", "a/(b*c)"},
        {"a=b=c", "a=b=c"},
        {"a=(b=c)", "a=(b=c)"},
        {"a<b=c", "a<b=c"},
        {"a<>b", "a<>b"},
        {"a <= b", "a<=b"},
        {"a>=b", "a>=b"},
        {"Pi()", "Pi()"},
        {"sqrt( x )", "Sqrt(x)"},
        {"Sum(x, -y, 2*z, -(a+b))", "Sum(x,-y,2*z,-(a+b))"},
        {"a ? b : c ? d : e", "a ? b : c ? d : e"},
        {"(a ? b : c) ? d : e", "(a ? b : c) ? d : e"},
        {"a ? b ? c : d : e", "a ? b ? c : d : e"},
        {"-(a ? b : c)", "-(a ? b : c)"},
        {"(a ? b : c) + 1", "(a ? b : c)+1"},
        {"2.5E-3 + .5 + 1e5 + 1.", "0.0025+0.5+100000+1"},
        {"1e20", "1e+20"},
        {"1e-999", "0"},
    };
    for (const Case& c : cases) {
        KVR_expressionPtr tree = MustParse(c.text);
        ASSERT_TRUE(tree);
        const std::string printed = Signed(*tree);
        EXPECT_EQ(printed, c.printed) << c.text;
        // The printed text is the same tree again.
        KVR_expressionPtr again = MustParse(printed);
        ASSERT_TRUE(again);
        EXPECT_EQ(Signed(*again), printed);
    }
}

TEST(ExpressionText, NumbersReadBackToTheSameDouble) {
    struct Case {
        double value;
        const char* printed;
    };
    // Neighbouring subnormal doubles lie about 4.94066e-324 apart, so six digits are enough to
    // single out 1e-320 as 9.99989e-321, while 1/3 needs sixteen. Infinities and NaN print as
    // parenthesized divisions, which evaluate back to the same kind of value and stay one operand
    // inside a larger text.
    const Case cases[] = {
        {0.5, "0.5"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1, "0.1"},
        {123456789.0, "123456789"},
        {1e-300, "1e-300"},
        {5e-324, "4.94066e-324"},
        {1e-320, "9.99989e-321"},
        {-0.25, "-0.25"},
        {kInf, "(1/0)"},
        {-kInf, "(-1/0)"},
        {kNaN, "(0/0)"},
    };
    for (const Case& c : cases) {
        KVR_constant constant(c.value);
        EXPECT_EQ(Signed(constant), c.printed);
    }
    // A literal too large for a double reads as infinity, so it prints in the division form too.
    EXPECT_EQ(Signed(*MustParse("1e999")), "(1/0)");
    EXPECT_EQ(ValueOf("(1/0)"), kInf);
    // Any finite double: its text parses back to the same bits' value.
    std::mt19937_64 bits(7);
    for (int i = 0; i < 2000; ++i) {
        double value;
        uint64_t word = bits();
        // Copying the bytes turns a random 64-bit word into a double with those bits, which covers
        // exponents of all sizes; a cast would convert the number instead.
        std::memcpy(&value, &word, sizeof value);
        // Words whose exponent bits are all ones are infinities or NaNs, about one in 2048; NaN
        // would also fail the equality below.
        if (!std::isfinite(value)) continue;
        KVR_constant constant(value);
        KVR_expressionPtr back = MustParse(Signed(constant));
        ASSERT_TRUE(back);
        EXPECT_EQ(KVR_SignedValue(*back), value) << Signed(constant);
    }
}

TEST(ExpressionText, IgnoresACommaDecimalLocale) {
    // A null locale argument queries the current setting without changing it.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so skipping here has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    KVR_expressionPtr tree = MustParse("0.5*2.25");
    std::string text = tree ? Signed(*tree) : "";
    double value = tree ? KVR_SignedValue(*tree) : 0;
    // The locale is shared by the whole process, so the results are gathered first, with null
    // checks in place of early returns, and the old setting is back before the expectations run.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "0.5*2.25");
    EXPECT_EQ(value, 1.125);
}

TEST(ExpressionEvaluation, FollowsIeeeArithmetic) {
    // The sign sits on x, so this is (-3)^2 = 9; in the next line it sits on the power, which
    // gives -(3^2) = -9.
    EXPECT_EQ(ValueOf("-x^2", {{"x", 3}}), 9);
    EXPECT_EQ(ValueOf("-(x^2)", {{"x", 3}}), -9);
    EXPECT_TRUE(std::isnan(ValueOf("0/0")));
    EXPECT_EQ(ValueOf("1/0"), kInf);
    EXPECT_EQ(ValueOf("-1/0"), -kInf);
    EXPECT_EQ(ValueOf("2^10"), 1024);
    EXPECT_EQ(ValueOf("7-2-1"), 4);
    EXPECT_EQ(ValueOf("2^3^2"), 64);  // (2^3)^2
    // A variable that was never assigned evaluates to this fixed marker value.
    EXPECT_EQ(ValueOf("x"), kUnassignedVariable);
    // Conditionals: NaN chooses the true branch, either zero the false one.
    EXPECT_EQ(ValueOf("0/0 ? 1 : 2"), 1);
    EXPECT_EQ(ValueOf("-0 ? 1 : 2"), 2);
    EXPECT_EQ(ValueOf("z ? 1 : 2", {{"z", -0.0}}), 2);
    EXPECT_EQ(ValueOf("0 ? 1/x : 3"), 3);
    // Comparisons answer 0 on NaN, except "<>".
    struct Case {
        const char* text;
        double value;
    };
    // A true comparison yields the number 1, so results can be added: (1<2)+(3=3) is 2. The
    // variable n holds NaN in all the rows that use it, and even "n=n" is then 0.
    const Case comparisons[] = {
        {"1<2", 1},  {"2<1", 0},  {"1<=1", 1}, {"2>1", 1},  {"1>=2", 0},
        {"1=1", 1},  {"1<>1", 0}, {"n<1", 0},  {"n<=1", 0}, {"n>1", 0},
        {"n>=1", 0}, {"n=n", 0},  {"n<>n", 1}, {"n<>1", 1}, {"(1<2)+(3=3)", 2},
    };
    for (const Case& c : comparisons) EXPECT_EQ(ValueOf(c.text, {{"n", kNaN}}), c.value) << c.text;
}

TEST(ExpressionWalks, VisitRenameCountAndCollect) {
    KVR_expressionPtr tree = MustParse("x + xx * Sin(x) - Normal(y, 1) + (b ? Uniform(0, x) : a)");
    ASSERT_TRUE(tree);
    std::vector<std::string> names{"a"};
    KVR_GetVariableNames(*tree, names);
    // The name already in the list stays first and is not added again; the new ones follow in
    // order of first appearance in the tree.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "x", "xx", "y", "b"}));
    // The three are the plain x, the one in Sin and the one in Uniform. The name has to match
    // whole, so xx does not count.
    EXPECT_EQ(KVR_CountVariable(*tree, "x"), 3);
    EXPECT_FALSE(tree->IsDeterministic());

    // Renaming to a name already in use merges the two variables, so the single assignment to y
    // further down reaches both.
    KVR_RenameVariable(*tree, "x", "y");
    EXPECT_EQ(Signed(*tree), "y+xx*Sin(y)-Normal(y,1)+(b ? Uniform(0,y) : a)");

    // Distributions are collected through their slots and can be replaced in place.
    std::vector<KVR_expressionPtr*> slots;
    // The address of the owning pointer goes in along with the call, because a root that is itself
    // a distribution has no parent to hold its slot.
    tree->CollectDistributions(&tree, slots);
    ASSERT_EQ(slots.size(), 2u);
    // Assigning through a slot destroys the old node. That is fine for both slots here because
    // neither distribution lies inside the other.
    for (KVR_expressionPtr* slot : slots) *slot = std::make_unique<KVR_constant>(1);
    EXPECT_TRUE(tree->IsDeterministic());
    KVR_AssignVariable(*tree, "y", 2);
    KVR_AssignVariable(*tree, "xx", 0);
    KVR_AssignVariable(*tree, "b", 1);
    // With y = 2, xx = 0 and b = 1 the tree is 2 + 0 * Sin(2) - 1 + (1 ? 1 : a), which is 2; a
    // stays unassigned in the branch not taken.
    EXPECT_EQ(KVR_SignedValue(*tree), 2 - 1 + 1);

    KVR_expressionPtr lone = MustParse("Normal(0, 1)");
    slots.clear();
    lone->CollectDistributions(&lone, slots);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0], &lone);
}

TEST(ExpressionWalks, ClonesKeepSignsValuesAndNames) {
    KVR_expressionPtr tree = MustParse("-(a ? -b : Foo)");
    ASSERT_TRUE(tree);
    KVR_AssignVariable(*tree, "b", 4);
    KVR_expressionPtr copy = KVR_CloneExpression(tree);
    // The original goes first, so a copy that still shared nodes with it could not pass the checks
    // below.
    tree.reset();
    EXPECT_EQ(copy->GetSign(), -1);
    EXPECT_EQ(Signed(*copy), "-(a ? -b : Foo)");
    KVR_AssignVariable(*copy, "a", 1);
    // a = 1 picks the branch -b, which is -4, and the outer sign turns it into 4. The 4 given to b
    // before cloning came along with the copy.
    EXPECT_EQ(KVR_SignedValue(*copy), 4);
    EXPECT_FALSE(KVR_CloneExpression(nullptr));

    KVR_unknownFunction unknown("NetFn");
    unknown.SetArgument(0, std::make_unique<KVR_variable>("q"));
    unknown.SetArgument(1, std::make_unique<KVR_constant>(2));
    KVR_expressionPtr unknownCopy = unknown.Clone();
    EXPECT_EQ(Signed(*unknownCopy), "NetFn(q,2)");
    EXPECT_EQ(unknownCopy->GetType(), KVR_expression::kFunction);
    // A function known by name alone can be printed and cloned but has no value, so it evaluates
    // to NaN.
    EXPECT_TRUE(std::isnan(unknownCopy->Evaluate()));
}

TEST(ExpressionBuilders, SumsOfVariablesAndAddedTerms) {
    EXPECT_EQ(Signed(*KVR_BuildSumOfVariables({})), "0");
    EXPECT_EQ(KVR_BuildSumOfVariables({})->GetType(), KVR_expression::kConstant);
    EXPECT_EQ(Signed(*KVR_BuildSumOfVariables({"a"})), "a");
    KVR_expressionPtr sum = KVR_BuildSumOfVariables({"a", "b", "c"});
    EXPECT_EQ(Signed(*sum), "a+b+c");
    EXPECT_EQ(static_cast<KVR_binaryOperator&>(*sum).GetRight()->GetType(),
              KVR_expression::kVariable);  // ((a + b) + c)

    // A constant zero is replaced by the new variable instead of giving "0+v"; the negated zero
    // below counts as zero as well.
    EXPECT_EQ(Signed(*KVR_AddVariableTerm(std::make_unique<KVR_constant>(0), "v")), "v");
    auto negativeZero = std::make_unique<KVR_constant>(0);
    negativeZero->SetSign(-1);
    EXPECT_EQ(Signed(*KVR_AddVariableTerm(std::move(negativeZero), "v")), "v");
    EXPECT_EQ(Signed(*KVR_AddVariableTerm(std::make_unique<KVR_constant>(2), "v")), "2+v");
    EXPECT_EQ(Signed(*KVR_AddVariableTerm(MustParse("a-b"), "v")), "a-b+v");
}

TEST(ExpressionTypes, CodesPrioritiesAndSymbols) {
    struct Case {
        const char* text;
        int type;
        int priority;
        const char* symbol;
    };
    // A higher priority binds tighter: "=" and "<>" sit at 0, below the other comparisons at 1, so
    // "a<b=c" compares the result of a<b with c.
    const Case cases[] = {
        {"a+b", 4, 2, "+"},    {"a-b", 5, 2, "-"},  {"a/b", 6, 3, "/"},    {"a*b", 7, 3, "*"},
        {"a^b", 8, 4, "^"},    {"a<b", 9, 1, "<"},  {"a>b", 10, 1, ">"},   {"a<=b", 11, 1, "<="},
        {"a>=b", 12, 1, ">="}, {"a=b", 13, 0, "="}, {"a<>b", 14, 0, "<>"},
    };
    for (const Case& c : cases) {
        KVR_expressionPtr tree = MustParse(c.text);
        ASSERT_TRUE(tree);
        // The cast is unchecked; it holds because each text in the table has a binary operator at
        // its root.
        auto& op = static_cast<KVR_binaryOperator&>(*tree);
        EXPECT_EQ(op.GetType(), c.type);
        EXPECT_EQ(op.GetPriority(), c.priority);
        EXPECT_STREQ(op.GetSymbol(), c.symbol);
        EXPECT_TRUE(op.IsOperator());
    }
    EXPECT_EQ(MustParse("a")->GetType(), 0);
    EXPECT_EQ(MustParse("1")->GetType(), 1);
    EXPECT_EQ(MustParse("Sin(1)")->GetType(), 2);
    EXPECT_EQ(MustParse("Beta(1, 2)")->GetType(), 3);
    EXPECT_EQ(MustParse("a ? b : c")->GetType(), 15);
    EXPECT_FALSE(MustParse("Sin(1)")->IsOperator());
}

}  // namespace
