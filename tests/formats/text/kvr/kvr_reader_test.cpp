/*
 * Feeds texts and model files to the reader and checks three results: the returned status, the
 * exact log lines and the network that is left. A text goes into a scratch file, is read through
 * KVR_network::ReadFile or a KVR_kvrSpeaker built over a network, and is then inspected through
 * the node and submodel accessors. A faulty statement inside the net block usually costs a message
 * and its own effect while the status stays 0. A LogWatch has to exist before the read whose
 * messages it collects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/documentation.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/gates/cast.h"
#include "definitions/tables/cpt.h"
#include "formats/format_table.h"
#include "formats/text/kvr/kvr_speaker.h"
#include "formats/text/lexical_analizer.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"
#include "tests/support/test_types.h"

namespace {

std::string Model(const char* name) {
    return Fixture(std::string("formats/text/kvr/models/") + name);
}

// A new fixture object is built for each test, so net_ starts empty. Tests that read several texts
// in a loop use networks of their own, to keep the cases from adding to one another.
class KvrReader : public ::testing::Test {
  protected:
    int Read(const std::string& text) {
        // The temporary path string lives until the whole call has returned, so its c_str() stays
        // valid during the read.
        return net_.ReadFile(WriteScratch("in.kvr", text).c_str(), kFormatKvr, nullptr);
    }
    // Gives null for an unknown id, which the tests use to show that a node was dropped.
    KVR_node* Node(const char* id) { return net_.GetNode(net_.FindNode(id)); }
    KVR_submodel* Submodel(const char* id) {
        KVR_submodelHandler* handler = net_.GetSubmodelHandler();
        return handler->GetSubmodel(handler->FindSubmodel(id));
    }

    // Declared ahead of net_, so it is constructed first and destroyed last: the network lives
    // entirely within its scope.
    vorne_test::ScopedTestTypes types_;
    KVR_network net_;
};

TEST_F(KvrReader, DamagedFileLogsEachFaultOnceAndKeepsTheRest) {
    LogWatch watch;
    ASSERT_EQ(net_.ReadFile(Model("damaged.kvr").c_str(), kFormatKvr, nullptr), 0);
    // The whole list is compared, so a fault reported twice, a follow-up message or a changed
    // order fails the test. A line begins with the status code; where a message without a line
    // number stands directly before one with a number, as with the two -30 lines, both belong to
    // the same fault.
    const std::vector<std::string> expected = {
        "-127 (line 6) : ERROR: 'BOGUS' : Unknown Net Statement",
        "-127 (line 7) : ERROR: 'HEADER' : Unknown Net Field",
        "-127 (line 8) : ERROR: 'COLOUR' : Unknown Header Statement",
        "-127 (line 9) : ERROR: 'AUTHOR' : Unknown Creation Statement",
        "-127 (line 10) : ERROR: 'SHADE' : Unknown Screen Information Statement",
        "-127 (line 10) : ERROR: 'DEPTH' : Unknown Rectangle Statement",
        "-2 (line 12) : ERROR: Wrong Number Of Screen Coordinates",
        "-127 (line 14) : ERROR: 'COLOR' : Unknown Submodel Statement",
        "-2 (line 15) : ERROR: Couldn't Create Submodel (\"Sub1\")",
        "-127 (line 16) : ERROR: 'PARENT' : Unknown Submodel Field",
        "-2 (line 16) : ERROR: (\"Nowhere\") : Unknown Submodel",
        "-127 (line 21) : ERROR: 'SHAPE' : Unknown Node Statement",
        "-127 (line 22) : ERROR: 'TYPE' : Unknown Node Field",
        "-30 Unknown submodel",
        "-30 (line 23) : Invalid submodel",
        "-2 (line 24) : ERROR: Couldn't add arc from node [Later] to node [A]",
        "-127 (line 25) : ERROR: (\"MAYBE\") : Boolean Expected",
        "-2 (line 28) : ERROR: Couldn't Create Node (\"A\")",
        "-30 (line 32) : Invalid ID",
        "-127 (line 33) : ERROR: 'COLOR' : Unknown Definition Statement",
        "-127 (line 34) : ERROR: ';' : Unknown Node Statement",
        "-127 (line 38) : ERROR: 'TARGET' : ';' expected",
        "-127 (line 40) : ERROR: ';' : Unknown Net Statement",
        "-2 (line 43) : ERROR: Couldn't Find Node (\"Nobody\")",
        "-2 (line 44) : ERROR: Couldn't add cost arc from node [Nobody] to node [A]",
        "-127 (line 44) : ERROR: 'WEIGHT' : Unknown Cost Statement",
    };
    EXPECT_EQ(watch.Lines(), expected);

    // What the good statements around the bad ones set.
    EXPECT_EQ(net_.GetNumSamples(), 500);
    EXPECT_STREQ(net_.Header()->GetId(), "Broken");
    EXPECT_STREQ(net_.Header()->GetName(), "Damaged net");
    EXPECT_STREQ(net_.GetCreation().GetCreator(), "me");
    KVR_submodel* main = net_.GetSubmodelHandler()->GetSubmodel(KVR_network::kMainSubmodel);
    EXPECT_EQ(main->GetScreenInfo().GetColor(), 5);
    EXPECT_EQ(main->GetScreenInfo().GetPosition().GetWidth(), 10);
    ASSERT_EQ(main->GetTextBoxes().GetNumberOfBoxes(), 1);
    EXPECT_STREQ(main->GetTextBoxes().GetTexts()[0], "kept");
    EXPECT_EQ(main->GetTextBoxes().GetPositions()[0], KVR_rectangle(1, 2, 3, 4));
    // The log above holds a refused creation of Sub1, yet a Sub1 with its name must be there: a
    // refusal does not take the existing submodel away. The same goes for node A below.
    ASSERT_NE(Submodel("Sub1"), nullptr);
    EXPECT_STREQ(Submodel("Sub1")->GetHeader().GetName(), "S");
    ASSERT_NE(Submodel("Sub2"), nullptr);
    EXPECT_EQ(Submodel("Sub2")->GetBackgroundColor(), 7);

    ASSERT_NE(Node("A"), nullptr);
    EXPECT_STREQ(Node("A")->Header()->GetName(), "after");
    // The invalid SUBMODEL value leaves the node in the main submodel, while Later, checked
    // further down, does get moved out of it.
    EXPECT_EQ(Node("A")->GetSubmodel(), KVR_network::kMainSubmodel);
    EXPECT_EQ(net_.IsTarget(net_.FindNode("A")), 0);
    ASSERT_NE(Node("B"), nullptr);
    EXPECT_STREQ(Node("B")->Header()->GetComment(), "still B");
    EXPECT_EQ(Node("B")->GetInfo()->GetScreenInfo().GetColor(), 9);
    EXPECT_EQ(Node("B")->GetSubmodel(), KVR_network::kMainSubmodel);  // lost with its line
    EXPECT_EQ(net_.NumberOfParents(net_.FindNode("B")), 1);           // PARENTS itself went well
    ASSERT_NE(Node("Later"), nullptr);
    EXPECT_NE(Node("Later")->GetSubmodel(), KVR_network::kMainSubmodel);
    // Cost arcs are counted apart from ordinary parents, so the arc kind has to be passed here.
    EXPECT_EQ(net_.NumberOfParents(net_.FindNode("A"), KVR_network::kCostArc), 0);
    ASSERT_NE(Node("C"), nullptr);
    EXPECT_EQ(net_.IsTarget(net_.FindNode("C")), 0);
    ASSERT_NE(Node("D"), nullptr);
    EXPECT_EQ(Node("Gone"), nullptr);
}

// One text with what the read must return, how many nodes must remain and how many log lines it
// may cost.
struct FileCase {
    const char* name;
    const char* text;
    int status;
    int nodes;
    int messages;  // -1: not counted
};

TEST_F(KvrReader, WholeFileAnswers) {
    // Status 0 does not mean that a net was found: another format or a lone comment also gives 0,
    // with no nodes and no message, while an empty file has a status of its own. TYPE is what
    // brings a node into the network. A node without it leaves nothing behind, and a DEFINITION or
    // PARENTS placed ahead of it costs one message, though the node itself still appears.
    const FileCase cases[] = {
        {"empty file", "", kEndOfFileWhileReading, 0, 0},
        {"another format", "class net1 { node A { TYPE = CPT; }; };", 0, 0, 0},
        {"opening word in another case", "Net n { node A { TYPE = CPT; }; };", 0, 0, 0},
        {"only a comment", "// nothing here\n", 0, 0, 0},
        {"number for the network id", "net 123 { };", kSyntaxError, 0, 1},
        {"truncated after the id", "net n", kSyntaxError, 0, 1},
        {"no brace", "net n node A { TYPE = CPT; };", kSyntaxError, 0, 1},
        {"text after the net block", "net n { node A { TYPE = CPT; }; }; garbage { ", 0, 1, 0},
        {"missing final ';'", "net n { node A { TYPE = CPT; }; }", 0, 1, 0},
        // The missing braces are logged at the end of the input, with each skip's end.
        {"truncated inside a node", "net n { node A { TYPE = CPT;", 0, 1, 5},
        {"node without TYPE is dropped", "net n { node A { }; node B { TYPE = CPT; }; };", 0, 1, 0},
        {"unknown type word, silently", "net n { node A { TYPE = EQUATION; }; };", 0, 0, 0},
        // A hybrid node has no weights: the statement is refused (-51, logged) and the node
        // stays.
        {"definition statement the type does not take",
         "net n { node H { TYPE = DISTRIBUTION; DEFINITION = { WEIGHTS = (1); }; }; };", 0, 1, 1},
        {"type the reader has no class for, as written",
         "net n { node E { TYPE = EQUATION; HEADER = { ID = E; NAME = \"e\"; };\n"
         " DEFINITION = { }; EXTRA_DEFINITION = { DIAGNOSIS_TYPE = AUXILIARY; QUESTION = \"\"; "
         "DOCUMENTATION = { }; };\n }; node A { TYPE = CPT; }; };",
         0, 1, 0},
        {"statement words are matched exactly", "net n { node A { type = CPT; }; };", 0, 0, 1},
        {"TRUE is matched exactly", "net n { node A { TYPE = CPT; TARGET = true; }; };", 0, 1, 1},
        {"keys inside blocks ignore case",
         "net n { node A { TYPE = CPT; HEADER = { name = \"x\"; }; }; };", 0, 1, 0},
        {"definition before TYPE", "net n { node A { DEFINITION = { A = (1); }; TYPE = CPT; }; };",
         0, 1, 1},
        {"PARENTS before TYPE",
         "net n { node P { TYPE = CPT; }; node A { PARENTS = (P); TYPE = CPT; }; };", 0, 2, 1},
        {"parent without a type", "net n { node P { }; node A { TYPE = CPT; PARENTS = (P); }; };",
         0, 1, 1},
        // The lexer never gets past a character it does not know; the read does not claim
        // success for a file whose rest it could not see.
        {"unknown character in an identifier",
         "net n { node A { TYPE = CPT; }; node Gar\xe7on { TYPE = CPT; }; node B { }; };",
         kLexicalError, 1, -1},
        // After the whole block nothing is lost; the lexer still names the character.
        {"unknown character where the final ';' would be", "net n { node A { TYPE = CPT; }; }\xe7",
         0, 1, 1},
    };
    // Network and watch are made anew for each case, so both counts start at zero. The case name
    // is streamed into the checks because a line number alone would not tell which row failed.
    for (const FileCase& c : cases) {
        KVR_network net;
        LogWatch watch;
        std::string path = WriteScratch("case.kvr", c.text);
        EXPECT_EQ(net.ReadFile(path.c_str(), kFormatKvr, nullptr), c.status) << c.name;
        EXPECT_EQ(net.GetNumberOfNodes(), c.nodes) << c.name;
        if (c.messages >= 0) {
            EXPECT_EQ(static_cast<int>(watch.Lines().size()), c.messages) << c.name;
        }
    }
    // A path that cannot be opened is told apart from an empty file by its status.
    KVR_network net;
    EXPECT_EQ(net.ReadFile("/nonexistent/dir/x.kvr", kFormatKvr, nullptr), kFileIoFailed);
}

TEST_F(KvrReader, NetFieldsAndSharedBlocks) {
    // Several fields appear with a repeated or out-of-range value on purpose, to show which one
    // wins.
    ASSERT_EQ(Read("net N1 {\n"
                   " SHOWAS = 1; SHOWAS = 7;\n"
                   " USER_PROPERTIES = { a = \"1\"; b = \"2\"; a = \"3\"; };\n"
                   " DOCUMENTATION = { \"Manual\" = \"m.pdf\"; \"Site\" = \"http://x\"; };\n"
                   " WINDOWPOSITION = { CENTER_X = 1; CENTER_Y = 2; WIDTH = 3; HEIGHT = 4; };\n"
                   " BKCOLOR = 99;\n"
                   " SCREEN = { SHOWINARCS = FALSE; SHOWOUTARCS = TRUE; };\n"
                   "};\n"),
              0);
    EXPECT_EQ(net_.GetShowAs(), 1);  // 7 is no show-as value and is passed over
    const KVR_userProperties& properties = net_.GetUserProperties();
    // Three entries leave two properties. The second "a" replaces the first and takes its place at
    // the end, so the order is b, a and the value is "3".
    ASSERT_EQ(properties.GetNumberOfProperties(), 2);
    EXPECT_STREQ(properties.GetPropertyName(0), "b");
    EXPECT_STREQ(properties.GetPropertyName(1), "a");
    EXPECT_STREQ(properties.GetPropertyValue(1), "3");
    const KVR_documentation& documentation = net_.GetDocumentation();
    ASSERT_EQ(documentation.GetNumberOfDocuments(), 2);
    EXPECT_STREQ(documentation.GetTitle(1), "Site");
    EXPECT_STREQ(documentation.GetPath(1), "http://x");
    KVR_submodel* main = net_.GetSubmodelHandler()->GetSubmodel(KVR_network::kMainSubmodel);
    // The rectangle takes centre x, centre y, width and height in that order. Window position,
    // background colour and screen flags written at net level are all found on the main submodel,
    // not on the network.
    EXPECT_EQ(main->GetWindowPosition(), KVR_rectangle(1, 2, 3, 4));
    EXPECT_EQ(main->GetBackgroundColor(), 99);
    // The flags are compared as a whole, so the arc flag given as FALSE must be absent as well as
    // the other one present.
    EXPECT_EQ(main->GetScreenInfo().GetArcFlags(), KVR_screenInfo::kShowOutArcs);
}

TEST_F(KvrReader, SubmodelsNestThroughParent) {
    // Outer comes before Inner and Inner before A, so a name is already known where it is used.
    ASSERT_EQ(Read("net n {\n"
                   " submodel Outer { };\n"
                   " submodel Inner { PARENT = Outer; };\n"
                   " node A { TYPE = CPT; SUBMODEL = Inner; };\n"
                   "};"),
              0);
    KVR_submodelHandler* handler = net_.GetSubmodelHandler();
    // The handler answers with handles, not pointers, so the parent is compared with the handle
    // found for Outer.
    EXPECT_EQ(handler->GetParent(handler->FindSubmodel("Inner")), handler->FindSubmodel("Outer"));
    EXPECT_EQ(Node("A")->GetSubmodel(), handler->FindSubmodel("Inner"));
}

TEST_F(KvrReader, BrokenValueAtBlockEndLosesOnlyItsStatement) {
    // A missing value meets the node's own '}': the skip stops there, the node ends, and the
    // next node is read as a node of its own.
    ASSERT_EQ(Read("net n { node A { TYPE = CPT; HEADER = { NAME = }; TARGET = }; "
                   "node B { TYPE = CPT; TARGET = TRUE; }; };"),
              0);
    ASSERT_NE(Node("A"), nullptr);
    ASSERT_NE(Node("B"), nullptr);
    // The statement that lost its value leaves the target mark unset. B's check beside it shows
    // that a complete TARGET statement in the same text does take effect.
    EXPECT_EQ(net_.IsTarget(net_.FindNode("A")), 0);
    EXPECT_EQ(net_.IsTarget(net_.FindNode("B")), 1);
}

TEST_F(KvrReader, TokenOfAnyLengthGivesOneBoundedMessage) {
    // The word has to stay within the analyser's kMaxTokenLength. A longer one would give the
    // TOKEN TOO LONG message tested below, and the quoted word expected here would not appear.
    const std::string word(100000, 'W');
    LogWatch watch;
    ASSERT_EQ(Read("net n { " + word + " = 1; };"), 0);
    ASSERT_EQ(watch.Lines().size(), 1u);
    // The log keeps the start of the message, cut to its own bound.
    const std::string line = watch.Lines()[0];
    // With position 0 as the limit, rfind tests whether the line starts with this text and does
    // not search the rest of it.
    EXPECT_EQ(line.rfind("-127 (line 1) : ERROR: 'WWWW", 0), 0u);
    // The five extra characters are the "-127 " that stands before the message text.
    EXPECT_LE(line.size(), KVR_errorLog::kMaxMessageLength + 5);
}

TEST_F(KvrReader, MessagesSayWhatWentWrongAndWhere) {
    // Ten characters past the analyser's bound, used once as an identifier and once inside quotes.
    const std::string tooLong(KVR_lexicalAnalizer::kMaxTokenLength + 10, 'x');
    struct Case {
        const char* name;
        std::string text;
        int nodes;
        std::vector<std::string> lines;
    };
    // A bad node header drops that node and reading resumes at the next, so B remains in the first
    // two cases. The NUL byte is appended as a char, because a string literal converted to
    // std::string would end there; it splits the name into Ab and cd. The overlong identifier
    // leaves no node at all, while the overlong string spares A, whose TYPE was read before it.
    const Case cases[] = {
        {"stray word before the node's brace",
         "net n {\n node A junk\n { TYPE = CPT; };\n node B { TYPE = CPT; };\n};",
         1,
         {"-127 (line 2) : ERROR: 'junk' : '{' expected: node \"A\" dropped"}},
        {"NUL byte in the node header",
         std::string("net n {\n node Ab") + '\0' + "cd { TYPE = CPT; };\n node B { TYPE = CPT; };\n};",
         1,
         {"-127 (line 2) : ERROR: 'cd' : '{' expected: node \"Ab\" dropped"}},
        // The analyser's own message stays the last word, not a fixed text after it.
        {"overlong identifier", "net n {\n node " + tooLong + " { TYPE = CPT; };\n};", 0,
         {"-126 ERROR: Line 2 : TOKEN TOO LONG"}},
        {"overlong string",
         "net n {\n node A { TYPE = CPT; HEADER = { NAME = \"" + tooLong + "\"; }; };\n};", 1,
         {"-126 ERROR: Line 2 : TOKEN TOO LONG"}},
    };
    for (const Case& c : cases) {
        KVR_network net;
        LogWatch watch;
        net.ReadFile(WriteScratch("case.kvr", c.text).c_str(), kFormatKvr, nullptr);
        EXPECT_EQ(net.GetNumberOfNodes(), c.nodes) << c.name;
        EXPECT_EQ(watch.Lines(), c.lines) << c.name;
    }
}

TEST_F(KvrReader, AFileWithAnErrorOnEveryLineLogsABoundedNumberOfMessages) {
    std::string text = "net n {\n";
    for (int i = 0; i < 2000; ++i) text += " BOGUS" + std::to_string(i) + " = 1;\n";
    text += "};\n";
    const std::string path = WriteScratch("noisy.kvr", text);
    // Repeating the read shows that the count starts again with each one; a limit counted over the
    // whole process would leave the second and third reads with fewer lines.
    for (int read = 0; read < 3; ++read) {
        LogWatch watch;
        KVR_network net;
        ASSERT_EQ(net.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
        const std::vector<std::string> lines = watch.Lines();
        // The extra line is the closing summary. It states how many were held back, and it carries
        // no line number because it belongs to the read as a whole.
        ASSERT_EQ(lines.size(), static_cast<size_t>(vorne::kMaxMessagesPerRead) + 1);
        EXPECT_EQ(lines[0], "-127 (line 2) : ERROR: 'BOGUS0' : Unknown Net Statement");
        EXPECT_EQ(lines.back(), "-127 ERROR: " + std::to_string(2000 - vorne::kMaxMessagesPerRead) +
                                    " more messages of this read were suppressed");
    }
    // The log is one object shared by the process, so messages of earlier tests count here too.
    // The total less the first kept index is what it still holds, and that has a bound of its own,
    // separate from the limit per read.
    KVR_errorLog* log = KVR_errorLog::Instance();
    EXPECT_LE(log->GetNumberOfMessages() - log->GetFirstKeptMessage(), vorne::kMaxLoggedMessages);
}

TEST_F(KvrReader, ManyNodesAndParentsLoad) {
    // Identifier lookups go through the network's index: ten thousand nodes, each a child of
    // the one before, load in well under a second.
    std::string text = "net big {\n";
    for (int i = 0; i < 10000; ++i) {
        // N0 gets an empty list, "PARENTS = ()", which must be accepted without an arc.
        text += " node N" + std::to_string(i) + " { TYPE = CPT; PARENTS = (";
        if (i) text += "N" + std::to_string(i - 1);
        text += "); };\n";
    }
    text += "};\n";
    ASSERT_EQ(Read(text), 0);
    EXPECT_EQ(net_.GetNumberOfNodes(), 10000);
    // The last node having its parent shows that the chain was read through to its end.
    EXPECT_EQ(net_.NumberOfParents(net_.FindNode("N9999")), 1);
}

}  // namespace

namespace {

// Builds a value list with numbered names: base "s" and n = 3 give "(s0, s1, s2)", and n = 0 gives
// "()". Wrapping base in std::string makes the plus signs join text instead of adding pointers.
std::string OutcomeList(const char* base, int n) {
    std::string list = "(";
    for (int i = 0; i < n; ++i) list += (i ? ", " : "") + std::string(base) + std::to_string(i);
    return list + ")";
}

TEST(KvrReaderTables, TableBeyondTheCellLimitIsRefusedAndReadingGoesOn) {
    // Three parents of 1024 outcomes would give the child 2^31 cells; the table refuses the
    // third parent (and then an outcome list that outgrows it) before allocating.
    std::string text = "net huge {\n";
    for (const char* p : {"P0", "P1", "P2"})
        text += std::string(" node ") + p +
                " { TYPE = CPT; DEFINITION = { NAMESTATES = " + OutcomeList("s", 1024) +
                "; }; };\n";
    text +=
        " node C { TYPE = CPT; PARENTS = (P0, P1, P2);\n"
        "  DEFINITION = { NAMESTATES = " +
        OutcomeList("c", 200) +
        "; }; };\n"
        " node After { TYPE = CPT; DEFINITION = { NAMESTATES = (a, b); }; };\n};\n";
    KVR_network net;
    // The speaker is given a pointer to net and fills it, so net is declared first and outlives
    // it.
    KVR_kvrSpeaker speaker(&net);
    LogWatch watch;
    ASSERT_EQ(speaker.ReadFile(WriteScratch("huge.kvr", text).c_str()), 0);
    // The network answers a parent its child's definition refused with -51.
    const std::vector<std::string> expected = {
        "-51 Arc rejected by child node",
        "-51 (line 5) : ERROR: Couldn't add arc from node [P2] to node [C]",
        "-42 (line 6) : OUT OF MEMORY",
    };
    EXPECT_EQ(watch.Lines(), expected);
    // The refusal concerns the third arc alone; P0 and P1 stay attached.
    EXPECT_EQ(net.NumberOfParents(net.FindNode("C")), 2);
    ASSERT_GE(net.FindNode("After"), 0);
    EXPECT_EQ(net.GetNode(net.FindNode("After"))->GetDefinition()->GetNumberOfOutcomes(), 2);
}

}  // namespace

namespace {

// The id must name an existing node here, since the node is dereferenced at once. A definition
// that answers with an error or without an array gives an empty vector.
std::vector<double> ItemsOf(KVR_network& net, const char* id) {
    KVR_doubleArray* items = nullptr;
    std::vector<double> out;
    KVR_nodeDefinition* definition = net.GetNode(net.FindNode(id))->GetDefinition();
    if (definition->GetDefinitionItems(&items) || !items) return out;
    for (int i = 0; i < items->GetSize(); ++i) out.push_back((*items)[i]);
    return out;
}

TEST(KvrReaderDefinitions, DamagedDefinitionsLogEachFaultOnce) {
    KVR_network net;
    KVR_kvrSpeaker speaker(&net);
    LogWatch watch;
    ASSERT_EQ(speaker.ReadFile(Model("damaged_definitions.kvr").c_str()), 0);
    // The codes tell kinds of fault apart: among these lines -2 goes with a wrong count or range,
    // -51 with a statement the node type does not take, and -127 with an unknown word or
    // inconsistent strengths.
    const std::vector<std::string> expected = {
        "-2 (line 11) : OUT OF RANGE",
        "-51 (line 13) : WRONG NODE TYPE",
        "-51 (line 14) : WRONG NODE TYPE",
        "-2 (line 15) : OUT OF RANGE",
        "-127 (line 16) : ERROR: 'COLOR' : Unknown Definition Statement",
        "-127 (line 24) : ERROR: 'WIDTH' : Unknown Definition Statement",
        "-2 (line 25) : Wrong number of state comments",
        "-2 (line 26) : Wrong number of repair comments",
        "-2 (line 28) : OUT OF RANGE",
        "-2 (line 30) : OUT OF RANGE",
        "-4 (line 43) : NO ERROR",
        "-51 (line 46) : WRONG NODE TYPE",
        "-127 (line 47) : ERROR: NoisyMAX strengths are inconsistent for parent 0",
        "-2 (line 53) : OUT OF RANGE",
        "-2 (line 59) : OUT OF RANGE",
    };
    EXPECT_EQ(watch.Lines(), expected);
    EXPECT_EQ(ItemsOf(net, "P"), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(ItemsOf(net, "T"), (std::vector<double>{0, 1, 1, 0}));
    // From here on the checks concern the statements that were accepted. The index 1 used in many
    // of them picks the second entry, which shows that a list was stored beyond its start.
    KVR_extraDefinition* extra = net.GetNode(net.FindNode("P"))->GetExtraDefinition();
    EXPECT_EQ(extra->troubleType, KVR_extraDefinition::kObservation);
    EXPECT_EQ(extra->ranked, 1);
    EXPECT_EQ(extra->showAs, 2);
    EXPECT_STREQ(extra->GetStateComment(1), "c1");
    EXPECT_EQ(extra->IsFaultState(1), 1);
    EXPECT_EQ(extra->GetDefaultOutcome(), 0);
    EXPECT_STREQ(extra->GetDocumentation(0)->GetTitle(0), "d0");
    EXPECT_STREQ(extra->GetDocumentation(1)->GetPath(0), "p1");
    EXPECT_EQ(extra->GetDocumentation(1)->GetNumberOfDocuments(), 1);
    EXPECT_EQ(extra->GetNumberOfEntries(), 2);
    EXPECT_STREQ(extra->GetFaultName(1), "n1");
    EXPECT_STREQ(extra->GetFaultLabels()[1], "L1");
    EXPECT_EQ(extra->question, "Why?");
    KVR_nodeCost* cost = net.GetNode(net.FindNode("T"))->GetCost();
    ASSERT_EQ(cost->GetCosts().GetNumberOfItems(), 2);
    EXPECT_EQ(cost->GetCosts()[0], 1.0);
    EXPECT_EQ(cost->GetCosts()[1], 2.0);
    EXPECT_EQ(net.GetNode(net.FindNode("Late"))->GetType(), KVR_cpt::kType);
    // The short noisy-OR list left the parameters as the parents made them: uniform free
    // rows, each parent's distinguished row, the uniform leak.
    KVR_node* shortList = net.GetNode(net.FindNode("Short"));
    // The cast below depends on this type check; the ASSERT stops the test before a definition of
    // another class could be misread.
    ASSERT_EQ(shortList->GetType(), KVR_noisyMAX::kType);
    const KVR_doubleArray& parameters =
        static_cast<KVR_noisyMAX*>(shortList->GetDefinition())->GetParameters()->GetItems();
    // Fourteen numbers are seven rows of two: a free row 0.5, 0.5 and a distinguished row 0, 1 for
    // each of three parents make six, and the leak is the seventh.
    const std::vector<double> uniform = {0.5, 0.5, 0, 1, 0.5, 0.5, 0, 1, 0.5, 0.5, 0, 1, 0.5, 0.5};
    ASSERT_EQ(parameters.GetSize(), static_cast<int>(uniform.size()));
    for (int i = 0; i < parameters.GetSize(); ++i) EXPECT_EQ(parameters[i], uniform[i]) << i;
    // A baseline text without a number sets the 0.0 it converts to; a shorter list of fault
    // names replaces the whole list.
    KVR_node* gate = net.GetNode(net.FindNode("G"));
    // Guards the cast to KVR_cast on the next line in the same way.
    ASSERT_EQ(gate->GetType(), KVR_cast::kType);
    EXPECT_EQ(static_cast<KVR_cast*>(gate->GetDefinition())->GetBaseline(), 0.0);
    EXPECT_STREQ(gate->GetExtraDefinition()->GetFaultName(0), "h0");
    EXPECT_STREQ(gate->GetExtraDefinition()->GetFaultName(1), "");
}

}  // namespace

namespace {

// Two binary CPT parents and a noisy node over them, its definition block given.
std::string NoisyNet(const char* type, const char* definition) {
    return std::string(
               "net n {\n"
               " node P { TYPE = CPT; DEFINITION = { NAMESTATES = (p0, p1); }; };\n"
               " node Q { TYPE = CPT; DEFINITION = { NAMESTATES = (q0, q1); }; };\n"
               " node M { TYPE = ") +
           type + "; PARENTS = (P, Q);\n  DEFINITION = { NAMESTATES = (a, b); " + definition +
           " }; };\n};\n";
}

class KvrReaderNoisy : public ::testing::Test {
  protected:
    // The three noisy type words used below all give a KVR_noisyMAX definition. Null means that M
    // is missing or has another type. The pointer leads into net_, so it stays usable after the
    // local speaker is gone. EXPECT is used because ASSERT cannot stand in a function that returns
    // a value.
    KVR_noisyMAX* Read(const char* type, const char* definition) {
        KVR_kvrSpeaker speaker(&net_);
        EXPECT_EQ(speaker.ReadFile(WriteScratch("noisy.kvr", NoisyNet(type, definition)).c_str()),
                  0);
        KVR_node* node = net_.GetNode(net_.FindNode("M"));
        return node && node->GetType() == KVR_noisyMAX::kType
                   ? static_cast<KVR_noisyMAX*>(node->GetDefinition())
                   : nullptr;
    }
    static std::vector<double> Doubles(const KVR_doubleArray& a) {
        std::vector<double> out;
        for (int i = 0; i < a.NumItems(); ++i) out.push_back(a[i]);
        return out;
    }
    // Takes a pointer and treats null as an empty list, so a parent without strengths fails a
    // comparison instead of crashing the test.
    static std::vector<int> Ints(const KVR_intArray* a) {
        std::vector<int> out;
        for (int i = 0; a && i < a->NumItems(); ++i) out.push_back((*a)[i]);
        return out;
    }
    KVR_network net_;
};

TEST_F(KvrReaderNoisy, NoisyOrNumbersAreNetParameters) {
    // Rows: P's free row, Q's free row, the leak; the distinguished rows are not given.
    KVR_noisyMAX* noisy = Read("NOISY_OR", "PROBABILITIES = (0.8, 0.2, 0.6, 0.4, 0.1, 0.9);");
    ASSERT_NE(noisy, nullptr);
    KVR_doubleArray net;
    ASSERT_EQ(noisy->GetNetParametersArray(net), 0);
    const std::vector<double> expected = {0.8, 0.2, 0.6, 0.4, 0.1, 0.9};
    // The sizes are compared first, because the loop indexes both vectors up to the expected
    // length.
    ASSERT_EQ(Doubles(net).size(), expected.size());
    // The tolerance leaves room for rounding between the stored parameters and the net form; the
    // whole-table test that follows can compare exactly.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(Doubles(net)[i], expected[i], 1e-12);
}

TEST_F(KvrReaderNoisy, NoisyMaxNumbersAreTheWholeParameterTable) {
    // Here the distinguished rows are written out: free row and (0, 1) for P, the same for Q, then
    // the leak, five rows of two. The same statement word thus takes ten numbers for NOISY_MAX and
    // six for NOISY_OR.
    KVR_noisyMAX* noisy =
        Read("NOISY_MAX", "PROBABILITIES = (0.7, 0.3, 0.0, 1.0, 0.4, 0.6, 0.0, 1.0, 0.05, 0.95);");
    ASSERT_NE(noisy, nullptr);
    EXPECT_EQ(Doubles(noisy->GetParameters()->GetItems()),
              (std::vector<double>{0.7, 0.3, 0.0, 1.0, 0.4, 0.6, 0.0, 1.0, 0.05, 0.95}));
}

TEST_F(KvrReaderNoisy, NoisyAndTurnsOutcomesStrengthsAndColumnsAround) {
    // An AND is held as a MAX with the outcome order reversed on both sides. M's outcomes a, b
    // become b, a, both parents' strengths become 1, 0, and the two numbers of a row change
    // places, so (0.2, 0.8) is stored as (0.8, 0.2). The three have to turn together, or the
    // numbers would belong to the wrong outcomes.
    KVR_noisyMAX* noisy = Read("NOISY_AND", "PROBABILITIES = (0.2, 0.8, 0.4, 0.6, 0.9, 0.1);");
    ASSERT_NE(noisy, nullptr);
    const KVR_idArray* names = noisy->GetOutcomesNames();
    ASSERT_EQ(names->NumItems(), 2);
    EXPECT_STREQ((*names)[0], "b");
    EXPECT_STREQ((*names)[1], "a");
    EXPECT_EQ(Ints(noisy->GetParentOutcomeStrengths(0)), (std::vector<int>{1, 0}));
    EXPECT_EQ(Ints(noisy->GetParentOutcomeStrengths(1)), (std::vector<int>{1, 0}));
    KVR_doubleArray net;
    ASSERT_EQ(noisy->GetNetParametersArray(net), 0);
    const std::vector<double> expected = {0.8, 0.2, 0.6, 0.4, 0.1, 0.9};
    ASSERT_EQ(Doubles(net).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(Doubles(net)[i], expected[i], 1e-12);
}

TEST_F(KvrReaderNoisy, NoisyAndWithAWrongCountChangesNothing) {
    LogWatch watch;
    // Three numbers arrive where six are needed. The names still starting with "a" and the
    // strengths still 0, 1 show that the count decides before anything is turned around.
    KVR_noisyMAX* noisy = Read("NOISY_AND", "PROBABILITIES = (0.8, 0.2, 0.6);");
    ASSERT_NE(noisy, nullptr);
    EXPECT_EQ(watch.Lines(), (std::vector<std::string>{"-2 (line 5) : OUT OF RANGE"}));
    EXPECT_STREQ((*noisy->GetOutcomesNames())[0], "a");
    EXPECT_EQ(Ints(noisy->GetParentOutcomeStrengths(0)), (std::vector<int>{0, 1}));
}

TEST_F(KvrReaderNoisy, StrengthsGiveEachParentItsOrder) {
    // One flat list serves both parents in PARENTS order: the first two entries belong to P, the
    // next two to Q, as each has two outcomes.
    KVR_noisyMAX* noisy = Read("NOISY_MAX", "STRENGTHS = (1, 0, 0, 1);");
    ASSERT_NE(noisy, nullptr);
    EXPECT_EQ(Ints(noisy->GetParentOutcomeStrengths(0)), (std::vector<int>{1, 0}));
    EXPECT_EQ(Ints(noisy->GetParentOutcomeStrengths(1)), (std::vector<int>{0, 1}));
}

TEST_F(KvrReaderNoisy, InconsistentStrengthsNameTheParent) {
    LogWatch watch;
    // Q's part is 1, 1, which names outcome 1 twice and leaves outcome 0 out. Parents are counted
    // from 0, so the message calls Q parent 1.
    KVR_noisyMAX* noisy = Read("NOISY_MAX", "STRENGTHS = (1, 0, 1, 1);");
    ASSERT_NE(noisy, nullptr);
    EXPECT_EQ(watch.Lines(),
              (std::vector<std::string>{
                  "-127 (line 5) : ERROR: NoisyMAX strengths are inconsistent for parent 1"}));
    // P's part was consistent and came first, so its order is kept although the statement as a
    // whole failed.
    EXPECT_EQ(Ints(noisy->GetParentOutcomeStrengths(0)), (std::vector<int>{1, 0}));
}

}  // namespace

namespace {

TEST(KvrReaderTables, ManyLargeTablesStayWithinTheReadBudget) {
    // Each child of two 1024-outcome parents holds 2^22 cells, far below the per-table limit;
    // thirty of them would take a gigabyte from a file of a few kilobytes. A read through the
    // network gives all its tables one budget, so the later children lose their parents
    // instead, and the read still completes.
    std::string text = "net many {\n";
    for (const char* p : {"P0", "P1"})
        text += std::string(" node ") + p +
                " { TYPE = CPT; DEFINITION = { NAMESTATES = " + OutcomeList("s", 1024) +
                "; }; };\n";
    const int children = 30;
    // With both parents a child needs 1024 x 1024 x 4 = 2^22 cells, or 32 MiB of doubles. A child
    // left with one parent needs just 4096.
    for (int i = 0; i < children; ++i)
        text += " node C" + std::to_string(i) +
                " { TYPE = CPT; PARENTS = (P0, P1); DEFINITION = { NAMESTATES = (a, b, c, d); "
                "}; };\n";
    text += "};\n";
    KVR_network net;
    const std::string path = WriteScratch("many.kvr", text);
    // A text below 64 KiB keeps the part of the bound that grows with the file, 16 cells a byte,
    // under 2^20 cells, so the last check stays a tight one.
    ASSERT_LT(text.size(), 1u << 16);
    ASSERT_EQ(net.ReadFile(path.c_str(), kFormatKvr, nullptr), 0);
    long long cells = 0;
    int complete = 0;
    for (int i = 0; i < children; ++i) {
        KVR_node* child = net.GetNode(net.FindNode(("C" + std::to_string(i)).c_str()));
        // Losing parents must not cost the node itself, so all thirty children have to be found.
        ASSERT_NE(child, nullptr);
        cells += child->GetDefinition()->GetSize();
        if (net.NumberOfParents(child->GetHandle()) == 2) ++complete;
    }
    // Both ends matter: at least one child keeps both parents, which shows that ordinary tables
    // still load, and at least one does not, which shows that the budget took effect.
    EXPECT_GE(complete, 1);
    EXPECT_LT(complete, children);
    // 2^24 cells hold four full children of 2^22. A fifth would need another 2^22, more than the
    // part that grows with the text can add.
    EXPECT_LE(cells, (1LL << 24) + 16LL * static_cast<long long>(text.size()));
}

}  // namespace
