/*
 * Builds networks in memory, saves them with WriteFile and compares the resulting text with golden
 * files, a complete literal or a fragment. Two builder functions set up the larger networks,
 * adding nodes before the ones that refer to them, and the tests then save and compare. The last
 * argument of WriteFile selects what goes into the extensions element: nothing, the default
 * layout, or the output of a caller's object. The refusal test also checks the log and that the
 * file already on disk keeps its content.
 */
#include "formats/xml/xkvr/xkvr_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/network/type_factory.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/equation/equation.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/mau/mau.h"
#include "expressions/parser.h"
#include "formats/format_table.h"
#include "formats/xml/xkvr/xkvr_format.h"
#include "tests/formats/xml/xkvr/xkvr_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"
#include "tests/support/test_types.h"

namespace {

using vorne_test::Add;
using vorne_test::Def;
using vorne_test::Doubles;
using vorne_test::Ints;
using vorne_test::Strings;

// One node of each built kind, a property with a line feed and a "<", costs with a missing
// value, a case, a submodel with a text box: every form of the writer once.
void BuildSmallNetwork(KVR_network& net) {
    net.Header()->SetId("Small");
    net.Header()->SetName("Small net");
    // This text has a CR LF pair while the property below has a bare LF, so the golden file fixes
    // the output for both kinds of line break.
    net.Header()->SetComment("two\r\nlines");
    net.GetUserProperties().AddProperty("note", "a\nb<c");
    // A network left alone writes numsamples="1000", as the empty network test shows, so 500 can
    // only come from this call.
    net.SetNumSamples(500);
    // Parents are given by identifier, so every node here is added after its parents: Rain before
    // Wet, Go before Gain, Cause before Effect, Leak before Gate.
    Add(net, kTypeCpt, "Rain", {}, {"yes", "no"});
    Def(net, "Rain")->SetDefinitionItems(Doubles({0.2, 0.8}));
    Add(net, kTypeTruthTable, "Wet", {"Rain"}, {"wet", "dry"});
    // One outcome name for each state of Rain: yes gives dry and no gives wet. This is the reverse
    // of the node's own outcome list, so writing that list by mistake would not match the golden
    // file.
    Def(net, "Wet")->SetDefinitionStrings(Strings({"dry", "wet"}));
    Add(net, kTypeList, "Go", {}, {"go", "stay"});
    Add(net, kTypeTable, "Gain", {"Go"});
    Def(net, "Gain")->SetDefinitionItems(Doubles({10, -2.5}));
    Add(net, kTypeCast, "Cause", {});
    // static_cast does no check at run time, so the class named here has to agree with the type
    // code given to Add.
    static_cast<KVR_cast*>(Def(net, "Cause"))->SetBaseline(0.25);
    Add(net, kTypeCast, "Effect", {"Cause"});
    auto* effect = static_cast<KVR_cast*>(Def(net, "Effect"));
    effect->SetPositiveWeights(Doubles({0.5}));
    effect->SetNegativeWeights(Doubles({-0.25}));
    Add(net, kTypeDeMorgan, "Leak", {});
    Add(net, kTypeDeMorgan, "Gate", {"Leak"});
    auto* gate = static_cast<KVR_demorgan*>(Def(net, "Gate"));
    // Gate has the single parent Leak, so the type list and the weight list each hold one entry.
    gate->SetParentTypes(Ints({3}));
    gate->SetParentWeights(Doubles({0.75}));
    gate->SetPriorBelief(0.125);
    Add(net, kTypeNoisyMax, "Max", {"Rain"}, {"on", "off"});
    Add(net, kTypeNoisyAdder, "Adder", {"Rain"}, {"hi", "lo"});
    static_cast<KVR_noisyAdder*>(Def(net, "Adder"))->SetFunction(KVR_noisyAdder::kSingleFault);

    // The handle is looked up once and then used for the network target, the cost arc and the
    // target of the case.
    const int wet = net.FindNode("Wet");
    net.SetTarget(wet);
    KVR_node* rain = net.GetNode(net.FindNode("Rain"));
    rain->GetInfo()->GetUserProperties().AddProperty("unit", "mm");
    KVR_extraDefinition* extra = rain->GetExtraDefinition();
    extra->troubleType = KVR_extraDefinition::kObservation;
    extra->SetFaultState(0, 1);
    extra->SetFaultLabel(0, "RainFault");
    extra->SetFaultName(0, "Heavy rain");
    extra->SetStateRepairInfo(0, "wait");
    extra->question = "Is it raining?";
    rain->GetInfo()->GetHeader().SetName("The rain");
    rain->GetInfo()->GetScreenInfo().GetPosition().Set(60, 40, 100, 40);
    // The three bytes 12, 34 and 56 differ, so a colour written with its channels swapped cannot
    // match.
    rain->GetInfo()->GetScreenInfo().SetColor(0x123456);
    rain->GetInfo()->GetScreenInfo().SetBorderThickness(3);
    // The arc has to exist before the costs are set, because it makes the cost of Wet depend on
    // Rain. Two values are then needed: 0.5 for yes and, for no, 4 * DBL_MIN, which marks the
    // missing one.
    EXPECT_EQ(net.AddCostArc(net.FindNode("Rain"), wet), kNoError);
    net.GetNode(wet)->GetCost()->SetCosts(Doubles({0.5, 4 * DBL_MIN}));

    KVR_submodelHandler* submodels = net.GetSubmodelHandler();
    const int sub = submodels->AddSubmodel(KVR_network::kMainSubmodel, "Sub");
    net.GetNode(net.FindNode("Go"))->SetSubmodel(sub);
    // The literal holds one backslash, Note\1, so the golden file also fixes how that character is
    // written.
    submodels->GetSubmodel(sub)->GetTextBoxes().AddTextBox(KVR_rectangle(2, 5, 3, 6), "Note\\1");

    KVR_evidenceCase* c = net.AddCase("Morning");
    c->SetCategory("daily");
    // A fixed time keeps the bytes equal from run to run. The value is above 2147483647, so it
    // would not survive a signed 32-bit integer.
    c->SetCreated(4102444800LL);
    // Outcome 1 of Rain is no, since outcomes count from 0.
    c->AddEvidence(net.FindNode("Rain"), 1);
    c->AddTarget(wet);
}

TEST(XkvrWriter, SmallNetworkGivesTheGoldenBytesWithAndWithoutTheLayoutBlock) {
    KVR_network net;
    BuildSmallNetwork(net);
    LogWatch watch;
    const std::string plain = ScratchPath("plain.xkvr");
    ASSERT_EQ(net.WriteFile(plain.c_str(), kFormatXkvr, NoLayoutHandler()), kNoError);
    // An empty string from FirstDifference means that the two texts agree.
    EXPECT_EQ(FirstDifference(ReadWhole(plain),
                              ReadWhole(Fixture("formats/xml/xkvr/models/small_golden.xkvr"))),
              "");
    const std::string layout = ScratchPath("layout.xkvr");
    // The same network is saved again, so the first save must not have altered it. Passing nullptr
    // instead of NoLayoutHandler() brings in the layout block.
    ASSERT_EQ(net.WriteFile(layout.c_str(), kFormatByExtension, nullptr), kNoError);
    EXPECT_EQ(FirstDifference(ReadWhole(layout), ReadWhole(Fixture(
                                                     "formats/xml/xkvr/models/small_layout.xkvr"))),
              "");
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
}

TEST(XkvrWriter, AnEmptyNetworkHasItsRootAndAnEmptyNodesElement) {
    KVR_network net;
    net.Header()->SetId("Empty");
    const std::string path = ScratchPath("empty.xkvr");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, NoLayoutHandler()), kNoError);
    // Both sample counts are written although nothing set them, and nodes keeps separate start and
    // end tags even with no content. No extensions element appears.
    EXPECT_EQ(ReadWhole(path),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<vorne version=\"1.0\" id=\"Empty\" numsamples=\"1000\" discsamples=\"10000\">\n"
              "\t<nodes>\n\t</nodes>\n</vorne>\n");
}

