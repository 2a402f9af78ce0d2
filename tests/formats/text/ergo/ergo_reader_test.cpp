/*
 * Loads Ergo-format text through KVR_network::ReadFile and checks the status, the nodes, the
 * tables and the logged messages. The input is either a stored fixture or a short text that
 * WriteScratch puts in a file just before the read. Where messages matter, a LogWatch is made
 * ahead of ReadFile so that it sees what the read logs. Faults inside the text often leave the
 * status at 0, so the log and the resulting network have to be checked as well as the status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/tables/dmatrix.h"
#include "definitions/ci/noisy_max.h"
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

// Files of other tools number the parents from 0 and pad the section names with blanks.
TEST(ErgoReader, ZeroBasedFileWithPaddedHeadersLoads) {
    KVR_network net;
    LogWatch watch;
    // The checks below look nodes up by identifier and follow the pointers, so a failed read has
    // to end the test here.
    ASSERT_EQ(
        net.ReadFile(Fixture("formats/text/ergo/models/lawn_zero_based.erg").c_str(), 0, nullptr),
        0);
    EXPECT_TRUE(watch.Lines().empty());
    ASSERT_EQ(net.GetNumberOfNodes(), 3);
    EXPECT_EQ(ParentsOf(net, "Sprinkler"), std::vector<std::string>({"Rain"}));
    EXPECT_EQ(ParentsOf(net, "Grass_wet"), std::vector<std::string>({"Rain", "Sprinkler"}));
    EXPECT_EQ(OutcomesOf(net, "Rain"), std::vector<std::string>({"no", "yes"}));
    EXPECT_EQ(OutcomesOf(net, "Grass_wet"), std::vector<std::string>({"x0", "x1", "x2"}));
    ExpectCells({0.9, 0.1, 0.2, 0.8}, TableOf(net, "Sprinkler"), 1e-12);
    // Two parents of two states and a child of three outcomes make 2 x 2 x 3 = 12 cells: four
    // rows, each adding up to 1.
    ExpectCells({0.5, 0.3, 0.2, 0.4, 0.4, 0.2, 0.1, 0.6, 0.3, 0.0, 0.1, 0.9},
                TableOf(net, "Grass_wet"), 1e-12);
    KVR_node* wet = net.GetNode(net.FindNode("Grass_wet"));
    EXPECT_EQ(wet->GetType(), kTypeCpt);
    // The identifier has an underscore where the name and the comment keep the hyphen, so lookups
    // use Grass_wet while the header shows Grass-wet.
    EXPECT_STREQ(wet->Header()->GetName(), "Grass-wet");
    EXPECT_STREQ(wet->Header()->GetComment(), "Grass-wet");
    EXPECT_EQ(wet->GetInfo()->GetScreenInfo().GetPosition().GetCenterX(), 175);
    EXPECT_EQ(wet->GetInfo()->GetScreenInfo().GetPosition().GetCenterY(), 160);
}

TEST(ErgoReader, DamagedFileLogsEachFaultAndReadsOn) {
    KVR_network net;
    LogWatch watch;
    // Seven faults are logged and the status is still 0: a fault the reader can step past does not
    // fail the read.
    ASSERT_EQ(net.ReadFile(Fixture("formats/text/ergo/models/damaged.erg").c_str(), 0, nullptr), 0);
    // The whole list is compared, so the order of the messages counts as well as their text.
    EXPECT_EQ(watch.Messages(), std::vector<std::string>({
                                    "-2 ERROR: '1' : Invalid number of states",
                                    "-2 ERROR:'-1' : Invalid number of parents",
                                    "-2 ERROR: Couldn't Add Arc From Parent Node (\"7\")",
                                    "-127 ERROR: (\"Foo\") : Unknown Section",
                                    "-2 ERROR:'3' : Invalid table size",
                                    "-2 ERROR: Couldn't set probabilities",
                                    "-2 ERROR: [A] Duplicated Identifier",
                                }));
    ASSERT_EQ(net.GetNumberOfNodes(), 3);
    EXPECT_EQ(OutcomesOf(net, "B"), std::vector<std::string>({"a", "b"}));
    // The third node keeps its default identifier but takes the name it was given.
    const int third = net.FindNode("Node2");
    ASSERT_GE(third, 0);
    EXPECT_STREQ(net.GetNode(third)->Header()->GetName(), "A");
    EXPECT_EQ(ParentsOf(net, "Node2"), std::vector<std::string>({"A"}));
    ExpectCells({0.6, 0.4, 0.3, 0.7}, TableOf(net, "Node2"), 1e-12);
    ExpectCells({0.5, 0.5}, TableOf(net, "A"), 1e-12);
}

// One row of the table below: the label for the trace, the file's text, and the status, node count
// and messages expected. An empty message list demands a silent read, even where the status is an
// error.
struct TextCase {
    const char* name;
    const char* text;
    int status;
    int nodes;
    std::vector<std::string> messages;
};

// Small files, each showing one rule of the reader.
TEST(ErgoReader, SmallFilesFollowTheReadingRules) {
    // The text gives the node count, the state counts, then a line per node with its number of
    // parents and their numbers. In "cycle refused" the lines "1 2" and "1 1" make each node the
    // parent of the other; the first arc is taken and the second, from Node0, is refused with
    // status 0. In "no section" both nodes stay in the network although the read fails, so an
    // error status does not mean an empty network.
    const std::vector<TextCase> cases = {
        {"only zero", "0", 0, 0, {}},
        {"no section", "2\n2 2\n0\n1 1\n", kOutOfRange, 2, {}},
        {"negative count",
         "-3\n",
         kOutOfRange,
         0,
         {"-2 ERROR: (\"-3\") : Invalid number of nodes"}},
        // Ten bytes cannot describe two thousand million nodes: refused before any is made.
        {"count beyond the file",
         "2000000000",
         kOutOfRange,
         0,
         {"-2 ERROR: (\"2000000000\") : Invalid number of nodes"}},
        {"a state count too large for the file",
         "1\n2000000000\n0\n/ * Names * /\nX\n",
         0,
         1,
         {"-2 ERROR: '2000000000' : Invalid number of states"}},
        {"header without blanks", "1\n2\n0\n/*Names*/\nX\n", kSyntaxError, 1, {}},
        {"cycle refused",
         "2\n2 2\n1 2\n1 1\n/ * Names * /\nP Q\n",
         0,
         2,
         {"-2 ERROR: Couldn't Add Arc From Parent Node (\"Node0\")"}},
        {"names run out",
         "2\n2 2\n0\n0\n/ * Names * /\nP\n",
         kSyntaxError,
         2,
         {"-127 ERROR: End of File : Expecting Identifier"}},
        // The lexer reports the character each time it meets it.
        {"illegal character stops the read",
         "1\n2\n0\n/ * Names * /\n\x01X\n",
         kSyntaxError,
         1,
         {"-126 ERROR: Line 5 : UNKNOWN CHARACTER",
          "-127 ERROR: End of File : Expecting Identifier",
          "-126 ERROR: Line 5 : UNKNOWN CHARACTER"}},
    };
    int index = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new network for each case, so that the node count comes from this text alone.
        KVR_network net;
        // The running index gives each case a file of its own.
        const std::string path = WriteScratch(std::to_string(index++) + ".erg", c.text);
        LogWatch watch;
        EXPECT_EQ(net.ReadFile(path.c_str(), kFormatErgo, nullptr), c.status);
        EXPECT_EQ(net.GetNumberOfNodes(), c.nodes);
        EXPECT_EQ(watch.Messages(), c.messages);
    }
}

