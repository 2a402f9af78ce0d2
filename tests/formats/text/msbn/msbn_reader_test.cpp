/*
 * Exercises the reader of MSBN text through KVR_network::ReadFile and checks the network it
 * builds: node kinds, parents, outcomes, cells, positions and logged messages. The text comes from
 * model files or from strings put into a scratch file first. Most tests read into the fixture's
 * net_ and query it by node id, while tests that loop over several texts build a fresh network for
 * each. A faulty statement is expected to leave the status at 0 and show up in the log, so a
 * LogWatch has to exist before the read whose messages it checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/tables/dmatrix.h"
#include "formats/format_table.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

namespace {

using vorne_test::ExpectCells;

std::string Model(const char* name) {
    return Fixture(std::string("formats/text/msbn/models/") + name);
}

class MsbnReader : public ::testing::Test {
  protected:
    // Names the format outright, so the choice of reader does not depend on the scratch file's
    // extension.
    int Read(const std::string& text) {
        return net_.ReadFile(WriteScratch("in.dsc", text).c_str(), kFormatMsbn, nullptr);
    }
    // The result of FindNode goes straight on to GetNode, so a test that is unsure of an id has to
    // compare the pointer with null before using it.
    KVR_node* Node(const char* id) { return net_.GetNode(net_.FindNode(id)); }
    std::vector<double> TableOf(const char* id) { return vorne_test::TableOf(net_, id); }
    std::vector<std::string> Outcomes(const char* id) { return vorne_test::OutcomesOf(net_, id); }
    std::vector<std::string> Parents(const char* id) { return vorne_test::ParentsOf(net_, id); }

    KVR_network net_;
};

const char* const kYesNo[] = {"yes", "no"};

TEST_F(MsbnReader, ClassicNetworkLoadsWithItsArcsOutcomesAndTables) {
    LogWatch watch;
    // With kFormatByExtension the .dsc ending alone has to lead to the MSBN reader; the other
    // tests name the format.
    ASSERT_EQ(net_.ReadFile(Model("asia.dsc").c_str(), kFormatByExtension, nullptr), 0);
    // The streamed operand is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(watch.Lines().empty()) << watch.Lines().front();
    EXPECT_EQ(net_.GetNumberOfNodes(), 8);
    EXPECT_STREQ(net_.Header()->GetName(), "unknown");
    for (const char* id : {"asia", "tub", "smoke", "lung", "bronc", "either", "xray", "dysp"}) {
        ASSERT_NE(Node(id), nullptr) << id;
        EXPECT_EQ(Node(id)->GetType(), kTypeCpt) << id;
        EXPECT_EQ(Outcomes(id), std::vector<std::string>(std::begin(kYesNo), std::end(kYesNo)));
    }
    EXPECT_EQ(Parents("either"), (std::vector<std::string>{"lung", "tub"}));
    EXPECT_EQ(Parents("dysp"), (std::vector<std::string>{"bronc", "either"}));
    ExpectCells({0.01, 0.99}, TableOf("asia"));
    // A node's own outcomes run fastest: 0.05 and 0.95 are the row for the first state of asia,
    // 0.01 and 0.99 the row for the second.
    ExpectCells({0.05, 0.95, 0.01, 0.99}, TableOf("tub"));
    // The rows of either come in another order than the table's; each names its own cells.
    ExpectCells({1, 0, 1, 0, 1, 0, 0, 1}, TableOf("either"));
    ExpectCells({0.9, 0.1, 0.8, 0.2, 0.7, 0.3, 0.1, 0.9}, TableOf("dysp"));
    EXPECT_TRUE(net_.IsConsistent());
}

TEST_F(MsbnReader, CollectionQuirksLoad) {
    // CR LF line ends, state names that are no identifiers (repaired and numbered by the
    // outcome list), rows in any order.
    ASSERT_EQ(net_.ReadFile(Model("collection_crlf.dsc").c_str(), kFormatMsbn, nullptr), 0);
    EXPECT_EQ(Outcomes("grade"), (std::vector<std::string>{"x0", "x1", "Incorrect_or_corrupt"}));
    // Outcome names that come out alike must stay distinct, so the second one gets a 2 appended.
    EXPECT_EQ(Outcomes("mark"), (std::vector<std::string>{"Not_present", "Not_present2"}));
    ExpectCells({0.2, 0.3, 0.5}, TableOf("grade"));
    // Six cells over two outcomes make three rows, each adding up to 1 whatever order the file
    // gives them in.
    ExpectCells({0.1, 0.9, 0.25, 0.75, 0.4, 0.6}, TableOf("mark"));
    const KVR_rectangle& position = Node("grade")->GetInfo()->GetScreenInfo().GetPosition();
    EXPECT_EQ(position.GetCenterX(), 10);
    EXPECT_EQ(position.GetCenterY(), 20);
}

TEST_F(MsbnReader, DecisionAndUtilityObjectsSetTheNodeKinds) {
    ASSERT_EQ(net_.ReadFile(Model("decision.dsc").c_str(), kFormatMsbn, nullptr), 0);
    EXPECT_EQ(Node("Disease")->GetType(), kTypeCpt);
    EXPECT_STREQ(Node("Disease")->Header()->GetName(), "Disease present");
    EXPECT_EQ(Node("Treat")->GetType(), kTypeList);
    EXPECT_EQ(Parents("Treat"), (std::vector<std::string>{"Test"}));
    EXPECT_EQ(Outcomes("Treat"), (std::vector<std::string>{"treat", "wait"}));
    EXPECT_EQ(Node("Value")->GetType(), kTypeTable);
    EXPECT_EQ(Parents("Value"), (std::vector<std::string>{"Disease", "Treat"}));
    // A utility node has no outcomes of its own, so its table has one value for each combination
    // of parent states: 2 x 2 = 4 cells.
    ExpectCells({80, 0, 90, 100}, TableOf("Value"));
    ExpectCells({0.9, 0.1, 0.15, 0.85}, TableOf("Test"));
}

TEST_F(MsbnReader, FaultsAreLoggedAndTheRestIsRead) {
    // The log member is the complete expected list in order, so a surplus message fails a case
    // just as an absent one does.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> log;
    };
    const std::string head =
        "belief network \"n\"\nnode A { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n";
    const Case cases[] = {
        {"declared count differs from the names",
         "belief network \"n\"\nnode A { type : discrete [ 3 ] = { \"a\" \"b\" }; }\n",
         {"-2 (line 2) : ERROR: '3' : Size of list doesn't match number of outcomes. Using list "
          "size"}},
        {"one position coordinate",
         "belief network \"n\"\nnode A { position : (5); }\n",
         {"-2 (line 2) : ERROR: Wrong position coordinates"}},
        {"unknown statement and object",
         head + "node B { colour : red; }\nfunction ( A ) { 1; }\n",
         {"-127 (line 3) : ERROR: 'colour' : Unknown Node Statement",
          "-127 (line 4) : ERROR: 'function' : Unknown Object"}},
        {"object for no node",
         head + "probability ( Z ) { 1; }\n",
         {"-2 (line 3) : ERROR: Node (\"Z\") not found"}},
        {"arc from no node",
         head + "probability ( A | Z ) { 0.5 0.5; }\n",
         {"-2 (line 3) : ERROR: Couldn't add arc from parent node (\"Z\")"}},
        {"duplicate node",
         head + "node A { }\n",
         {"-2 (line 3) : ERROR: Couldn't Create Node (\"A\")"}},
        {"missing count",
         "belief network \"n\"\nnode A { type : discrete [ ] = { \"a\" }; }\n",
         {"-127 (line 2) : ERROR: ']' : Expecting number of states"}},
    };
    for (const Case& c : cases) {
        // Several cases declare node A, so a network carried over from the case before could bring
        // in duplicate node messages that do not belong to the text.
        KVR_network net;
        LogWatch watch;
        EXPECT_EQ(net.ReadFile(WriteScratch("case.dsc", c.text).c_str(), kFormatMsbn, nullptr), 0)
            << c.name;
        EXPECT_EQ(watch.Lines(), c.log) << c.name;
    }
}

// Node C has one parent with two states, so a row's index list must hold exactly one number, 0 or
// 1. The rows with 5, with -1 and with two indices each break this and must be logged and passed
// over, while the good row after them is still read.
TEST_F(MsbnReader, IndexListsAreCheckedForCountAndRange) {
    const std::string text =
        "belief network \"n\"\n"
        "node P { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
        "node C { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
        "probability ( C | P ) {\n"
        "  (1) : 0.2, 0.8;\n"
        "  (5) : 0.3, 0.7;\n"
        "  (-1) : 0.3, 0.7;\n"
        "  (0 0) : 0.3, 0.7;\n"
        "  (0) : 0.4, 0.6;\n"
        "}\n";
    LogWatch watch;
    ASSERT_EQ(Read(text), 0);
    const std::string invalid = "-2 (line %) : ERROR: Invalid coordinates";
    std::vector<std::string> expected;
    for (int line : {6, 7, 8}) {
        std::string l = invalid;
        l.replace(l.find('%'), 1, std::to_string(line));
        expected.push_back(l);
    }
    EXPECT_EQ(watch.Lines(), expected);
    // The index decides where a row goes, not its place in the text: (0) comes last in the file
    // but fills the first two cells, and the refused 0.3 and 0.7 leave no trace.
    ExpectCells({0.4, 0.6, 0.2, 0.8}, TableOf("C"));
}

TEST_F(MsbnReader, InformationObjectWithoutTableMakesADecision) {
    // The information object has neither a block nor a semicolon after it, so the reader must
    // notice that the next word opens a new object; the table of A shows that it was not
    // swallowed.
    ASSERT_EQ(Read("belief network \"n\"\n"
                   "node A { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
                   "node B { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
                   "node D { type : discrete [ 2 ] = { \"go\" \"stay\" }; }\n"
                   "information ( D | A, B )\n"
                   "probability ( A ) { 0.5, 0.5; }\n"),
              0);
    EXPECT_EQ(Node("D")->GetType(), kTypeList);
    EXPECT_EQ(Parents("D"), (std::vector<std::string>{"A", "B"}));
    ExpectCells({0.5, 0.5}, TableOf("A"));
}

TEST_F(MsbnReader, LongRowRunsOnAndStopsAtTheTableEnd) {
    // Index (0) sets the starting cell and six numbers follow for a table of four. The third and
    // fourth run on into the row of (1), and 0.3 and 0.7 fall past the end and are dropped.
    ASSERT_EQ(Read("belief network \"n\"\n"
                   "node P { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
                   "node C { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
                   "probability ( C | P ) { (0) : 0.1 0.9 0.2 0.8 0.3 0.7; }\n"),
              0);
    ExpectCells({0.1, 0.9, 0.2, 0.8}, TableOf("C"));
}

TEST_F(MsbnReader, OtherOpeningsReadAsAnEmptyNetwork) {
    // The first text differs from a proper opening in its capital B, so the keyword is matched by
    // case.
    for (const char* text : {"Belief network \"n\" node A { }", "", "node A { }"}) {
        KVR_network net;
        EXPECT_EQ(net.ReadFile(WriteScratch("e.dsc", text).c_str(), kFormatMsbn, nullptr), 0)
            << text;
        EXPECT_EQ(net.GetNumberOfNodes(), 0) << text;
    }
    // Here the first word is right but the word network does not follow, which is a syntax error
    // and not an empty network.
    EXPECT_EQ(Read("belief \"n\""), kSyntaxError);
}

TEST_F(MsbnReader, TruncatedFilesEndTheReadWithoutLosingWhatCameBefore) {
    const std::string full =
        "diagnostic network \"n\"\n"
        "node A { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
        "probability ( A ) { 0.25, 0.75; }\n"
        "node B { type : discrete [ 2 ] = { \"a\" \"b\" }; }\n"
        "probability ( B | A ) { (0) : 0.5 0.5; (1) : 0.1 0.9; }\n";
    // Each proper prefix of the text is tried, one character longer every time, so the cut falls
    // inside every token at some point.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        KVR_network net;
        const int status = net.ReadFile(WriteScratch("cut.dsc", full.substr(0, cut)).c_str(),
                                        kFormatMsbn, nullptr);
        EXPECT_TRUE(status == 0 || status == kSyntaxError || status == kUnexpectedEndOfFile)
            << cut << ": " << status;
        // From this point on the prefix holds the whole of node A and its table, so A must be
        // found even if the read ended with an error status.
        if (cut > full.find("node B")) {
            EXPECT_GE(net.FindNode("A"), 0) << cut;
        }
    }
}

}  // namespace