TEST(XkvrWriter, OnlyAChangedEpisBlockIsWrittenAndThenWhole) {
    KVR_network net;
    net.Header()->SetId("E");
    KVR_episParams p;
    // Only eps4 is changed, yet the text below has all eight attributes; the other seven come from
    // the default values of p.
    p.eps4 = 0.00001;
    ASSERT_EQ(net.SetEpisParams(p), kNoError);
    const std::string path = ScratchPath("epis.xkvr");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, NoLayoutHandler()), kNoError);
    // The fragment includes its tabs, so nesting is checked too. It also fixes the number style:
    // 0.0001 stays decimal, while 0.00001 becomes 1e-05.
    EXPECT_NE(ReadWhole(path).find("\t<algparams>\n\t\t<epis proplen=\"5\" numstates1=\"5\" "
                                   "numstates2=\"8\" numstates3=\"20\" eps1=\"0.006\" "
                                   "eps2=\"0.0001\" eps3=\"5e-05\" eps4=\"1e-05\" />\n"
                                   "\t</algparams>\n"),
              std::string::npos);
}

// Equations with the default range and with bounds and intervals, a multi-attribute utility
// by weights and one by expressions, continuous evidence.
void BuildContinuousAndUtilityNetwork(KVR_network& net) {
    net.Header()->SetId("Mixed");
    Add(net, kTypeEquation, "Noise", {});
    auto* noise = static_cast<KVR_equation*>(Def(net, "Noise"));
    // ASSERT_EQ returns from the function it stands in, so this builder has to return void. After
    // a failure here the calling test still carries on, with the failure recorded.
    ASSERT_EQ(noise->SetEquation("Noise=Normal(0,1)"), kNoError);
    Add(net, kTypeEquation, "Level", {});
    auto* level = static_cast<KVR_equation*>(Def(net, "Level"));
    // Noise is not in the parent list given to Add; the equation alone refers to it.
    ASSERT_EQ(level->SetEquation("Level=2*Noise+5"), kNoError);
    level->SetBounds(0, 10);
    // Each interval is named with its upper end. With the bounds 0 and 10, low covers 0 to 2.5 and
    // high covers 2.5 to 10, so the last end meets the upper bound.
    ASSERT_EQ(level->SetDiscIntervals({{"low", 2.5}, {"high", 10}}), kNoError);
    Add(net, kTypeList, "Go", {}, {"go", "stay"});
    Add(net, kTypeTable, "Gain", {"Go"});
    Def(net, "Gain")->SetDefinitionItems(Doubles({10, -2}));
    Add(net, kTypeTable, "Cost", {});
    Def(net, "Cost")->SetDefinitionItems(Doubles({3}));
    Add(net, kTypeMau, "Total", {"Go", "Gain", "Cost"});
    // Go has two outcomes and there are two utility parents, Gain and Cost, so 2 * 2 = 4 weights
    // are needed.
    ASSERT_EQ(Def(net, "Total")->SetDefinitionItems(Doubles({0.75, 0.25, 0.5, 1.5})), kNoError);
    Add(net, kTypeMau, "Score", {"Go"});
    auto* score = static_cast<KVR_mau*>(Def(net, "Score"));
    KVR_mau::ExpressionTable table;
    // The table gets its shape from the node before cells are filled: one cell for each outcome of
    // Go, the only parent given to Add.
    ASSERT_EQ(score->MakeExpressionTable(table), kNoError);
    table.SetCell(0, KVR_ParseExpression("Gain-Cost"));
    // The brackets matter in the output. For stay, Gain is -2 and Cost is 3, so -(Gain+Cost) is
    // -1, whereas -Gain+Cost would be 5.
    table.SetCell(1, KVR_ParseExpression("-(Gain+Cost)"));
    std::string message;
    ASSERT_EQ(score->SetExpressions(&table, &message), kNoError) << message;
    net.AddCase("Reading")->AddContinuousEvidence(net.FindNode("Level"), 2.5);
}

