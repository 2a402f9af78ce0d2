// Multi-attribute utility nodes in the engine's text format: an influence diagram with them
// reads back to the same weights and text, and damaged statements are refused one by one.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "definitions/mau/mau.h"
#include "expressions/parser.h"
#include "formats/format_table.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

using vorne_test::Doubles;
using vorne_test::Strings;

// A missing node ends here as nullptr, so a caller that dereferences the result at once, as
// BuildDiagram does, relies on the node having been added before.
KVR_nodeDefinition* Definition(KVR_network& net, const char* id) {
    KVR_node* node = net.GetNode(net.FindNode(id));
    return node ? node->GetDefinition() : nullptr;
}

// The numbers are copied out, so the result stays comparable after the network changes. A missing
// node, a nonzero status and a null array all come back as an empty vector.
std::vector<double> Weights(KVR_network& net, const char* id) {
    KVR_doubleArray* items = nullptr;
    KVR_nodeDefinition* d = Definition(net, id);
    if (!d || d->GetDefinitionItems(&items) || !items) return {};
    return std::vector<double>(items->Items(), items->Items() + items->GetSize());
}

// The ids come in the network's own parent order, so comparing two results checks order as well as
// membership. The id must name an existing node, since the parent list is dereferenced unchecked.
std::vector<std::string> Parents(KVR_network& net, const char* id) {
    std::vector<std::string> out;
    const KVR_intArray& parents = *net.GetParents(net.FindNode(id));
    for (int i = 0; i < parents.NumItems(); ++i) out.push_back(net.GetNode(parents[i])->GetId());
    return out;
}

// Arcs are added in list order, and the parents must already be in the network. The function
// returns void because the ASSERT macros need that; a failed one leaves this helper, and the
// caller runs on.
void Add(KVR_network& net, int type, const char* id, std::initializer_list<const char*> parents) {
    int h = net.AddNode(type, id);
    ASSERT_GE(h, 0) << id;
    for (const char* p : parents) ASSERT_EQ(0, net.AddArc(net.FindNode(p), h)) << id << " " << p;
}

// Invest (2 choices) and Market (2 states) under the utilities Gain and Cost; Total weighs
// them per choice, Score is defined by an expression, and Overall weighs Total and Score.
void BuildDiagram(KVR_network& net) {
    // Nodes are built from the top down: outcomes are set before children are attached, so a
    // child's table has its final size by the time its numbers arrive.
    Add(net, kTypeList, "Invest", {});
    ASSERT_EQ(0, Definition(net, "Invest")->SetNumberOfOutcomes(Strings({"yes", "no"})));
    Add(net, kTypeCpt, "Market", {});
    ASSERT_EQ(0, Definition(net, "Market")->SetNumberOfOutcomes(Strings({"up", "down"})));
    ASSERT_EQ(0, Definition(net, "Market")->SetDefinitionItems(Doubles({0.4, 0.6})));
    // Two Market states by two Invest choices make the four cells set below; Cost, with Invest
    // alone, takes two.
    Add(net, kTypeTable, "Gain", {"Market", "Invest"});
    ASSERT_EQ(0, Definition(net, "Gain")->SetDefinitionItems(Doubles({100, 0, -50, 0})));
    Add(net, kTypeTable, "Cost", {"Invest"});
    ASSERT_EQ(0, Definition(net, "Cost")->SetDefinitionItems(Doubles({-20, 0})));
    Add(net, kTypeMau, "Total", {"Invest", "Gain", "Cost"});
    // Invest selects the row and is not weighed itself: two choices by the two utilities Gain and
    // Cost give four weights. They need not sum to 1 or be positive, and all four are exact binary
    // fractions, so they can be compared with == after a read.
    ASSERT_EQ(0, Definition(net, "Total")->SetDefinitionItems(Doubles({0.75, 1.5, 1, -0.125})));
    // Score gets no arcs by hand. Its parents come from the names in the expression, and they end
    // up as Cost, Gain, not in the order in which the expression mentions them.
    Add(net, kTypeMau, "Score", {});
    auto* score = static_cast<KVR_mau*>(Definition(net, "Score"));
    // MakeExpressionTable has to come before SetCell, as it prepares the table for this
    // definition. Without a choice among the parents the expression goes into cell 0.
    KVR_mau::ExpressionTable table;
    ASSERT_EQ(0, score->MakeExpressionTable(table));
    ASSERT_EQ(0, table.SetCell(0, KVR_ParseExpression("Gain * 3 + Cost")));
    ASSERT_EQ(0, score->SetExpressions(&table, nullptr));
    // No decision among the parents means a single row, hence one weight for Total and one for
    // Score.
    Add(net, kTypeMau, "Overall", {"Total", "Score"});
    ASSERT_EQ(0, Definition(net, "Overall")->SetDefinitionItems(Doubles({0.5, 0.25})));
}

