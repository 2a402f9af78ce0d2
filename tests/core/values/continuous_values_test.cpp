// The values of continuous nodes: the statistics an equation value keeps while sampling, the
// evidence flags of both classes, their copies, and the mixture record a hybrid value holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/values/gaussian_mixture.h"
#include "core/values/val_continuous.h"
#include "core/values/val_eq_evaluation.h"

namespace vorne_test {
namespace {

constexpr int kEvidence = KVR_nodeValue::kEvidence;
constexpr int kValid = KVR_nodeValue::kValid;
constexpr int kPropagated = KVR_nodeValue::kPropagatedEvidence;

// A value whose ready state is cleared on construction, used as a source that CopyFrom has to
// refuse.
class UnreadyValue : public KVR_valEqEvaluation {
  public:
    UnreadyValue() : KVR_valEqEvaluation(-1, nullptr) { ClearReady(); }
};

// Pulls out the weights alone, so that a test can compare them with a plain list.
std::vector<double> Weights(const WeightedValueVector& records) {
    std::vector<double> out;
    for (const KVR_weightedValue& r : records) out.push_back(r.weight);
    return out;
}

TEST(EquationValue, RunningSumsBecomeMeanAndDeviation) {
    KVR_valEqEvaluation value(-1, nullptr);
    for (double x : {1.0, 2.0, 3.0}) value.AddSample(x);
    // Turns the running sums into mean, deviation and the valid flag, so it comes after the last
    // sample.
    value.FinishStatistics();
    EXPECT_EQ(3, value.GetCount());
    EXPECT_DOUBLE_EQ(2.0, value.GetMean());
    // The variance divides by the count, not by the count less one: 14 / 3 - 2 * 2 = 2 / 3. The
    // other form would give a deviation of 1.
    EXPECT_DOUBLE_EQ(std::sqrt(2.0 / 3.0), value.GetDeviation());
    // Each plain sample is recorded with weight 1.
    EXPECT_EQ((std::vector<double>{1.0, 1.0, 1.0}), Weights(value.GetSamples()));
    EXPECT_EQ(kValid, value.GetValueFlags());

    // Equal samples: a variance of 0 is a deviation of 0.
    value.ResetStatistics();
    // A reset drops the valid flag and the kept samples, so the next round starts from nothing.
    EXPECT_EQ(0, value.GetValueFlags());
    EXPECT_TRUE(value.GetSamples().empty());
    for (double x : {4.0, 4.0}) value.AddSample(x);
    value.FinishStatistics();
    EXPECT_EQ(0.0, value.GetDeviation());
    EXPECT_DOUBLE_EQ(4.0, value.GetMean());

    // Without samples nothing happens; without keeping them only the sums move.
    KVR_valEqEvaluation empty(-1, nullptr);
    // With a count of 0 there is nothing to divide by: the call leaves the mean at 0 and does not
    // mark the value valid.
    empty.FinishStatistics();
    EXPECT_EQ(0, empty.GetValueFlags());
    EXPECT_EQ(0.0, empty.GetMean());
    empty.SetKeepSamples(false);
    empty.AddSample(5.0);
    EXPECT_TRUE(empty.GetSamples().empty());
    EXPECT_EQ(1, empty.GetCount());
}

TEST(EquationValue, WeightedValuesGiveTheWeightedMean) {
    struct Case {
        const char* name;
        WeightedValueVector records;
        double mean, deviation;
        std::vector<double> weights;
    };
    // The first row gives (1 * 1 + 4 * 3) / 4. In the second, zero weights are replaced by 1, also
    // in the stored records: (1 + 3) / 2 = 2. In the third the weights cancel out, so no division
    // is possible; the mean is the first record's value and the weights stay as given.
    const Case cases[] = {
        {"weighted", {{1, 1}, {4, 3}}, 13.0 / 4.0, -1.0, {1, 3}},
        {"all weights 0 count alike", {{1, 0}, {3, 0}}, 2.0, -1.0, {1, 1}},
        {"weights summing to 0", {{5, 1}, {7, -1}}, 5.0, 0.0, {1, -1}},
        {"no records", {}, 0.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVR_valEqEvaluation value(-1, nullptr);
        value.SetWeightedValues(c.records);
        EXPECT_DOUBLE_EQ(c.mean, value.GetMean());
        EXPECT_EQ(c.deviation, value.GetDeviation());
        EXPECT_EQ(c.weights, Weights(value.GetSamples()));
        EXPECT_TRUE(value.GetIntervalBeliefs().empty());
        // Even an empty list marks the value valid, unlike FinishStatistics without samples.
        EXPECT_EQ(kValid, value.GetValueFlags());
    }
}

// An equation value has no outcomes, so the calls that work on a table or an outcome index answer
// kWrongNodeType. Its evidence goes through the continuous calls instead.
TEST(EquationValue, HoldsNoTable) {
    KVR_valEqEvaluation value(-1, nullptr);
    EXPECT_EQ(kWrongNodeType, value.GetSize());
    EXPECT_EQ(kWrongNodeType, value.AddIndexingParent(0));
    EXPECT_EQ(kWrongNodeType, value.SetEvidence(0));
    // Without a node there is no equation to take interval beliefs.
    EXPECT_EQ(kWrongNodeType, value.SetDiscBeliefs({0.5, 0.5}));
}

// The flags each evidence operation leaves, from the flags given, and its answer.
TEST(ContinuousValues, EvidenceFlags) {
    enum Op { kSet, kSetPropagated, kClear, kClearPropagated };
    struct Case {
        // 8 builds an equation value, 9 a hybrid one.
        int type;
        int before;
        Op op;
        int status;
        int after;
    };
    // An equation value marks evidence valid, adds the evidence flag to propagated evidence too,
    // refuses to clear what is not set, and drops all three flags at once while leaving other bits
    // such as 16. In a hybrid value, setting one kind of evidence replaces the other, clearing
    // removes only its own flag and succeeds even when nothing is set, and the valid flag is not
    // added.
    const Case cases[] = {
        {8, 0, kSet, 0, kEvidence | kValid},
        {8, kPropagated, kSet, 0, kEvidence | kValid},
        {8, 0, kSetPropagated, 0, kEvidence | kValid | kPropagated},
        {8, 0, kClear, kOutOfRange, 0},
        {8, kEvidence | kValid, kClear, 0, 0},
        {8, kPropagated | kValid | 16, kClear, 0, 16},
        {8, kEvidence | kValid, kClearPropagated, kOutOfRange, kEvidence | kValid},
        {8, kEvidence | kValid | kPropagated, kClearPropagated, 0, 0},
        {9, kPropagated | kValid, kSet, 0, kEvidence | kValid},
        {9, kEvidence, kSetPropagated, 0, kPropagated},
        {9, 0, kClear, 0, 0},
        {9, kEvidence | kPropagated, kClear, 0, kPropagated},
        {9, kEvidence | kPropagated, kClearPropagated, 0, kEvidence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " from " + std::to_string(c.before) + " op " +
                     std::to_string(c.op));
        std::unique_ptr<KVR_nodeValue> value;
        if (c.type == 8)
            value = std::make_unique<KVR_valEqEvaluation>(-1, nullptr);
        else
            value = std::make_unique<KVR_valcontinuous>(-1, nullptr);
        // Writes the starting flags directly, which also allows combinations the setters do not
        // leave behind, such as both kinds of evidence on a hybrid value.
        value->SetValueFlags(c.before);
        int status = c.op == kSet             ? value->SetContinuousEvidence(2.5)
                     : c.op == kSetPropagated ? value->SetContinuousPropagatedEvidence(2.5)
                     : c.op == kClear         ? value->ClearEvidence()
                                              : value->ClearPropagatedEvidence();
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.after, value->GetValueFlags());
    }
    KVR_valEqEvaluation value(-1, nullptr);
    value.SetContinuousEvidence(2.5);
    double x = 0.0;
    // With evidence set, GetValue hands out the evidence itself.
    EXPECT_EQ(0, value.GetValue(&x));
    EXPECT_EQ(2.5, x);
}

TEST(EquationValue, CopyTurnsPropagatedEvidenceIntoEvidence) {
    KVR_network net;
    KVR_valEqEvaluation source(3, &net);
    source.AddSample(1.0);
    source.AddSample(3.0);
    source.FinishStatistics();
    // Turned off only after the samples are in: the two already kept stay, and the copy must take
    // both them and the setting.
    source.SetKeepSamples(false);
    source.SetContinuousPropagatedEvidence(7.5);
    ASSERT_EQ(kEvidence | kValid | kPropagated, source.GetValueFlags());

    KVR_nodeValue* made = nullptr;
    ASSERT_EQ(0, KVR_typeFactory::CopyValue(source, made));
    // The caller owns the value the factory made.
    std::unique_ptr<KVR_nodeValue> copy(made);
    auto& target = dynamic_cast<KVR_valEqEvaluation&>(*copy);
    // The propagated flag is dropped on the way, so the copy holds 7.5 as ordinary evidence.
    EXPECT_EQ(kEvidence | kValid, target.GetValueFlags());
    double x = 0.0;
    target.GetValue(&x);
    EXPECT_EQ(7.5, x);
    EXPECT_EQ(3, target.GetHandle());
    EXPECT_EQ(2, target.GetCount());
    // The statistics stay apart from the evidence: samples 1 and 3 give mean 2 and deviation
    // sqrt(10 / 2 - 4) = 1, while GetValue gives 7.5.
    EXPECT_DOUBLE_EQ(2.0, target.GetMean());
    EXPECT_DOUBLE_EQ(1.0, target.GetDeviation());
    EXPECT_EQ(2u, target.GetSamples().size());
    EXPECT_FALSE(target.GetKeepSamples());

    // A copy from itself keeps everything; a source that is not ready is refused.
    EXPECT_EQ(0, target.CopyFrom(&target));
    EXPECT_EQ(kEvidence | kValid, target.GetValueFlags());
    UnreadyValue notReady;
    EXPECT_EQ(kNotReady, target.CopyFrom(&notReady));
    KVR_valcontinuous hybrid(-1, nullptr);
    // The hybrid class gives the same refusal, although this source is of the other class.
    EXPECT_EQ(kNotReady, hybrid.CopyFrom(&notReady));
}

TEST(HybridValue, CopiesKeepSamplesAndMixture) {
    KVR_network net;
    KVR_valcontinuous source(2, &net);
    source.SetContinuousEvidence(0.25);
    source.GetSamples() = {{0.5, 2.0}, {0.75, 1.0}};
    source.SetSampleCount(2);
    source.SetStateWord(9);
    KVR_gaussianMixture mixture(-3.0, 3.0, 3, 0.01, 5.0);
    mixture.components[1] = {0.5, 1.0, 2.0};
    // Assignment does not carry the range over, so low and high have to be set separately below.
    source.GetMixture() = KVR_gaussianMixture(mixture);
    source.GetMixture().low = -3.0;
    source.GetMixture().high = 3.0;

    KVR_nodeValue* made = nullptr;
    ASSERT_EQ(0, KVR_typeFactory::CopyValue(source, made));
    std::unique_ptr<KVR_nodeValue> copy(made);
    auto& full = dynamic_cast<KVR_valcontinuous&>(*copy);
    // Evidence on a hybrid value stands without the valid flag, which an equation value would have
    // added.
    EXPECT_EQ(kEvidence, full.GetValueFlags());
    EXPECT_EQ(0.25, full.GetEvidenceValue());
    EXPECT_EQ(2u, full.GetSamples().size());
    EXPECT_EQ(2, full.GetSampleCount());
    EXPECT_EQ(9, full.GetStateWord());
    EXPECT_EQ(3, full.GetMixture().count);
    // The factory's copy has the source's range, unlike the result of CopyFrom further down.
    EXPECT_EQ(-3.0, full.GetMixture().low);
    EXPECT_EQ(3.0, full.GetMixture().high);
    EXPECT_EQ(1.0, full.GetMixture().components[1].mean);

    // CopyFrom hands the mixture over by assignment: the target keeps its own range.
    KVR_valcontinuous target(-1, nullptr);
    EXPECT_EQ(0, target.CopyFrom(&source));
    EXPECT_EQ(3, target.GetMixture().count);
    // 0 and 1 are the default range of a new mixture; the source has -3 and 3.
    EXPECT_EQ(0.0, target.GetMixture().low);
    EXPECT_EQ(1.0, target.GetMixture().high);
    EXPECT_EQ(2.0, target.GetMixture().components[1].variance);
    EXPECT_EQ(0.25, target.GetEvidenceValue());
    EXPECT_EQ(0, target.ClearEvidence());
    // Clearing the evidence also leaves the state word at 0.
    EXPECT_EQ(0, target.GetStateWord());
}

TEST(GaussianMixture, DefaultsCopiesAndAssignment) {
    KVR_gaussianMixture plain;
    EXPECT_EQ(2, plain.count);
    EXPECT_EQ(0.0, plain.low);
    EXPECT_EQ(1.0, plain.high);
    // The default count is 2 while the list is empty, so code that walks the components must go by
    // the size of the list, not by count.
    EXPECT_TRUE(plain.components.empty());
    EXPECT_EQ(0.001, plain.threshold);
    EXPECT_EQ(10.0, plain.prior);

    KVR_gaussianMixture made(-2.0, 4.0, 3, 0.5, 7.0);
    ASSERT_EQ(3u, made.components.size());
    EXPECT_EQ(0.0, made.components[2].weight);
    // A negative count gives an empty list; converted to an unsigned size as it is, it would ask
    // for an enormous one.
    EXPECT_EQ(0u, KVR_gaussianMixture(0, 1, -4, 0, 0).components.size());

    made.components[0] = {1.0, 2.0, 3.0};
    // The copy constructor takes everything, the range included.
    KVR_gaussianMixture copy(made);
    EXPECT_EQ(-2.0, copy.low);
    EXPECT_EQ(4.0, copy.high);
    EXPECT_EQ(3, copy.count);
    EXPECT_EQ(2.0, copy.components[0].mean);

    KVR_gaussianMixture assigned;
    // Assignment takes the count, components, threshold and prior but leaves low and high alone.
    // Swapping it for the copy constructor, or the reverse, therefore changes the range the result
    // ends up with.
    assigned = made;
    EXPECT_EQ(3, assigned.count);
    EXPECT_EQ(0.0, assigned.low);
    EXPECT_EQ(1.0, assigned.high);
    EXPECT_EQ(3u, assigned.components.size());
    EXPECT_EQ(0.5, assigned.threshold);
    EXPECT_EQ(7.0, assigned.prior);
}

}  // namespace
}  // namespace vorne_test
