/*
 * Builds networks in memory, writes them as XMLBIF and checks the text, its XML form and what a
 * second network reads back from it. The helpers create nodes with their arcs and copy tables out
 * for comparison. The order of building matters: nodes first, then outcomes and arcs, and the
 * numbers last, when the table has its final size. Exact text is compared for the prologue and the
 * golden file, and the round trips compare nodes by identifier and cells by value.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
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
#include "core/tables/dmatrix.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

using vorne_test::Doubles;
using vorne_test::Strings;

// Adds a node, names its outcomes and draws an arc from each parent in the order given. Parents
// are looked up by identifier, so they must be in the network already. Numbers are left to the
// caller, who sets them afterwards, when outcomes and parents have fixed the size of the table.
int Add(KVR_network& net, int type, const char* id, std::initializer_list<const char*> outcomes,
        std::initializer_list<const char*> parents) {
    // EXPECT is used since the ASSERT macros return without a value and so don't compile in a
    // function that returns an int.
    const int h = net.AddNode(type, id);
    EXPECT_GE(h, 0) << id;
    // An empty list leaves the definition as AddNode made it, which is what utility nodes need, as
    // they have no outcomes.
    if (outcomes.size()) net.GetNode(h)->GetDefinition()->SetNumberOfOutcomes(Strings(outcomes));
    for (const char* p : parents) EXPECT_EQ(net.AddArc(net.FindNode(p), h), 0) << id;
    return h;
}

// Copies the cells of a definition in storage order. A nonzero status or a missing matrix gives an
// empty vector, so two nodes without a matrix compare as equal.
std::vector<double> Table(KVR_network& net, int h) {
    KVR_Dmatrix* m = nullptr;
    std::vector<double> out;
    if (net.GetNode(h)->GetDefinition()->GetDefinitionMatrix(&m) || !m) return out;
    for (int i = 0; i < m->GetNumberOfItems(); ++i) out.push_back(m->GetItems()[i]);
    return out;
}

// Splits at line breaks and drops them. A break at the very end adds no empty last line, so a text
// with it and one without it give the same result.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Well-formed is less than valid: expat checks the syntax and doesn't hold the elements against
// the DTD.
bool IsWellFormedXml(const std::string& text) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    // The last argument marks this as the final piece of the text. Without it, an element left
    // open at the end would not count as an error.
    const bool ok =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// An influence diagram: a chance node with a parent, a decision, a utility over both.
void BuildDiagram(KVR_network& net) {
    net.Header()->SetId("Picnic");
    // Value is added before its parents, so a child comes ahead of them in creation order and the
    // writer has to cope with that. Its arcs can only follow further down, once Weather and Go
    // exist.
    const int value = Add(net, kTypeTable, "Value", {}, {});
    const int weather = Add(net, kTypeCpt, "Weather", {"sun", "rain"}, {});
    net.GetNode(weather)->GetDefinition()->SetDefinitionItems(Doubles({0.7, 0.3}));
    const int forecast = Add(net, kTypeCpt, "Forecast", {"good", "bad"}, {"Weather"});
    // One pair per outcome of Weather: 0.8 and 0.2 for sun, 0.25 and 0.75 for rain.
    net.GetNode(forecast)->GetDefinition()->SetDefinitionItems(Doubles({0.8, 0.2, 0.25, 0.75}));
    Add(net, kTypeList, "Go", {"yes", "no"}, {"Forecast"});
    net.AddArc(weather, value);
    net.AddArc(net.FindNode("Go"), value);
    // Both arcs have to be in place before this call, because only then does the table have 2 x 2
    // = 4 cells.
    net.GetNode(value)->GetDefinition()->SetDefinitionItems(Doubles({100, 0, -50, 0}));
}

TEST(XmlbifWriter, PrologueAndEmptyNetworkLineByLine) {
    KVR_network net;
    net.Header()->SetId("Empty");
    const std::string path = ScratchPath("empty.xml03");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    // A network without nodes still has a NETWORK element with a NAME, and here the name is the
    // identifier, the only text that was set.
    const std::vector<std::string> expected = {
        "<?xml version=\"1.0\"?>",
        "",
        "",
        "<!--",
        "\tBayesian network in XMLBIF v0.3 (BayesNet Interchange Format)",
        "-->",
        "",
        "",
        "",
        "<!-- DTD for the XMLBIF 0.3 format -->",
        "<!DOCTYPE BIF [",
        "\t<!ELEMENT BIF ( NETWORK )*>",
        "\t      <!ATTLIST BIF VERSION CDATA #REQUIRED>",
        "\t<!ELEMENT NETWORK ( NAME, ( PROPERTY | VARIABLE | DEFINITION )* )>",
        "\t<!ELEMENT NAME (#PCDATA)>",
        "\t<!ELEMENT VARIABLE ( NAME, ( OUTCOME |  PROPERTY )* ) >",
        "\t      <!ATTLIST VARIABLE TYPE (nature|decision|utility) \"nature\">",
        "\t<!ELEMENT OUTCOME (#PCDATA)>",
        "\t<!ELEMENT DEFINITION ( FOR | GIVEN | TABLE | PROPERTY )* >",
        "\t<!ELEMENT FOR (#PCDATA)>",
        "\t<!ELEMENT GIVEN (#PCDATA)>",
        "\t<!ELEMENT TABLE (#PCDATA)>",
        "\t<!ELEMENT PROPERTY (#PCDATA)>",
        "]>",
        "",
        "",
        "<BIF VERSION=\"0.3\">",
        "<NETWORK>",
        " <NAME>Empty</NAME>",
        "</NETWORK>",
        "</BIF>",
    };
    const std::string text = ReadWhole(path);
    const std::vector<std::string> lines = Lines(text);
    // The loop below indexes both vectors by the expected size, so a difference in length has to
    // end the test here.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    // Checked on the raw text, because splitting into lines hides whether the last one is ended.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_TRUE(IsWellFormedXml(text));
}

TEST(XmlbifWriter, WritesTheGoldenLayout) {
    KVR_network net;
    BuildDiagram(net);
    const std::string path = ScratchPath("out.xml03");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    const std::string text = ReadWhole(path);
    // A failure prints the first place that differs instead of two whole files. A wanted change in
    // the layout needs the same change in the golden file.
    EXPECT_EQ(
        FirstDifference(text, ReadWhole(Fixture("formats/text/xmlbif/models/picnic_golden.xml03"))),
        "");
    EXPECT_TRUE(IsWellFormedXml(text));
}

// Back come the same identifiers, kinds, outcomes and arcs; chance and utility nodes keep
// their numbers, the decision its default ones.
TEST(XmlbifWriter, RoundTripKeepsChanceDecisionAndUtilityNodes) {
    KVR_network net;
    BuildDiagram(net);
    const std::string path = ScratchPath("picnic.xml03");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    KVR_network back;
    LogWatch watch;
    ASSERT_EQ(back.ReadFile(path.c_str(), 0, nullptr), 0);
    EXPECT_TRUE(watch.Lines().empty());
    EXPECT_STREQ(back.Header()->GetId(), "Picnic");
    ASSERT_EQ(back.GetNumberOfNodes(), 4);
    for (const char* id : {"Weather", "Forecast", "Go", "Value"}) {
        SCOPED_TRACE(id);
        // The handles of the two networks need not agree, since the read may create nodes in
        // another order. Nodes are therefore paired by identifier, and so are the parents below.
        const int h = net.FindNode(id);
        const int b = back.FindNode(id);
        ASSERT_GE(b, 0);
        EXPECT_EQ(back.GetNode(b)->GetType(), net.GetNode(h)->GetType());
        KVR_idArray* outcomes = net.GetNode(h)->GetDefinition()->GetOutcomesNames();
        KVR_idArray* read = back.GetNode(b)->GetDefinition()->GetOutcomesNames();
        // Value has no outcome names, so both pointers must be null together. The check comes
        // before the loop, which looks only at the first pointer and then uses both.
        ASSERT_EQ(read == nullptr, outcomes == nullptr);
        for (int i = 0; outcomes && i < outcomes->NumItems(); ++i)
            EXPECT_STREQ((*read)[i], (*outcomes)[i]);
        const KVR_intArray& parents = *net.GetParents(h);
        const KVR_intArray& readParents = *back.GetParents(b);
        ASSERT_EQ(readParents.NumItems(), parents.NumItems());
        // Parents are compared position by position, because their order decides which cell
        // belongs to which combination.
        for (int i = 0; i < parents.NumItems(); ++i)
            EXPECT_STREQ(back.GetNode(readParents[i])->GetId(), net.GetNode(parents[i])->GetId());
        const std::vector<double> expected = Table(net, h);
        const std::vector<double> actual = Table(back, b);
        ASSERT_EQ(actual.size(), expected.size());
        // Numbers are written with eight decimals, as in 0.12500000, so the tolerance is one unit
        // of the last decimal.
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-8);
    }
}

// This kind has no type word of its own in the format. The writer logs that and still finishes
// with status 0, so the node is kept in the file under its name.
TEST(XmlbifWriter, NodeOfNoKindIsWrittenAsUnknown) {
    KVR_network net;
    net.AddNode(kTypeDchildHparent, "H");
    ASSERT_GE(net.FindNode("H"), 0);
    const std::string path = ScratchPath("unknown.xml03");
    LogWatch watch;
    ASSERT_EQ(net.WriteFile(path.c_str(), kFormatXmlbif, nullptr), 0);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>({"-2 ERROR: Unsupported node type"}));
    EXPECT_NE(ReadWhole(path).find(" <VARIABLE TYPE=\"Unknown\">\n  <NAME>H</NAME>\n"),
              std::string::npos);
}

// Long tables break between numbers at depth 3; a number longer than a line is never cut.
TEST(XmlbifWriter, LongTablesBreakBetweenNumbers) {
    KVR_network net;
    const int a = Add(net, kTypeCpt, "A", {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7"}, {});
    net.GetNode(a)->GetDefinition()->SetDefinitionItems(Doubles(std::vector<double>(8, 0.125)));
    const int u = Add(net, kTypeTable, "U", {}, {"A"});
    std::vector<double> utilities(8, 1.5);
    // One value far too long for a line stands between short ones, so the breaks on both sides of
    // it are exercised.
    utilities[3] = 1e100;
    net.GetNode(u)->GetDefinition()->SetDefinitionItems(Doubles(utilities));
    const std::string path = ScratchPath("long.xml03");
    ASSERT_EQ(net.WriteFile(path.c_str(), 0, nullptr), 0);
    const std::string text = ReadWhole(path);
    // Each number takes 11 characters with its blank. Six of them after an indent of three make
    // 69, a seventh would make 80, so the last two of the eight go to the next line.
    EXPECT_NE(text.find("  <TABLE>\n   0.12500000 0.12500000 0.12500000 0.12500000 0.12500000 "
                        "0.12500000 \n   0.12500000 0.12500000 \n  </TABLE>\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(IsWellFormedXml(text));
    KVR_network back;
    ASSERT_EQ(back.ReadFile(path.c_str(), 0, nullptr), 0);
    // Compared without a tolerance: 1.5 is exact in binary, and the long number has to come back
    // as the very same double.
    EXPECT_EQ(Table(back, back.FindNode("U")), utilities);
}

}  // namespace
