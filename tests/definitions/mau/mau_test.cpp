// Multi-attribute utility nodes: the weights and expressions after every parent edit, the
// checks of SetExpressions and what its failures leave, and conversions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/temporal/temporal_types.h"
#include "definitions/mau/mau.h"
#include "expressions/expression.h"
#include "expressions/parser.h"
#include "tests/definitions/mau/mau_fixture.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/table_builders.h"

namespace vorne_test {
namespace {

// One edit of the fixture and the weights (sizes, cells) it must leave on M.
struct WeightsCase {
    const char* name;
    std::function<void(MauNetwork&)> edit;
    // Decision dimensions come first, in parent order, and one dimension for the utility parents
    // comes last if there are such parents. Cells are in flat order with the last dimension
    // running fastest.
    std::vector<int> dims;
    std::vector<double> cells;
};

TEST(MauWeights, FollowEveryParentEdit) {
    const WeightsCase cases[] = {
        {"utility parents alone weigh 1.0 each", [](MauNetwork& n) { n.Arcs({"U1", "U2"}); },
         {2}, {1, 1}},
        {"a decision repeats the weights along its outcomes",
         [](MauNetwork& n) {
             // D is added last but its dimension goes in front, so the pair 0.25, 0.75 is repeated
             // once for each of the three choices.
             n.Arcs({"U1", "U2"});
             n.SetWeights({0.25, 0.75});
             n.Arcs({"D"});
         },
         {3, 2}, {0.25, 0.75, 0.25, 0.75, 0.25, 0.75}},
        {"removing the decision keeps its first outcome's weights",
         [](MauNetwork& n) {
             // The rows are (5, 6), (7, 8) and (9, 10) for d0, d1 and d2; only the row of d0 is
             // left.
             n.Arcs({"U1", "U2", "D"});
             n.SetWeights({5, 6, 7, 8, 9, 10});
             n.Unarc("D");
         },
         {2}, {5, 6}},
        {"the first parent of all is a decision", [](MauNetwork& n) { n.Arcs({"D"}); }, {3},
         {1, 1, 1}},
        {"the first utility parent after a decision", [](MauNetwork& n) {
             // With no utility parent there is one weight per choice. These belong to no utility,
             // so 5, 6, 7 are not carried over when U1 opens the utility dimension.
             n.Arcs({"D"});
             n.SetWeights({5, 6, 7});
             n.Arcs({"U1"});
         },
         {3, 1}, {1, 1, 1}},
        {"a further utility parent opens its cell with 1.0",
         [](MauNetwork& n) {
             // U1 keeps its column 5, 6, 7 and U2 gets a column of ones beside it, which
             // interleaves the two in flat order.
             n.Arcs({"D", "U1"});
             n.SetWeights({5, 6, 7});
             n.Arcs({"U2"});
         },
         {3, 2}, {5, 1, 6, 1, 7, 1}},
        {"removing a utility parent closes its cell",
         [](MauNetwork& n) {
             // U1 owns the first column, 1, 3, 5; the column of U2 moves up with 2, 4, 6.
             n.Arcs({"D", "U1", "U2"});
             n.SetWeights({1, 2, 3, 4, 5, 6});
             n.Unarc("U1");
         },
         {3, 1}, {2, 4, 6}},
        {"removing the last utility parent leaves the decision dimensions",
         [](MauNetwork& n) {
             // The utility dimension disappears altogether instead of shrinking to size 0, so a
             // cell per choice is still there.
             n.Arcs({"D", "U1"});
             n.Unarc("U1");
         },
         {3}, {1, 1, 1}},
        {"removing every parent empties the weights",
         [](MauNetwork& n) {
             n.Arcs({"U1"});
             n.Unarc("U1");
         },
         {}, {}},
        {"an inserted decision outcome weighs 1.0",
         [](MauNetwork& n) {
             // The new row lands at position 1, between the old weights 5 and 6, and starts at 1.0
             // without copying a neighbour.
             n.Arcs({"D", "U1"});
             n.SetWeights({5, 6, 7});
             ASSERT_EQ(0, n.Def("D")->InsertOutcome(1, "dx"));
         },
         {4, 1}, {5, 1, 6, 7}},
        {"a removed decision outcome takes its weights along",
         [](MauNetwork& n) {
             n.Arcs({"D", "U1"});
             n.SetWeights({5, 6, 7});
             ASSERT_EQ(0, n.Def("D")->RemoveOutcome(0));
         },
         {2, 1}, {6, 7}},
        {"reordered decision outcomes reorder the weights",
         [](MauNetwork& n) {
             // Entry i of the order names the old position that moves to i: old outcome 2 comes
             // first, so 7 leads, followed by 5 and 6.
             n.Arcs({"D", "U1"});
             n.SetWeights({5, 6, 7});
             ASSERT_EQ(0, n.Def("D")->ChangeOrderOfOutcomes(Ints({2, 0, 1})));
         },
         {3, 1}, {7, 5, 6}},
        {"reordered parents reorder the decision dimensions and the utility cells",
         [](MauNetwork& n) {
             // The decisions are now E, D and the utilities U2, U1, so the shape turns from (3, 2,
             // 2) to (2, 3, 2). New cell (0, 1, 0) means e0, d1, U2, which was old cell (1, 0, 1)
             // and holds 101.
             n.Arcs({"D", "E", "U1", "U2"});
             // Cell (d, e, u) holds 100 d + 10 e + u.
             n.SetWeights({0, 1, 10, 11, 100, 101, 110, 111, 200, 201, 210, 211});
             // Parents D, E, U1, U2 become U2, E, U1, D.
             ASSERT_EQ(0, n.net.ChangeOrderOfParents(n.H("M"), Ints({3, 1, 2, 0})));
         },
         {2, 3, 2}, {1, 0, 101, 100, 201, 200, 11, 10, 111, 110, 211, 210}},
        {"a chance parent is refused and changes nothing",
         [](MauNetwork& n) {
             // The refused arc must leave the single weight of U1 as it was.
             n.Arcs({"U1"});
             EXPECT_EQ(kWrongNodeType, n.net.AddArc(n.H("C"), n.H("M")));
         },
         {1}, {1}},
        {"a decision that became a utility keeps its dimension and shifts no utility weight",
         [](MauNetwork& n) {
             // D keeps its dimension of three after the type change, so U1 and U2 alone share the
             // last dimension. Removing U1 must therefore take column 0, even though D now has a
             // utility type and stands before U1 among the parents.
             n.Arcs({"D", "U1"});
             ASSERT_EQ(0, n.net.GetNode(n.H("D"))->ChangeType(kTypeTable));
             n.Arcs({"U2"});
             n.SetWeights({1, 2, 3, 4, 5, 6});
             n.Unarc("U1");
         },
         {3, 1}, {2, 4, 6}},
        {"a utility parent that turned into a chance node is dropped",
         [](MauNetwork& n) {
             // The type change itself removes the arc into M, and the weight 3 goes with it; no
             // call to Unarc is needed.
             n.Arcs({"U1", "U2"});
             n.SetWeights({3, 4});
             ASSERT_EQ(0, n.net.GetNode(n.H("U1"))->ChangeType(kTypeCpt));
             EXPECT_EQ(0, n.net.IsAdjacent(n.H("U1"), n.H("M")));
         },
         {1}, {4}},
    };
    // A fresh network per case keeps the edits apart. An ASSERT inside an edit only leaves that
    // lambda, so the comparisons below still run.
    for (const WeightsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MauNetwork n;
        c.edit(n);
        EXPECT_EQ(c.dims, Dims(n.Mau()->GetWeights()));
        EXPECT_EQ(c.cells, Cells(n.Mau()->GetWeights()));
        // The size of the definition counts weights, also when there are none.
        EXPECT_EQ(n.Mau()->GetWeights().GetNumberOfItems(), n.Mau()->GetSize());
    }
}

// One edit of the fixture and the expression texts (in table order) it must leave on M.
struct ExpressionsCase {
    const char* name;
    std::function<void(MauNetwork&)> edit;
    std::vector<std::string> texts;
    // The ids of M's parents after the edit, in parent order, decisions included.
    std::vector<std::string> parents;
};

TEST(MauExpressions, FollowEveryParentEdit) {
    const ExpressionsCase cases[] = {
        {"a removed parent leaves the sum of the other names",
         [](MauNetwork& n) {
             // Define makes the named nodes parents, so no arcs are added first. Removing U2
             // rebuilds the expression as a plain sum of the names left.
             n.Define({"U1 + 2 * U2"});
             n.Unarc("U2");
         },
         {"U1"}, {"U1"}},
        {"the last name removed leaves the constant 0",
         [](MauNetwork& n) {
             // The second removal leaves no name to add up, and the cell becomes a constant
             // instead of an empty one.
             n.Define({"U1 + 2 * U2"});
             n.Unarc("U2");
             n.Unarc("U1");
         },
         {"0"}, {}},
        {"the remaining names are added up in ascending order",
         [](MauNetwork& n) {
             // Neither the product nor the minus sign survives: "Z * U2 - A" without U2 becomes
             // A+Z, with A first although the text began with Z.
             n.Define({"Z * U2 - A"});
             n.Unarc("U2");
         },
         {"A+Z"}, {"A", "Z"}},
        {"a new utility parent is added to every expression",
         [](MauNetwork& n) {
             // The constant 0 is replaced by the new name, giving "U3" and not "0+U3"; the other
             // cells get U3 as a further summand.
             n.Arcs({"D"});
             n.Define({"0", "U1", "U1"});
             n.Arcs({"U3"});
         },
         {"U3", "U1+U3", "U1+U3"}, {"D", "U1", "U3"}},
        {"the first decision copies the single expression to each outcome",
         [](MauNetwork& n) {
             // U1 stands before D in the parent list because Define linked it first. The table has
             // a dimension for D alone, as utility parents add none.
             n.Define({"U1 * 2"});
             n.Arcs({"D"});
         },
         {"U1*2", "U1*2", "U1*2"}, {"U1", "D"}},
        {"removing the decision keeps its first outcome's expression and drops unnamed parents",
         [](MauNetwork& n) {
             // Only the cell of d0 is left. U2 was named just in the dropped cells, so its arc
             // goes too.
             n.Arcs({"D"});
             n.Define({"U1", "U2", "U1 + U2"});
             n.Unarc("D");
         },
         {"U1"}, {"U1"}},
        {"an inserted decision outcome copies the first cell",
         [](MauNetwork& n) {
             // The cell at index 2 is a copy of cell 0, "U1", not of its neighbour; a new weight
             // would start at 1.0 instead.
             n.Arcs({"D"});
             n.Define({"U1", "U2", "U3"});
             ASSERT_EQ(0, n.Def("D")->InsertOutcome(2, "dx"));
         },
         {"U1", "U2", "U1", "U3"}, {"D", "U1", "U2", "U3"}},
        {"a removed decision outcome deletes its expression and the parents only it named",
         [](MauNetwork& n) {
             // U1 occurred only in the cell of d0, so removing that outcome also removes the arc
             // from U1.
             n.Arcs({"D"});
             n.Define({"U1", "U2", "U2"});
             ASSERT_EQ(0, n.Def("D")->RemoveOutcome(0));
         },
         {"U2", "U2"}, {"D", "U2"}},
        {"reordered decision outcomes reorder the expressions",
         [](MauNetwork& n) {
             // As with the weights, each entry is an old position: new cell 0 takes old cell 1,
             // "U2".
             n.Arcs({"D"});
             n.Define({"U1", "U2", "U3"});
             ASSERT_EQ(0, n.Def("D")->ChangeOrderOfOutcomes(Ints({1, 2, 0})));
         },
         {"U2", "U3", "U1"}, {"D", "U1", "U2", "U3"}},
        {"reordered decisions reorder the expression dimensions",
         [](MauNetwork& n) {
             // Constants name no node, so E and D stay the only parents. The old rows are (1, 2,
             // 3) for e0 and (4, 5, 6) for e1; read by (d, e) they become 1, 4, 2, 5, 3, 6.
             n.Arcs({"E", "D"});
             n.Define({"1", "2", "3", "4", "5", "6"});  // (e, d)
             ASSERT_EQ(0, n.net.ChangeOrderOfParents(n.H("M"), Ints({1, 0})));
         },
         {"1", "4", "2", "5", "3", "6"}, {"D", "E"}},
        {"a renamed parent is renamed in the expressions",
         [](MauNetwork& n) {
             // The expression follows the new id and keeps its structure, unlike after a removed
             // parent.
             n.Define({"U1 + U2"});
             ASSERT_EQ(0, n.net.GetNode(n.H("U1"))->SetId("Gain"));
         },
         {"Gain+U2"}, {"Gain", "U2"}},
    };
    for (const ExpressionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MauNetwork n;
        c.edit(n);
        EXPECT_EQ(c.texts, n.Texts());
        EXPECT_EQ(c.parents, n.ParentIds());
        // The weights keep one cell per utility parent, whatever the expressions did.
        const KVR_Dmatrix& w = n.Mau()->GetWeights();
        int utilities = n.Mau()->GetUtilityParents().NumItems();
        // Without utility parents the last dimension belongs to a decision, or there is none at
        // all, so the comparison would mean nothing.
        if (utilities > 0) {
            EXPECT_EQ(utilities, w.GetDimensions()[w.GetNumberOfDimensions() - 1]);
        }
    }
}

TEST(MauExpressions, SettingThemMakesTheNamedNodesTheUtilityParents) {
    MauNetwork n;
    n.Arcs({"D", "U1"});
    n.SetWeights({5, 6, 7});
    LogWatch watch;
    std::string message = "untouched";
    // The cells name Z and A but not U1, so U1 loses its arc while the decision D stays.
    ASSERT_EQ(0, n.Set({"Z + A", "A", "0"}, &message));
    EXPECT_EQ("untouched", message);
    EXPECT_EQ((std::vector<std::string>{"D", "A", "Z"}), n.ParentIds());
    EXPECT_EQ((std::vector<int>{3, 2}), Dims(n.Mau()->GetWeights()));
    // The old weights 5, 6, 7 belonged to U1. With a different set of utility parents all 3 * 2
    // weights start again at 1.0.
    EXPECT_EQ((std::vector<double>(6, 1.0)), Cells(n.Mau()->GetWeights()));
    EXPECT_EQ((std::vector<std::string>{"Z+A", "A", "0"}), n.Texts());
    EXPECT_TRUE(watch.Lines().empty());

    // The caller keeps its table; none defines the node by its weights again.
    EXPECT_EQ(0, n.Mau()->SetExpressions(nullptr, nullptr));
    // Dropping the expressions does not undo the parents they brought in.
    EXPECT_EQ(nullptr, n.Mau()->GetExpressions());
    EXPECT_EQ((std::vector<std::string>{"D", "A", "Z"}), n.ParentIds());
}

TEST(MauExpressions, RefusalsNameTheFirstBadCellAndChangeNothing) {
    struct Case {
        std::vector<std::string> cells;
        int status;
        std::string message;
    };
    const std::string index0 = "Invalid expression at index 0: ";
    // V is refused because the fixture has an arc from M to V, which makes it a descendant. "u1"
    // is unknown since ids are case-sensitive. Two cells do not fit the three choices of D, so Set
    // passes a table with the single dimension 2. The index in a message is the flat cell index.
    const Case cases[] = {
        {{"M + U1", "U1", "U1"}, kFailure, index0 + "self-references not allowed"},
        {{"C", "U1", "U1"}, kFailure, index0 + "only non-descendant utility/ALU/MAU nodes are allowed"},
        {{"V", "U1", "U1"}, kFailure, index0 + "only non-descendant utility/ALU/MAU nodes are allowed"},
        {{"Q", "U1", "U1"}, kFailure, index0 + "unknown identifier"},
        {{"u1", "U1", "U1"}, kFailure, index0 + "unknown identifier"},
        {{"Normal(U1, 1)", "U1", "U1"}, kFailure, index0 + "Distributions not allowed"},
        {{"U1", "U2", "Q * U1"}, kFailure, "Invalid expression at index 2: unknown identifier"},
        {{"U1", "U2"}, kOutOfRange, "Wrong matrix dimensions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells[0] + " .. " + c.message);
        MauNetwork n;
        n.Arcs({"D"});
        n.Define({"U1", "U2", "U1 + U2"});
        n.SetWeights({1, 2, 3, 4, 5, 6});
        LogWatch watch;
        std::string message;
        EXPECT_EQ(c.status, n.Set(c.cells, &message));
        EXPECT_EQ(c.message, message);
        // The message pointer is optional: a null one gives the same status.
        EXPECT_EQ(c.status, n.Set(c.cells, nullptr));
        EXPECT_TRUE(watch.Lines().empty());
        EXPECT_EQ((std::vector<std::string>{"U1", "U2", "U1+U2"}), n.Texts());
        EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), Cells(n.Mau()->GetWeights()));
        EXPECT_EQ((std::vector<std::string>{"D", "U1", "U2"}), n.ParentIds());
    }
}

TEST(MauExpressions, TheTableShapeFollowsTheDecisions) {
    MauNetwork n;
    KVR_mau::ExpressionTable table;
    ASSERT_EQ(0, n.Mau()->MakeExpressionTable(table));
    EXPECT_EQ((std::vector<int>{1}), Items(table.GetDimensions()));
    // With no decision parent the table has exactly one cell, so two texts are refused.
    EXPECT_EQ(kOutOfRange, n.Set({"U1", "U2"}, nullptr));
    EXPECT_EQ(0, n.Set({"U1"}, nullptr));
    n.Arcs({"D", "E"});
    ASSERT_EQ(0, n.Mau()->MakeExpressionTable(table));
    // U1 is a parent by now but adds no dimension; only the choices of D and E count.
    EXPECT_EQ((std::vector<int>{3, 2}), Items(table.GetDimensions()));
    ASSERT_EQ(6, table.GetNumberOfCells());
    std::string text;
    table.GetCell(5)->ToString(text);
    // The cells of a table from MakeExpressionTable hold the constant 0, not null.
    EXPECT_EQ("0", text);
}

TEST(MauExpressions, AnArcTheNetworkRefusesPutsEverythingBack) {
    MauNetwork n;
    n.Arcs({"D", "U1", "U2"});
    n.SetWeights({1, 2, 3, 4, 5, 6});
    // A plate node may only point into plate and terminal nodes.
    ASSERT_EQ(0, n.net.SetDynamicType(n.H("Z"), kTemporalPlate));
    // The cells are valid in themselves; it is the arc from Z to M that fails. U2 is not named and
    // would have been dropped, so its arc and weights must be there again too.
    EXPECT_NE(0, n.Set({"Z", "U1", "U1"}, nullptr));
    EXPECT_EQ(nullptr, n.Mau()->GetExpressions());
    EXPECT_EQ((std::vector<std::string>{"D", "U1", "U2"}), n.ParentIds());
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4, 5, 6}), Cells(n.Mau()->GetWeights()));
    // The definition still follows its parents afterwards.
    n.Unarc("U1");
    EXPECT_EQ((std::vector<double>{2, 4, 6}), Cells(n.Mau()->GetWeights()));
}