TEST(XkvrWriter, EquationAndMultiAttributeNodesGiveTheGoldenBytes) {
    KVR_network net;
    BuildContinuousAndUtilityNetwork(net);
    LogWatch watch;
    const std::string path = ScratchPath("mixed.xkvr");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, NoLayoutHandler()), kNoError);
    EXPECT_EQ(FirstDifference(ReadWhole(path),
                              ReadWhole(Fixture("formats/xml/xkvr/models/mixed_golden.xkvr"))),
              "");
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
}

// A definition of a kind that has no element in the format.
template <int Code>
class ScopedKindWithoutElement {
  public:
    // The factory hands back the previous maker and copier through the last two arguments, and the
    // destructor needs them to undo the change.
    ScopedKindWithoutElement() {
        KVR_typeFactory::RegisterDefinition(Code, &MakeDefinitionOf<vorne_test::TestDefinition<Code>>,
                                            &CopyDefinitionOf<vorne_test::TestDefinition<Code>>,
                                            &make_, &copy_);
    }
    ~ScopedKindWithoutElement() { KVR_typeFactory::RegisterDefinition(Code, make_, copy_); }
    // A copy would put the saved functions back a second time, possibly over a later registration.
    ScopedKindWithoutElement(const ScopedKindWithoutElement&) = delete;
    ScopedKindWithoutElement& operator=(const ScopedKindWithoutElement&) = delete;

