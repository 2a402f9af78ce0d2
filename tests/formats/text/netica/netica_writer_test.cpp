/*
 * Checks the Netica text output in two ways: small networks are compared with their full expected
 * text or with fragments of it, and larger ones are written, read into a second network and
 * compared with the first. Networks are built in memory by adding nodes, then arcs, then table
 * items, because the arcs fix how many items a table has and in what order. Written returns the
 * file's text for the text checks, while ExpectReadsBack does the round trip and leaves the copy
 * to the caller for further checks. The last test covers a network that is refused, for which no
 * file may appear.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/creation.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "core/records/user_properties.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/log_watch.h"
#include "tests/support/network_queries.h"
#include "tests/support/node_builders.h"
#include "tests/support/scratch_file.h"
#include "tests/support/table_builders.h"

namespace {

using vorne_test::AddNode;
using vorne_test::ExpectCells;
using vorne_test::OutcomesOf;
using vorne_test::ParentsOf;
using vorne_test::SetItems;
using vorne_test::TableOf;
using Names = std::vector<std::string>;

// Uses EXPECT because a gtest ASSERT can only stand in a function that returns void. A failed
// write is therefore recorded and the read still goes ahead.
std::string Written(KVR_network& net, const char* name) {
    const std::string path = ScratchPath(name);
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatNetica, nullptr), 0);
    return ReadWhole(path);
}

// Written and read back; the copy must hold the same nodes, arcs, outcomes and numbers.
void ExpectReadsBack(KVR_network& net, KVR_network& back) {
    // The copy comes in as a parameter because the ASSERTs below need a void function. A failed
    // ASSERT ends only this helper, and the calling test goes on.
    const std::string path = ScratchPath("back.dne");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatNetica, nullptr), 0);
    LogWatch watch;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatNetica, nullptr), 0);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(watch.Lines().empty()) << watch.Lines().front();
    ASSERT_EQ(back.GetNumberOfNodes(), net.GetNumberOfNodes());
    // A negative handle ends the walk. Only the nodes of net are looked up in back, so the equal
    // node counts checked above are what rules out extra nodes in the copy.
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        const char* id = net.GetNode(h)->GetId();
        // Has to stop here on a missing id, since the queries below look the node up in the copy
        // again.
        ASSERT_NE(back.GetNode(back.FindNode(id)), nullptr) << id;
        EXPECT_EQ(ParentsOf(back, id), ParentsOf(net, id)) << id;
        EXPECT_EQ(OutcomesOf(back, id), OutcomesOf(net, id)) << id;
        ExpectCells(TableOf(net, id), TableOf(back, id), 1e-8);
    }
}

TEST(NeticaWriter, NetworkWithoutNodesHasItsExactText) {
    KVR_network net;
    net.Header()->SetId("Empty");
    // The id becomes the block's name and the name becomes its title, where each inner quote gets
    // a backslash.
    net.Header()->SetName("Say \"hi\"");
    net.GetCreation().SetCreator("Ann");
    const std::string expected =
        "// ~->[DNET-1]->~\n"
        "\n"
        "bnet Empty {\n"
        "    title = \"Say \\\"hi\\\"\";\n"
        "    author = \"Ann\";\n"
        "    visual V1 {\n"
        "    };\n"
        "};\n";
    // An empty answer means that the two texts are the same; otherwise the failure shows where
    // they part.
    EXPECT_EQ(FirstDifference(Written(net, "empty.dne"), expected), "");
}

TEST(NeticaWriter, ChanceNodeHasItsExactText) {
    KVR_network net;
    net.Header()->SetId("Two");
    net.Header()->SetName("Two");
    // B gets no items in this test, and the expected text shows an even 0.5 for each of its two
    // outcomes.
    const int b = AddNode(net, kTypeCpt, "B", {"b1", "b2"}, 10, 20);
    const int a = AddNode(net, kTypeCpt, "A", {"yes", "no"}, 30, 40);
    // The arc comes before the items: with B as parent, A's table has 2 x 2 = 4 cells, one row for
    // each state of B. The row for b1 is 0.1, 0.9 and the row for b2 is 0.2, 0.8.
    net.AddArc(b, a);
    SetItems(net, a, {0.1, 0.9, 0.2, 0.8});
    net.GetNode(a)->GetInfo()->GetUserProperties().AddProperty("source", "a \"b\"");
    // The user and visual blocks end two levels back, as the format's block end does.
    const std::string expected =
        "// ~->[DNET-1]->~\n"
        "\n"
        "bnet Two {\n"
        "    title = \"Two\";\n"
        "    visual V1 {\n"
        "    };\n"
        "\n"
        "node B {\n"
        "    kind = NATURE;\n"
        "    discrete = TRUE;\n"
        "    chance = CHANCE;\n"
        "    title = \"B\";\n"
        "    parents = ();\n"
        "    states = (b1, b2);\n"
        "    probs = \n"
        "        (0.50000000, 0.50000000);\n"
        "    user U1 {\n"
        "    };\n"
        "visual V1 {\n"
        "    center = (10, 20);\n"
        "};\n"
        "};\n"
        "\n"
        "node A {\n"
        "    kind = NATURE;\n"
        "    discrete = TRUE;\n"
        "    chance = CHANCE;\n"
        "    title = \"A\";\n"
        "    parents = (B);\n"
        "    states = (yes, no);\n"
        "    probs = \n"
        "        ((0.10000000, 0.90000000),\n"
        "        (0.20000000, 0.80000000));\n"
        "    user U1 {\n"
        "        source = \"a \\\"b\\\"\";\n"
        "    };\n"
        "visual V1 {\n"
        "    center = (30, 40);\n"
        "};\n"
        "};\n"
        "};\n";
    EXPECT_EQ(FirstDifference(Written(net, "two.dne"), expected), "");
}

TEST(NeticaWriter, EachNodeKindHasItsLines) {
    KVR_network net;
    const int c = AddNode(net, kTypeCpt, "C", {"low", "high"});
    const int d = AddNode(net, kTypeList, "D", {"act", "wait"});
    const int u = AddNode(net, kTypeTable, "U", {});
    // The order of the arcs gives the parent list (C, D). The last parent varies fastest, so 10 is
    // low/act, -5 low/wait, 2.5 high/act and 0 high/wait, and the text has one inner bracket for
    // each state of C.
    net.AddArc(c, u);
    net.AddArc(d, u);
    SetItems(net, u, {10, -5, 2.5, 0});
    net.AddNode(kTypeEquation, "X");
    const std::string text = Written(net, "kinds.dne");
    // The fragment runs from kind to the user block without a gap, so it also shows that a
    // decision has no chance line and no table.
    EXPECT_NE(text.find("node D {\n    kind = DECISION;\n    discrete = TRUE;\n    title = \"D\";\n"
                        "    parents = ();\n    states = (act, wait);\n    user U1 {\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("node U {\n    kind = UTILITY;\n    discrete = FALSE;\n    title = \"U\";\n"
                        "    parents = (C, D);\n    functable = \n"
                        "        ((10.00000000, -5.00000000),\n"
                        "        (2.50000000, 0.00000000));\n"),
              std::string::npos)
        << text;
    // An equation node has neither states nor a table: the user block follows the parents
    // directly.
    EXPECT_NE(text.find("node X {\n    kind = NATURE;\n    discrete = FALSE;\n"
                        "    chance = DETERMIN;\n    title = \"X\";\n    parents = ();\n"
                        "    user U1 {\n"),
              std::string::npos)
        << text;
}

TEST(NeticaWriter, ChanceDecisionAndUtilityNetworksReadBack) {
    KVR_network net;
    const int c = AddNode(net, kTypeCpt, "C", {"low", "mid", "high"}, 5, 6);
    const int d = AddNode(net, kTypeList, "D", {"act", "wait"});
    const int e = AddNode(net, kTypeCpt, "E", {"x", "y"});
    const int u = AddNode(net, kTypeTable, "U", {});
    net.AddArc(c, d);
    net.AddArc(c, e);
    net.AddArc(d, e);
    // E is linked before D, so U's parents are (E, D), not the order in which the nodes were
    // created. Its items are then x/act 1, x/wait 2, y/act 3 and y/wait 4.5.
    net.AddArc(e, u);
    net.AddArc(d, u);
    SetItems(net, c, {0.2, 0.3, 0.5});
    // Six rows of two, for 3 states of C times 2 of D. The fourth row, 1 and 0, belongs to
    // mid/wait.
    SetItems(net, e, {0.1, 0.9, 0.3, 0.7, 0.5, 0.5, 1, 0, 0.25, 0.75, 0, 1});
    SetItems(net, u, {1, 2, 3, 4.5});
    net.GetNode(c)->Header()->SetComment(
        "A comment long enough to be broken across lines by the writer, \"quoted\" and\n"
        "over two lines, which must read back exactly as it was written by the writer.");
    KVR_network back;
    ExpectReadsBack(net, back);
    EXPECT_EQ(back.GetNode(back.FindNode("D"))->GetType(), kTypeList);
    EXPECT_EQ(back.GetNode(back.FindNode("U"))->GetType(), kTypeTable);
    // ExpectReadsBack does not compare comments or positions, so both are checked here.
    EXPECT_STREQ(back.GetNode(back.FindNode("C"))->Header()->GetComment(),
                 net.GetNode(c)->Header()->GetComment());
    EXPECT_EQ(back.GetNode(back.FindNode("C"))->GetInfo()->GetScreenInfo().GetPosition()
                  .GetCenterY(),
              6);
}

TEST(NeticaWriter, TruthTableAndNoisyMaxNodesReadBack) {
    KVR_network net;
    const int p = AddNode(net, kTypeCpt, "P", {"a", "b", "c"});
    const int q = AddNode(net, kTypeCpt, "Q", {"on", "off"});
    const int t = AddNode(net, kTypeTruthTable, "T", {"yes", "no"});
    const int n = AddNode(net, kTypeNoisyMax, "N", {"present", "absent"});
    // Both children get P first and then Q, which gives each of them 3 x 2 = 6 parent
    // combinations.
    for (int parent : {p, q}) {
        net.AddArc(parent, t);
        net.AddArc(parent, n);
    }
    // Each pair holds a single 1 that marks the outcome: a/on yes, a/off no, b/on no, b/off yes,
    // c/on yes, c/off yes. The functable names that outcome in place of the two numbers.
    SetItems(net, t, {1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0});
    const std::string text = Written(net, "gates.dne");
    EXPECT_NE(text.find("    chance = DETERMIN;\n    title = \"T\";\n    parents = (P, Q);\n"
                        "    states = (yes, no);\n    functable = \n"
                        "        ((yes, no),\n        (no, yes),\n        (yes, yes));\n"),
              std::string::npos)
        << text;
    KVR_network back;
    ExpectReadsBack(net, back);
    EXPECT_EQ(back.GetNode(back.FindNode("T"))->GetType(), kTypeTruthTable);
    // The noisy-max type does not survive the trip: the node returns as a plain table, whose cells
    // ExpectReadsBack has already found equal.
    EXPECT_EQ(back.GetNode(back.FindNode("N"))->GetType(), kTypeCpt);
}

TEST(NeticaWriter, NetworkWithAMultiAttributeNodeIsRefused) {
    KVR_network net;
    net.AddNode(kTypeMau, "M");
    const std::string path = ScratchPath("mau.dne");
    LogWatch watch;
    EXPECT_EQ(net.WriteFile(path.c_str(), kFormatNetica, nullptr), kOutOfRange);
    EXPECT_EQ(watch.Lines(), Names{"-2 ERROR: This Network cannot be saved in Netica format"});
    // A failed open for reading shows that the refusal left no file at the path.
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);
}

}  // namespace
