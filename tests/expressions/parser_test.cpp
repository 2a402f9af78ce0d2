/*
 * Checks how texts become trees: the message and position of the first error, grouping and
 * precedence, the hooks a derived parser can override, and the nesting limit. Failing texts run
 * through ParseFailure, which collects the outputs of one parse, while good ones are judged by
 * value or by printed form. Positions count characters from 0 and often lie just past the last
 * token read, so they depend on how far the parser had got. The final test joins parsing to a
 * single simplification.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/expressions/expression_helpers.h"

namespace {

using vorne_test::MustParse;
using vorne_test::Repeat;
using vorne_test::Signed;
using vorne_test::ValueOf;

struct Failure {
    std::string message;
    // Starts at -1, which is no position in a text, so a failed parse that left it unset would not
    // match any expected value.
    int position = -1;
    bool parsed = false;
};

Failure ParseFailure(const std::string& text) {
    Failure f;
    f.parsed = KVR_ParseExpression(text, &f.position, &f.message) != nullptr;
    return f;
}

// Builds "0,1,2" for a count of 3 and an empty string for 0.
std::string ArgumentList(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? "," : "") + std::to_string(i);
    return list;
}

TEST(ExpressionParser, ReportsTheFirstErrorWithItsPosition) {
    struct Case {
        std::string text;
        std::string message;
        int position;
    };
    // The position is usually the end of the token that did not fit: "a b" fails at 3, after b was
    // read, and "1..2" at 4, because "1." and ".2" are two numbers. A lone "." is reported at its
    // start. The NUL row passes its length so that the string does not end at the NUL. A
    // variable-length call takes at most 30 arguments, and the 31st is refused right after the
    // comma before it: 4 + 79 + 1 = 84.
    const Case cases[] = {
        {"", "Empty expression", 0},
        {"   ", "Empty expression", 3},
        {"a+", "Factor expected", 2},
        {"-", "Factor expected", 1},
        {"a*)", "Factor expected", 3},
        {"(a+b", "')' expected", 4},
        {"a b", "Invalid expression", 3},
        {"1..2", "Invalid expression", 4},
        {"0x10", "Invalid expression", 4},
        {"3$", "Invalid token", 2},
        {"a $ b", "Invalid token", 3},
        {".", "Invalid token", 0},
        {"1 + .e5", "Invalid token", 4},
        {std::string("a\0b", 3), "Invalid token", 2},
        {"a ? b", "':' expected", 5},
        {"Log(x)", "Too few parameters in function call", 6},
        {"Atan2(1 2)", "Comma expected in a function call", 9},
        {"Sqrt(x,y)", "')' expected in a function call", 7},
        {"Pi(1)", "')' expected in a function call", 4},
        {"Sum(x)", "Too few parameters in vararg function call", 6},
        {"Sum()", "Too few parameters in vararg function call", 5},
        {"Max(1 2)", "Comma expected in a function call", 7},
        {"Sum(" + ArgumentList(31) + ")", "Max parameter count for vararg function call exceeded",
         static_cast<int>(4 + ArgumentList(30).size() + 1)},
        {"Foo(x)", "Unknown function: Foo", 4},
        {"Foo(1) + ", "Unknown function: Foo", 4},
        {"Sin(1, Foo(2))", "')' expected in a function call", 6},
        {"Sum(1, Foo(2))", "Unknown function: Foo", 11},
    };
    for (const Case& c : cases) {
        Failure f = ParseFailure(c.text);
        EXPECT_FALSE(f.parsed) << c.text;
        EXPECT_EQ(f.message, c.message) << c.text;
        EXPECT_EQ(f.position, c.position) << c.text;
    }
}

// Both outputs are optional, and either may be null without the other. They are written on
// failure, so a caller has to test the returned tree, not the message.
TEST(ExpressionParser, LeavesTheOutputsAloneOnSuccessAndTakesNullOutputs) {
    std::string message = "untouched";
    int position = 77;
    EXPECT_TRUE(KVR_ParseExpression("a + 1", &position, &message));
    EXPECT_EQ(message, "untouched");
    EXPECT_EQ(position, 77);
    EXPECT_FALSE(KVR_ParseExpression("a +"));
    EXPECT_FALSE(KVR_ParseExpression("a +", &position));
    EXPECT_EQ(position, 3);
}

TEST(ExpressionParser, GroupsByLevelAndAssociatesToTheLeft) {
    struct Case {
        const char* text;
        double value;
    };
    // "1 <> 2 < 3" is 1 <> (2 < 3), so 1 <> 1, which is 0, because "<" binds tighter. "1 = 2 = 0"
    // is (1 = 2) = 0, which is 1. Conditionals differ from the binary operators by grouping to the
    // right: "0 ? 2 : 0 ? 3 : 4" tries the second condition once the first is false.
    const Case cases[] = {
        {"8-4-2", 2},
        {"8/4/2", 1},
        {"2^3^2", 64},
        {"2^-1", 0.5},
        {"-2^2", 4},
        {"--3", 3},
        {"2+3*4^2", 50},
        {"1+2=3", 1},
        {"(1=1)=1", 1},
        {"1 = 2 = 0", 1},
        {"1 < 2 = 1", 1},
        {"1 <> 2 < 3", 0},
        {"1 ? 2 : 0 ? 3 : 4", 2},
        {"0 ? 2 : 0 ? 3 : 4", 4},
        {"0 ? 2 : 1 ? 3 : 4", 3},
        {"1 ? 0 ? 5 : 6 : 7", 6},
        {"2 + (1 ? 10 : 20)", 12},
        {"sqrt(4) + SQRT(9)", 5},
        {"Pi", 0},  // a zero-argument function named without parentheses is a variable
    };
    // Pi is assigned 0 here, so a parser that took the bare name for the function would give 3.14
    // and fail.
    for (const Case& c : cases) EXPECT_EQ(ValueOf(c.text, {{"Pi", 0}}), c.value) << c.text;
    EXPECT_EQ(MustParse("Pi")->GetType(), KVR_expression::kVariable);
    EXPECT_EQ(MustParse("x_1 + B2")->GetType(), KVR_expression::kPlus);
}

// A parser that allows only lower-case variables, knows "Twice" and rewrites "Half" calls.
class RestrictedParser : public KVR_expressionParser {
  protected:
    // Returning false refuses the name, and the parser adds the reason to its own message about
    // the variable. Reading name[0] relies on the name not being empty.
    bool ValidateVariable(const std::string& name, std::string& reason) override {
        if (name[0] >= 'a' && name[0] <= 'z') return true;
        reason = "upper case";
        return false;
    }
    bool FindFunction(const std::string& name, std::unique_ptr<KVR_function>& function,
                      int& arity) override {
        // Names other than "Twice" go on to the base class, so the built-in functions stay
        // available.
        if (name != "Twice") return KVR_expressionParser::FindFunction(name, function, arity);
        function = std::make_unique<KVR_unknownFunction>("Twice");
        // The arity tells the parser how many arguments to read for the call.
        arity = 1;
        return true;
    }
    // Takes ownership of the finished call and returns the tree to use in its place. A null result
    // with a message makes the whole parse fail; returning the call itself keeps it as it is.
    KVR_expressionPtr TranslateFunction(std::unique_ptr<KVR_function> function,
                                        std::string& message) override {
        if (function->GetName() == "Sqr") {
            message = "Sqr is not offered";
            return nullptr;
        }
        if (function->GetName() != "Twice") return function;
        // TakeArgument moves the argument out, so it lives on in the product while the placeholder
        // call is destroyed. Without this rewrite "Twice" would remain an unknown function, which
        // evaluates to NaN.
        return std::make_unique<KVR_operatorMultiply>(std::make_unique<KVR_constant>(2),
                                                      function->TakeArgument(0));
    }
};

TEST(ExpressionParser, HooksValidateFindAndTranslate) {
    // One parser object serves several parses in turn, failed ones included.
    RestrictedParser parser;
    std::string message;
    int position = -1;
    KVR_expressionPtr tree = parser.Parse("Twice(a) + Sin(b)", &message, &position);
    ASSERT_TRUE(tree);
    EXPECT_EQ(Signed(*tree), "2*a+Sin(b)");

    EXPECT_FALSE(parser.Parse("a + Bad", &message, &position));
    EXPECT_EQ(message, "Invalid variable 'Bad': upper case");
    EXPECT_EQ(position, 7);
    EXPECT_FALSE(parser.Parse("1 + Sqr(2)", &message, &position));
    EXPECT_EQ(message, "Sqr is not offered");
    // The hook runs once the call is complete, so the error lies after the closing parenthesis at
    // the end of the text.
    EXPECT_EQ(position, 10);
}

TEST(ExpressionParser, RefusesTextsNestedTooDeeply) {
    // The limit covers recursion while parsing and also the height of the tree: "x+x+..." needs no
    // nesting to read but builds a long left-leaning chain. Mixed nesting adds up, so 600 rounds
    // of "(x+" go over 1000 with a parenthesis and a sum each. The last text is also unclosed, yet
    // depth is what gets reported.
    const std::string deepTexts[] = {
        Repeat("(", 100000) + "x" + Repeat(")", 100000),
        Repeat("Sin(", 100000) + "x" + Repeat(")", 100000),
        Repeat("-", 100000) + "x",
        Repeat("a ? b : ", 100000) + "c",
        "x" + Repeat("+x", 5000),
        "x" + Repeat("^x", 1001),
        Repeat("(", 1001) + "x" + Repeat(")", 1001),
        Repeat("(x+", 600) + "x" + Repeat(")", 600),
        Repeat("(", 100000),
    };
    for (const std::string& text : deepTexts) {
        Failure f = ParseFailure(text);
        EXPECT_FALSE(f.parsed);
        // The failure note shows just the first 20 characters, as some of these texts run to
        // hundreds of thousands.
        EXPECT_EQ(f.message, "Expression nested too deeply") << text.substr(0, 20);
        EXPECT_GE(f.position, 0);
        EXPECT_LE(f.position, static_cast<int>(text.size()));
    }
    // Right at the limit the texts are trees.
    EXPECT_TRUE(KVR_ParseExpression(Repeat("(", 1000) + "x" + Repeat(")", 1000)));
    // A chain of 1000 operators still passes, while the texts above with 1001 are refused.
    EXPECT_TRUE(KVR_ParseExpression("x" + Repeat("+x", 1000)));
    EXPECT_TRUE(KVR_ParseExpression(Repeat("-", 1000) + "x"));
    EXPECT_TRUE(KVR_ParseExpression(Repeat("Sin(", 1000) + "x" + Repeat(")", 1000)));
}

TEST(ExpressionParser, ParseAndSimplifyMakesOnePass) {
    KVR_expressionPtr plain = KVR_ParseAndSimplify("0 + x*1", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(Signed(*plain), "0+x*1");
    KVR_expressionPtr simplified = KVR_ParseAndSimplify("0 + x*1", true);
    ASSERT_TRUE(simplified);
    // One rule is applied, at the root: the sum with 0 becomes its other operand, and "x*1" is
    // left for a further call.
    EXPECT_EQ(Signed(*simplified), "x*1");
    // A parse error gives null, with nothing to simplify.
    EXPECT_FALSE(KVR_ParseAndSimplify("0 +", true));
}

}  // namespace