// An empty file has no node count to read, which is an error, whereas a file holding just 0 is a
// valid network without nodes.
TEST(ErgoReader, EmptyFileAnswersEndOfFile) {
    KVR_network net;
    EXPECT_EQ(net.ReadFile(WriteScratch("empty.erg", "").c_str(), 0, nullptr),
              kEndOfFileWhileReading);
}

TEST(ErgoReader, ProbabilitiesPrefixSelectsTheSection) {
    KVR_network net;
    // One node with two states and no parents; the 2 after the header is the size of its table,
    // followed by that many numbers.
    std::string path = WriteScratch("prob.erg", "1\n2\n0\n/ * Prob * /\n2\n0.25 0.75\n");
    ASSERT_EQ(net.ReadFile(path.c_str(), 0, nullptr), 0);
    ExpectCells({0.25, 0.75}, TableOf(net, "Node0"), 1e-12);
}

// A size of 0 gives noisy-MAX parameters as cumulative numbers: the k-th number is the chance
// of one of the k highest states. A CPT parent's states count from the other end, and the
// labels of a noisy node are taken in reverse.
TEST(ErgoReader, NoisyNodesReadCumulativeRowsAndReversedLabels) {
    KVR_network net;
    std::string path =
        WriteScratch("noisy.erg",
                     "2\n2 3\n0\n1 1\n/ * Probabilities * /\n2 0.4 0.6\n0\n0.1 0.2\n0.7 0.5\n"
                     "/ * Names * /\nCause Effect\n/ * Labels * /\noff on\nnone some much\n");
    LogWatch watch;
    ASSERT_EQ(net.ReadFile(path.c_str(), 0, nullptr), 0);
    EXPECT_TRUE(watch.Lines().empty());
    KVR_node* effect = net.GetNode(net.FindNode("Effect"));
    ASSERT_EQ(effect->GetType(), kTypeNoisyMax);
    // The cast holds only because the type was asserted on the line before.
    auto& noisy = static_cast<KVR_noisyMAX&>(*effect->GetDefinition());
    // Rows: the parent's state 0, its kept last row, then the leak. The parent's row is no
    // cumulative row (0.7 above 0.5): its negative cell is cut to 0 and the row normalised.
    const KVR_Dmatrix& p = *noisy.GetParameters();
    ASSERT_EQ(p.GetNumberOfItems(), 9);
    // The leak 0.1, 0.2 gives the top state 0.1, the next 0.2 - 0.1 = 0.1 and the last 1 - 0.2 =
    // 0.8. The parent's 0.7, 0.5 gives 0.7, -0.2 and 0.5; with the negative cell at 0 the sum is
    // 1.2, hence 7/12, 0 and 5/12. Each row is stored with the top state at the end.
    const std::vector<double> expected = {5.0 / 12, 0.0, 7.0 / 12, 0.0, 0.0, 1.0, 0.8, 0.1, 0.1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p.GetItems()[i], expected[size_t(i)], 1e-12) << i;
    const KVR_intArray* strengths = noisy.GetParentOutcomeStrengths(0);
    ASSERT_NE(strengths, nullptr);
    // The strengths 1, 0 carry the turned order of the parent's states; Cause's own labels stay as
    // the file has them, while those of Effect are reversed.
    EXPECT_EQ((*strengths)[0], 1);
    EXPECT_EQ((*strengths)[1], 0);
    EXPECT_EQ(OutcomesOf(net, "Effect"), std::vector<std::string>({"much", "some", "none"}));
    EXPECT_EQ(OutcomesOf(net, "Cause"), std::vector<std::string>({"off", "on"}));
}

