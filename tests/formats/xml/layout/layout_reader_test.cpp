/*
 * Reads documents whose layout block sits in the extensions part and checks what the block does to
 * a network already built from the nodes part. Small functions assemble the documents from text.
 * One parameterised test covers the faults, each of which ends the load with a single message, and
 * the remaining tests follow names, colours, positions, submodels and diagnostic texts to the
 * objects that store them. What was applied before a fault stays in the network.
 */
#include "formats/xml/layout/layout_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/temporal/dynamic_extension.h"
#include "formats/format_table.h"
#include "formats/xml/xkvr/xkvr_format.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

// Nodes A (two outcomes) and U (a utility, no outcomes) on line 3; the block on line 4.
std::string Doc(const std::string& marloAttributes, const std::string& block) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<vorne version=\"1.0\" id=\"Net\">\n"
           "<nodes><cpt id=\"A\"><state id=\"a0\"/><state id=\"a1\"/><probabilities>0.5 0.5"
           "</probabilities></cpt><utility id=\"U\"><utilities>0</utilities></utility></nodes>\n"
           "<extensions><marlo version=\"1.0\" name=\"\"" +
           marloAttributes + ">" + block + "</marlo></extensions>\n</vorne>\n";
}

// A node or submodel element with its graph-object part; `more` goes inside it.
std::string Object(const std::string& element, const std::string& id, const std::string& more,
                   const std::string& position = "10 20 110 60",
                   const std::string& outline = "<outline color=\"00ff00\"/>") {
    return "<" + element + " id=\"" + id + "\"><name>" + id + " name</name>" +
           "<interior color=\"ff0000\"/>" + outline +
           "<font color=\"0000FF\" name=\"MS Sans Serif\" size=\"8\"/><position>" + position +
           "</position>" + more + "</" + element + ">";
}

// The element's start tag with one more attribute.
std::string WithAttribute(std::string element, const std::string& attribute) {
    return element.insert(element.find('>'), " " + attribute);
}

std::string NodeA(const std::string& more = "") {
    return Object("node", "A", more);
}

// One document that must fail, the message expected for it and, where needed, a look at the
// network after the failure.
struct Row {
    const char* name;
    std::string document;
    std::vector<std::string> log;  // "$P" for the position "Error at L, C while loading F: "
    std::function<void(KVR_network&)> check = nullptr;
};

// The identifier must name an existing node, since the result of the lookup is used without a
// check.
KVR_node& Node(KVR_network& net, const char* id) {
    return *net.GetNode(net.FindNode(id));
}

// The number 19 is the length of marlo version="1.0". The search text starts with the element's
// name because the root element carries the same version attribute further up. Words and state
// identifiers are matched by case, so "Node" and "A0" fail where "node" and "a0" pass. Items of a
// rectangle are counted from 1: in "10 20 x 40" the message names element 3. Too many items and
// too few have different messages.
std::vector<Row> Rows() {
    return {
        {"VersionAboveOne",
         Doc("", "").replace(Doc("", "").find("marlo version=\"1.0\""), 19,
                             "marlo version=\"1.1\""),
         {"Invalid version number '1.1', expected 1.0\nThe file was written by a newer release "
          "of callvorne; a newer release of the library reads it."}},
        {"InheritOnTheNetwork", Doc(" faultnameformat=\"inherit\"", ""),
         {"Inherited fault name format not allowed here"}},
        {"FaultNameFormatOfAnotherCase", Doc("", WithAttribute(NodeA(), "faultnameformat=\"Node\"")),
         {"Invalid fault name format: 'Node'"}},
        {"NodeNotInTheFile", Doc("", NodeA() + Object("node", "Z", "")),
         {"Node 'Z' doesn't exist in VORNE network"},
         [](KVR_network& net) {
             // The node applied before the failure keeps its layout.
             EXPECT_STREQ(Node(net, "A").GetInfo()->GetHeader().GetName(), "A name");
         }},
        {"StateOfANodeWithoutOutcomes", Doc("", Object("node", "U", "<state id=\"u\"/>")),
         {"unexpected state info : 'u'"}},
        {"StateNotAnOutcome", Doc("", NodeA("<state id=\"A0\"/>")), {"Invalid state id: 'A0'"}},
        {"ColorWithPrefix",
         Doc("", Object("node", "A", "", "10 20 110 60", "<outline color=\"0x00ff\"/>")),
         {"Color specification 'rrggbb' expected"}},
        {"ColorWithSign",
         Doc("", Object("node", "A", "", "10 20 110 60", "<outline color=\"+0ff00\"/>")),
         {"Color specification 'rrggbb' expected"}},
        {"ColorWithBlank",
         Doc("", Object("node", "A", "", "10 20 110 60", "<outline color=\" 0ff00\"/>")),
         {"Color specification 'rrggbb' expected"}},
        {"OutlineWidthZero",
         Doc("", Object("node", "A", "", "10 20 110 60", "<outline color=\"00ff00\" width=\"0\"/>")),
         {"Invalid width attribute"}},
        {"RectangleItemNoInteger", Doc("", Object("node", "A", "", "10 20 x 40")),
         {"Can't read list of integers, failed at element 3"}},
        {"RectangleItemWithFraction", Doc("", Object("node", "A", "", "10 20.5 3 40")),
         {"Can't read list of integers, failed at element 2"}},
        {"RectangleOfFiveItems", Doc("", Object("node", "A", "", "1 2 3 4 5")),
         {"Exactly 4 integers expected"}},
        {"RectangleOfThreeItems", Doc("", Object("node", "A", "", "1 2 3")),
         {"Error while reading object position"}},
        {"SubmodelIdentifierRefused",
         Doc("", Object("submodel", "S", "") + Object("submodel", "S", "")),
         {"Can't create submodel: 'S'"}},
    };
}

