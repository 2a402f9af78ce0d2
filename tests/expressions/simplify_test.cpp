/*
 * Checks that simplification rewrites trees as its rules say and keeps their value. A table pairs
 * each text with the result of a single call at the root; the same rows, and then random trees,
 * are simplified repeatedly and evaluated before and after at random points. Comparisons are made
 * to rounding and limited to trees whose parts are finite, because the rules are identities of the
 * real numbers. The last test makes sure that repetition stops before an expanding product grows
 * out of hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/expressions/expression_helpers.h"

namespace {

using vorne_test::MustParse;
using vorne_test::Signed;
using vorne_test::ValueOf;
using vorne_test::Values;

Values RandomPoint(std::mt19937& random) {
    // Magnitudes from 0.5 to 2 keep the variables away from zero, so divisions such as x/x stay
    // defined, and keep powers and products moderate.
    std::uniform_real_distribution<double> magnitude(0.5, 2.0);
    Values point;
    for (const char* name : {"a", "b", "c", "d", "x", "y"})
        point[name] = magnitude(random) * (random() % 2 ? 1 : -1);
    return point;
}

// Values agree to rounding: the rules reassociate and replace x / c by (1/c) * x.
void ExpectSameValue(double before, double after, const std::string& what) {
    if (std::isnan(before)) {
        EXPECT_TRUE(std::isnan(after)) << what;
        return;
    }
    // The allowed error grows with the value but never falls below 1e-9, so results near 0 are not
    // held to a vanishing tolerance.
    EXPECT_NEAR(after, before, 1e-9 * (1 + std::fabs(before))) << what;
}

// When no rule applies, both texts are the same, as for "x/y".
struct Rule {
    const char* text;
    const char* once;  // after one Simplify at the root
};

// One case per rule, in the order the rules are tried at each class.
const Rule kRules[] = {
    // "+"
    {"-(a+b)", "-a+-b"},
    {"2+3", "5"},
    {"0+x", "x"},
    {"x+0", "x"},
    {"x+-2", "x-2"},
    {"2+x", "x+2"},
    {"(x+2)+3", "x+5"},
    {"(x-2)+3", "x+1"},
    {"(x-5)+3", "x+-2"},
    {"-(x+2)+3", "-x+-2+3"},  // a negated inner sum pushes its sign first
    {"a+(0+b)", "a+b"},
    // "-"
    {"-(a-b)", "b-a"},
    {"5-7", "-2"},
    {"0-x", "-x"},
    {"x-0", "x"},
    {"x--2", "x+2"},
    {"2--x", "2+x"},
    {"(x+5)-3", "x+2"},
    {"(x-5)-3", "x-8"},
    {"-(x+5)-3", "-x+-5-3"},
    {"a-b*1", "a-b"},
    // "*"
    {"-(a*b)", "-a*b"},
    {"2*3", "6"},
    {"x*0", "0"},
    {"0*x", "0"},
    {"1*x", "x"},
    {"x*1", "x"},
    {"-1*x", "-x"},
    {"x*-1", "-x"},
    {"x*2", "2*x"},
    {"2*(a+b)", "2*a+2*b"},
    {"x*(a-b)", "x*a-x*b"},
    {"(a-b)*c", "a*c-b*c"},
    {"(a+b)*(c-d)", "a*c-a*d+b*c-b*d"},
    {"(a-b)*(c-d)", "a*c-a*d-b*c+b*d"},
    {"x*-(a+b)", "x*(-a+-b)"},
    {"-(a+b)*(c+d)", "(-a+-b)*(c+d)"},
    {"Normal(0,1)*(a+b)", "Normal(0,1)*(a+b)"},  // a copy would draw on its own
    {"a*(1*b)", "a*b"},
    // "/"
    {"-(a/b)", "-a/b"},
    {"6/3", "2"},
    {"0/x", "0"},
    {"x/1", "x"},
    {"x/4", "0.25*x"},
    {"x/-4", "-0.25*x"},
    {"(a+b)/c", "a/c+b/c"},
    {"-(a+b)/c", "(-a+-b)/c"},
    {"(-x)/x", "-1"},
    {"x/x", "1"},
    {"x/y", "x/y"},
    // "^"
    {"2^3", "8"},
    {"-(2^2)", "-4"},
    {"x^0", "1"},
    {"-(x^0)", "-1"},
    {"(0+x)^2", "x^2"},
    // comparisons fold and leave their operands alone
    {"2<3", "1"},
    {"2=3", "0"},
    {"(1+1)<a", "1+1<a"},
    // conditionals and calls simplify inside, without folding calls
    {"a ? 0+x : 2*3", "a ? x : 6"},
    {"Sin(0+x) + 0", "Sin(0+x)"},
    {"Sin(0+x)", "Sin(x)"},
    {"Sin(0)", "Sin(0)"},
};

TEST(Simplify, AppliesOneRulePerCall) {
    for (const Rule& r : kRules) {
        KVR_expressionPtr tree = MustParse(r.text);
        ASSERT_TRUE(tree);
        const std::string before = Signed(*tree);
        // The owning pointer is passed in because a rule may put another node in place of the
        // root, as "0+x" becomes x; from here on, tree refers to the result.
        const bool changed = tree->Simplify(tree);
        EXPECT_EQ(Signed(*tree), r.once) << r.text;
        // The return value says whether something changed, which a loop over Simplify needs in
        // order to know when to stop.
        EXPECT_EQ(changed, before != r.once) << r.text;
    }
}

TEST(Simplify, KeepsTheFoldedSignInTheConstant) {
    KVR_expressionPtr tree = MustParse("-(2^2)");
    tree->Simplify(tree);
    ASSERT_EQ(tree->GetType(), KVR_expression::kConstant);
    // The value is stored as 4 and the minus as the node's sign. The printed "-4" would look the
    // same for a stored -4, so the two are checked apart.
    EXPECT_EQ(static_cast<KVR_constant&>(*tree).GetValue(), 4);
    EXPECT_EQ(tree->GetSign(), -1);
}

TEST(Simplify, EveryRuleKeepsTheValue) {
    std::mt19937 random(11);
    for (const Rule& r : kRules) {
        // A Normal call draws a new sample at each evaluation, so its values before and after
        // could not be compared.
        if (std::string(r.text).find("Normal") != std::string::npos) continue;
        for (int i = 0; i < 20; ++i) {
            Values point = RandomPoint(random);
            // Parsed anew for each point, because simplifying rewrites the tree in place.
            KVR_expressionPtr tree = MustParse(r.text);
            const double before = ValueOf(*tree, point);
            vorne::SimplifyRepeatedly(tree);
            ExpectSameValue(before, ValueOf(*tree, point), r.text);
        }
    }
}

// Random trees over every operator, with random signs anywhere.
KVR_expressionPtr RandomTree(std::mt19937& random, int depth) {
    KVR_expressionPtr node;
    // At depth 0 just the leaf kinds 0 to 2 can come up, which ends the recursion; above that a
    // third of the nodes are leaves too.
    int kind = depth == 0 ? static_cast<int>(random() % 3) : static_cast<int>(random() % 9);
    const char* names[] = {"a", "b", "x"};
    if (kind == 0) {
        // Constants run from 0 to 3, so the rules for 0 and 1 come up often, and so do divisions
        // by zero, which the caller filters out.
        node = std::make_unique<KVR_constant>(static_cast<double>(random() % 4));
    } else if (kind <= 2) {
        node = std::make_unique<KVR_variable>(names[random() % 3]);
    } else {
        // Both subtrees are built before the kind is looked at; a function call uses the left one
        // and drops the right.
        KVR_expressionPtr l = RandomTree(random, depth - 1), r = RandomTree(random, depth - 1);
        switch (kind) {
            case 3:
                node = std::make_unique<KVR_operatorPlus>(std::move(l), std::move(r));
                break;
            case 4:
                node = std::make_unique<KVR_operatorMinus>(std::move(l), std::move(r));
                break;
            // Multiplication holds two of the kinds, so it comes up twice as often as the other
            // operators.
            case 5:
            case 6:
                node = std::make_unique<KVR_operatorMultiply>(std::move(l), std::move(r));
                break;
            case 7:
                node = std::make_unique<KVR_operatorDivide>(std::move(l), std::move(r));
                break;
            default: {
                auto call = KVR_CreateFunction(random() % 2 ? "Sin" : "Sqr");
                call->SetArgument(0, std::move(l));
                node = std::move(call);
            }
        }
    }
    // About one node in three is negated, at whatever level it stands, so signs also land on inner
    // operators and calls.
    if (random() % 3 == 0) node->Negate();
    return node;
}

// The rules are identities of the reals: they hold wherever no part of the tree is infinite or
// NaN (x * 0 is 0 only for a finite x).
bool EveryPartIsFinite(const KVR_expression& e) {
    // Needs the variables assigned beforehand. The sign is ignored here, as it does not affect
    // whether a value is finite.
    if (!std::isfinite(e.Evaluate())) return false;
    for (int i = 0; i < e.GetOperandCount(); ++i)
        if (!EveryPartIsFinite(*e.GetOperand(i))) return false;
    return true;
}

TEST(Simplify, RandomTreesKeepTheirValue) {
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i) {
        KVR_expressionPtr tree = RandomTree(random, 4);
        // The text is taken now because the tree is about to be rewritten, and a failure has to
        // show where it started.
        const std::string text = Signed(*tree);
        Values point = RandomPoint(random);
        const double before = ValueOf(*tree, point);
        // The root alone would not do: 1/(1/0) is finite, yet it has an infinite part on which a
        // rule need not hold.
        if (!EveryPartIsFinite(*tree)) continue;
        vorne::SimplifyRepeatedly(tree);
        ExpectSameValue(before, ValueOf(*tree, point), text + " -> " + Signed(*tree));
    }
}

TEST(Simplify, RepetitionStopsAtItsBounds) {
    // A product of 40 sums would expand into 2^40 terms.
    std::string text = "(a0+b0)";
    for (int i = 1; i < 40; ++i) text += "*(a" + std::to_string(i) + "+b" + std::to_string(i) + ")";
    KVR_expressionPtr tree = MustParse(text);
    Values point;
    for (int i = 0; i < 40; ++i) {
        point["a" + std::to_string(i)] = 0.5;
        // The pair adds up to 1 + 0.01 * i, so the factors run from 1 to 1.39 and the product of
        // all 40 stays moderate.
        point["b" + std::to_string(i)] = 0.5 + 0.01 * i;
    }
    const double before = ValueOf(*tree, point);
    EXPECT_GT(vorne::SimplifyRepeatedly(tree), 0);
    long nodes = 0;
    int depth = 0;
    vorne::MeasureTree(*tree, 1L << 30, nodes, depth);
    // Three times the node limit leaves room above it, yet is meant to be far below a full
    // expansion of about 1.1e12 terms.
    EXPECT_LE(nodes, 3 * vorne::kMaxSimplifiedNodes);
    // Stopping early may leave the product partly expanded, but its value must still match.
    ExpectSameValue(before, ValueOf(*tree, point), "the product");
}

}  // namespace