  private:
    KVR_definitionMaker make_ = nullptr;
    KVR_definitionCopier copy_ = nullptr;
};

TEST(XkvrWriter, ANodeWithoutElementRefusesTheWriteAndLeavesTheTargetAlone) {
    // Declared before the network, so it is destroyed after it and the test kind stays registered
    // for as long as its node exists.
    ScopedKindWithoutElement<kTypeDistribution> distributions;
    KVR_network net;
    net.Header()->SetId("Hybrid");
    Add(net, kTypeCpt, "A", {}, {"a0", "a1"});
    const int hybrid = net.AddNode(kTypeDistribution, "H");
    ASSERT_GE(hybrid, 0);
    ASSERT_NE(net.GetNode(hybrid)->GetDefinition(), nullptr);
    // The old content makes an untouched file distinguishable from an emptied or half-written one.
    // Node A can be saved and comes before H, so writing straight into the target would already
    // have replaced this text.
    const std::string path = WriteScratch("hybrid.xkvr", "before");
    LogWatch watch;
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, nullptr), kFileIoFailed);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{
                                 "-103 Node 'H' cannot be saved in the XML model format"});
    EXPECT_EQ(ReadWhole(path), "before");
}

TEST(XkvrWriter, AFileThatCannotBeOpenedIsAFileError) {
    KVR_network net;
    const std::string path = ScratchPath("no_such_folder") + "/out.xkvr";
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, nullptr), kFileIoFailed);
}

// Records what the writer hands it, and writes one element of its own.
class RecordingExtension : public IXmlWriterExtension {
  public:
    void Write(IXmlWriter& writer) override {
        ++calls;
        // The attribute is added before the element it belongs to: the expected text has k="1" on
        // mine, so swapping these two calls would break it.
        writer.AddAttribute("k", 1);
        writer.WriteElement("mine", nullptr, false);
    }
    int calls = 0;
};

TEST(XkvrWriter, ACallersExtensionWritesTheExtensionsElement) {
    KVR_network net;
    net.Header()->SetId("Ext");
    RecordingExtension extension;
    const std::string path = ScratchPath("ext.xkvr");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatXkvr, static_cast<IXmlWriterExtension*>(&extension)),
              kNoError);
    EXPECT_EQ(extension.calls, 1);
    // The extension writes only mine; the surrounding extensions tags and the indentation come
    // from the network writer.
    EXPECT_NE(ReadWhole(path).find("\t<extensions>\n\t\t<mine k=\"1\" />\n\t</extensions>\n"),
              std::string::npos);
}

}  // namespace
