// The HBN conversion: the hybrid copy an equation network becomes (nodes, auxiliary names,
// arcs, elements, bounds, evidence, settings), its failures, the write-back of a run, and the
// run on the hybrid sampler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/values/val_continuous.h"
#include "definitions/hybrid/def_hybrid.h"
#include "definitions/hybrid/helement.h"
#include "expressions/expression.h"
#include "inference/hybrid/hbn_conversion.h"
#include "tests/inference/continuous/equation_fixture.h"
#include "tests/support/log_watch.h"
#include "tests/support/scoped_entries.h"

namespace vorne_test {
namespace {

using vorne::BuildHbnNetwork;
using vorne::HbnUpdate;
using vorne::MakeUniqueAuxiliaryName;

// The copy of a conversion and questions about its nodes by identifier.
struct HbnCopy {
    int Handle(const char* id) const { return net.FindNode(id); }
    int Type(const char* id) const {
        return net.GetNode(Handle(id))->GetDefinition()->GetType();
    }
    // Null when the definition is not a hybrid one. Element and Bounds dereference the result
    // unchecked, so they are for hybrid nodes only.
    KVR_defHybrid* Definition(const char* id) const {
        return dynamic_cast<KVR_defHybrid*>(net.GetNode(Handle(id))->GetDefinition());
    }
    KVR_Helement* Element(const char* id) const {
        return Definition(id)->GetElementTable().GetElementAtIndex(0);
    }
    // Null when the node's element is a distribution; Distribution is the counterpart. Tests
    // assert the pointer before using it, which also checks the kind of element.
    KVR_equationElement* Equation(const char* id) const {
        return dynamic_cast<KVR_equationElement*>(Element(id));
    }
    KVR_distributionElement* Distribution(const char* id) const {
        return dynamic_cast<KVR_distributionElement*>(Element(id));
    }
    // Keeps the order of the parent list, because the tests also check that an auxiliary parent
    // stands before the parents taken from the source.
    std::vector<std::string> Parents(const char* id) {
        std::vector<std::string> ids;
        const KVR_intArray& parents = *net.GetParents(Handle(id));
        for (int i = 0; i < parents.NumItems(); ++i) ids.push_back(net.GetNode(parents[i])->GetId());
        return ids;
    }
    std::vector<double> Bounds(const char* id) const {
        double lower = 0.0, upper = 0.0;
        Definition(id)->GetLowerBound(&lower);
        Definition(id)->GetUpperBound(&upper);
        return {lower, upper};
    }
    KVR_valcontinuous* Value(const char* id) const {
        return dynamic_cast<KVR_valcontinuous*>(net.GetNode(Handle(id))->GetValue());
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h))
            ids.push_back(net.GetNode(h)->GetId());
        return ids;
    }

    KVR_network net;
    // Indexed by source handle, giving the handle in the copy. Auxiliary nodes have no source
    // handle and so no entry: two source nodes that become three give a map of two.
    std::vector<int> map;
};

// The value of the equation element with the variables bound.
double Evaluate(KVR_equationElement& element,
                const std::vector<std::pair<std::string, double>>& bindings) {
    // The bindings are written into the element and stay there after the call, so a later
    // evaluation has to bind again whatever should differ.
    for (const auto& b : bindings) element.SetVariable(b.first, b.second);
    double out = 0.0;
    EXPECT_EQ(0, element.Evaluate(&out));
    return out;
}

// The element's form solved for name, evaluated with the variables bound.
double Solved(const KVR_equationElement& element, const std::string& name,
              const std::vector<std::pair<std::string, double>>& bindings) {
    // The form belongs to the element and is not deleted here. Binding variables changes it even
    // though the element is passed as const.
    KVR_expression* form = nullptr;
    EXPECT_EQ(0, element.FindVariableByName(name, &form)) << name;
    // A missing form has already failed the test above; this value only avoids the null pointer
    // and matches none of the expected results.
    if (!form) return -99.0;
    for (const auto& b : bindings) KVR_AssignVariable(*form, b.first, b.second);
    return KVR_SignedValue(*form);
}

