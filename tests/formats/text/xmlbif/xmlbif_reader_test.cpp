/*
 * Loads XMLBIF files and checks the three things a read leaves behind: its status, its log
 * messages, and the nodes, arcs and tables in the network. Two tests read prepared models, while
 * the others build small texts and write them to scratch files first. Where messages matter, a
 * LogWatch is set up before ReadFile so that it sees those of that read. Status and log are
 * separate results: faults inside elements are logged while the read still answers 0, whereas a
 * broken frame around them gives an error status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/tables/dmatrix.h"
#include "formats/format_table.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

using vorne_test::ExpectCells;
using vorne_test::OutcomesOf;
using vorne_test::ParentsOf;
using vorne_test::TableOf;

namespace {

// A file in the style other tools write: a declaration with an encoding, a comment holding
// "//", "/*" and quotes, the public DTD, TYPE="nature", PROPERTY elements, names with blanks,
// hyphens, parentheses and entities, and numeric outcomes.
TEST(XmlbifReader, FileOfAnotherToolLoads) {
    KVR_network net;
    LogWatch watch;
    ASSERT_EQ(net.ReadFile(Fixture("formats/text/xmlbif/models/kitchen.xml03").c_str(), 0, nullptr),
              0);
    EXPECT_TRUE(watch.Lines().empty());
    EXPECT_STREQ(net.Header()->GetName(), "kitchen-lights");
    EXPECT_STREQ(net.Header()->GetId(), "kitchen_lights");
    ASSERT_EQ(net.GetNumberOfNodes(), 5);

    // Identifiers are made from names character by character, with an underscore for what an
    // identifier can't hold. In "bulb(s) & fuse" the opening parenthesis gives one underscore, and
    // the closing one, the blank, the ampersand and the next blank give the four in a row.
    KVR_node* bulb = net.GetNode(net.FindNode("bulb_s____fuse"));
    ASSERT_NE(bulb, nullptr);
    EXPECT_STREQ(bulb->Header()->GetName(), "bulb(s) & fuse");
    EXPECT_EQ(OutcomesOf(net, "bulb_s____fuse"),
              std::vector<std::string>({"ok", "x20_MG_L", "broken"}));
    // An outcome may not start with a digit, so numeric ones get an x in front.
    EXPECT_EQ(OutcomesOf(net, "power_on"), std::vector<std::string>({"x0", "x1"}));
    EXPECT_EQ(net.GetNode(net.FindNode("power_on"))->GetType(), kTypeCpt);
    EXPECT_EQ(net.GetNode(net.FindNode("switch"))->GetType(), kTypeList);
    EXPECT_EQ(net.GetNode(net.FindNode("comfort"))->GetType(), kTypeTable);
    EXPECT_EQ(OutcomesOf(net, "switch"), std::vector<std::string>({"up", "down"}));

    EXPECT_EQ(ParentsOf(net, "light_on"), std::vector<std::string>({"power_on", "bulb_s____fuse"}));
    EXPECT_EQ(ParentsOf(net, "comfort"), std::vector<std::string>({"light_on", "switch"}));
    ExpectCells({0.95, 0.05}, TableOf(net, "power_on"), 1e-12);
    ExpectCells({0.9, 0.08, 0.02}, TableOf(net, "bulb_s____fuse"), 1e-12);
    // Two outcomes of power_on times three of bulb_s____fuse give six parent combinations. Each
    // has a pair of cells that sums to 1, so there are 12 cells in all.
    ExpectCells({0.01, 0.99, 0.01, 0.99, 0.01, 0.99, 0.99, 0.01, 0.5, 0.5, 0.001, 0.999},
                TableOf(net, "light_on"), 1e-12);
    // A utility has a single cell per parent combination, here 2 x 2, and its values need not sum
    // to 1.
    ExpectCells({10, -5, 2, 0}, TableOf(net, "comfort"), 1e-12);
}

TEST(XmlbifReader, DamagedFileLogsEachFaultAndReadsOn) {
    KVR_network net;
    LogWatch watch;
    ASSERT_EQ(net.ReadFile(Fixture("formats/text/xmlbif/models/damaged.xml03").c_str(), 0, nullptr),
              0);
    // With 1023 characters this outcome is still within the text limit that the NAME message below
    // reports, so it is refused as an outcome name and not as an overlong text.
    const std::string longOutcome = "9" + std::string(1022, 'x');
    // The comparison covers order as well as wording, so the faults have to be reported in this
    // sequence. Type words are matched by case: "Chance" is unknown here, while "chance" loads in
    // the table of small files.
    const std::vector<std::string> expected = {
        "-2 ERROR: Chance : Unknown node type",
        "-2 ERROR: " + longOutcome + " : Invalid outcome name",
        "-127 ERROR: 'TABLE' : Misplaced statement",
        // The second node whose name repairs to a_b keeps its default identifier.
        "-30 " + std::string(KVR_errorLog::GetErrorText(kIllegalIdentifier)),
        "-2 ERROR: Invalid Outcomes",
        "-127 ERROR: 'b' : '/' expected",
        "-2 ERROR: [NAME] : Text longer than 1023 characters",
        "-2 ERROR: Couldn't add arc from node [a_b] to node [A]",
        "-2 ERROR: Node [A] was expecting 4 numbers but 2 were read",
    };
    EXPECT_EQ(watch.Messages(), expected);
    // Nine messages and a status of 0 go together: a fault costs the element it sits in, and the
    // nodes around it are still built.
    ASSERT_EQ(net.GetNumberOfNodes(), 5);
    EXPECT_EQ(OutcomesOf(net, "A"), std::vector<std::string>({"yes", "yes0"}));
    // The failed arc in the log doesn't leave A without a parent, because a_b is there exactly
    // once. Two outcomes of a_b times two of A make the 4 numbers that the last message expects.
    EXPECT_EQ(ParentsOf(net, "A"), std::vector<std::string>({"a_b"}));
    ExpectCells({0.25, 0.75}, TableOf(net, "a_b"), 1e-12);
    // The node whose NAME failed keeps its default identifier and reads its later children.
    ASSERT_GE(net.FindNode("Node2"), 0);
    ASSERT_GE(net.FindNode("Node4"), 0);
    EXPECT_EQ(OutcomesOf(net, "Node4"), std::vector<std::string>({"c1", "c2"}));
}

// One small file and what reading it must give. The name serves as the trace text when a check
// fails.
struct TextCase {
    const char* name;
    std::string text;
    int status;
    int nodes;
    // An empty list demands a silent read, except together with kSyntaxError, where it means that
    // the messages are not compared.
    std::vector<std::string> messages;
};

std::string Bif(const std::string& network) {
    return "<?xml version=\"1.0\"?>\n<BIF VERSION=\"0.3\">\n<NETWORK>\n" + network +
           "</NETWORK>\n</BIF>\n";
}

// Small files, each showing one rule of the reader.
TEST(XmlbifReader, SmallFilesFollowTheReadingRules) {
    const std::string variable = "<VARIABLE TYPE=\"nature\"><NAME>X</NAME></VARIABLE>\n";
    // The version has to be the text 0.3, so 0.30 is refused although it is the same number. The
    // type is taken from the first attribute, which is why KIND appears in the message when it
    // stands before TYPE. A VARIABLE with an unknown type adds no node, but the ones after it do:
    // in "binary inside" the first is dropped and the second gives the single node. A missing end
    // tag is forgiven for BIF but not for NETWORK, though the node read before the end of the file
    // stays.
    const std::vector<TextCase> cases = {
        {"no BIF",
         "<?xml version=\"1.0\"?>\n<NETWORK></NETWORK>\n",
         kNoMoreTokens,
         0,
         {"-2 ERROR: [BIF] : Tag Not found"}},
        {"version 0.30",
         "<BIF VERSION=\"0.30\"><NETWORK></NETWORK></BIF>",
         kOutOfRange,
         0,
         {"-2 ERROR: Incorrect BIF Version"}},
        {"version 0",
         "<BIF VERSION=\"0\"><NETWORK></NETWORK></BIF>",
         kOutOfRange,
         0,
         {"-2 ERROR: Incorrect BIF Version"}},
        {"no version",
         "<BIF><NETWORK></NETWORK></BIF>",
         kOutOfRange,
         0,
         {"-2 ERROR: Incorrect BIF Version"}},
        {"old upper-case declaration",
         "<?XML VERSION=\"1.0\"?>\n<BIF VERSION=\"0.3\"><NETWORK>" + variable + "</NETWORK></BIF>",
         0,
         1,
         {}},
        {"single quotes",
         "<BIF VERSION='0.3'><NETWORK><VARIABLE TYPE='nature'><NAME>X</NAME>"
         "</VARIABLE></NETWORK></BIF>",
         0,
         1,
         {}},
        {"no BIF closing tag",
         "<BIF VERSION=\"0.3\"><NETWORK>" + variable + "</NETWORK>",
         0,
         1,
         {}},
        {"no NETWORK closing tag",
         "<BIF VERSION=\"0.3\"><NETWORK>" + variable,
         kSyntaxError,
         1,
         {"-127 ERROR: End of File : Expecting '<'"}},
        {"child of BIF that is no NETWORK",
         "<BIF VERSION=\"0.3\">" + variable + "</BIF>",
         kSyntaxError,
         0,
         {"-127 ERROR: 'VARIABLE' : Misplaced statement"}},
        {"empty TYPE",
         Bif("<VARIABLE TYPE=\"\"><NAME>X</NAME></VARIABLE>\n"),
         0,
         0,
         {"-2 ERROR:  : Unknown node type"}},
        {"another attribute first",
         Bif("<VARIABLE KIND=\"x\" TYPE=\"nature\"><NAME>X</NAME></VARIABLE>\n"),
         0,
         0,
         {"-2 ERROR: KIND : Unknown node type"}},
        {"chance as this engine once wrote it",
         Bif("<VARIABLE TYPE=\"chance\"><NAME>X</NAME></VARIABLE>\n"),
         0,
         1,
         {}},
        // Comments end at the first "-->", whatever they hold.
        {"comments",
         Bif("<!-- it's // not /* a \"comment\" -- -->\n" + variable +
             "<!---->\n<!-- <VARIABLE TYPE=\"nature\"> -->\n"),
         0,
         1,
         {}},
        {"unknown elements and properties",
         Bif("<EXTENSION><VARIABLE TYPE=\"nature\"></VARIABLE></EXTENSION>\n<EMPTY/>\n"
             "<PROPERTY>position = (100, 200)</PROPERTY><PROPERTY>word</PROPERTY>\n" +
             variable),
         0,
         1,
         {}},
        {"several networks",
         "<BIF VERSION=\"0.3\"><NETWORK>" + variable + "</NETWORK><NETWORK>" +
             "<VARIABLE TYPE=\"nature\"><NAME>Y</NAME></VARIABLE></NETWORK></BIF>",
         0,
         2,
         {}},
        {"binary inside",
         Bif(std::string("<VARIABLE TYPE=\x01\"nature\">\xff\xfe</VARIABLE>\n") + variable),
         0,
         1,
         {"-126 ERROR: Line 4 : UNKNOWN CHARACTER", "-2 ERROR: \x01 : Unknown node type"}},
        {"truncated in a tag",
         "<BIF VERSION=\"0.3\"><NETWORK><VARIABLE TYPE=\"nat",
         kSyntaxError,
         0,
         {}},
    };
    int index = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        KVR_network net;
        // The running index gives each case a file of its own, and the case names, which hold
        // blanks, stay out of the paths.
        const std::string path = WriteScratch(std::to_string(index++) + ".xml03", c.text);
        LogWatch watch;
        EXPECT_EQ(net.ReadFile(path.c_str(), kFormatXmlbif, nullptr), c.status);
        EXPECT_EQ(net.GetNumberOfNodes(), c.nodes);
        // The case truncated in a tag has kSyntaxError and no messages, so its log is skipped. The
        // one without a NETWORK closing tag has the same status but lists a message and is
        // compared.
        if (c.status != kSyntaxError || !c.messages.empty()) {
            EXPECT_EQ(watch.Messages(), c.messages);
        }
    }
}

// A file without any content fails earlier than one that merely lacks the BIF tag: the first
// answers kEndOfFileWhileReading and logs nothing that is checked here, the second answers
// kNoMoreTokens.
TEST(XmlbifReader, EmptyFileAnswersTheLexersOpenStatus) {
    KVR_network net;
    EXPECT_EQ(net.ReadFile(WriteScratch("empty.xml03", "").c_str(), 0, nullptr),
              kEndOfFileWhileReading);
}

TEST(XmlbifReader, DuplicateOutcomesAreNumbered) {
    KVR_network net;
    const std::string path = WriteScratch(
        "outcomes.xml03",
        Bif("<VARIABLE TYPE=\"nature\"><NAME>X</NAME><OUTCOME>yes</OUTCOME><OUTCOME>yes</OUTCOME>"
            "<OUTCOME> dog out </OUTCOME></VARIABLE>\n"));
    ASSERT_EQ(net.ReadFile(path.c_str(), 0, nullptr), 0);
    // The first "yes" keeps its name and the repeated one gets a number from 0 upwards. Blanks
    // around an outcome are cut off before the one inside becomes an underscore, otherwise the
    // last would start and end with underscores.
    EXPECT_EQ(OutcomesOf(net, "X"), std::vector<std::string>({"yes", "yes0", "dog_out"}));
}

// A parent named by identifier when no VARIABLE gave that name; a FOR that names no node adds
// nothing, and a second FOR is passed over.
TEST(XmlbifReader, DefinitionsFindNodesByNameThenIdentifier) {
    KVR_network net;
    // The name "rain fall" gives the identifier rain_fall. GIVEN uses that identifier, which
    // matches no NAME, so the parent is found only by the second lookup. FOR uses plain names,
    // which the first lookup finds.
    const std::string path = WriteScratch(
        "lookup.xml03",
        Bif("<VARIABLE TYPE=\"nature\"><NAME>rain fall</NAME></VARIABLE>\n"
            "<VARIABLE TYPE=\"nature\"><NAME>wet</NAME></VARIABLE>\n"
            "<DEFINITION><FOR>wet</FOR><FOR>rain fall</FOR><GIVEN>rain_fall</GIVEN>"
            "<TABLE>0.1 0.9 0.8 0.2</TABLE></DEFINITION>\n"
            "<DEFINITION><FOR>nobody</FOR><GIVEN>wet</GIVEN><TABLE>1</TABLE></DEFINITION>\n"));
    LogWatch watch;
    ASSERT_EQ(net.ReadFile(path.c_str(), 0, nullptr), 0);
    // The definition for "nobody" is dropped silently, including its parent and its table.
    EXPECT_TRUE(watch.Lines().empty());
    EXPECT_EQ(ParentsOf(net, "wet"), std::vector<std::string>({"rain_fall"}));
    // Had the second FOR replaced the first, the definition would have gone to rain_fall and not
    // to wet.
    EXPECT_TRUE(ParentsOf(net, "rain_fall").empty());
    // Neither VARIABLE lists outcomes, so both nodes have the default two, and one parent makes 2
    // x 2 = 4 cells: 0.1 and 0.9 for the parent's first outcome, 0.8 and 0.2 for its second.
    ExpectCells({0.1, 0.9, 0.8, 0.2}, TableOf(net, "wet"), 1e-12);
}

}  // namespace
