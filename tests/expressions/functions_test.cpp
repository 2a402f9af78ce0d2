/*
 * Checks the built-in function table and the distributions: lookup, values at edge arguments,
 * densities, moments and random samples. Calls are mostly written as text and parsed, then
 * evaluated or cast to the distribution class for its density and moments. Samples come from one
 * generator shared through KVR_ExpressionRandom, so the sampling tests either copy its state
 * before a draw or reseed it. Expected values are exact where the arithmetic is fixed and carry a
 * statistical tolerance where many samples are averaged.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "tests/expressions/expression_helpers.h"

namespace {

using vorne_test::MustParse;
using vorne_test::ValueOf;

const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.141592653589793;

std::string Lower(std::string s) {
    // The cast to unsigned char is required because std::tolower is undefined for negative values
    // other than EOF, and char may be signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(FunctionTable, HoldsTheRowsSortedAndFindsThemInAnyCase) {
    int count = 0;
    const KVR_functionEntry* rows = KVR_GetFunctionTable(&count);
    // Adding or removing a row means changing this count, and the count of distributions below if
    // the row has a density.
    ASSERT_EQ(count, 46);
    int distributions = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Strictly less, so the table is ordered without regard to case and also holds no two
            // names that differ by case alone.
            EXPECT_LT(Lower(rows[i - 1].name), Lower(rows[i].name));
        }
        EXPECT_EQ(KVR_FindFunctionEntry(rows[i].name), &rows[i]);
        EXPECT_EQ(KVR_FindFunctionEntry(Lower(rows[i].name)), &rows[i]);
        std::unique_ptr<KVR_function> call = KVR_CreateFunction(rows[i].name);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->GetEntry(), &rows[i]);
        bool isDistribution = rows[i].density != nullptr;
        // A row has both a density and moments or neither; having them is what makes the created
        // call a distribution, type 3 instead of 2.
        EXPECT_EQ(isDistribution, rows[i].moments != nullptr) << rows[i].name;
        EXPECT_EQ(call->GetType(), isDistribution ? 3 : 2);
        // The bool adds 1 for a distribution and 0 for another row.
        distributions += isDistribution;
    }
    EXPECT_EQ(distributions, 9);
    EXPECT_EQ(KVR_FindFunctionEntry("SQRT"), KVR_FindFunctionEntry("Sqrt"));
    EXPECT_FALSE(KVR_CreateFunction("Sqrtx"));
    EXPECT_FALSE(KVR_CreateFunction(""));
    // The name is four characters long, with a NUL as its last. A lookup that stopped at the NUL
    // would wrongly find Sin.
    EXPECT_FALSE(KVR_CreateFunction(std::string("Sin\0", 4)));
}

// A call built in code can hold fewer arguments than its row needs; the parser refuses those.
TEST(FunctionRows, TooFewArgumentsGiveNaN) {
    for (const char* name : {"Switch", "Max", "Min", "Normal"}) {
        std::unique_ptr<KVR_function> call = KVR_CreateFunction(name);
        ASSERT_TRUE(call);
        EXPECT_TRUE(std::isnan(call->Evaluate())) << name;
        // One argument is still too few for these four, so the second evaluation has to give NaN
        // as well.
        call->SetArgument(0, KVR_ParseExpression("1"));
        EXPECT_TRUE(std::isnan(call->Evaluate())) << name;
    }
}

// NaN counts as true in And, Or, Xor and If, so "Or(0, 0/0)" is 1. Max and Min start from their
// first argument and pass over a later NaN: "Max(1, 0/0, 0)" is 1, while "Max(0/0, 1)" stays NaN.
// Switch takes a one-based index held within its choices, so index 0 gives the first value and
// index 9 of three gives the last.
TEST(FunctionRows, AnswerAtTheirEdgeValues) {
    struct Case {
        const char* text;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fact drops the fraction, so 5.7 gives 5! = 120, and 171! no longer fits a double. FactDouble
    // multiplies every second number: 7*5*3*1 = 105 and 6*4*2 = 48. "Multinomial(2, 1)" is
    // 3!/(2!*1!) = 3. The LCM rows work in 32-bit integers: 65536*65537 is 2^32 + 65536, of which
    // 65536 remains.
    const Case cases[] = {
        {"Abs(-2)", 2},
        {"Acos(1)", 0},
        {"Asin(1)", kPi / 2},
        {"Atan(1)", kPi / 4},
        {"Atan2(1, 0)", kPi / 2},
        {"Atan2(0, -1)", kPi},
        {"And(1, 2, 3)", 1},
        {"And(1, 0, 1)", 0},
        {"And(0/0, 1)", 1},
        {"Or(0, 0)", 0},
        {"Or(0, 0/0)", 1},
        {"Xor(1, 1, 1)", 1},
        {"Xor(1, 1)", 0},
        {"Xor(0/0, 0)", 1},
        {"Cos(0)", 1},
        {"Cosh(0)", 1},
        {"Exp(1)", std::exp(1.0)},
        {"Ln(1)", 0},
        {"Ln(-1)", nan},
        {"Log(8, 2)", 3},
        {"Log10(1000)", 3},
        {"Pow10(-2)", 0.01},
        {"Pi()", kPi},
        {"Sin(0)", 0},
        {"Sinh(0)", 0},
        {"Tan(0)", 0},
        {"Tanh(0)", 0},
        {"Sqr(-3)", 9},
        {"Sqrt(16)", 4},
        {"SqrtPi(4)", std::sqrt(4 * kPi)},
        {"Sign(-3)", -1},
        {"Sign(2)", 1},
        {"Sign(-0)", 0},
        {"Sign(0/0)", 0},
        {"If(1, 2, 3)", 2},
        {"If(0, 2, 3)", 3},
        {"If(0/0, 2, 3)", 2},
        {"Trim(5, 0, 3)", 3},
        {"Trim(-1, 0, 3)", 0},
        {"Trim(2, 0, 3)", 2},
        {"Max(1, 3, 2)", 3},
        {"Max(1, 0/0, 0)", 1},
        {"Max(0/0, 1)", nan},
        {"Min(3, 1, 2)", 1},
        {"Min(2, 0/0, 5)", 2},
        {"Sum(1, 2, 3)", 6},
        {"SumSq(1, 2, 3)", 14},
        {"Switch(2, 10, 20, 30)", 20},
        {"Switch(9, 10, 20, 30)", 30},
        {"Switch(0, 10, 20)", 10},
        {"Switch(1, 10, 20)", 10},
        {"Switch(5, 10, 20)", 20},
        {"Switch(0/0, 10, 20)", 10},
        {"Fact(-1)", 0},
        {"Fact(0.9)", 1},
        {"Fact(5.7)", 120},
        {"Fact(20)", 2432902008176640000.0},
        {"Fact(171)", kInf},
        {"Fact(2147483647)", kInf},
        {"Fact(1e300)", 0},
        {"Fact(0/0)", 0},
        {"FactDouble(7)", 105},
        {"FactDouble(6)", 48},
        {"FactDouble(5)", 15},
        {"FactDouble(1)", 1},
        {"FactDouble(0)", 1},
        {"FactDouble(-1)", 0},
        {"FactDouble(2147483647)", kInf},
        {"Combin(5, 2)", 10},
        {"Combin(-5, 2.5)", 10},
        {"Combin(2, 5)", kInf},
        {"Combin(1e300, 2)", nan},
        {"Multinomial(2, 1)", 3},
        {"Multinomial(1, 1, 1)", 6},
        {"Multinomial(2147483647, 2147483647)", nan},
        {"GCD(12, -18)", 6},
        {"GCD(7, 0)", 7},
        {"GCD(0, 0)", 0},
        {"GCD(1e300, 4)", 4},
        {"LCM(4, 6)", 12},
        {"LCM(0, 5)", 0},
        {"LCM(0, 0)", 0},
        {"LCM(65536, 65537)", 65536},
        {"LCM(1e10, 3)", INT_MIN},
        {"LCM(0/0, 1)", INT_MIN},
    };
    for (const Case& c : cases) {
        double value = ValueOf(c.text);
        // NaN compares unequal to everything, itself included, so it needs its own check.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value)) << c.text << " gave " << value;
        else
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(FunctionRows, LnGammaFollowsTheSeries) {
    EXPECT_NEAR(KVR_LnGamma(1), 0, 1e-10);
    // Gamma(5) is 4! = 24, and Gamma(0.5) in the next line is the square root of pi.
    EXPECT_NEAR(KVR_LnGamma(5), std::log(24.0), 1e-10);
    EXPECT_NEAR(KVR_LnGamma(0.5), std::log(std::sqrt(kPi)), 1e-10);
    EXPECT_NEAR(KVR_LnGamma(30.5), std::lgamma(30.5), 1e-8);
}

// The tree must not be null. A tree of another kind makes the reference cast throw std::bad_cast
// instead of going on with the wrong type.
KVR_distribution& AsDistribution(const KVR_expressionPtr& tree) {
    return dynamic_cast<KVR_distribution&>(*tree);
}

TEST(Distributions, DensitiesReadTheirParametersOneWay) {
    struct Case {
        const char* call;
        double x;
        double density;
    };
    const double rootTwoPi = std::sqrt(2 * kPi);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second Normal parameter is the standard deviation, and Uniform takes its bounds in
    // either order. Several curves are scaled to reach 1 at their peak instead of enclosing an
    // area of 1: "Triangular(0, 1, 4)" is 1 at x = 1 and 0.5 halfway down either side, at 0.5 and
    // at 2.5. "Beta(2, 2)" is 4x(1-x), so 1 at 0.5 and 0.75 at 0.25. "Lognormal(0, 1)" peaks at
    // exp(-1).
    const Case cases[] = {
        {"Normal(0, 4)", 0, 1 / (4 * rootTwoPi)},
        {"Normal(1, 2)", 3, std::exp(-0.5) / (2 * rootTwoPi)},
        {"Triangular(0, 1, 4)", 1, 1},
        {"Triangular(0, 1, 4)", 0.5, 0.5},
        {"Triangular(0, 1, 4)", 2.5, 0.5},
        {"Triangular(0, 1, 4)", -1, 0},
        {"Triangular(0, 1, 4)", 5, 0},
        {"Triangular(0, 0, 2)", 0, 1},
        {"Uniform(1, 3)", 2, 0.5},
        {"Uniform(3, 1)", 1, 0.5},
        {"Uniform(1, 3)", 4, 0},
        {"Exponential(2)", 0, 1},
        {"Exponential(2)", 1, std::exp(-2.0)},
        {"Exponential(2)", -1, 0},
        {"Bernoulli(0.3)", 1, 0.3},
        {"Bernoulli(0.3)", 0, 0.7},
        {"Bernoulli(0.3)", 0.5, 0},
        {"Beta(2, 2)", 0.5, 1},
        {"Beta(2, 2)", 0.25, 0.75},
        {"Beta(2, 2)", 1.5, 0},
        {"Beta(1, 1)", 0.3, 1},
        {"Beta(0.5, 0.5)", 0.5, 2 / kPi},
        {"Beta(0, 1)", 0.5, nan},
        {"Lognormal(0, 1)", std::exp(-1.0), 1},
        {"Lognormal(0, 1)", 1, std::exp(-0.5)},
        {"Lognormal(0, 1)", 0, 0},
        {"Lognormal(0, 1)", -1, 0},
        {"Weibull(1, 2)", std::sqrt(0.5), 1},
        {"Weibull(2, 1)", 2, std::exp(-1.0)},
        {"Weibull(1, 0.5)", 1, 0.5 * std::exp(-1.0)},
        {"Weibull(1, 2)", -1, 0},
        {"Binomial(10, 0.5)", 5, 0},
    };
    for (const Case& c : cases) {
        KVR_expressionPtr tree = MustParse(c.call);
        ASSERT_TRUE(tree);
        double density = AsDistribution(tree).Density(c.x);
        if (std::isnan(c.density))
            EXPECT_TRUE(std::isnan(density)) << c.call;
        else
            EXPECT_NEAR(density, c.density, 1e-9) << c.call << " at " << c.x;
    }
}

TEST(Distributions, MomentsReadTheirParametersOneWay) {
    struct Case {
        const char* call;
        double mean;
        double variance;
    };
    // The rows fix what the parameters mean. Exponential takes a rate, so 4 gives a mean of 1/4.
    // Lognormal takes the mean and deviation of the logarithm, so its mean is exp(0.5 + 0.2^2/2) =
    // exp(0.52). Weibull takes scale, then shape; shape 1 is an exponential with mean 2 and
    // variance 4. "Beta(2, 3)" has mean 2/5 and variance 2*3/(5^2*6) = 6/150.
    const Case cases[] = {
        {"Bernoulli(0.25)", 0.25, 0.1875},
        {"Beta(2, 3)", 0.4, 6.0 / 150},
        {"Binomial(10, 0.3)", 3, 2.1},
        {"Exponential(4)", 0.25, 0.0625},
        {"Lognormal(0.5, 0.2)", std::exp(0.52), (std::exp(0.04) - 1) * std::exp(1.04)},
        {"Normal(2, 3)", 2, 9},
        {"Triangular(0, 1, 4)", 5.0 / 3, (0 + 1 + 16 - 0 - 0 - 4) / 18.0},
        {"Uniform(1, 5)", 3, 16.0 / 12},
        {"Weibull(2, 1)", 2, 4},
    };
    for (const Case& c : cases) {
        KVR_expressionPtr tree = MustParse(c.call);
        ASSERT_TRUE(tree);
        double mean = 0, variance = 0;
        AsDistribution(tree).Moments(&mean, &variance);
        EXPECT_NEAR(mean, c.mean, 1e-9) << c.call;
        EXPECT_NEAR(variance, c.variance, 1e-9) << c.call;
    }
}

// Each sample is the draw of the library's generator that a copy of it predicts.
TEST(Distributions, SamplesComeFromTheLibraryGenerator) {
    struct Case {
        const char* call;
        // Computes the expected sample from the generator it is given and advances that generator
        // by as many draws as the sample should use.
        double (*predict)(KVR_random& g);
    };
    // A fractional trial count rounds up, so "Binomial(2.5, 0.5)" makes three draws. Normal adds
    // twelve uniform draws and subtracts 6, which has mean 0 and variance 12 * 1/12 = 1.
    // Triangular inverts its distribution function: the mode 1 lies at probability 1/4, where both
    // branches meet, since sqrt(0.25*4) = 1 and 4 - sqrt(0.75*12) = 1. "Bernoulli(1)" still uses
    // up a draw although its result is certain.
    const Case cases[] = {
        {"Uniform(2, 6)", [](KVR_random& g) { return 2 + 4 * g.Uniform(); }},
        {"Exponential(2)", [](KVR_random& g) { return -std::log(g.Uniform()) / 2; }},
        {"Bernoulli(0.5)", [](KVR_random& g) { return g.Uniform() < 0.5 ? 1.0 : 0.0; }},
        {"Bernoulli(1)", [](KVR_random& g) { return g.Uniform() < 1 ? 1.0 : 0.0; }},
        {"Binomial(2.5, 0.5)",
         [](KVR_random& g) {
             double n = 0;
             for (int i = 0; i < 3; ++i) n += g.Uniform() < 0.5;
             return n;
         }},
        {"Normal(1, 2)",
         [](KVR_random& g) {
             double s = -6;
             for (int i = 0; i < 12; ++i) s += g.Uniform();
             return 1 + 2 * s;
         }},
        {"Weibull(2, 3)",
         [](KVR_random& g) { return 2 * std::pow(-std::log(g.Uniform()), 1.0 / 3); }},
        {"Triangular(0, 1, 4)",
         [](KVR_random& g) {
             double u = g.Uniform();
             return u <= 0.25 ? std::sqrt(u * 4) : 4 - std::sqrt((1 - u) * 12);
         }},
    };
    for (const Case& c : cases) {
        KVR_expressionPtr tree = MustParse(c.call);
        ASSERT_TRUE(tree);
        for (int i = 0; i < 50; ++i) {
            // The copy has to be taken before Evaluate, so that both start from the same state.
            KVR_random copy = KVR_ExpressionRandom();
            double expected = c.predict(copy);
            // The comparison is exact, so a predictor has to do its floating-point steps in an
            // order that rounds the same way; Normal, for example, starts its sum at -6.
            EXPECT_EQ(tree->Evaluate(), expected) << c.call;
            // Equal next draws show that the sample consumed as many draws as predicted. This also
            // moves the shared generator on before the next round.
            EXPECT_EQ(KVR_ExpressionRandom().Uniform(), copy.Uniform()) << c.call;
        }
    }
}

TEST(Distributions, SamplesMatchTheirMoments) {
    // Replaces the state of the shared generator, so the outcome does not depend on which tests
    // drew from it earlier.
    KVR_ExpressionRandom() = KVR_random(20240611u);  // a repeatable run
    const char* calls[] = {"Normal(2, 3)",      "Uniform(1, 5)",       "Exponential(2)",
                           "Lognormal(0, 0.5)", "Triangular(0, 1, 4)", "Beta(2, 3)",
                           "Beta(0.5, 0.5)",    "Beta(0.3, 4)",        "Weibull(2, 1.5)",
                           "Binomial(20, 0.3)", "Bernoulli(0.3)"};
    const int n = 200000;
    for (const char* call : calls) {
        KVR_expressionPtr tree = MustParse(call);
        ASSERT_TRUE(tree);
        double mean = 0, variance = 0;
        AsDistribution(tree).Moments(&mean, &variance);
        // A draw of exactly 0 makes an exponential or Weibull sample infinite: rare, and left
        // out here.
        std::vector<double> samples;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            double s = tree->Evaluate();
            if (!std::isfinite(s)) continue;
            samples.push_back(s);
            sum += s;
        }
        // At least 99.9 percent must be finite, more than 199800 of the 200000 draws; otherwise
        // the moments below would describe a cut-down distribution.
        EXPECT_GT(samples.size(), n * 0.999) << call;
        const double kept = static_cast<double>(samples.size());
        double sampleMean = sum / kept;
        double m2 = 0, m4 = 0;
        for (double s : samples) {
            // d is already the squared deviation, so d * d adds up the fourth power needed for the
            // spread of the sample variance.
            double d = (s - sampleMean) * (s - sampleMean);
            m2 += d;
            m4 += d * d;
        }
        m2 /= kept;
        m4 /= kept;
        // Four standard errors of the mean. For "Normal(2, 3)" with all samples kept that is 4 * 3
        // / sqrt(200000), about 0.027.
        EXPECT_NEAR(sampleMean, mean, 4 * std::sqrt(variance / kept)) << call;
        // The standard error of a sample variance is sqrt((m4 - m2^2) / n), taken from the
        // samples' own moments because Moments supplies none of fourth order.
        EXPECT_NEAR(m2, variance, 4 * std::sqrt((m4 - m2 * m2) / kept)) << call;
    }
}

TEST(Distributions, RefuseParametersWithoutASample) {
    EXPECT_TRUE(std::isnan(ValueOf("Beta(0, 1)")));
    EXPECT_TRUE(std::isnan(ValueOf("Beta(1, -1)")));
    EXPECT_TRUE(std::isnan(ValueOf("Beta(0/0, 1)")));
    // Rejection under a needle-sharp peak gives up.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(ValueOf("Beta(1e12, 1e12)")));
    EXPECT_TRUE(std::isnan(ValueOf("Binomial(1/0, 0.5)")));
    EXPECT_TRUE(std::isnan(ValueOf("Binomial(0/0, 0.5)")));
    // With no trials to make the count of successes is 0, and a negative number of trials is
    // treated the same way.
    EXPECT_EQ(ValueOf("Binomial(-1, 0.5)"), 0);
    EXPECT_EQ(ValueOf("Binomial(0, 0.5)"), 0);
    // Beyond a million draws: the normal approximation, clamped to 0 .. ceil(n).
    for (const char* call : {"Binomial(1e300, 0.5)", "Binomial(2e6 + 0.5, 1)", "Binomial(2e6, 0)",
                             "Binomial(2e6, 0/0)"}) {
        double v = ValueOf(call);
        // This also refuses NaN, for which the comparison is false; the next check wants a whole
        // number of successes.
        EXPECT_GE(v, 0) << call;
        EXPECT_EQ(v, std::round(v)) << call;
    }
    // With probability 1 the result reaches the upper clamp, ceil(2000000.5) = 2000001.
    EXPECT_EQ(ValueOf("Binomial(2e6 + 0.5, 1)"), 2000001);
    EXPECT_EQ(ValueOf("Binomial(2e6, 0)"), 0);
    double big = ValueOf("Binomial(4e6, 0.25)");
    // The standard deviation is sqrt(4e6 * 0.25 * 0.75), about 866, so six of them allow roughly
    // 5200 either way around the mean of one million.
    EXPECT_NEAR(big, 1e6, 6 * std::sqrt(4e6 * 0.25 * 0.75));
}

}  // namespace