// Found by googletest through the namespace of Row, so it has to stay in the same one. A failure
// then shows the row's name instead of the raw bytes of the object.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class LayoutRead : public ::testing::TestWithParam<Row> {};

// Every report of the layout reader ends the load with the reader's position prefix.
TEST_P(LayoutRead, StopsTheLoadWithItsMessage) {
    const Row& row = GetParam();
    const std::string path = WriteScratch("model.xkvr", row.document);
    KVR_network net;
    // Set up after the scratch file is written and before the read, so the log holds what the read
    // reports.
    LogWatch watch;
    EXPECT_EQ(net.ReadFile(path.c_str(), kFormatByExtension, nullptr), kFileIoFailed);
    std::vector<std::string> got = watch.Lines();
    // The loop below uses one index for both lists, so their lengths have to agree first.
    ASSERT_EQ(got.size(), row.log.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const std::string prefix = "-103 Error at 4, ";
        EXPECT_EQ(got[i].rfind(prefix, 0), 0u) << got[i];
        // The column between the line number and this text is not compared, so a row doesn't
        // depend on the exact place in its document.
        const size_t colon = got[i].find(" while loading " + path + ": ");
        ASSERT_NE(colon, std::string::npos) << got[i];
        // The number 17 covers " while loading " with 15 characters and the ": " after the path
        // with 2. What follows is the message itself.
        EXPECT_EQ(got[i].substr(colon + path.size() + 17), row.log[i]);
    }
    // Runs after the failed load, to show what had been applied by then.
    if (row.check) row.check(net);
}

// googletest accepts only letters, digits and underscores in these names and wants them unique, so
// the names of the rows have to follow that.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Messages, LayoutRead, ::testing::ValuesIn(Rows()), RowName);

// Loads a document that must read without an error and without a message. The log is watched only
// inside this function, so a caller that wants to see later messages needs a watch of its own.
KVR_network& Load(KVR_network& net, const std::string& document) {
    const std::string path = WriteScratch("model.xkvr", document);
    LogWatch watch;
    EXPECT_EQ(net.ReadFile(path.c_str(), kFormatByExtension, nullptr), kNoError);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
    return net;
}

