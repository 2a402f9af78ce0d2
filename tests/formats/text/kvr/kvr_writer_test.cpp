/*
 * Pins the text that the KVR writer puts out. Single sections are written through a speaker into a
 * scratch file and compared whole or searched for a fragment, while whole networks go through
 * WriteFile and back through ReadFile. The small network is also held against a stored golden
 * file, in both directions. A last group drives the reading of colon lists through a small class
 * derived from the text section base.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/records/documentation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/demorgan.h"
#include "definitions/tables/cpt.h"
#include "formats/format_table.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "formats/text/text_file.h"
#include "formats/text/text_sections.h"
#include "tests/support/golden.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

std::string Model(const char* name) {
    return Fixture(std::string("formats/text/kvr/models/") + name);
}

// The text that write puts out through a speaker of net, from indentation level 0.
std::string Section(KVR_network& net, const std::function<void(KVR_kvrSpeaker&)>& write) {
    std::string path = ScratchPath("section.txt");
    // The speaker is given the address of net, which the caller keeps alive for the whole call.
    KVR_kvrSpeaker speaker(&net);
    // Each call uses the same file name, so the exact comparisons rely on write mode starting the
    // file afresh.
    EXPECT_EQ(speaker.GetOutput().Open(path.c_str(), KVR_textFile::kWriteMode), 0);
    write(speaker);
    // Closed before reading, so that text still held in a buffer reaches the file.
    speaker.GetOutput().Close();
    return ReadWhole(path);
}

// The test framework builds a new fixture for each test, so net_ starts empty every time.
class KvrWriter : public ::testing::Test {
  protected:
    KVR_network net_;
};

// Each case runs one write method and compares its whole output, so blanks, indentation and line
// ends count as well.
TEST_F(KvrWriter, Sections) {
    KVR_header header;
    header.SetId("Net1");
    header.SetName("say \"hi\"");
    KVR_screenInfo shown;
    KVR_screenInfo hidden;
    // With the flags cleared both SHOWINARCS and SHOWOUTARCS are written as FALSE; with the flags
    // left as constructed neither line appears.
    hidden.SetArcFlags(0);
    KVR_userProperties properties;
    properties.AddProperty("kept", "v");
    // The null value separates two methods: WriteUserProperties drops the property, while
    // WritePairs keeps it with an empty text.
    properties.AddProperty("dropped", nullptr);
    KVR_documentation documents;
    documents.AddDocument("Manual", nullptr);
    // A node without cost arcs still has one cost, which is why the last case expects an empty
    // parent list and a single 0.00000000.
    const int a = net_.AddNode(KVR_cpt::kType, "A");
    struct Case {
        const char* name;
        // The lambdas capture the records above by reference, so those must live until the loop
        // below has run.
        std::function<void(KVR_kvrSpeaker&)> write;
        const char* expected;
    };
    const Case cases[] = {
        {"header without comment, quote escaped", [&](KVR_kvrSpeaker& s) { s.WriteHeader(header); },
         "HEADER = \n {\n  ID = Net1;\n  NAME = \"say \\\"hi\\\"\";\n };\n"},
        {"arcs shown by default write no arc line",
         [&](KVR_kvrSpeaker& s) { s.WriteScreenInfo(shown); },
         "POSITION = \n {\n  CENTER_X = 0;\n  CENTER_Y = 0;\n  WIDTH = 0;\n  HEIGHT = 0;\n };\n"
         "COLOR = -2147483647;\nSELCOLOR = -2147483647;\nFONT = -2147483647;\n"
         "FONTCOLOR = -2147483647;\nBORDERTHICKNESS = -2147483647;\n"
         "BORDERCOLOR = -2147483647;\n"},
        {"hidden arcs", [&](KVR_kvrSpeaker& s) { s.WriteScreenInfo(hidden); },
         "POSITION = \n {\n  CENTER_X = 0;\n  CENTER_Y = 0;\n  WIDTH = 0;\n  HEIGHT = 0;\n };\n"
         "COLOR = -2147483647;\nSELCOLOR = -2147483647;\nFONT = -2147483647;\n"
         "FONTCOLOR = -2147483647;\nBORDERTHICKNESS = -2147483647;\n"
         "BORDERCOLOR = -2147483647;\nSHOWINARCS = FALSE;\nSHOWOUTARCS = FALSE;\n"},
        {"property without value left out",
         [&](KVR_kvrSpeaker& s) { s.WriteUserProperties(properties); }, "kept = \"v\";\n"},
        {"pairs quote both sides", [&](KVR_kvrSpeaker& s) { s.WritePairs(properties); },
         "\"kept\" = \"v\";\n\"dropped\" = \"\";\n"},
        {"document without path", [&](KVR_kvrSpeaker& s) { s.WriteDocumentation(documents); },
         "\"Manual\" = \"\";\n"},
        {"text box on one line",
         [&](KVR_kvrSpeaker& s) { s.WriteScreenComment("Hi", KVR_rectangle(10, 20, 30, 40)); },
         "SCREENCOMMENT =  { (10, 20, 30, 40),\"Hi\"};\n"},
        {"text box with a line break",
         [&](KVR_kvrSpeaker& s) { s.WriteScreenComment("a\nb", KVR_rectangle(1, 2, 3, 4)); },
         "SCREENCOMMENT =  { (1, 2, 3, 4),\"a\\nb\"};\n"},
        {"cost body without cost parents", [&](KVR_kvrSpeaker& s) { s.WriteCostBody(a); },
         "PARENTS = ();\nCOSTS = (0.00000000);\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Section(net_, c.write), c.expected) << c.name;
}

TEST_F(KvrWriter, LongNameBreaksWithContinuationAndReadsBackJoined) {
    std::string name;
    // Ten words of 6 characters and twenty of 7 make 200, enough to need more than one line. The
    // name ends in a blank, which has to come back too.
    for (int i = 0; i < 30; ++i) name += "word" + std::to_string(i) + " ";
    net_.Header()->SetId("N");
    net_.Header()->SetName(name.c_str());
    std::string path = ScratchPath("long.kvr");
    ASSERT_EQ(net_.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
    const std::string text = ReadWhole(path);
    // A backslash, a blank and a line end form the continuation mark inside a quoted text. Finding
    // it proves that the name was really broken, without which the comparison below would say
    // little.
    EXPECT_NE(text.find("\\ \n"), std::string::npos);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_STREQ(back.Header()->GetName(), name.c_str());
}

// A small network with a submodel, a target, a node whose parent has a higher handle, text
// boxes, user properties and documentation.
void BuildSmallNetwork(KVR_network& net) {
    net.Header()->SetId("Small");
    net.Header()->SetName("A small network");
    net.Header()->SetComment("Written by the golden test");
    net.GetCreation().SetCreator("tests");
    net.GetUserProperties().AddProperty("owner", "lab");
    net.GetDocumentation().AddDocument("Manual", "manual.pdf");
    KVR_submodelHandler* submodels = net.GetSubmodelHandler();
    // Text boxes belong to a submodel; this one sits on the main submodel, which is there without
    // being added.
    submodels->GetSubmodel(KVR_network::kMainSubmodel)
        ->GetTextBoxes()
        .AddTextBox(KVR_rectangle(10, 20, 30, 40), "Hi");
    const int sub = submodels->AddSubmodel(KVR_network::kMainSubmodel, "Sub1");
    // Nested two levels down, and used below as the place of Child.
    submodels->AddSubmodel(sub, "Inner");
    const int child = net.AddNode(KVR_cpt::kType, "Child");
    const int parent = net.AddNode(KVR_cpt::kType, "Parent");
    KVR_stringArray outcomes;
    outcomes.Add("yes");
    outcomes.Add("no");
    // Outcomes come before the numbers, so that the two values of the prior have two states to
    // belong to.
    net.GetNode(parent)->GetDefinition()->SetNumberOfOutcomes(outcomes);
    KVR_doubleArray prior;
    prior.Add(0.2);
    prior.Add(0.8);
    net.GetNode(parent)->GetDefinition()->SetDefinitionItems(prior);
    net.AddArc(parent, child);
    KVR_stringArray levels;
    levels.Add("low");
    levels.Add("high");
    net.GetNode(child)->GetDefinition()->SetNumberOfOutcomes(levels);
    KVR_doubleArray table;
    // Two pairs, one for each state of Parent: 0.9 and 0.1 for yes, 0.375 and 0.625 for no. The
    // arc and the outcomes of both nodes are in place by now, which gives the table its 2 times 2
    // numbers.
    for (double x : {0.9, 0.1, 0.375, 0.625}) table.Add(x);
    net.GetNode(child)->GetDefinition()->SetDefinitionItems(table);
    net.SetTarget(child);
    net.GetNode(child)->SetSubmodelById("Inner");
    net.GetNode(parent)->GetInfo()->GetUserProperties().AddProperty("unit", "kg");
    net.GetNode(parent)->GetInfo()->GetScreenInfo().GetPosition().Set(100, 50, 80, 40);
}

TEST_F(KvrWriter, SmallNetworkMatchesGoldenTextAndReadsBackToTheSameText) {
    BuildSmallNetwork(net_);
    std::string path = ScratchPath("small.kvr");
    ASSERT_EQ(net_.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
    const std::string golden = ReadWhole(Model("small_golden.kvr"));
    EXPECT_EQ(FirstDifference(ReadWhole(path), golden), "");

    KVR_network back;
    // Reads the golden file and not the one just written, so the reader is tested on fixed text
    // even when the writer has changed. Any intended change of the format needs a new golden file.
    ASSERT_EQ(back.ReadFile(Model("small_golden.kvr").c_str(), kFormatKvr, nullptr), 0);
    std::string again = ScratchPath("again.kvr");
    ASSERT_EQ(back.WriteFile(again.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(FirstDifference(ReadWhole(again), golden), "");
}

TEST_F(KvrWriter, EmptyNetworkReadsBackEmptyWithItsHeader) {
    net_.Header()->SetId("Empty");
    std::string path = ScratchPath("empty.kvr");
    ASSERT_EQ(net_.WriteFile(path.c_str(), kFormatKvr, nullptr), 0);
    const std::string text = ReadWhole(path);
    // The main submodel exists in an empty network but gets no block of its own.
    EXPECT_EQ(text.find("submodel "), std::string::npos);
    EXPECT_EQ(text.find("node "), std::string::npos);
    // The observation cost block is written even with no nodes to list, and the brace after it
    // closes the network.
    EXPECT_NE(text.find(" OBSERVATION_COST = \n  {\n  };\n};\n"), std::string::npos);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    EXPECT_EQ(back.GetNumberOfNodes(), 0);
    EXPECT_STREQ(back.Header()->GetId(), "Empty");
}

TEST_F(KvrWriter, UnwritablePathAnswersFileError) {
    // The directory does not exist, so the file cannot be opened and the caller gets the file
    // status.
    EXPECT_EQ(net_.WriteFile("/nonexistent/dir/out.kvr", kFormatKvr, nullptr), kFileIoFailed);
}

}  // namespace

namespace {

TEST(KvrWriterDefinitions, NoisyStrengthsAndGateBlocks) {
    KVR_network net;
    const int p = net.AddNode(KVR_cpt::kType, "P");
    const int m = net.AddNode(KVR_noisyMAX::kType, "M");
    // The arc comes first because the strengths below are set for parent 0, which is P.
    ASSERT_EQ(net.AddArc(p, m), 0);
    KVR_noisyMAX* noisy = static_cast<KVR_noisyMAX*>(net.GetNode(m)->GetDefinition());
    // The states of P in reverse, so the written list can be told from the plain order 0, 1.
    KVR_intArray order;
    order.Add(1);
    order.Add(0);
    ASSERT_EQ(noisy->SetParentOutcomeStrengths(0, order), 0);
    const int g = net.AddNode(KVR_demorgan::kType, "G");
    // WriteNode puts out a single node, with no network around it. The checks look for fragments
    // and leave the rest of the node's text open.
    std::string noisyText = Section(net, [&](KVR_kvrSpeaker& s) { s.WriteNode(m); });
    EXPECT_NE(noisyText.find("  STRENGTHS = (1, 0);\n"), std::string::npos) << noisyText;
    std::string gateText = Section(net, [&](KVR_kvrSpeaker& s) { s.WriteNode(g); });
    EXPECT_NE(gateText.find("  TYPE = DEMORGAN;\n"), std::string::npos);
    EXPECT_NE(gateText.find("  DEFINITION = \n   {\n   };\n"), std::string::npos) << gateText;
}

}  // namespace

namespace {

// Reads one NAME : n n n ... list, the form of the KI files.
class ColonListReader : public KVR_textSections {
  public:
    ColonListReader() : KVR_textSections(nullptr) {}
    int ReadFile(const char* path) override {
        // A failure to open is returned as it is, before any reading. The 1 selects the lexer
        // dialect.
        if (int status = OpenLexer(path, 1)) return status;
        return ReadColonIntList(key, list);
    }
    // Writing plays no part in these tests, so this just reports success.
    int WriteFile(const char*) override { return kNoError; }
    const char* key = "SIZES";
    KVR_intArray list;
};

TEST(TextSections, ColonIntList) {
    struct Case {
        const char* text;
        const char* key;
        int status;
        int items;
    };
    // The list ends at a semicolon or at the end of the text, and may be empty. A different key
    // and a wrong separator have statuses of their own, and a null key answers 0 without taking
    // any items.
    const Case cases[] = {
        {"SIZES : 3 4 -5 ;", "SIZES", 0, 3},
        {"sizes : 1", "SIZES", 0, 1},  // the key is matched without regard to case
        {"SIZES : ;", "SIZES", 0, 0},
        {"OTHER : 1", "SIZES", kNotThisKeyword, 0},
        {"SIZES = 1", "SIZES", kSyntaxError, 0},
        {"anything", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so no items are carried over from the one before.
        ColonListReader reader;
        reader.key = c.key;
        EXPECT_EQ(reader.ReadFile(WriteScratch("colon.txt", c.text).c_str()), c.status) << c.text;
        EXPECT_EQ(reader.list.NumItems(), c.items) << c.text;
    }
}

}  // namespace
