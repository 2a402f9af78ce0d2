/*
 * Writes networks as Hugin net text and checks the exact text, the forms of the different kinds of
 * node, the reading back and the refusals. Networks are built with the shared AddNode and SetItems
 * helpers, and BuildDiagram makes the one that two of the tests start from. Arcs come before
 * numbers, since they give a table its dimensions. For the round trip, ExpectSameNetwork compares
 * the written network with the one read from its file.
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

// The influence diagram of the tests: chance C, decision D given C, utility U given C and D.
void BuildDiagram(KVR_network& net) {
    const int c = AddNode(net, kTypeCpt, "C", {"low", "high"}, 100, 50);
    const int d = AddNode(net, kTypeList, "D", {"act", "wait"}, 200, 50);
    // A utility has no outcomes, so its table has one cell for each combination of its parents'
    // states.
    const int u = AddNode(net, kTypeTable, "U", {}, 150, 150);
    net.AddArc(c, d);
    // The order of these two arcs makes C the outer dimension of U's table and D the inner one.
    net.AddArc(c, u);
    net.AddArc(d, u);
    SetItems(net, c, {0.3, 0.7});
    // With C low the values are 10 for act and -5 for wait; with C high they are 2.5 and 0.
    SetItems(net, u, {10, -5, 2.5, 0});
}

// Nodes are matched by identifier, as the handles of the two networks may differ. With equal
// counts, finding every node of the first in the second means that neither has a node more. A
// failing ASSERT leaves this helper only; the calling test goes on.
void ExpectSameNetwork(KVR_network& a, KVR_network& b) {
    ASSERT_EQ(a.GetNumberOfNodes(), b.GetNumberOfNodes());
    for (int h = a.GetFirstNode(); h >= 0; h = a.GetNextNode(h)) {
        const char* id = a.GetNode(h)->GetId();
        KVR_node* copy = b.GetNode(b.FindNode(id));
        ASSERT_NE(copy, nullptr) << id;
        EXPECT_EQ(copy->GetType(), a.GetNode(h)->GetType()) << id;
        EXPECT_EQ(ParentsOf(b, id), ParentsOf(a, id)) << id;
        EXPECT_EQ(OutcomesOf(b, id), OutcomesOf(a, id)) << id;
        // The tolerance matches the eight decimals of the file.
        ExpectCells(TableOf(a, id), TableOf(b, id), 1e-8);
    }
}

TEST(HuginWriter, NodesAndPotentialsHaveTheirExactText) {
    KVR_network net;
    const int b = AddNode(net, kTypeCpt, "B", {"b1", "b2"}, 100, 50);
    const int a = AddNode(net, kTypeCpt, "A", {"yes", "no"}, 100, 150);
    net.AddArc(b, a);
    // B is given no numbers, so its potential shows the uniform table 0.5, 0.5.
    SetItems(net, a, {0.1, 0.9, 0.2, 0.8});
    const std::string path = ScratchPath("two.net");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatByExtension, nullptr), 0);
    // The top edge is 150 - 36 / 2 = 132, against which y is turned.
    const std::string expected =
        "net \n"
        "{\n"
        "    node_size = (76 36);\n"
        "}\n"
        "\n"
        "node B\n"
        "{\n"
        "    label = \"B\";\n"
        "    position = (100 82);\n"
        "    states = (\"b1\"  \"b2\");\n"
        "}\n"
        "\n"
        "node A\n"
        "{\n"
        "    label = \"A\";\n"
        "    position = (100 -18);\n"
        "    states = (\"yes\"  \"no\");\n"
        "}\n"
        "\n"
        "potential (B |)\n"
        "{\n"
        "    data = (0.50000000 0.50000000);\n"
        "}\n"
        "\n"
        "potential (A | B)\n"
        "{\n"
        "    data = ((0.10000000 0.90000000)\n"
        "        (0.20000000 0.80000000));\n"
        "}\n";
    EXPECT_EQ(FirstDifference(ReadWhole(path), expected), "");
}

TEST(HuginWriter, DecisionAndUtilityNodesHaveTheirForms) {
    KVR_network net;
    BuildDiagram(net);
    const std::string path = ScratchPath("diagram.net");
    // U lies at y = 150 and sets the top edge to 132, so D is written at 132 - 50 = 82 and U at
    // 132 - 150 = -18.
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatHugin, nullptr), 0);
    const std::string text = ReadWhole(path);
    EXPECT_NE(text.find("decision D\n{\n    label = \"D\";\n    position = (200 82);\n"
                        "    states = (\"act\"  \"wait\");\n}\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("utility U\n{\n    label = \"U\";\n    position = (150 -18);\n}\n"),
              std::string::npos)
        << text;
    // A decision has no numbers, but its potential is still written, with an empty body, because
    // the heading is what carries the arc from C.
    EXPECT_NE(text.find("potential (D | C)\n{\n}\n"), std::string::npos) << text;
    // A utility table's innermost lists run along its last parent.
    EXPECT_NE(text.find("potential (U | C D)\n{\n    data = ((10.00000000 -5.00000000)\n"
                        "        (2.50000000 0.00000000));\n}\n"),
              std::string::npos)
        << text;
}

TEST(HuginWriter, WhatItWritesReadsBack) {
    KVR_network net;
    BuildDiagram(net);
    const int e = AddNode(net, kTypeCpt, "E", {"x", "y", "z"}, 10, 10);
    net.AddArc(net.FindNode("C"), e);
    net.AddArc(net.FindNode("D"), e);
    // Parents C and D with two states each and three outcomes make 12 numbers, in four rows that
    // each add up to 1.
    SetItems(net, e, {0.1, 0.2, 0.7, 0.3, 0.3, 0.4, 1, 0, 0, 0.125, 0.125, 0.75});
    KVR_node* c = net.GetNode(net.FindNode("C"));
    // The quotes, the tab and the backslash, and the line break in the property below, would break
    // a quoted string if they were written without care, so they must come back unchanged.
    c->Header()->SetName("Cost \"high\" or\tlow\\");
    c->GetInfo()->GetUserProperties().AddProperty("HR_Desc", "say \"hi\"\nthere");
    const std::string path = ScratchPath("diagram.net");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatHugin, nullptr), 0);

    KVR_network back;
    LogWatch watch;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatHugin, nullptr), 0);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(watch.Lines().empty()) << watch.Lines().front();
    ExpectSameNetwork(net, back);
    KVR_node* copy = back.GetNode(back.FindNode("C"));
    EXPECT_STREQ(copy->Header()->GetName(), "Cost \"high\" or\tlow\\");
    const KVR_userProperties& properties = copy->GetInfo()->GetUserProperties();
    ASSERT_EQ(properties.GetNumberOfProperties(), 1);
    EXPECT_STREQ(properties.GetPropertyValue(0), "say \"hi\"\nthere");
}

TEST(HuginWriter, NoisyMaxAndTruthTableNodesAreWrittenWithTheirTables) {
    KVR_network net;
    const int p = AddNode(net, kTypeCpt, "P", {"a", "b"}, 0, 0);
    const int t = AddNode(net, kTypeTruthTable, "T", {"on", "off"}, 0, 0);
    const int n = AddNode(net, kTypeNoisyMax, "N", {"present", "absent"}, 0, 0);
    net.AddArc(p, t);
    net.AddArc(p, n);
    // The outcomes are on, off, so state a of the parent gives "off" and state b gives "on".
    SetItems(net, t, {0, 1, 1, 0});
    // Taken before the write, as the table expected from the node that is read back.
    const std::vector<double> noisy = TableOf(net, "N");
    const std::string path = ScratchPath("gates.net");
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatHugin, nullptr), 0);
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), kFormatHugin, nullptr), 0);
    // The truth table comes back as a CPT with the same zeros and ones.
    EXPECT_EQ(back.GetNode(back.FindNode("T"))->GetType(), kTypeCpt);
    ExpectCells({0, 1, 1, 0}, TableOf(back, "T"));
    ExpectCells(noisy, TableOf(back, "N"), 1e-8);
}

TEST(HuginWriter, NetworksTheFormatCannotHoldAreRefused) {
    KVR_network withMau;
    // This kind refuses the network as a whole, with a message that names no node; the equation
    // further down is refused by its identifier.
    withMau.AddNode(kTypeMau, "M");
    const std::string mauPath = ScratchPath("mau.net");
    LogWatch watch;
    EXPECT_EQ(withMau.WriteFile(mauPath.c_str(), kFormatHugin, nullptr), kOutOfRange);
    EXPECT_EQ(watch.Lines(), Names{"-2 ERROR: This Network cannot be saved in Hugin format"});
    // Opening for reading makes no file, so null shows that the refused write left none behind.
    EXPECT_EQ(std::fopen(mauPath.c_str(), "r"), nullptr);

    KVR_network withEquation;
    // A could be written; it stands before X so that a writer that started too early would leave
    // A's block in the file.
    AddNode(withEquation, kTypeCpt, "A", {"a", "b"}, 0, 0);
    withEquation.AddNode(kTypeEquation, "X");
    const std::string path = WriteScratch("equation.net", "previous\n");
    // A second watch, so that the message of the first refusal is not among the lines compared.
    LogWatch second;
    EXPECT_EQ(withEquation.WriteFile(path.c_str(), kFormatHugin, nullptr), kOutOfRange);
    EXPECT_EQ(second.Lines(), Names{"-2 ERROR: 'X' : Node type not supported by Hugin"});
    // The refused write leaves the previous file as it was, not the nodes before X.
    EXPECT_EQ(ReadWhole(path), "previous\n");
}

}  // namespace