// Nodes, a text box and a window are nested in the submodel element, and the nesting alone decides
// where they belong.
TEST(LayoutRead, ASubmodelTakesItsNodesTextBoxAndWindow) {
    KVR_network net;
    Load(net, Doc("", Object("submodel", "S",
                             NodeA() + Object("node", "U", "") +
                                 "<textbox><position>1 2 4 8</position><caption>two\\nlines"
                                 "</caption><font color=\"000000\" name=\"x\" size=\"10\" "
                                 "align=\"left\"/></textbox><window>0 0 800 600</window>",
                             "-4 2 -1 8")));
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    const int sub = handler->FindSubmodel("S");
    ASSERT_GE(sub, 0);
    // A submodel directly in the block hangs under the main one.
    EXPECT_EQ(handler->GetParent(sub), KVR_network::kMainSubmodel);
    EXPECT_EQ(Node(net, "A").GetSubmodel(), sub);
    EXPECT_EQ(Node(net, "U").GetSubmodel(), sub);
    KVR_submodel* s = handler->GetSubmodel(sub);
    // The window is given as edges too: 0 to 800 and 0 to 600 have the centre (400, 300).
    EXPECT_EQ(s->GetWindowPosition(), KVR_rectangle(400, 300, 800, 600));
    // Floor division: the writer's edges of centre -3 and width 3 come back to centre -3.
    EXPECT_EQ(s->GetScreenInfo().GetPosition(), KVR_rectangle(-3, 5, 3, 6));
    EXPECT_STREQ(s->GetHeader().GetName(), "S name");
    ASSERT_EQ(s->GetTextBoxes().GetNumberOfBoxes(), 1);
    // Edges 1 and 4 have their middle at 2.5, which is rounded down to 2, with width 3.
    EXPECT_EQ(s->GetTextBoxes().GetPositions()[0], KVR_rectangle(2, 5, 3, 6));
    // The file holds a backslash and an n. Reading turns the two characters into a carriage return
    // and a line feed.
    EXPECT_STREQ(s->GetTextBoxes().GetTexts()[0], "two\r\nlines");
}

TEST(LayoutRead, NodeLookTextsLinksAndDiagnosticTexts) {
    KVR_network net;
    // The states stand in the opposite order to the node's outcomes, a1 before a0, so their texts
    // have to be stored by outcome and not by position. The edges of the node are reversed as
    // well, and one colour is in upper case.
    Load(net, Doc(" faultnameformat=\"node\"",
                  "<comment>net\\ncomment</comment>" +
                      WithAttribute(Object("node", "A",
                             "<comment>c\\\\d</comment><state id=\"a1\" globalid=\"L1\" "
                             "faultname=\"Broken\"><link title=\"s\" path=\"s.html\"/><fix>"
                             "mend it</fix><comment>one\\ntwo</comment></state>"
                             "<state id=\"a0\" globalid=\"\" faultname=\"\"/>"
                             "<link title=\"t1\" path=\"p1\"/><link title=\"t2\" path=\"p2\"/>"
                             "<question>why?</question>",
                             "110 60 10 20"),
                                    "faultnameformat=\"state\"")));
    // An empty name leaves the network's name as the read made it.
    KVR_network plain;
    // Reads the same kind of document with the handler that NoLayoutHandler returns, to learn
    // which name the network has when no layout is applied.
    ASSERT_EQ(plain.ReadFile(WriteScratch("plain.xkvr", Doc("", "")).c_str(), kFormatXkvr,
                             NoLayoutHandler()),
              kNoError);
    EXPECT_STREQ(net.Header()->GetName(), plain.Header()->GetName());
    EXPECT_STREQ(net.Header()->GetComment(), "net\r\ncomment");
    // The network's format "node" is kept as 1, and the node's own format "state" further down as
    // 2.
    EXPECT_EQ(net.GetShowAs(), 1);
    KVR_node& a = Node(net, "A");
    const KVR_screenInfo& screen = a.GetInfo()->GetScreenInfo();
    // The edges 110 60 10 20 are sorted to 10 20 110 60 before the centre and size are taken.
    EXPECT_EQ(screen.GetPosition(), KVR_rectangle(60, 40, 100, 40));
    // The file has red first, and the stored word has red in its lowest byte, so ff0000 becomes
    // 0xFF and 0000FF becomes 0xFF0000.
    EXPECT_EQ(screen.GetColor(), 0xFF);
    EXPECT_EQ(screen.GetBorderColor(), 0xFF00);
    EXPECT_EQ(screen.GetFontColor(), 0xFF0000);
    // The outline gives no width, so the thickness is the default 1. A width of 0 is refused in
    // the rows above.
    EXPECT_EQ(screen.GetBorderThickness(), 1);
    // A doubled backslash in the file stands for a single one, so the d after it is plain text.
    EXPECT_STREQ(a.GetInfo()->GetHeader().GetComment(), "c\\d");
    const KVR_documentation& links = a.GetInfo()->GetDocumentation();
    // The link inside state a1 is not counted here. It belongs to the state and is checked further
    // down.
    ASSERT_EQ(links.GetNumberOfDocuments(), 2);
    EXPECT_STREQ(links.GetTitle(1), "t2");
    KVR_extraDefinition* extra = a.GetExtraDefinition();
    EXPECT_EQ(extra->showAs, 2);
    // Index 1 is a1, although it is the first state in the document.
    EXPECT_STREQ(extra->GetFaultLabels()[1], "L1");
    EXPECT_STREQ(extra->GetFaultName(1), "Broken");
    EXPECT_STREQ(extra->GetFaultName(0), "");
    EXPECT_STREQ(extra->GetStateRepairInfo(1), "mend it");
    EXPECT_STREQ(extra->GetStateComment(1), "one\r\ntwo");
    EXPECT_EQ(extra->GetDocumentation(1)->GetNumberOfDocuments(), 1);
    EXPECT_EQ(extra->GetDocumentation(0)->GetNumberOfDocuments(), 0);
    EXPECT_EQ(extra->question, "why?");
}