TEST(MauExpressions, NoExpressionGrowsDeeperThanTheParserAllows) {
    MauNetwork n;
    n.Define({"U1"});
    // Built by hand: a chain of sums as deep as a text may nest.
    KVR_mau::ExpressionTable table;
    ASSERT_EQ(0, n.Mau()->MakeExpressionTable(table));
    KVR_expressionPtr chain = std::make_unique<KVR_variable>("U1");
    // Each pass makes the chain so far the left operand of a new sum, adding one level. The result
    // reaches the limit, and SetExpressions still accepts it.
    for (int i = 0; i < vorne::kMaxExpressionNesting; ++i)
        chain = std::make_unique<KVR_operatorPlus>(std::move(chain), std::make_unique<KVR_constant>(1));
    ASSERT_EQ(0, table.SetCell(0, std::move(chain)));
    ASSERT_EQ(0, n.Mau()->SetExpressions(&table, nullptr));
    // Adding U2 would put one more sum on top of the chain and pass the limit, so the arc is
    // refused and U2 does not become a parent.
    EXPECT_EQ(kWrongNodeType, n.net.AddArc(n.H("U2"), n.H("M")));
    EXPECT_EQ((std::vector<std::string>{"U1"}), n.ParentIds());
}

TEST(MauExpressions, TablesPastTheEngineLimitAreRefusedWhole) {
    MauNetwork n;
    // Three decisions of 50 choices give 125000 combinations; a fourth would give 6.25 million
    // expressions, more than an expression table may hold (the weights could take them).
    std::vector<const char*> names;
    std::vector<std::string> storage;
    for (int i = 0; i < 50; ++i) storage.push_back("c" + std::to_string(i));
    // The names point into the strings of storage, so they are collected only after storage has
    // stopped growing; a reallocation could leave them dangling.
    for (const std::string& s : storage) names.push_back(s.c_str());
    std::vector<int> big;
    for (const char* id : {"B1", "B2", "B3", "B4"}) {
        big.push_back(n.net.AddNode(kTypeList, id));
        ASSERT_EQ(0, n.net.GetNode(big.back())->GetDefinition()->SetNumberOfOutcomes(Strings(names)));
    }
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, n.net.AddArc(big[static_cast<size_t>(i)], n.H("M")));
    KVR_mau::ExpressionTable table;
    ASSERT_EQ(0, n.Mau()->MakeExpressionTable(table));
    // The node needs expressions for this test, since the limit that refuses the fourth decision
    // is the one on expression tables.
    ASSERT_EQ(0, n.Mau()->SetExpressions(&table, nullptr));
    EXPECT_EQ(kWrongNodeType, n.net.AddArc(big[3], n.H("M")));
    // The weights must not have grown ahead of the refused expressions: they still have three
    // dimensions.
    EXPECT_EQ((std::vector<int>{50, 50, 50}), Dims(n.Mau()->GetWeights()));
    EXPECT_EQ(125000, n.Mau()->GetExpressions()->GetNumberOfCells());
    EXPECT_EQ(0, n.net.IsAdjacent(big[3], n.H("M")));
}

