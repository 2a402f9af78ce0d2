// A program that knows only the public header builds a small hybrid network, edits its parents
// and states, and samples, evaluates and weighs the elements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vorne.h"

namespace vorne_test {
namespace {

TEST(HybridNetworkThroughThePublicApi, BuildEditAndUseTheElements) {
    KVR_network net;
    int mode = net.AddNode(kTypeDchildHparent, "mode");
    int load = net.AddNode(kTypeDistribution, "load");
    int power = net.AddNode(kTypeHequation, "power");
    int alarm = net.AddNode(kTypeDchildHparent, "alarm");
    ASSERT_GE(alarm, 0);
    auto* modeDef = dynamic_cast<KVR_defDchildHparent*>(net.GetNode(mode)->GetDefinition());
    auto* loadDef = dynamic_cast<KVR_defDistribution*>(net.GetNode(load)->GetDefinition());
    auto* powerDef = dynamic_cast<KVR_defHEquation*>(net.GetNode(power)->GetDefinition());
    auto* alarmDef = dynamic_cast<KVR_defDchildHparent*>(net.GetNode(alarm)->GetDefinition());
    ASSERT_TRUE(modeDef && loadDef && powerDef && alarmDef);

    KVR_stringArray modes;
    for (const char* name : {"eco", "normal", "boost"}) modes.Add(name);
    ASSERT_EQ(0, modeDef->SetStates(modes));
    ASSERT_EQ(0, net.AddArc(mode, load));
    ASSERT_EQ(0, net.AddArc(load, power));
    ASSERT_EQ(0, net.AddArc(power, alarm));
    // The discrete parent mode gives load one element per state, three here. The arc from load
    // leaves power at a single element, because a distribution parent adds no dimension.
    ASSERT_EQ(3, loadDef->GetSize());
    ASSERT_EQ(1, powerDef->GetSize());

    // load ~ Normal(10 (k + 1), 1) in mode k; power = 2 load; alarm is state 1 above 50.
    HelementTable& loads = loadDef->GetElementTable();
    // Coordinates run over the discrete parent first and end in a 0. Without a discrete parent
    // only that last 0 is left, which is why origin below has one entry.
    for (int k = 0; k < 3; ++k) {
        auto e = KVR_distributionElement::FromText("Normal(" + std::to_string(10 * (k + 1)) +
                                                   ", 1)");
        ASSERT_NE(nullptr, e);
        KVR_intArray coords;
        coords.Add(k);
        coords.Add(0);
        ASSERT_EQ(0, loads.SetElement(coords, std::move(e)));
    }
    KVR_intArray origin;
    origin.Add(0);
    ASSERT_EQ(0, powerDef->GetElementTable().SetElement(
                     origin, std::make_unique<KVR_equationElement>("2 * load")));
    ASSERT_EQ(0, alarmDef->GetElementTable().SetElement(
                     origin, std::make_unique<KVR_equationElement>("power > 50")));

    // A forward pass in mode "boost".
    double x = 0.0, y = 0.0;
    ASSERT_EQ(0, loads.GetElementAtIndex(2)->Sample(&x));
    // The draw is random, so the bound is six standard deviations around the mean of 30.
    EXPECT_LT(std::fabs(x - 30.0), 6.0);
    KVR_Helement* p = powerDef->GetElementTable().GetElementAtIndex(0);
    // Nothing passes values between elements here, so each parent value is handed over by name
    // before use. With x = 30, y becomes 60 and "power > 50" puts all probability on state 1.
    p->SetVariable("load", x);
    ASSERT_EQ(0, p->Evaluate(&y));
    // Exact comparison works because doubling a double only changes its exponent.
    EXPECT_EQ(2 * x, y);
    KVR_Helement* a = alarmDef->GetElementTable().GetElementAtIndex(0);
    a->SetVariable("power", y);
    EXPECT_EQ(1, a->SampleState());
    EXPECT_EQ(1.0, a->Probability(1));
    // 30 is the mean of element 2 but lies 20 standard deviations from element 0's mean of 10.
    EXPECT_GT(loads.GetElementAtIndex(2)->Density(30.0), loads.GetElementAtIndex(0)->Density(30.0));

    // Editing: a fourth mode copies the first mode's element; the alarm gets a third state.
    ASSERT_EQ(0, modeDef->AddState("off"));
    EXPECT_EQ(4, loadDef->GetSize());
    double mean = 0.0, variance = 0.0;
    // Index 3 is the new mode's element; its mean of 10 is that of mode 0.
    ASSERT_EQ(0, loads.GetElementAtIndex(3)->GetMoments(&mean, &variance));
    EXPECT_EQ(10.0, mean);
    ASSERT_EQ(0, alarmDef->AddState("critical"));
    // The pointer a was fetched before the edit, so the same element must report the added state.
    EXPECT_EQ(3, a->GetNumberOfStates());
    // Setting the state count is refused while load is a child of mode, although AddState was
    // accepted above.
    EXPECT_EQ(kNodeHasChildren, modeDef->SetNumberOfStates(2));

    KVR_network copy(net);
    EXPECT_EQ(4, copy.GetNumberOfNodes());
    auto* copiedLoad = dynamic_cast<KVR_defDistribution*>(copy.GetNode(load)->GetDefinition());
    ASSERT_NE(nullptr, copiedLoad);
    EXPECT_EQ(4, copiedLoad->GetSize());
}

}  // namespace
}  // namespace vorne_test