TEST(LayoutRead, APlateIsKeptByATemporalExtensionMadeForIt) {
    KVR_network net;
    Load(net, Doc("", "<plate leftwidth=\"30\" rightwidth=\"50\">-161 -55 140 95</plate>"));
    KVR_dynamicExtension* extension = net.FindDynamicExtension();
    // The document has no temporal part, so the extension can only come from reading the plate.
    ASSERT_NE(extension, nullptr);
    KVR_rectangle rect;
    int left = 0, right = 0;
    extension->GetPlateLayout(rect, left, right);
    // The edges -161 and 140 are 301 apart and have their middle at -10.5, which is rounded down
    // to -11. From -55 to 95 it is 150, with the middle at 20.
    EXPECT_EQ(rect, KVR_rectangle(-11, 20, 301, 150));
    EXPECT_EQ(left, 30);
    EXPECT_EQ(right, 50);
}

TEST(LayoutRead, ARectangleAtTheEdgesOfTheIntRangeIsClamped) {
    KVR_network net;
    Load(net, Doc("", Object("node", "A", "", "-9223372036854775808 0 9223372036854775807 1")));
    // The edges are the ends of the signed 64-bit range. Their sum is -1, so the centre is -0.5
    // rounded down to -1, while their distance doesn't fit even into 64 signed bits and is cut to
    // the largest int.
    EXPECT_EQ(Node(net, "A").GetInfo()->GetScreenInfo().GetPosition(),
              KVR_rectangle(-1, 0, 2147483647, 1));
}

// Every element of the block, the dropped ones included, reads without a word.
TEST(LayoutRead, EveryElementOfTheBlockReads) {
    KVR_network net;
    LogWatch watch;
    ASSERT_EQ(net.ReadFile(Fixture("formats/xml/layout/models/every_layout_element.xkvr").c_str(),
                           kFormatByExtension, nullptr),
              kNoError);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
    EXPECT_EQ(net.GetShowAs(), 0);
    EXPECT_STREQ(Node(net, "A").GetInfo()->GetHeader().GetName(), "A\\name");
    EXPECT_EQ(Node(net, "A").GetExtraDefinition()->showAs, 4);
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    // Submodels nest like nodes do: T has S as its parent, not the main submodel.
    EXPECT_EQ(handler->GetParent(handler->FindSubmodel("T")), handler->FindSubmodel("S"));
    EXPECT_EQ(Node(net, "B").GetSubmodel(), handler->FindSubmodel("S"));
    EXPECT_STREQ(Node(net, "B").GetExtraDefinition()->GetStateRepairInfo(1), "replace\tit");
    // The main submodel can hold text boxes just as S does in the submodel test.
    EXPECT_EQ(handler->GetSubmodel(KVR_network::kMainSubmodel)->GetTextBoxes().GetNumberOfBoxes(),
              1);
}

}  // namespace