// The inherited network is the source and `copy` receives its conversion. Tests that convert
// several networks in a loop build a local source and a local HbnCopy instead, so that nothing
// carries over from one round to the next.
class HbnConversionTest : public EquationNetworkTest {
  protected:
    int Build() { return BuildHbnNetwork(net, copy.net, copy.map); }
    // Sets the valid flag by hand, without a run, so that a value found not valid afterwards must
    // have been invalidated by the code under test.
    void MarkValid() {
        for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h))
            if (KVR_nodeValue* v = net.GetNode(h)->GetValue())
                v->SetValueFlags(v->GetValueFlags() | KVR_nodeValue::kValid);
    }
    HbnCopy copy;
};

TEST_F(HbnConversionTest, ATermMovesIntoAnAuxiliaryDistributionParent) {
    // The second form is not explicit: the node's equation is solved for the node first.
    for (const char* text : {"y = x + Normal(0, 1)", "y - x = Normal(0, 1)"}) {
        SCOPED_TRACE(text);
        EquationNet source;
        int x = source.Equation("x", "x = 3");
        source.Eq(x)->SetBounds(0.0, 5.0);
        int y = source.Equation("y", text);
        source.Eq(y)->SetBounds(-20.0, 30.0);
        ASSERT_EQ(0, source.Value(y)->SetContinuousEvidence(4.5));
        // Deliberately differs from a new network's 1000, so that the check below can tell whether
        // the sample count was copied.
        source.net.SetNumSamples(20000);
        source.net.SetContinuousAlgorithm(16);
        HbnCopy c;
        ASSERT_EQ(0, BuildHbnNetwork(source.net, c.net, c.map));

        // The auxiliary node is created just before the node whose equation it was taken from, and
        // so after x.
        EXPECT_EQ((std::vector<std::string>{"x", "c", "y"}), c.Ids());
        EXPECT_EQ((std::vector<int>{c.Handle("x"), c.Handle("y")}), c.map);
        EXPECT_EQ(kTypeHequation, c.Type("x"));
        EXPECT_EQ(kTypeDistribution, c.Type("c"));
        EXPECT_EQ(kTypeHequation, c.Type("y"));
        EXPECT_EQ((std::vector<std::string>{"c", "x"}), c.Parents("y"));
        EXPECT_TRUE(c.Parents("c").empty());
        EXPECT_EQ((std::vector<double>{0.0, 5.0}), c.Bounds("x"));
        // The auxiliary's range is its own, taken neither from x (0 to 5) nor from y (-20 to 30).
        EXPECT_EQ((std::vector<double>{-10.0, 10.0}), c.Bounds("c"));
        EXPECT_EQ((std::vector<double>{-20.0, 30.0}), c.Bounds("y"));

        ASSERT_TRUE(c.Equation("x"));
        EXPECT_EQ("3", c.Equation("x")->GetText());
        ASSERT_TRUE(c.Distribution("c"));
        double mean = 0.0, variance = 0.0;
        ASSERT_EQ(0, c.Distribution("c")->GetMoments(&mean, &variance));
        EXPECT_EQ(0.0, mean);
        EXPECT_EQ(1.0, variance);
        KVR_equationElement* e = c.Equation("y");
        ASSERT_TRUE(e);
        // The random term must be gone from the text; what is left is deterministic in x and c.
        EXPECT_EQ(std::string::npos, e->GetText().find("Normal")) << e->GetText();
        // Both source forms must come out as y = x + c: 3 + 0.5 = 3.5. Solved for x that is 4.5 -
        // 0.5 = 4, and solved for c it is 4.5 - 3 = 1.5.
        EXPECT_EQ(3.5, Evaluate(*e, {{"x", 3.0}, {"c", 0.5}}));
        EXPECT_EQ(4.0, Solved(*e, "x", {{"y", 4.5}, {"c", 0.5}}));
        EXPECT_EQ(1.5, Solved(*e, "c", {{"y", 4.5}, {"x", 3.0}}));

        // The evidence is on the copy; the settings are a new network's but for the code.
        EXPECT_EQ(KVR_nodeValue::kEvidence,
                  c.Value("y")->GetValueFlags() & KVR_nodeValue::kEvidence);
        EXPECT_EQ(4.5, c.Value("y")->GetEvidenceValue());
        EXPECT_EQ(0, c.Value("x")->GetValueFlags() & KVR_nodeValue::kEvidence);
        EXPECT_EQ(1000, c.net.GetNumSamples());
        EXPECT_EQ(16, c.net.GetContinuousAlgorithm());
        // The auxiliary node goes into the copy only; the source keeps its two nodes.
        EXPECT_EQ(2, source.net.GetNumberOfNodes());
    }
}