TEST(MauConversion, FromEachSourceType) {
    // A utility table over D becomes a MAU node: D stays, now a decision dimension.
    {
        MauNetwork n;
        ASSERT_EQ(0, n.net.AddArc(n.H("D"), n.H("U3")));
        ASSERT_EQ(0, n.net.GetNode(n.H("U3"))->ChangeType(kTypeMau));
        // The definition is fetched after ChangeType because the node now needs an object of
        // another class.
        auto* mau = dynamic_cast<KVR_mau*>(n.Def("U3"));
        ASSERT_NE(nullptr, mau);
        EXPECT_EQ((std::vector<int>{3}), Dims(mau->GetWeights()));
        EXPECT_EQ((std::vector<int>{n.H("D")}), Items(mau->GetDecisionParents()));
    }
    // A decision's information arcs all go.
    {
        MauNetwork n;
        int e = n.H("E");
        ASSERT_EQ(0, n.net.AddArc(n.H("C"), e));
        ASSERT_EQ(0, n.net.GetNode(e)->ChangeType(kTypeMau));
        EXPECT_EQ(0, n.net.NumberOfParents(e));
        // With no parents left the converted node has no weights either.
        EXPECT_EQ(0, n.Def("E")->GetSize());
    }
    // A copy takes weights, parents and expressions; the copy's expressions are its own.
    {
        MauNetwork n;
        n.Arcs({"D"});
        n.Define({"U1", "U2", "U1 * U2"});
        n.SetWeights({1, 2, 3, 4, 5, 6});
        KVR_mau copy(*n.Mau());
        EXPECT_EQ(Cells(n.Mau()->GetWeights()), Cells(copy.GetWeights()));
        ASSERT_NE(nullptr, copy.GetExpressions());
        // Different cell addresses show that the expressions were cloned, not shared.
        EXPECT_NE(n.Mau()->GetExpressions()->GetCell(2), copy.GetExpressions()->GetCell(2));
        std::string text;
        copy.GetExpressions()->GetCell(2)->ToString(text);
        EXPECT_EQ("U1*U2", text);
        KVR_network other(n.net);
        auto* copied = dynamic_cast<KVR_mau*>(other.GetNode(n.H("M"))->GetDefinition());
        ASSERT_NE(nullptr, copied);
        ASSERT_NE(nullptr, copied->GetExpressions());
        // Handles stay valid in the copied network, so the parent lists can be compared directly.
        EXPECT_EQ(Items(n.Mau()->GetUtilityParents()), Items(copied->GetUtilityParents()));
    }
    // Refused sources: not ready (-567), a gate (-2, cleaned up).
    {
        MauNetwork n;
        n.Arcs({"U1"});
        EXPECT_EQ(kNotReady, n.Mau()->ConvertFrom(nullptr));
        // Converting from itself succeeds and changes nothing: the weight of U1 is still there.
        // The gate comes last because its refusal empties the definition.
        EXPECT_EQ(0, n.Mau()->ConvertFrom(n.Mau()));
        EXPECT_EQ(1, n.Mau()->GetSize());
        int g = n.net.AddNode(kTypeDeMorgan, "G");
        EXPECT_EQ(kOutOfRange, n.Mau()->ConvertFrom(n.Def("G")));
        EXPECT_EQ(0, n.Mau()->GetSize());
        (void)g;
    }
}

