// The hybrid elements: equations and distributions, their clones, and the per-state
// probabilities they give a discrete child of continuous parents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "definitions/hybrid/helement.h"
#include "tests/support/list_builders.h"

namespace vorne_test {
namespace {

// Checks the two kinds of hybrid element through their common interface: an equation computes a
// value from named variables, a distribution gives densities, moments and draws. Variables are set
// first, then the element is evaluated or sampled; state probabilities also need SetNumberOfStates
// beforehand. Distribution and Value build and read elements for the tests. Their EXPECT checks
// record a failure without ending the test, so Distribution can still hand back null.
std::unique_ptr<KVR_distributionElement> Distribution(const std::string& text) {
    auto e = KVR_distributionElement::FromText(text);
    EXPECT_NE(nullptr, e) << text;
    return e;
}

double Value(KVR_Helement& e) {
    // NaN compares unequal to any number, so a failed Evaluate cannot pass for an expected value.
    double v = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(0, e.Evaluate(&v));
    return v;
}

TEST(HybridElement, AnEquationEvaluatesItsBoundVariables) {
    KVR_equationElement zero("0");
    EXPECT_TRUE(zero.IsEquation());
    EXPECT_EQ(0.0, Value(zero));

    KVR_equationElement e("a+1");
    EXPECT_FALSE(e.IsComputed());
    // Before the first evaluation GetValue answers -1.0, which could also be a real result;
    // IsComputed tells the two apart.
    EXPECT_EQ(-1.0, e.GetValue());
    e.SetVariable("a", 2.0);
    EXPECT_EQ(3.0, Value(e));
    EXPECT_TRUE(e.IsComputed());
    // A new value for a variable makes the stored result stale, so IsComputed must turn false
    // until the next Evaluate.
    e.SetVariable("a", 5.0);
    EXPECT_FALSE(e.IsComputed());
    EXPECT_EQ(6.0, Value(e));
    EXPECT_EQ(6.0, e.GetValue());

    KVR_equationElement negated("-(a*2)");
    negated.SetVariable("a", 1.5);
    EXPECT_EQ(-3.0, Value(negated)) << "the sign of the root counts";
}

// Named expressions are kept beside the element's own text and read the same variables. A name
// that was not parsed answers kOutOfRange.
TEST(HybridElement, NamedExpressionsFollowTheirLastText) {
    KVR_equationElement e("x");
    double v = 0.0;
    EXPECT_EQ(kOutOfRange, e.GetVariableValue("m", &v));
    KVR_expression* found = nullptr;
    EXPECT_EQ(kOutOfRange, e.FindVariableByName("m", &found));

    ASSERT_EQ(0, e.ParseText("m", "x * 10"));
    // With x = 1 the first text would give 10 and this one gives 11, so the result shows which of
    // them is in use.
    ASSERT_EQ(0, e.ParseText("m", "x + 10"));
    e.SetVariable("x", 1.0);
    EXPECT_EQ(0, e.GetVariableValue("m", &v));
    EXPECT_EQ(11.0, v) << "the second text replaced the first";
    EXPECT_EQ(0, e.FindVariableByName("m", &found));
    ASSERT_NE(nullptr, found);

    // A text that does not parse keeps nothing under its name, not even the former text.
    EXPECT_EQ(kOutOfRange, e.ParseText("m", "x +* 2"));
    EXPECT_EQ(kOutOfRange, e.GetVariableValue("m", &v));
    // The pointer still holds the earlier expression here, so the null check shows that a failed
    // search clears it.
    EXPECT_EQ(kOutOfRange, e.FindVariableByName("m", &found));
    EXPECT_EQ(nullptr, found);
}

TEST(HybridElement, AnEquationThatDoesNotParseHasNoValue) {
    KVR_equationElement broken("1 +");
    EXPECT_EQ(nullptr, broken.GetExpression());
    // A value no evaluation here would give, to show that a failed Evaluate leaves its output
    // untouched.
    double v = 42.0;
    EXPECT_EQ(kOutOfRange, broken.Evaluate(&v));
    EXPECT_EQ(42.0, v);
    // Setting a variable succeeds even though there is no expression to use it.
    EXPECT_EQ(0, broken.SetVariable("a", 1.0));
    broken.SetNumberOfStates(2);
    EXPECT_EQ(0.0, broken.Probability(0));
    EXPECT_EQ(kOutOfRange, broken.SampleState());
    auto clone = broken.Clone();
    EXPECT_EQ(kOutOfRange, clone->Evaluate(&v));
}

TEST(HybridElement, EachKindRefusesTheOtherKindsOperations) {
    KVR_equationElement equation("1");
    auto distribution = Distribution("Normal(0, 1)");
    double a = 0.0, b = 0.0;
    EXPECT_EQ(kNotSupportedByElement, distribution->Evaluate(&a));
    EXPECT_EQ(kNotSupportedByElement, distribution->GetVariableValue("x", &a));
    EXPECT_EQ(kNotSupportedByElement, equation.Sample(&a));
    EXPECT_EQ(kNotSupportedByElement, equation.GetMoments(&a, &b));
    // Density returns a double and has no status, so the refusal comes back as -52.0; a real
    // density is never negative.
    EXPECT_EQ(-52.0, equation.Density(0.0));
    // A braced list in a range loop needs one element type, hence the casts to the base class.
    for (KVR_Helement* e : {static_cast<KVR_Helement*>(&equation),
                            static_cast<KVR_Helement*>(distribution.get())}) {
        EXPECT_EQ(kNotSupportedByElement, e->SpareArgumentHook(&a));
        EXPECT_EQ(-52.0, e->SpareDensityHook(0.0));
        EXPECT_EQ(kNotSupportedByElement, e->SpareHook());
    }
    // The first text parses as an expression but is no distribution, the second breaks off; both
    // give null instead of an element.
    EXPECT_EQ(nullptr, KVR_distributionElement::FromText("a + 1"));
    EXPECT_EQ(nullptr, KVR_distributionElement::FromText("Normal(0,"));
}

TEST(HybridElement, ADistributionIsDrawnWeighedAndSummedUp) {
    auto e = Distribution("Normal(mu, 2)");
    EXPECT_FALSE(e->IsEquation());
    e->SetVariable("mu", 3.0);
    double mean = 0.0, variance = 0.0;
    EXPECT_EQ(0, e->GetMoments(&mean, &variance));
    EXPECT_EQ(3.0, mean);
    EXPECT_EQ(4.0, variance) << "the second parameter is the standard deviation";
    EXPECT_NEAR(1.0 / (2.0 * std::sqrt(2.0 * M_PI)), e->Density(3.0), 1e-9);
    double sum = 0.0;
    for (int i = 0; i < 2000; ++i) {
        double x = 0.0;
        ASSERT_EQ(0, e->Sample(&x));
        sum += x;
    }
    // The tolerance is four standard errors of the mean, 4 * 2 / sqrt(2000), about 0.18, so a
    // chance failure is very unlikely.
    EXPECT_NEAR(3.0, sum / 2000, 4.0 * 2.0 / std::sqrt(2000.0));
}

TEST(HybridElement, ClonesAreIndependent) {
    KVR_equationElement e("a * 2");
    ASSERT_EQ(0, e.ParseText("half", "a / 2"));
    e.SetVariable("a", 4.0);
    e.SetNumberOfStates(5);
    auto clone = e.Clone();
    EXPECT_EQ(5, clone->GetNumberOfStates());
    // If the clone shared its variables, e would now give 200 instead of 8, and "half" would give
    // 50 instead of 2.
    clone->SetVariable("a", 100.0);
    EXPECT_EQ(8.0, Value(e));
    double v = 0.0;
    e.GetVariableValue("half", &v);
    EXPECT_EQ(2.0, v);
    EXPECT_EQ(200.0, Value(*clone));

    auto d = Distribution("Normal(mu, 1)");
    d->SetVariable("mu", 1.0);
    d->GetMixture().count = 3;
    d->GetMixture().low = -4.0;
    auto dc = d->Clone();
    dc->SetVariable("mu", 50.0);
    double mean = 0.0;
    // The variance pointer may be null when just the mean is wanted.
    d->GetMoments(&mean, nullptr);
    EXPECT_EQ(1.0, mean);
    auto* copied = dynamic_cast<KVR_distributionElement*>(dc.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(3, copied->GetMixture().count);
    EXPECT_EQ(-4.0, copied->GetMixture().low) << "the mixture is copied whole";
}

TEST(HybridElement, AnEquationNamesTheStateItsValueTruncatesTo) {
    // Each text is tried with three states, so the valid states are 0 to 2.
    struct Case {
        const char* text;
        int state;  // -2: no state
    };
    // Truncation goes towards zero: -0.5 becomes state 0, while -1 and 3 fall just outside the
    // range. 0/0 has no usable value and "1 +" does not parse, so neither names a state.
    const Case cases[] = {
        {"0", 0},       {"2.9", 2},        {"1", 1},          {"-0.5", 0}, {"3", -2},
        {"-1", -2},     {"0/0", -2},       {"1 +", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KVR_equationElement e(c.text);
        e.SetNumberOfStates(3);
        EXPECT_EQ(c.state, e.SampleState());
        // The loop goes one step beyond the states on both sides. Where no state is named, each
        // probability must be 0.0.
        for (int s = -1; s <= 3; ++s) EXPECT_EQ(s == c.state ? 1.0 : 0.0, e.Probability(s));
    }
}

TEST(HybridElement, ADistributionWeighsTheStatesByTheirDensities) {
    auto bernoulli = Distribution("Bernoulli(0.3)");
    bernoulli->SetNumberOfStates(2);
    EXPECT_EQ(0.7, bernoulli->Probability(0));
    EXPECT_EQ(0.3, bernoulli->Probability(1));
    // State 2 lies past the two states the element was told of.
    EXPECT_EQ(0.0, bernoulli->Probability(2));

    auto uniform = Distribution("Uniform(0, 4)");
    uniform->SetNumberOfStates(4);
    // The density is 1/4 at each of 0, 1, 2 and 3, so the lower end 0 must count as inside the
    // interval.
    for (int s = 0; s < 4; ++s) EXPECT_DOUBLE_EQ(0.25, uniform->Probability(s));

    // No density at any state: no probability and no draw.
    auto far = Distribution("Uniform(10, 11)");
    far->SetNumberOfStates(3);
    // The densities add up to 0 here, so dividing by their sum would give NaN rather than 0.0.
    for (int s = 0; s < 3; ++s) EXPECT_EQ(0.0, far->Probability(s));
    EXPECT_EQ(kOutOfRange, far->SampleState());
    auto none = Distribution("Bernoulli(0.3)");
    EXPECT_EQ(kOutOfRange, none->SampleState()) << "an element told of no states";
}

TEST(HybridElement, BernoulliStatesAreDrawnAtTheirProbability) {
    auto e = Distribution("Bernoulli(0.3)");
    e->SetNumberOfStates(2);
    const int n = 20000;
    int ones = 0;
    for (int i = 0; i < n; ++i) {
        int s = e->SampleState();
        // Checked before adding, because ones counts correctly just as long as s is 0 or 1.
        ASSERT_TRUE(s == 0 || s == 1);
        ones += s;
    }
    // Four standard errors: 4 * sqrt(0.21 / 20000) is about 0.013, so a share of ones between
    // roughly 0.287 and 0.313 passes.
    EXPECT_NEAR(0.3, static_cast<double>(ones) / n, 4.0 * std::sqrt(0.3 * 0.7 / n));
}

TEST(HybridElement, StateEditsAreCounted) {
    KVR_equationElement e("1");
    e.SetNumberOfStates(2);
    EXPECT_EQ(0, e.StateInserted(0));
    EXPECT_EQ(3, e.GetNumberOfStates());
    // Reordering leaves the count at 3, so the removal that follows brings it to 2.
    EXPECT_EQ(0, e.StatesReordered(Ints({2, 1, 0})));
    EXPECT_EQ(0, e.StateRemoved(2));
    EXPECT_EQ(2, e.GetNumberOfStates());
    // A negative count is taken as no states.
    e.SetNumberOfStates(-4);
    EXPECT_EQ(0, e.GetNumberOfStates());
}

}  // namespace
}  // namespace vorne_test