TEST_F(HbnConversionTest, AuxiliaryNamesSpellTheCounterAndSkipTheSourcesIdentifiers) {
    struct Case {
        int counter;
        const char* name;
        int after;
    };
    // The names match counter + 1 written in base 16, lowest digit first, with a for 0 up to p for
    // 15. Counter 14 gives 15, "p"; 15 gives 16, digits 0 and 1, "ab"; 255 gives 256, digits 0, 0
    // and 1, "aab".
    const Case cases[] = {{1, "c", 2},    {2, "d", 3},     {14, "p", 15},
                          {15, "ab", 16}, {16, "bb", 17},  {255, "aab", 256}};
    for (const Case& k : cases) {
        std::string name;
        int counter = k.counter;
        // The fixture's network is still empty here, so no name is taken and the counter moves on
        // by exactly one.
        MakeUniqueAuxiliaryName(name, counter, net);
        EXPECT_EQ(k.name, name) << k.counter;
        EXPECT_EQ(k.after, counter) << k.counter;
    }
    // A node "c" and a submodel "d" are passed over; the copy's own names do not count.
    Equation("c", "c = 1");
    ASSERT_GE(net.GetSubmodelHandler()->AddSubmodel(KVR_network::kMainSubmodel, "d"), 0);
    std::string name;
    int counter = 1;
    MakeUniqueAuxiliaryName(name, counter, net);
    EXPECT_EQ("e", name);
    // Counters 1 and 2 are used up on the taken names, 3 gives "e", and the counter is left at the
    // next one to try.
    EXPECT_EQ(4, counter);

    // One counter for the whole conversion, in the order of the terms.
    Equation("x", "x = Normal(0, 1) + Normal(1, 1)");
    int y = Equation("y", "y = x * Normal(2, 1) + c");
    ASSERT_EQ(0, Value(y)->SetContinuousEvidence(1.0));
    ASSERT_EQ(0, Build());
    // The conversion begins its own count, skips "c" and "d" again, and gives x the names "e" and
    // "f". The count is not reset for y, whose term becomes "g".
    EXPECT_EQ((std::vector<std::string>{"e", "f"}), copy.Parents("x"));
    EXPECT_EQ((std::vector<std::string>{"g", "x", "c"}), copy.Parents("y"));
    double mean = 0.0, variance = 0.0;
    ASSERT_EQ(0, copy.Distribution("f")->GetMoments(&mean, &variance));
    // A mean of 1 identifies the second term of x, so names follow the terms from left to right.
    // The mean of 2 below ties "g" to the term in y in the same way.
    EXPECT_EQ(1.0, mean);
    ASSERT_EQ(0, copy.Distribution("g")->GetMoments(&mean, &variance));
    EXPECT_EQ(2.0, mean);
}

// When the whole right side is one distribution, the node itself becomes the distribution node, so
// there is nothing to move into a parent.
TEST_F(HbnConversionTest, DistributionOnlyRightSideKeepsItsOwnBoundsAndNoAuxiliary) {
    Equation("x", "x = Normal(0, 1)");
    int y = Equation("y", "y = Normal(x, 2)");
    Eq(y)->SetBounds(-5.0, 7.0);
    ASSERT_EQ(0, Value(y)->SetContinuousEvidence(1.0));
    ASSERT_EQ(0, Build());
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), copy.Ids());
    EXPECT_EQ(kTypeDistribution, copy.Type("x"));
    EXPECT_EQ(kTypeDistribution, copy.Type("y"));
    EXPECT_EQ((std::vector<std::string>{"x"}), copy.Parents("y"));
    EXPECT_EQ((std::vector<double>{-5.0, 7.0}), copy.Bounds("y"));
    // No bounds were set on x, and it carries over the range its equation had. An auxiliary for
    // the same Normal(0, 1) would get -10 to 10.
    EXPECT_EQ((std::vector<double>{-1.0, 1.0}), copy.Bounds("x"));
    ASSERT_TRUE(copy.Distribution("y"));
    // The mean is the variable x, so the moments need a value for it first. The second argument of
    // Normal is a standard deviation: 2 gives a variance of 4.
    copy.Distribution("y")->SetVariable("x", 3.0);
    double mean = 0.0, variance = 0.0;
    ASSERT_EQ(0, copy.Distribution("y")->GetMoments(&mean, &variance));
    EXPECT_EQ(3.0, mean);
    EXPECT_EQ(4.0, variance);
}