TEST(KvrMau, AnInfluenceDiagramReadsBackWithItsWeights) {
    KVR_network net;
    BuildDiagram(net);
    const std::string first = ScratchPath("first.kvr");
    ASSERT_EQ(0, net.WriteFile(first.c_str(), kFormatKvr, nullptr));
    // Kept as a model file of its own: a seed of the reader's fuzz target among others.
    EXPECT_EQ("", FirstDifference(ReadWhole(first),
                                  ReadWhole(Fixture("formats/text/kvr/models/influence.kvr"))));

    // The watch starts after the first write, so the lines it holds belong to the read and what
    // follows.
    LogWatch watch;
    KVR_network back;
    ASSERT_EQ(0, back.ReadFile(first.c_str(), kFormatKvr, nullptr));
    // The streamed text is evaluated only when the check fails, and then there is a line at index
    // 0.
    EXPECT_TRUE(watch.Lines().empty()) << watch.Lines()[0];
    EXPECT_EQ(net.GetNumberOfNodes(), back.GetNumberOfNodes());
    for (const char* id : {"Total", "Score", "Overall"}) {
        SCOPED_TRACE(id);
        // This check also covers the static_cast on Score further down, which would be undefined
        // for a definition of another class.
        ASSERT_NE(nullptr, dynamic_cast<KVR_mau*>(Definition(back, id)));
        EXPECT_EQ(Parents(net, id), Parents(back, id));
        EXPECT_EQ(Weights(net, id), Weights(back, id));
    }
    // Literal numbers back up the comparison in the loop, which two empty vectors would also
    // satisfy.
    EXPECT_EQ((std::vector<double>{0.75, 1.5, 1, -0.125}), Weights(back, "Total"));
    // The expressions stay behind: Score comes back defined by its weights.
    EXPECT_EQ((std::vector<std::string>{"Cost", "Gain"}), Parents(back, "Score"));
    EXPECT_EQ(nullptr, static_cast<KVR_mau*>(Definition(back, "Score"))->GetExpressions());

    const std::string second = ScratchPath("second.kvr");
    // Writing what was read must give the same bytes again. This holds for Score too, although its
    // expression is gone, because the text carries its weights.
    ASSERT_EQ(0, back.WriteFile(second.c_str(), kFormatKvr, nullptr));
    EXPECT_EQ("", FirstDifference(ReadWhole(second), ReadWhole(first)));
}

TEST(KvrMau, DamagedStatementsAreRefusedAndTheNodeKeepsItsWeights) {
    const std::string text =
        "net n\n"
        "{\n"
        " node D { TYPE = LIST; DEFINITION = { NAMECHOICES = (a, b); }; };\n"
        " node C { TYPE = CPT; DEFINITION = { NAMESTATES = (x, y); }; };\n"
        " node U { TYPE = TABLE; PARENTS = (D); DEFINITION = { UTILITIES = (1, 2); }; };\n"
        " node M\n"
        "  {\n"
        "   TYPE = MAU;\n"
        "   PARENTS = (C, D, U);\n"
        "   DEFINITION =\n"
        "    {\n"
        "     WEIGHTS = (0.5, 0.25, 0.125);\n"
        "     WEIGHTS = (3, 4);\n"
        "     WEIGHTS = (0.5, 0.25, 0.125, 1, 2);\n"
        "     NAMESTATES = (p, q);\n"
        "    };\n"
        "  };\n"
        "};\n";
    LogWatch watch;
    KVR_network net;
    ASSERT_EQ(0, net.ReadFile(WriteScratch("in.kvr", text).c_str(), kFormatKvr, nullptr));
    // The order of the lines counts. The refused arc is logged twice, first without a line number
    // and then with the line and both node ids; the other refusals give one line apiece.
    const std::vector<std::string> expected = {
        "-51 Arc rejected by child node",
        "-51 (line 9) : ERROR: Couldn't add arc from node [C] to node [M]",
        "-2 (line 12) : OUT OF RANGE",
        "-2 (line 14) : OUT OF RANGE",
        "-51 (line 15) : WRONG NODE TYPE",
    };
    EXPECT_EQ(expected, watch.Lines());
    // C is refused although it stands first in PARENTS, and the rest of the list is still
    // attached. With D's two choices and the one utility U, M then holds 2 x 1 = 2 weights.
    EXPECT_EQ((std::vector<std::string>{"D", "U"}), Parents(net, "M"));
    // Of the three lists only (3, 4) has two numbers. The list of five that follows is refused
    // without touching them.
    EXPECT_EQ((std::vector<double>{3, 4}), Weights(net, "M"));
}

}  // namespace
