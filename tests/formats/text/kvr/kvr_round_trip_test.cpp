/*
 * Builds networks in memory, writes each as KVR text to a scratch file, reads it into a second
 * network and compares the two. The mixed network goes one step further: its second network is
 * written again and both texts must agree, which covers whatever the field checks leave out. The
 * other tests push one risk each through the same path: very small numbers, runs of blanks,
 * escapes and closing quotes where lines break. Nodes are looked up by id, and while building, a
 * node gets its parents and outcomes before the numbers sized by them.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/user_properties.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "definitions/tables/truth_table.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

using vorne_test::Doubles;
using vorne_test::Strings;

// A nonzero status or a null array gives an empty vector, so two definitions without items compare
// as equal. The numbers are copied out, and the result does not depend on the network staying
// alive.
std::vector<double> Items(KVR_nodeDefinition* definition) {
    KVR_doubleArray* items = nullptr;
    std::vector<double> out;
    if (definition->GetDefinitionItems(&items) || !items) return out;
    for (int i = 0; i < items->GetSize(); ++i) out.push_back((*items)[i]);
    return out;
}

// Parents are looked up by id and so must have been added before. Arcs follow the order of the
// list, which makes the first id parent 0. The checks are EXPECT because ASSERT cannot be used in
// a function that returns a value.
int Add(KVR_network& net, int type, const char* id, std::initializer_list<const char*> parents) {
    const int h = net.AddNode(type, id);
    EXPECT_GE(h, 0) << id;
    for (const char* p : parents) EXPECT_EQ(net.AddArc(net.FindNode(p), h), 0) << id;
    return h;
}

// Null when no node is found under the id. The building code uses the result directly, since it
// asks for nodes it has just added.
KVR_nodeDefinition* Definition(KVR_network& net, const char* id) {
    KVR_node* node = net.GetNode(net.FindNode(id));
    return node ? node->GetDefinition() : nullptr;
}

// A network that mixes the definition types with submodels, layout, user properties and
// documentation. Nodes are added children first where they can be, so that the writer's
// topological order has work to do.
void BuildMixedNetwork(KVR_network& net) {
    net.Header()->SetId("Mixed");
    net.Header()->SetComment("Round trip of every kind of node");
    net.GetUserProperties().AddProperty("version", "3");
    net.GetDocumentation().AddDocument("Guide", "guide.html");
    KVR_submodelHandler* submodels = net.GetSubmodelHandler();
    const int outer = submodels->AddSubmodel(KVR_network::kMainSubmodel, "Outer");
    submodels->AddSubmodel(outer, "Inner");

    Add(net, KVR_list::kType, "Decide", {});
    Definition(net, "Decide")->SetNumberOfOutcomes(Strings({"go", "stay"}));
    Add(net, KVR_cpt::kType, "Weather", {});
    Definition(net, "Weather")->SetNumberOfOutcomes(Strings({"sun", "rain"}));
    // One number for each outcome, so the outcomes are set first.
    Definition(net, "Weather")->SetDefinitionItems(Doubles({0.3, 0.7}));
    Add(net, KVR_truthTable::kType, "Wet", {"Weather"});
    Definition(net, "Wet")->SetNumberOfOutcomes(Strings({"dry", "wet"}));
    // A truth table takes outcome names in place of numbers, one for each state of Weather: sun
    // gives dry and rain gives wet.
    Definition(net, "Wet")->SetDefinitionStrings(Strings({"dry", "wet"}));
    Add(net, KVR_cpt::kType, "Mood", {"Weather", "Decide"});
    Definition(net, "Mood")->SetNumberOfOutcomes(Strings({"low", "mid", "high"}));
    // Two Weather states times two Decide choices make four parent combinations, and three
    // outcomes for each make 12 numbers. Every group of three sums to 1, such as 0.1 + 0.2 + 0.7.
    Definition(net, "Mood")
        ->SetDefinitionItems(
            Doubles({0.1, 0.2, 0.7, 0.25, 0.25, 0.5, 0.6, 0.3, 0.1, 0.4, 0.35, 0.25}));
    Add(net, KVR_table::kType, "Value", {"Mood", "Decide"});
    // A value table has one number for each parent combination and no outcomes of its own: 3 moods
    // times 2 decisions make 6.
    Definition(net, "Value")->SetDefinitionItems(Doubles({-10, 0, 5, 2.5, 100, 12.125}));

    Add(net, KVR_cast::kType, "Cause", {});
    // The cast is valid because the node was added with KVR_cast::kType just above; the type given
    // to Add and the class cast to must stay in step.
    static_cast<KVR_cast*>(Definition(net, "Cause"))->SetBaseline(0.25);
    Add(net, KVR_cast::kType, "Effect", {"Cause"});
    KVR_cast* effect = static_cast<KVR_cast*>(Definition(net, "Effect"));
    // One weight of each sign for the single parent Cause. The two weights and the baseline all
    // differ, so values swapped in the file would show up.
    effect->SetPositiveWeights(Doubles({0.5}));
    effect->SetNegativeWeights(Doubles({-0.25}));
    effect->SetBaseline(0.75);
    // Added without parents, so that a gate with nothing to list goes through the file too.
    Add(net, KVR_demorgan::kType, "Gate", {});
    Add(net, KVR_noisyMAX::kType, "Alarm", {"Weather", "Mood"});
    KVR_noisyMAX* alarm = static_cast<KVR_noisyMAX*>(Definition(net, "Alarm"));
    alarm->SetNumberOfOutcomes(Strings({"off", "on"}));
    KVR_intArray order;
    // A permutation of the three states of Mood, which is parent 1 of Alarm. It differs from 0, 1,
    // 2 so that an order lost on the way cannot pass for the default.
    for (int k : {2, 0, 1}) order.Add(k);
    alarm->SetParentOutcomeStrengths(1, order);
    // Six pairs for off and on, each summing to 1: two for the Weather states, three for the Mood
    // states and one last pair besides.
    alarm->SetDefinitionItems(Doubles({0.7, 0.3, 0, 1, 0.6, 0.4, 0.2, 0.8, 0, 1, 0.1, 0.9}));

    KVR_node* mood = net.GetNode(net.FindNode("Mood"));
    // The submodel must exist by now. Inner lies inside Outer, so the node's place has to survive
    // two levels of nesting.
    mood->SetSubmodelById("Inner");
    mood->GetInfo()->GetUserProperties().AddProperty("unit", "smiles");
    mood->GetInfo()->GetDocumentation().AddDocument("Why", "mood.txt");
    mood->GetInfo()->GetScreenInfo().GetPosition().Set(120, 80, 60, 30);
    mood->Header()->SetComment("multi\nline");
    net.SetTarget(net.FindNode("Wet"));

    KVR_extraDefinition* extra = net.GetNode(net.FindNode("Weather"))->GetExtraDefinition();
    extra->troubleType = KVR_extraDefinition::kTarget;
    extra->ranked = 1;
    extra->question = "Is it \"raining\"?";
    KVR_intArray faults;
    faults.Add(0);
    faults.Add(1);
    // Fault states are given as outcome numbers, here both outcomes of Weather: 0 is sun and 1 is
    // rain. The same numbers index the names, labels, comments and repair texts below.
    extra->SetFaultStates(faults);
    extra->SetDefaultOutcome(1);
    extra->SetFaultName(1, "Rain fault");
    extra->SetFaultLabel(1, "RainLabel");
    extra->SetStateComment(0, "nice");
    extra->SetStateRepairInfo(1, "take an umbrella");
    extra->GetDocumentation(1)->AddDocument("Rain", "rain.html");
    // A cost arc is a separate kind from the ordinary arc that already joins these two nodes. It
    // comes before the costs because they are sized by the cost parents: two Weather states need
    // the two values 3.5 and 7.25.
    EXPECT_EQ(net.AddCostArc(net.FindNode("Weather"), net.FindNode("Wet")), 0);
    net.GetNode(net.FindNode("Wet"))->GetCost()->SetCosts(Doubles({3.5, 7.25}));
}

TEST(KvrRoundTrip, MixedNetworkReadsBackToTheSameModelAndText) {
    KVR_network net;
    BuildMixedNetwork(net);
    const std::string first = ScratchPath("first.kvr");
    // ASSERT, since everything after it reads this file.
    ASSERT_EQ(net.WriteFile(first.c_str(), kFormatKvr, nullptr), 0);
    // The same text is kept as a model file of its own, for the readers of other layers.
    EXPECT_EQ(FirstDifference(ReadWhole(first), ReadWhole(Fixture("formats/text/kvr/models/mixed.kvr"))),
              "");

    // Counted after the write and before the read, so a message logged while reading fails the
    // test even when ReadFile answers 0.
    const int messages = KVR_errorLog::Instance()->GetNumberOfMessages();
    KVR_network back;
    ASSERT_EQ(back.ReadFile(first.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), messages)
        << KVR_errorLog::Instance()->GetLastMessage();
    EXPECT_EQ(back.GetNumberOfNodes(), net.GetNumberOfNodes());
    for (const char* id :
         {"Decide", "Weather", "Wet", "Mood", "Value", "Cause", "Effect", "Gate", "Alarm"}) {
        // Stops the test on a lost node before its definition is used.
        ASSERT_NE(Definition(back, id), nullptr) << id;
        EXPECT_EQ(Definition(back, id)->GetType(), Definition(net, id)->GetType()) << id;
        // The doubles are compared exactly, so the file must carry enough digits to give back the
        // same values.
        EXPECT_EQ(Items(Definition(back, id)), Items(Definition(net, id))) << id;
    }
    KVR_cast* effect = static_cast<KVR_cast*>(Definition(back, "Effect"));
    EXPECT_EQ(effect->GetPositiveWeights()[0], 0.5);
    EXPECT_EQ(effect->GetNegativeWeights()[0], -0.25);
    EXPECT_EQ(effect->GetBaseline(), 0.75);
    KVR_noisyMAX* alarm = static_cast<KVR_noisyMAX*>(Definition(back, "Alarm"));
    const KVR_intArray* order = alarm->GetParentOutcomeStrengths(1);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ((*order)[0], 2);
    EXPECT_EQ((*order)[1], 0);
    EXPECT_EQ((*order)[2], 1);
    // Item 5 is the second number of the third pair: 0.7, 0.3, 0, 1, 0.6, 0.4.
    EXPECT_EQ(alarm->GetParameters()->GetItems()[5], 0.4);

    KVR_extraDefinition* extra = back.GetNode(back.FindNode("Weather"))->GetExtraDefinition();
    EXPECT_EQ(extra->troubleType, KVR_extraDefinition::kTarget);
    EXPECT_EQ(extra->question, "Is it \"raining\"?");
    EXPECT_EQ(extra->GetDefaultOutcome(), 1);
    EXPECT_EQ(extra->IsFaultState(1), 1);
    EXPECT_STREQ(extra->GetFaultName(1), "Rain fault");
    EXPECT_STREQ(extra->GetFaultLabels()[1], "RainLabel");
    EXPECT_STREQ(extra->GetStateRepairInfo(1), "take an umbrella");
    EXPECT_STREQ(extra->GetDocumentation(1)->GetPath(0), "rain.html");
    KVR_nodeCost* cost = back.GetNode(back.FindNode("Wet"))->GetCost();
    // Counts cost parents apart from ordinary ones; Weather is a parent of Wet in both ways but
    // counts once here.
    EXPECT_EQ(back.NumberOfParents(back.FindNode("Wet"), KVR_network::kCostArc), 1);
    ASSERT_EQ(cost->GetCosts().GetNumberOfItems(), 2);
    EXPECT_EQ(cost->GetCosts()[1], 7.25);

    KVR_node* mood = back.GetNode(back.FindNode("Mood"));
    EXPECT_STREQ(mood->Header()->GetComment(), "multi\nline");
    // The handle is looked up in the network read back, so the test does not require submodels to
    // keep the handles they had in the first network.
    EXPECT_EQ(mood->GetSubmodel(), back.GetSubmodelHandler()->FindSubmodel("Inner"));
    EXPECT_EQ(back.IsTarget(back.FindNode("Wet")), 1);
    EXPECT_EQ(back.NumberOfParents(back.FindNode("Value")), 2);

    const std::string second = ScratchPath("second.kvr");
    ASSERT_EQ(back.WriteFile(second.c_str(), kFormatKvr, nullptr), 0);
    // An empty difference means equal texts, so what the reader took in is enough to write the
    // file again unchanged.
    EXPECT_EQ(FirstDifference(ReadWhole(second), ReadWhole(first)), "");
}

TEST(KvrRoundTrip, ANodeNamedLikeItsNetworkAndTinyProbabilitiesComeBack) {
    KVR_network net;
    ASSERT_EQ(net.Header()->SetId("asia"), 0);
    const int h = net.AddNode(KVR_cpt::kType, "asia");
    ASSERT_GE(h, 0);
    KVR_nodeDefinition* definition = net.GetNode(h)->GetDefinition();
    ASSERT_EQ(definition->SetNumberOfOutcomes(Strings({"yes", "no", "maybe"})), 0);
    // With eight decimals 3e-10 would become 0.00000000 and 1.543138e-05 would become 0.00001543.
    // The last number is what is left to 1, so the three still form a distribution.
    const std::vector<double> numbers = {1.543138e-05, 3e-10, 1 - 1.543138e-05 - 3e-10};
    ASSERT_EQ(definition->SetDefinitionItems(Doubles(numbers)), 0);
    const std::string path = ScratchPath("asia.kvr");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);

    const int messages = KVR_errorLog::Instance()->GetNumberOfMessages();
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), messages)
        << KVR_errorLog::Instance()->GetLastMessage();
    EXPECT_STREQ(back.Header()->GetId(), "asia");
    ASSERT_NE(Definition(back, "asia"), nullptr);
    EXPECT_EQ(Items(Definition(back, "asia")), numbers);
}

TEST(KvrRoundTrip, BlanksOfATextThatFallWhereALineBreaksComeBack) {
    std::string text;
    // The blanks grow from 1 to 7 and start over, so seven words take 28 letters and 28 blanks.
    // The 40 words make 315 characters, and line breaks meet runs of different lengths.
    for (int i = 0; i < 40; ++i) text += "word" + std::string(static_cast<size_t>(1 + i % 7), ' ');
    // A word longer than a line after the blanks: cut, not moved to the next line for ever.
    text += std::string(200, 'y') + "  " + std::string(200, 'z');
    KVR_network net;
    ASSERT_EQ(net.Header()->SetComment(text.c_str()), 0);
    const std::string path = ScratchPath("blanks.kvr");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(std::string(back.Header()->GetComment()), text);
}

TEST(KvrRoundTrip, EscapedCharactersWhereALongWordIsCutComeBack) {
    // Runs of escaped characters, one longer than a line, placed so that every offset meets
    // the cut in turn: a cut inside an escape, or an escape read as the end of the blanks a
    // continued line skips, changed the text.
    for (size_t lead = 0; lead < 8; ++lead) {
        // Each of these is one character in memory and two in the file, so the run of 60 takes 120
        // columns. Raising the lead by one moves the cut from between two escapes to the middle of
        // one.
        for (const char* run : {"\\", "\"", "\t"}) {
            std::string text = std::string(lead, 'k');
            for (int i = 0; i < 60; ++i) text += run;
            // A blank and plain letters after the run show whether reading picks up correctly once
            // the escapes end.
            text += " tail";
            KVR_network net;
            ASSERT_EQ(net.Header()->SetComment(text.c_str()), 0);
            const std::string path = ScratchPath("escapes.kvr");
            ASSERT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
            KVR_network back;
            ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
            EXPECT_EQ(std::string(back.Header()->GetComment()), text) << lead << " " << run;
        }
    }
}

TEST(KvrRoundTrip, AClosingQuoteAtTheLineEndStaysOutsideTheText) {
    // Lengths around the line width put each closing quote at the last column in turn.
    for (size_t length = 40; length <= 80; ++length) {
        const std::string text(length, 'q');
        KVR_network net;
        ASSERT_EQ(net.Header()->SetComment(text.c_str()), 0);
        // The value starts in another column than the comment does, so the same length puts its
        // closing quote elsewhere.
        ASSERT_EQ(net.GetUserProperties().AddProperty("p", text.c_str()), 0);
        // A name longer than a line stays one word.
        const std::string name = "n" + std::string(length * 2, 'm');
        // A property name is written without quotes and has no continuation mark to break it with.
        // These names run from 81 to 161 characters.
        ASSERT_EQ(net.GetUserProperties().AddProperty(name.c_str(), "v"), 0);
        const std::string path = ScratchPath("quote.kvr");
        ASSERT_EQ(net.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
        KVR_network back;
        ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
        EXPECT_EQ(std::string(back.Header()->GetComment()), text) << length;
        // A name split in two would upset this count, and the indexes below rely on it: 0 is p and
        // 1 is the long name.
        ASSERT_EQ(back.GetUserProperties().GetNumberOfProperties(), 2);
        EXPECT_EQ(std::string(back.GetUserProperties().GetPropertyValue(0)), text) << length;
        EXPECT_EQ(std::string(back.GetUserProperties().GetPropertyName(1)), name) << length;
    }
}

}  // namespace