TEST(MauDefinition, HasNoOutcomesAndFixedChecks) {
    MauNetwork n;
    n.Arcs({"D", "U1"});
    KVR_mau* m = n.Mau();
    EXPECT_STREQ("MAU", m->GetTypeName());
    EXPECT_EQ(nullptr, m->GetOutcomesNames());
    // The call returns a status code instead of a count, so callers must check for it before using
    // the number.
    EXPECT_EQ(kWrongNodeType, m->GetNumberOfOutcomes());
    EXPECT_EQ(kWrongNodeType, m->AddOutcome("x"));
    EXPECT_EQ(kWrongNodeType, m->AbsorbParentEvidence(n.H("D")));
    EXPECT_EQ(kWrongNodeType, m->MarginalizeParent(n.H("D")));
    EXPECT_EQ(kWrongNodeType, m->SetDefinitionStrings(Strings({"a"})));
    EXPECT_EQ(kOutOfRange, m->SetDefinitionItems(Doubles({1, 2})));
    // Three cells are the right number, but the shape must match too: D and U1 give (3, 1), not
    // (3).
    EXPECT_EQ(kOutOfRange, m->SetDefinitionMatrix(Table({3}, {1, 2, 3})));
    EXPECT_EQ(0, m->SetDefinitionMatrix(Table({3, 1}, {1, 2, 3})));
    EXPECT_EQ((std::vector<double>{1, 2, 3}), Cells(m->GetWeights()));
    EXPECT_TRUE(m->IsReady());
    EXPECT_TRUE(m->IsConsistent());
}

}  // namespace
}  // namespace vorne_test