TEST_F(HbnConversionTest, ANegatedTermKeepsItsSign) {
    // A term negated as a whole is drawn unsigned by an auxiliary parent, and the node is its
    // negation; a negated term inside an expression puts the sign on its variable.
    struct Case {
        const char* text;
        std::vector<std::string> parents;
        double value;  // of y at x = 1, c = 2
    };
    const Case cases[] = {
        {"y = -Normal(0, 1)", {"c"}, -2.0},
        {"y = -(Normal(0, 1))", {"c"}, -2.0},
        {"y = x * -Normal(0, 1)", {"c", "x"}, -2.0},
        {"y = x - Normal(0, 1)", {"c", "x"}, -1.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EquationNet source;
        source.Equation("x", "x = 1");
        int y = source.Equation("y", k.text);
        source.Eq(y)->SetBounds(-3.0, 4.0);
        ASSERT_EQ(0, source.Value(y)->SetContinuousEvidence(-0.5));
        HbnCopy c;
        ASSERT_EQ(0, BuildHbnNetwork(source.net, c.net, c.map));
        EXPECT_EQ(kTypeHequation, c.Type("y"));
        EXPECT_EQ(k.parents, c.Parents("y"));
        EXPECT_EQ((std::vector<double>{-3.0, 4.0}), c.Bounds("y"));
        EXPECT_EQ((std::vector<double>{-10.0, 10.0}), c.Bounds("c"));
        ASSERT_TRUE(c.Distribution("c"));
        // The auxiliary draws with a positive sign; the minus has to show up in y's equation
        // instead, or it would be lost or applied twice.
        EXPECT_EQ(1, c.Distribution("c")->GetDistribution().GetSign());
        ASSERT_TRUE(c.Equation("y"));
        // With c = 2 the first two rows give -c = -2, the third 1 * -2 = -2 and the fourth 1 - 2 =
        // -1. The first two equations do not contain x, so binding it must do no harm.
        EXPECT_EQ(k.value, Evaluate(*c.Equation("y"), {{"x", 1.0}, {"c", 2.0}}));
        // y = -0.5 at x = 1 fixes the term's draw.
        double term = k.value == -1.0 ? 1.5 : 0.5;
        EXPECT_EQ(term, Solved(*c.Equation("y"), "c", {{"y", -0.5}, {"x", 1.0}}));
    }
}

TEST_F(HbnConversionTest, AnAuxiliaryDrawsFromTheParentsItsArgumentsName) {
    Equation("x", "x = 2");
    Equation("s", "s = 1");
    int y = Equation("y", "y = s + Normal(x, 1)");
    ASSERT_EQ(0, Value(y)->SetContinuousEvidence(1.0));
    ASSERT_EQ(0, Build());
    // Only x is named in the arguments of Normal, so s does not become a parent of the auxiliary.
    EXPECT_EQ((std::vector<std::string>{"x"}), copy.Parents("c"));
    // These are c, s and x: x stays a parent of y although its only mention has moved into the
    // auxiliary's arguments.
    EXPECT_EQ(3u, copy.Parents("y").size());
}

TEST_F(HbnConversionTest, NodesThatCannotBeConvertedFailTheUpdate) {
    struct Case {
        const char* name;
        // A plain function pointer, so the builders cannot capture anything. Each must create
        // nodes x and y, which the loop below looks up by name.
        void (*build)(EquationNet&);
        const char* failing;
    };
    const Case cases[] = {
        {"a form that does not exist",
         [](EquationNet& t) {
             t.Equation("x", "x = Normal(0, 1)");
             // The parent x occurs twice in the equation, and the conversion needs a form solved
             // for each parent.
             t.Equation("y", "y = x * x");
         },
         "y"},
        {"a simultaneous-equation node",
         [](EquationNet& t) {
             int x = t.Equation("x", "x = 1");
             t.Coupled("s", {}, "s = 2 * x", {x});
             t.Equation("y", "y = x");
         },
         "s"},
        {"a CPT node", [](EquationNet& t) {
             t.Equation("x", "x = 1");
             t.Equation("y", "y = x");
             // The node has no arcs at all and still fails the conversion of the whole network.
             t.net.AddNode(kTypeCpt, "k");
         },
         "k"},
        {"a distribution node", [](EquationNet& t) {
             t.Equation("x", "x = 1");
             t.Equation("y", "y = x");
             t.net.AddNode(kTypeDistribution, "u");
         },
         "u"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EquationNet t;
        k.build(t);
        int y = t.net.FindNode("y");
        ASSERT_EQ(0, t.Value(y)->SetContinuousEvidence(1.0));
        // All values start out valid, so that the loss of validity on x below is the work of the
        // failed update.
        for (int h = t.net.GetFirstNode(); h >= 0; h = t.net.GetNextNode(h))
            if (KVR_nodeValue* v = t.net.GetNode(h)->GetValue())
                v->SetValueFlags(v->GetValueFlags() | KVR_nodeValue::kValid);
        LogWatch log;
        EXPECT_EQ(kOutOfRange, HbnUpdate(t.net));
        EXPECT_EQ(std::vector<std::string>{std::string("-2 Conversion to HBN failed for node ") +
                                           k.failing},
                  log.Lines());
        int x = t.net.FindNode("x");
        // A failure clears earlier results, but a node with evidence keeps both its evidence and
        // its valid flag, since its value does not depend on a run.
        EXPECT_FALSE(t.Valid(x));
        EXPECT_TRUE(t.Valid(y));
        EXPECT_EQ(KVR_nodeValue::kEvidence | KVR_nodeValue::kValid, t.Value(y)->GetValueFlags());
    }
}

// A stand-in for the hybrid sampler: writes chosen results into the copy and notes what it
// was asked to update.
struct FakeRun {
    static int Update(KVR_network& net) {
        // Both settings are noted before the status check, so they are recorded for a failing run
        // as well.
        numSamples = net.GetNumSamples();
        code = net.GetContinuousAlgorithm();
        // A failing run returns before it writes anything into the copy.
        if (status) return status;
        auto value = [&](const char* id) {
            return dynamic_cast<KVR_valcontinuous*>(net.GetNode(net.FindNode(id))->GetValue());
        };
        // Each pair is a value and its weight, so the mean is (0 * 1 + 2 * 3) / 4 = 1.5. With the
        // two swapped it would be 3.
        value("x")->GetSamples() = {{0.0, 1.0}, {2.0, 3.0}};
        value("x")->SetValueFlags(value("x")->GetValueFlags() | KVR_nodeValue::kValid);
        value("z")->SetContinuousPropagatedEvidence(7.0);
        value("z")->SetValueFlags(value("z")->GetValueFlags() | KVR_nodeValue::kValid);
        // y holds evidence and w is left as a run that writes nothing would leave it.
        value("y")->GetSamples() = {{9.0, 1.0}};
        value("y")->SetValueFlags(value("y")->GetValueFlags() | KVR_nodeValue::kValid);
        return 0;
    }
    // Static because the update entry is a plain function without an object. The state therefore
    // outlives a test, and each test has to set the status it wants.
    static inline int status = 0;
    static inline int numSamples = 0;
    static inline int code = 0;
};

class HbnRunTest : public HbnConversionTest {
  protected:
    // One node for each way a result can come back: x gets samples, y has evidence, z gets
    // propagated evidence and w gets nothing.
    void SetUp() override {
        x = Equation("x", "x = Normal(0, 1)");
        y = Equation("y", "y = x + Normal(0, 1)");
        z = Equation("z", "z = 2 * y");
        w = Equation("w", "w = x + 1");
        ASSERT_EQ(0, Value(y)->SetContinuousEvidence(1.5));
        net.SetNumSamples(20000);
        net.SetContinuousAlgorithm(13);
    }
    int x = -1, y = -1, z = -1, w = -1;
};

TEST_F(HbnRunTest, ResultsComeBackAsWeightedSamplesOrPropagatedEvidence) {
    // The entry has to be a named local: a temporary would end with its own statement, before
    // HbnUpdate runs.
    ScopedUpdateEntry entry(&FakeRun::Update);
    FakeRun::status = 0;
    EXPECT_EQ(0, HbnUpdate(net));
    // The run sees the copy's settings: the sample count of a new network, not the source's 20000,
    // but the source's algorithm code.
    EXPECT_EQ(1000, FakeRun::numSamples);
    EXPECT_EQ(13, FakeRun::code);

    EXPECT_EQ(KVR_nodeValue::kValid, Value(x)->GetValueFlags());
    EXPECT_EQ(2u, Value(x)->GetSamples().size());
    EXPECT_EQ(1.5, Mean(x));
    // The evidence stays as it was set.
    EXPECT_EQ(KVR_nodeValue::kEvidence | KVR_nodeValue::kValid, Value(y)->GetValueFlags());
    double v = 0.0;
    Value(y)->GetValue(&v);
    EXPECT_EQ(1.5, v);
    // The sample of 9 that the run wrote for y in the copy must not reach the source.
    EXPECT_TRUE(Value(y)->GetSamples().empty());
    EXPECT_EQ(7, Value(z)->GetValueFlags());
    Value(z)->GetValue(&v);
    EXPECT_EQ(7.0, v);
    // A copy that the run did not write gives no result.
    EXPECT_FALSE(Valid(w));
    EXPECT_TRUE(Value(w)->GetSamples().empty());
}

TEST_F(HbnRunTest, AFailingRunInvalidatesTheSource) {
    ScopedUpdateEntry entry(&FakeRun::Update);
    FakeRun::status = kNoUsefulSamples;
    // Makes the checks below meaningful: without it x, z and w might not have been valid in the
    // first place.
    MarkValid();
    LogWatch log;
    EXPECT_EQ(kNoUsefulSamples, HbnUpdate(net));
    // Restored right after the call, ahead of the checks, so that the failure does not leak into a
    // later test.
    FakeRun::status = 0;
    // The caller gets the run's own code back, while the log has a single line with the general
    // message.
    EXPECT_EQ(std::vector<std::string>{"-5 HBN algorithm failed."}, log.Lines());
    for (int h : {x, z, w}) {
        EXPECT_FALSE(Valid(h)) << h;
        EXPECT_TRUE(Value(h)->GetSamples().empty()) << h;
    }
    EXPECT_TRUE(Valid(y));
}

// The run on the hybrid sampler itself, through the equation route.
TEST_F(HbnConversionTest, EvidenceOnADependentNodeGetsWeightedSamples) {
    int x = Equation("x", "x = 3");
    int y = Equation("y", "y = x + Normal(0, 1)");
    // The sampler keeps to the nodes' ranges, which the copy takes over.
    Eq(x)->SetBounds(-10.0, 10.0);
    Eq(y)->SetBounds(-10.0, 10.0);
    ASSERT_EQ(0, Value(y)->SetContinuousEvidence(4.2));
    net.SetNumSamples(20000);
    LogWatch log;
    ASSERT_EQ(0, net.UpdateBeliefs());
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_TRUE(Valid(x));
    // The number of samples follows the copy's 1000, not the 20000 set on the source.
    EXPECT_EQ(1000u, Value(x)->GetSamples().size());
    // The equation of x is a constant, so the evidence can change the weights but not the values.
    for (const KVR_weightedValue& sample : Value(x)->GetSamples()) EXPECT_EQ(3.0, sample.value);
    EXPECT_NEAR(3.0, Mean(x), 1e-9);
    double v = 0.0;
    Value(y)->GetValue(&v);
    EXPECT_EQ(4.2, v);
    EXPECT_EQ(KVR_nodeValue::kEvidence | KVR_nodeValue::kValid, Value(y)->GetValueFlags());

    // x ~ Normal(0, 1), y = x + Normal(0, 1), y = 1: x | y is Normal(0.5, 0.5). With the
    // 1,000 weighted samples the mean's error is some 0.04; six of them are allowed.
    ASSERT_EQ(0, Eq(x)->SetEquation("x = Normal(0, 1)"));
    ASSERT_EQ(0, Value(y)->SetContinuousEvidence(1.0));
    // The second run uses the same network and must replace the first results; leftover samples at
    // 3 would put the mean far outside the tolerance.
    ASSERT_EQ(0, net.UpdateBeliefs());
    ASSERT_TRUE(Valid(x));
    EXPECT_NEAR(0.5, Mean(x), 0.25);
}

}  // namespace
}  // namespace vorne_test