TEST(ErgoReader, BinaryNoisyNodeTakesItsLeak) {
    KVR_network net;
    // A node of n states takes n - 1 cumulative numbers, so two states need just one: 0.2 goes to
    // the top state and 1 - 0.2 = 0.8 to the other. Without parents the leak is the only row.
    std::string path = WriteScratch("leak.erg", "1\n2\n0\n/ * Probabilities * /\n0\n0.2\n");
    ASSERT_EQ(net.ReadFile(path.c_str(), 0, nullptr), 0);
    auto& noisy = static_cast<KVR_noisyMAX&>(*net.GetNode(net.FindNode("Node0"))->GetDefinition());
    const KVR_Dmatrix& p = *noisy.GetParameters();
    ASSERT_EQ(p.GetNumberOfItems(), 2);
    EXPECT_NEAR(p.GetItems()[0], 0.8, 1e-12);
    EXPECT_NEAR(p.GetItems()[1], 0.2, 1e-12);
}

// Ten parents of 100 states each would make a table of 10^22 cells: refused with -42, the
// given numbers still read so that the next block starts right.
TEST(ErgoReader, TableBeyondTheLimitIsRefused) {
    std::string text = "11\n";
    for (int i = 0; i < 10; ++i) text += "100 ";
    text += "2\n";
    for (int i = 0; i < 10; ++i) text += "0\n";
    // The last node names all ten others as its parents, by numbers that start at 1.
    text += "10";
    for (int i = 1; i <= 10; ++i) text += " " + std::to_string(i);
    text += "\n/ * Probabilities * /\n";
    // Each parent gets a valid table of its own, 100 times 0.01, so that the only fault in the
    // file is the size of the last node's table.
    for (int i = 0; i < 10; ++i) {
        text += "100";
        for (int k = 0; k < 100; ++k) text += " 0.01";
        text += "\n";
    }
    text += "2 0.5 0.5\n";
    KVR_network net;
    LogWatch watch;
    EXPECT_EQ(net.ReadFile(WriteScratch("wide.erg", text).c_str(), 0, nullptr), 0);
    EXPECT_EQ(watch.Messages(), std::vector<std::string>({"-42 ERROR:'2' : Invalid table size"}));
    // The refused node ends as a noisy-MAX, whose rows grow with the sum of its parents' states
    // and not with their product. Node9, whose table was read, is a CPT.
    EXPECT_EQ(net.GetNode(net.FindNode("Node10"))->GetType(), kTypeNoisyMax);
    EXPECT_EQ(net.GetNode(net.FindNode("Node9"))->GetType(), kTypeCpt);
}

}  // namespace
