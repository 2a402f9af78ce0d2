/*
 * Loads Hugin net text and checks the nodes, arcs, tables, positions and logged messages. Most
 * tests go through one fixture, whose Read takes text and whose ReadModel takes a stored file;
 * both load into the shared network that the lookup helpers then query. Tests that loop over many
 * inputs make a network of their own for each pass. Expected messages carry the line of the input
 * at which the fault lies, so moving a line in a test's text changes them too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/node.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

namespace {

using vorne_test::ExpectCells;
using vorne_test::OutcomesOf;
using vorne_test::ParentsOf;
using vorne_test::TableOf;
using Names = std::vector<std::string>;

class HuginReader : public ::testing::Test {
  protected:
    // Uses the same scratch name at every call and states the format outright; ReadModel leaves
    // the format to the file's extension.
    int Read(const std::string& text) {
        return net_.ReadFile(WriteScratch("in.net", text).c_str(), kFormatHugin, nullptr);
    }
    int ReadModel(const char* name) {
        const std::string path = Fixture(std::string("formats/text/hugin/models/") + name);
        return net_.ReadFile(path.c_str(), kFormatByExtension, nullptr);
    }
    // Answers null for an unknown identifier, which some tests check for. Position and Property
    // follow the pointer without a check, so they need a node that exists.
    KVR_node* Node(const char* id) { return net_.GetNode(net_.FindNode(id)); }
    const KVR_rectangle& Position(const char* id) {
        return Node(id)->GetInfo()->GetScreenInfo().GetPosition();
    }
    // Null means that the node has no such property; an empty string means that it has one with an
    // empty value. EXPECT_STREQ tells the two apart.
    const char* Property(const char* id, const char* name) {
        const KVR_userProperties& p = Node(id)->GetInfo()->GetUserProperties();
        const int i = p.FindProperty(name);
        return i < 0 ? nullptr : p.GetPropertyValue(i);
    }

    // Googletest builds a new fixture for each test, so nothing is carried from one test to the
    // next; two reads within one test do share this network.
    KVR_network net_;
};

TEST_F(HuginReader, FileSavedByAGuiLoadsWithItsNodesArcsAndTables) {
    LogWatch watch;
    ASSERT_EQ(ReadModel("gui_saved.net"), 0);
    // What the engine does not keep is named once each, and reading goes on past it.
    EXPECT_EQ(watch.Lines(),
              (Names{"-127 (line 24) : ERROR: 'HR_Desc' : Unknown Net Statement",
                     "-127 (line 37) : ERROR: 'labelled' : String expected",
                     "-127 (line 72) : ERROR: 'experience' : Unknown potential statement"}));
    ASSERT_EQ(net_.GetNumberOfNodes(), 4);
    EXPECT_EQ(Node("Disease")->GetType(), kTypeCpt);
    EXPECT_EQ(Node("Test")->GetType(), kTypeCpt);
    EXPECT_EQ(Node("Treat")->GetType(), kTypeList);
    EXPECT_EQ(Node("Value")->GetType(), kTypeTable);
    EXPECT_STREQ(Node("Disease")->Header()->GetName(), "Disease present");
    EXPECT_STREQ(Node("Test")->Header()->GetName(), "Test");  // an empty label: the identifier
    EXPECT_STREQ(Property("Disease", "HR_Desc"), "The disease");
    EXPECT_STREQ(Property("Disease", "HR_State_0"), "");
    EXPECT_EQ(OutcomesOf(net_, "Test"), (Names{"positive", "negative"}));
    EXPECT_EQ(OutcomesOf(net_, "Treat"), (Names{"treat", "wait"}));
    // The potential written before its parent's block still gives its arc.
    EXPECT_EQ(ParentsOf(net_, "Treat"), Names{"Test"});
    EXPECT_EQ(ParentsOf(net_, "Test"), Names{"Disease"});
    EXPECT_EQ(ParentsOf(net_, "Value"), (Names{"Disease", "Treat"}));
    ExpectCells({0.1, 0.9}, TableOf(net_, "Disease"));
    ExpectCells({0.95, 0.05, 0.1, 0.9}, TableOf(net_, "Test"));
    // Utilities are kept as given and not normalised. The node has no outcomes of its own, so two
    // parents of two states make just 2 x 2 = 4 cells.
    ExpectCells({100, -50, -200, 0}, TableOf(net_, "Value"));
    // node_size sets the size of the nodes read after it; y is turned against the top edge
    // 300 - 40 / 2 = 280.
    EXPECT_EQ(Position("Disease").GetHeight(), 40);
    EXPECT_EQ(Position("Disease").GetWidth(), 80);
    EXPECT_EQ(Position("Disease").GetCenterX(), 100);
    EXPECT_EQ(Position("Disease").GetCenterY(), 80);
    // The turned y is the top edge less the y of the file: 280 - 300 = -20. The topmost centre
    // thus lands at minus half the node's height.
    EXPECT_EQ(Position("Treat").GetCenterY(), -20);
}

TEST_F(HuginReader, BnlearnFileLoadsWithParentsInTheirOrder) {
    LogWatch watch;
    ASSERT_EQ(ReadModel("bnlearn_asia.net"), 0);
    // Unknown statements in the net block are logged and passed over without failing the read.
    EXPECT_EQ(watch.Lines(), (Names{"-127 (line 2) : ERROR: 'name' : Unknown Net Statement",
                                    "-127 (line 3) : ERROR: 'software' : Unknown Net Statement"}));
    EXPECT_EQ(net_.GetNumberOfNodes(), 5);
    EXPECT_EQ(ParentsOf(net_, "either"), (Names{"lung", "tub"}));
    EXPECT_EQ(OutcomesOf(net_, "either"), (Names{"yes", "no"}));
    ExpectCells({0.05, 0.95, 0.01, 0.99}, TableOf(net_, "tub"));
    // A logical or of the two parents: the last row, where both are "no", is the only one that
    // gives "no".
    ExpectCells({1, 0, 1, 0, 1, 0, 0, 1}, TableOf(net_, "either"));
}

TEST_F(HuginReader, FileThatIsNoNetBlockIsAnEmptyNetwork) {
    // Without a net block at the start nothing is read, not even the complete node block of the
    // last text, and this counts neither as an error nor as a fault to log.
    for (const char* text : {"", "class Model\n{\n}\n", "   % only a comment\n", "node A { }"}) {
        KVR_network net;
        LogWatch watch;
        EXPECT_EQ(net.ReadFile(WriteScratch("empty.net", text).c_str(), kFormatHugin, nullptr), 0)
            << text;
        EXPECT_EQ(net.GetNumberOfNodes(), 0) << text;
        EXPECT_TRUE(watch.Lines().empty()) << text;
    }
}

TEST_F(HuginReader, BrokenNetBlockFailsTheRead) {
    // Once the word net has been seen, its block must be complete: the first text lacks the
    // opening brace, the second the closing one.
    EXPECT_EQ(Read("net node_size = (1 2); }"), kSyntaxError);
    EXPECT_EQ(Read("net { node_size = (1 2);"), kSyntaxError);
}

TEST_F(HuginReader, NodeSizeNeedsTwoNumbers) {
    LogWatch watch;
    ASSERT_EQ(Read("net { node_size = (80); HR_Grid_X = \"10\"; }\nnode A { }"), 0);
    EXPECT_EQ(watch.Lines(), Names{"-2 (line 1) : ERROR: Wrong node size"});
    // The size with one number is dropped as a whole, and the default of 76 by 36 stays for both
    // sides.
    EXPECT_EQ(Position("A").GetWidth(), 76);
    EXPECT_EQ(Position("A").GetHeight(), 36);
}

TEST_F(HuginReader, NodeBlocksOfEveryForm) {
    LogWatch watch;
    ASSERT_EQ(Read("net { }\n"
                   "continuous node X { }\n"
                   "node S { states = (\"1\" \"1\"); }\n"
                   "discrete chance C { }\n"
                   "node D { position = (5); }\n"
                   "node D { }\n"
                   "node E { label = \"Quote \\\" in\"; }\n"),
              0);
    EXPECT_EQ(watch.Lines(),
              (Names{"-127 (line 2) : ERROR: : Continuous nodes not supported (yet)",
                     "-2 (line 4) : ERROR: 'chance' : Unknown Node Type",
                     "-2 (line 5) : ERROR: Wrong position coordinates",
                     "-2 (line 6) : ERROR: Couldn't Create Node (\"D\")"}));
    // A continuous node is logged but still made, as a CPT with two outcomes.
    EXPECT_EQ(Node("X")->GetType(), kTypeCpt);
    EXPECT_EQ(OutcomesOf(net_, "X").size(), 2u);
    // Both states are called "1" in the file. The first becomes x1, as an identifier needs a
    // letter in front, and the second gets a 2 appended to differ from it: x12.
    EXPECT_EQ(OutcomesOf(net_, "S"), (Names{"x1", "x12"}));
    // The unknown kind costs the whole block, so no node is made, unlike the continuous node
    // above.
    EXPECT_EQ(Node("C"), nullptr);
    EXPECT_NE(Node("E"), nullptr);  // the failing block before it is skipped whole
    EXPECT_STREQ(Node("E")->Header()->GetName(), "Quote \" in");
}

TEST_F(HuginReader, PotentialFaultsAreLoggedAndTheRestIsRead) {
    LogWatch watch;
    ASSERT_EQ(Read("net { }\n"
                   "node A { states = (\"a\" \"b\"); }\n"
                   "node B { states = (\"a\" \"b\"); }\n"
                   "node D { states = (\"a\" \"b\"); }\n"
                   "potential (A B) { data = (1 2); }\n"
                   "potential (A | B Nowhere D)\n{\n data = ((1 3) (0 0) (2 6) (1 1));\n}\n"
                   "potential (Ghost | A) { }\n"
                   "potential (B) { data = (1 x 2); }\n"),
              0);
    EXPECT_EQ(watch.Lines(),
              (Names{"-127 (line 5) : ERROR: Undirected arcs not (yet) supported",
                     "-127 (line 11) : ERROR: 'x' : Unexpected",
                     "-2 (line 6) : ERROR: Couldn't add arc from parent node (\"Nowhere\")",
                     "-2 (line 10) : ERROR: Node (\"Ghost\") not found"}));
    // The unknown parent is left out and takes up no dimension, so the four pairs of the data fit
    // B and D: 2 x 2 rows of two.
    EXPECT_EQ(ParentsOf(net_, "A"), (Names{"B", "D"}));
    // Normalised after the read: (0, 0) becomes uniform.
    ExpectCells({0.25, 0.75, 0.5, 0.5, 0.25, 0.75, 0.5, 0.5}, TableOf(net_, "A"));
    // The stray x costs the whole data statement: the table stays uniform and does not become 1/3,
    // 2/3.
    ExpectCells({0.5, 0.5}, TableOf(net_, "B"));
}

TEST_F(HuginReader, NestedAndFlatDataGiveTheSameTable) {
    const std::string nodes =
        "net { }\nnode A { states = (\"a\" \"b\"); }\nnode B { states = (\"a\" \"b\"); }\n";
    ASSERT_EQ(Read(nodes + "potential (A | B) { data = ((1 0) (0.2 0.8)); }"), 0);
    // A copy is kept here because the next read replaces the contents of the shared network.
    const std::vector<double> nested = TableOf(net_, "A");
    ASSERT_EQ(Read(nodes + "potential (A | B) { data = (1 0 0.2 0.8); }"), 0);
    ExpectCells(nested, TableOf(net_, "A"));
    ExpectCells({1, 0, 0.2, 0.8}, nested);
}

TEST_F(HuginReader, UtilitiesKeepTheirValuesAndPositionsFlipAgainstTheTop) {
    ASSERT_EQ(Read("net { }\n"
                   "node A { position = (10 100); states = (\"a\" \"b\"); }\n"
                   "node B { position = (20 300); }\n"
                   "utility U { }\n"
                   "potential (U | A) { data = (2 6); }\n"),
              0);
    // Normalised, these would be 0.25 and 0.75; a utility keeps 2 and 6.
    ExpectCells({2, 6}, TableOf(net_, "U"));
    // The top edge is 300 - 36 / 2 = 282.
    EXPECT_EQ(Position("A").GetCenterY(), 182);
    // B is the topmost node and sets the edge: 282 - 300 = -18, while A gets 282 - 100 = 182.
    EXPECT_EQ(Position("B").GetCenterY(), -18);
}

TEST_F(HuginReader, TopLevelBlocksItCannotReadAreSkipped) {
    LogWatch watch;
    ASSERT_EQ(Read("net { }\n"
                   "class Inner { node Z { } }\n"
                   "function F { }\n"
                   "node A { }\n"
                   "; }\n"
                   "temporal T { }\n"
                   "node B { }\n"),
              0);
    // An unknown block is skipped up to its matching brace, so node Z inside the class is never
    // made. Stray marks between blocks are logged one by one, and the next block is read as usual.
    EXPECT_EQ(watch.Lines(), (Names{"-127 (line 2) : ERROR: 'class' : Unknown Block",
                                    "-127 (line 3) : ERROR: 'function' : Unknown Block",
                                    "-127 (line 5) : ERROR: ';' : Unexpected",
                                    "-127 (line 5) : ERROR: '}' : Unexpected",
                                    "-127 (line 6) : ERROR: 'temporal' : Unknown Block"}));
    EXPECT_NE(Node("A"), nullptr);
    EXPECT_NE(Node("B"), nullptr);
    EXPECT_EQ(Node("Z"), nullptr);
}

TEST_F(HuginReader, StrayBytesAreSteppedOverAndReadingGoesOn) {
    // A stray byte between tokens is passed over like a blank; one inside a statement costs
    // that statement, and a lone carriage return is a blank.
    ASSERT_EQ(Read("net { \x01 node_size = (80 40); }\n"
                   "node A {\x80 label = \"\xc3\xa9t\xc3\xa9\"; states = (\"a\" \x7f\"b\"); }\n"
                   "node B { states = (\"a\"\r \"b\"); label === \"x\"; }\n"
                   "\xff potential (B | A) { data = ((1 \x02 0) (0 1)); }\n"
                   "node C { }\n"),
              0);
    EXPECT_STREQ(Node("A")->Header()->GetName(), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(OutcomesOf(net_, "A").size(), 2u);
    EXPECT_EQ(OutcomesOf(net_, "B"), (Names{"a", "b"}));
    // The arc comes from the potential's heading and survives; the byte within the data costs only
    // the numbers, so the table stays uniform.
    EXPECT_EQ(ParentsOf(net_, "B"), Names{"A"});
    ExpectCells({0.5, 0.5, 0.5, 0.5}, TableOf(net_, "B"));
    EXPECT_NE(Node("C"), nullptr);
    EXPECT_EQ(Position("C").GetWidth(), 80);
}

TEST_F(HuginReader, WindowsLineEndsReadAlike) {
    // The comment ends with its line, so the closing brace after it still counts.
    ASSERT_EQ(Read("net\r\n{\r\n}\r\nnode A\r\n{\r\n    states = (\"a\" \"b\");\r\n}\r\n"
                   "potential (A)\r\n{\r\n    data = (0.3 0.7);\t% a comment\r\n}\r\n"),
              0);
    ExpectCells({0.3, 0.7}, TableOf(net_, "A"));
}

TEST_F(HuginReader, OversizedTablesAndDeepNestingAreRefusedWithoutHarm) {
    std::string text = "net { }\n";
    std::string states = "states = (";
    // A thousand different state names, shared by all eight parents.
    for (int i = 0; i < 1000; ++i) states += "\"s" + std::to_string(i) + "\" ";
    states += ");";
    for (int i = 0; i < 8; ++i) text += "node P" + std::to_string(i) + " { " + states + " }\n";
    text += "node C { }\npotential (C | P0 P1 P2 P3 P4 P5 P6 P7) { data = (";
    // A hundred thousand nested brackets, which a reader that called itself for each one could
    // hardly get through; the read must still answer 0.
    text += std::string(100000, '(') + "1" + std::string(100000, ')') + "); }\n";
    LogWatch watch;
    ASSERT_EQ(Read(text), 0);
    // 1000^3 cells are past the bound: the third arc and every later one are refused.
    EXPECT_EQ(ParentsOf(net_, "C"), (Names{"P0", "P1"}));
    const Names lines = watch.Lines();
    // Asserted, because the next line reads the first element.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "-42 (line 11) : ERROR: Couldn't add arc from parent node (\"P2\")");
}

TEST_F(HuginReader, InputCutOffAnywhereEndsTheRead) {
    // Cut inside every kind of statement, and then a string that the end of the file cuts off
    // (after which the lexer reads nothing more): each read ends, none loops.
    const std::string whole = ReadWhole(Fixture("formats/text/hugin/models/gui_saved.net"));
    for (size_t cut = 0; cut < whole.size(); cut += 5) {
        KVR_network net;
        const std::string path = WriteScratch("cut.net", whole.substr(0, cut) + " \"open");
        const int status = net.ReadFile(path.c_str(), kFormatHugin, nullptr);
        // Both answers are right, depending on the cut: a text that ends within the net block is a
        // syntax error, while a cut before or after that block leaves a network that loads.
        EXPECT_TRUE(status == 0 || status == kSyntaxError) << cut << ": " << status;
    }
}

}  // namespace
