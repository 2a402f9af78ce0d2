// Equation nodes: default forms through arc edits, the validation of a new text and the
// rewiring it brings, intervals, discretisation, renames and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/tables/dmatrix.h"
#include "core/values/val_eq_evaluation.h"
#include "tests/definitions/equation/equation_fixture.h"
#include "tests/support/log_watch.h"

namespace vorne_test {
namespace {

// Drives equation nodes through the fixture: SetEquation validates a text, rewires the parents to
// the names in it and makes the values of the node and those below it stale. Discretize then draws
// parent values, works out the node's value and counts the results per interval into a table,
// which later changes to intervals, bounds or parents discard. The node therefore needs its
// intervals before a table can be built. Refused edits are checked to leave the former state in
// place.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A null table gives an empty vector, so a comparison with expected cells fails instead of
// crashing.
std::vector<double> Cells(const KVR_Dmatrix* m) {
    std::vector<double> out;
    for (int i = 0; m && i < m->GetNumberOfItems(); ++i) out.push_back((*m)[i]);
    return out;
}

TEST_F(EquationTest, DefaultFormsFollowTheArcs) {
    EXPECT_EQ("x=0", Text(x));
    ASSERT_EQ(0, net.AddArc(a, x));
    ASSERT_EQ(0, net.AddArc(b, x));
    EXPECT_EQ("x=a+b", Text(x));
    ASSERT_EQ(0, net.AddArc(s, x));  // a simultaneous-equation parent is taken too
    EXPECT_EQ("x=a+b+s", Text(x));
    // Each removal rebuilds the sum from the parents that remain, in arc order; with none left the
    // right side is 0 again.
    ASSERT_EQ(0, net.RemoveArc(a, x));
    EXPECT_EQ("x=b+s", Text(x));
    ASSERT_EQ(0, net.RemoveArc(b, x));
    ASSERT_EQ(0, net.RemoveArc(s, x));
    EXPECT_EQ("x=0", Text(x));
}

TEST_F(EquationTest, AnAuxiliaryNodeGetsItsDefaultEquationToo) {
    // The parser cannot read "@aux", so the default forms are trees, never parsed text.
    int aux = net.AddNode(kTypeEquation, "@aux");
    const KVR_equationSides& sides = Eq(aux)->GetEquation();
    ASSERT_NE(nullptr, sides.GetLeft());
    ASSERT_EQ(KVR_expression::kVariable, sides.GetLeft()->GetType());
    EXPECT_EQ("@aux", static_cast<KVR_variable*>(sides.GetLeft())->GetName());
    EXPECT_EQ("@aux=0", Text(aux));
    ASSERT_EQ(0, net.AddArc(aux, x));
    ASSERT_EQ(0, net.AddArc(a, x));
    ASSERT_EQ(0, net.RemoveArc(a, x));
    EXPECT_EQ("x=@aux", Text(x));
}

TEST_F(EquationTest, OnlyEquationNodesMayBeParents) {
    LogWatch log;
    EXPECT_NE(0, net.AddArc(c, x));
    EXPECT_EQ("-2 Only KVR_equation or KVR_equationSCC can be the parents.", log.Lines().at(0));
    EXPECT_TRUE(Parents(x).empty());
    EXPECT_EQ("x=0", Text(x));
}

// Each refused text is logged with -2 and handed back, and leaves arcs and equation alone.
TEST_F(EquationTest, RefusedTextsChangeNothing) {
    int y = net.AddNode(kTypeEquation, "y");
    ASSERT_EQ(0, net.AddArc(a, x));
    // x is made a parent of y, so a text for x that names y would close a cycle.
    ASSERT_EQ(0, net.AddArc(x, y));
    struct Case {
        const char* text;
        std::string message;
    };
    // The empty text has a message of its own, while blanks alone get "Empty expression". c exists
    // but is a CPT and so of the wrong kind; "A" is unknown because identifiers are
    // case-sensitive.
    const Case cases[] = {
        {"", "Equation cannot be empty."},
        {"   ", "Empty expression"},
        {"x + a", "Toplevel '=' sign missing in equation"},
        {"x = a + q", "Unknown node identifier: q"},
        {"x = a + y",
         "Node y can't be used in equation for current node, because it would result in a "
         "cycle."},
        {"x = a + c", "Only KVR_equation or KVR_equationSCC can be the parents."},
        {"x = A", "Unknown node identifier: A"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        LogWatch log;
        std::string message;
        EXPECT_EQ(kOutOfRange, Eq(x)->SetEquation(k.text, nullptr, &message));
        EXPECT_EQ(k.message, message);
        EXPECT_EQ(std::vector<std::string>{"-2 " + k.message}, log.Lines());
        EXPECT_EQ(std::vector<int>{a}, Parents(x));
        EXPECT_EQ("x=a", Text(x));
    }
}

TEST_F(EquationTest, ANewTextRewiresTheParentsInTheOrderOfItsNames) {
    ASSERT_EQ(0, net.AddArc(a, x));
    ASSERT_EQ(0, net.AddArc(b, x));
    int y = net.AddNode(kTypeEquation, "y");
    // The names appear as b, y, b. The repeated b counts once, x on the left is the node itself
    // and Normal is a function, so the parents go from {a, b} to {b, y}. Normal also makes the
    // equation nondeterministic.
    ASSERT_EQ(0, Eq(x)->SetEquation("2*x = b*Normal(0, 1) + y - b"));
    EXPECT_EQ((std::vector<int>{b, y}), Parents(x));
    EXPECT_EQ("2*x=b*Normal(0,1)+y-b", Text(x));
    EXPECT_TRUE(Eq(x)->GetEquation().IsNondeterministic());

    // The text is kept as written, not as the arc edits on the way rewrote it.
    ASSERT_EQ(0, Eq(x)->SetEquation("x = s"));
    EXPECT_EQ(std::vector<int>{s}, Parents(x));
    EXPECT_EQ("x=s", Text(x));
}

TEST_F(EquationTest, ANewTextMakesTheValuesBelowStale) {
    int y = net.AddNode(kTypeEquation, "y");
    ASSERT_EQ(0, net.AddArc(x, y));
    // a becomes a parent of x through the new text, yet it lies above the change and keeps its
    // flag; x and its child y lose theirs.
    for (int h : {a, x, y}) MarkValid(h);
    ASSERT_EQ(0, Eq(x)->SetEquation("x = a"));
    EXPECT_EQ(0, Flags(x) & KVR_nodeValue::kValid);
    EXPECT_EQ(0, Flags(y) & KVR_nodeValue::kValid);
    EXPECT_NE(0, Flags(a) & KVR_nodeValue::kValid);
}

TEST_F(EquationTest, IntervalRules) {
    struct Case {
        const char* name;
        std::vector<KVR_discInterval> intervals;
        int status;
    };
    // The cases run against the range [-1, 1]. A first bound of -1 or a last but one of 1 would
    // leave an empty interval at that end, and the bounds must rise strictly. The final bound may
    // lie outside the range: 9.0 is accepted and becomes 1.0.
    const Case cases[] = {
        {"accepted", {{"a", 0.0}, {"b", 0.5}, {"c", 9.0}}, 0},
        {"first bound on lower", {{"a", -1.0}, {"b", 0.5}, {"c", 1.0}}, kInconsistentNumbers},
        {"last but one on upper", {{"a", 0.0}, {"b", 1.0}, {"c", 1.0}}, kInconsistentNumbers},
        {"not increasing", {{"a", 0.5}, {"b", 0.5}, {"c", 1.0}}, kInconsistentNumbers},
        {"NaN bound", {{"a", kNaN}, {"b", 1.0}}, kInconsistentNumbers},
        {"twice a", {{"a", 0.0}, {"a", 1.0}}, kIllegalIdentifier},
        {"bad identifier", {{"1a", 0.0}, {"b", 1.0}}, kIllegalIdentifier},
        {"one interval", {{"a", 1.0}}, kOutOfRange},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Back to two intervals before each case, so that a refused list can be told from the kept
        // one.
        Halve(x);
        EXPECT_EQ(k.status, Eq(x)->SetDiscIntervals(k.intervals));
        const std::vector<KVR_discInterval>& kept = Eq(x)->GetDiscIntervals();
        if (k.status == 0) {
            ASSERT_EQ(3u, kept.size());
            EXPECT_EQ(1.0, kept[2].upperBound);  // the last one ends at the upper bound
            EXPECT_EQ("b", kept[1].id);
        } else {
            ASSERT_EQ(2u, kept.size());
            EXPECT_EQ("lo", kept[0].id);
        }
    }
}

TEST_F(EquationTest, IntervalRangesAndTheIntervalOfAValue) {
    double lo = 0, hi = 0;
    EXPECT_EQ(kWrongNodeType, Eq(x)->GetInterval(0, &lo, &hi));
    ASSERT_EQ(0, Eq(x)->SetDiscIntervals({{"a", 0.0}, {"b", 0.5}, {"c", 9.0}}));
    struct Range {
        int i, status;
        double lo, hi;
    };
    for (const Range& r : {Range{0, 0, -1.0, 0.0}, Range{1, 0, 0.0, 0.5}, Range{2, 0, 0.5, 1.0},
                           Range{-1, kOutOfRange, 0, 0}, Range{3, kOutOfRange, 0, 0}}) {
        SCOPED_TRACE(r.i);
        // Cleared before each call: the refused indices -1 and 3 must leave both outputs at 0.
        lo = hi = 0;
        EXPECT_EQ(r.status, Eq(x)->GetInterval(r.i, &lo, &hi));
        EXPECT_EQ(r.lo, lo);
        EXPECT_EQ(r.hi, hi);
    }
    struct Value {
        double v;
        int interval;
    };
    // Intervals include their lower bound and exclude their upper one, so 0.0 falls in 1 and 0.5
    // in 2. The last interval also takes its upper bound, 1.0. Values outside the range and NaN
    // give -1.
    for (const Value& v : {Value{-1.0, 0}, Value{-0.5, 0}, Value{0.0, 1}, Value{0.5, 2},
                           Value{1.0, 2}, Value{-1.0001, -1}, Value{1.0001, -1}, Value{kNaN, -1}}) {
        SCOPED_TRACE(v.v);
        EXPECT_EQ(v.interval, Eq(x)->IntervalOf(v.v));
    }
}

TEST_F(EquationTest, NewBoundsKeepTheLastIntervalAtTheUpperBound) {
    ASSERT_EQ(0, Eq(x)->SetDiscIntervals({{"a", 0.0}, {"b", 0.5}, {"c", 1.0}}));
    Eq(x)->SetBounds(-2.0, 3.0);
    EXPECT_EQ(-2.0, Eq(x)->GetLowerBound());
    EXPECT_EQ(3.0, Eq(x)->GetUpperBound());
    EXPECT_EQ(3.0, Eq(x)->GetDiscIntervals().back().upperBound);
    double lo = 0, hi = 0;
    ASSERT_EQ(0, Eq(x)->GetInterval(0, &lo, &hi));
    EXPECT_EQ(-2.0, lo);
}

// Shared steps of the sampling tests. Build sets the intervals and then the text, which must name
// a for a to become a parent. Table discretises with a seed and returns the cells in storage
// order: the intervals of x run fastest, so with a as parent cells 0 and 1 belong to a in [-1, 0]
// and cells 2 and 3 to a in [0, 1].
class DiscretizeTest : public EquationTest {
  protected:
    // x = text over the parent a; both split at 0 over [-1, 1].
    void Build(const char* text) {
        Halve(a);
        Halve(x);
        ASSERT_EQ(0, Eq(x)->SetEquation(text));
    }
    std::vector<double> Table(unsigned seed) {
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand
        // in a function that returns one.
        EXPECT_EQ(0, Eq(x)->Discretize(seed));
        return Cells(Eq(x)->GetDiscretizedTable());
    }
};

TEST_F(DiscretizeTest, TheIdentityGivesAnIdentityTable) {
    Build("x = a");
    net.SetDiscSamples(2000);
    std::vector<double> cells = Table(7);
    ASSERT_EQ(4u, cells.size());
    const KVR_Dmatrix* table = Eq(x)->GetDiscretizedTable();
    EXPECT_EQ(2, table->GetNumberOfDimensions());
    // Only a draw exactly on the bound 0 counts for the other interval.
    EXPECT_GT(cells[0], 0.99);
    EXPECT_GT(cells[3], 0.99);
    EXPECT_NEAR(1.0, cells[0] + cells[1], 1e-12);
    EXPECT_NEAR(1.0, cells[2] + cells[3], 1e-12);
    EXPECT_EQ(0.0, cells[2]);  // a draw from [0, 1] never falls below 0
    EXPECT_EQ(cells, Table(7));
}

TEST_F(DiscretizeTest, EqualSeedsGiveEqualTables) {
    // The curve crosses 0 at a = 0.5 and -0.5, so within each interval of a the draws land on both
    // sides: a = 0.25 gives -0.375 and a = 0.75 gives 0.625. The counts then depend on the draws,
    // which lets another seed show.
    Build("x = a*a*2 - 0.5");
    net.SetDiscSamples(300);
    std::vector<double> first = Table(12345);
    EXPECT_EQ(first, Table(12345));
    EXPECT_NE(first, Table(54321));
}

TEST_F(DiscretizeTest, ColumnsWithoutCountsAreUniform) {
    Build("x = a");
    // With no samples each column has a total of 0 and cannot be normalised, so its two cells get
    // 1/2 each.
    net.SetDiscSamples(0);
    EXPECT_EQ((std::vector<double>{0.5, 0.5, 0.5, 0.5}), Table(1));
    // Every value outside the range: nothing counted either.
    net.SetDiscSamples(50);
    ASSERT_EQ(0, Eq(x)->SetEquation("x = a + 5"));
    EXPECT_EQ((std::vector<double>{0.5, 0.5, 0.5, 0.5}), Table(1));
}

TEST_F(DiscretizeTest, AvoidingZeroCountsOnlyForDistributions) {
    // The tiny normal term makes the equation nondeterministic, which the extra count needs, but
    // hardly moves x.
    Build("x = a - 0.5 + Normal(0, 0.001)");
    net.SetDiscSamples(100);
    std::vector<std::vector<float>> kept;
    // kept gets one list per interval of a, holding the values that were counted; its length is
    // therefore the number of counts n in the column.
    ASSERT_EQ(0, Eq(x)->Discretize(3, &kept));
    std::vector<double> cells = Cells(Eq(x)->GetDiscretizedTable());
    // a in [-1, 0] gives x in [-1.5, -0.5]: about half outside the range, the rest in "lo".
    ASSERT_EQ(2u, kept.size());
    double counted = static_cast<double>(kept[0].size());
    EXPECT_GT(counted, 20);
    EXPECT_LT(counted, 80);
    // All n values fall in "lo" and the empty "hi" gets one extra count, so the column total is n
    // + 1: n = 50 would give 50/51 and 1/51.
    EXPECT_DOUBLE_EQ(counted / (counted + 1), cells[0]);
    EXPECT_DOUBLE_EQ(1 / (counted + 1), cells[1]);
    for (float v : kept[0]) EXPECT_TRUE(v >= -1.0f && v < 0.0f);

    net.SetDiscAvoidZero(0);
    ASSERT_EQ(0, Eq(x)->Discretize(3, &kept));
    EXPECT_EQ(1.0, (*Eq(x)->GetDiscretizedTable())[0]);
    EXPECT_EQ(0.0, (*Eq(x)->GetDiscretizedTable())[1]);

    // A deterministic equation never gets the extra count.
    net.SetDiscAvoidZero(1);
    ASSERT_EQ(0, Eq(x)->SetEquation("x = a - 0.5"));
    ASSERT_EQ(0, Eq(x)->Discretize(3));
    EXPECT_EQ(0.0, (*Eq(x)->GetDiscretizedTable())[1]);
}

TEST_F(DiscretizeTest, AParentWithoutIntervalsIsDrawnFromItsRange) {
    Halve(x);
    // b has a range but no intervals, so it adds no dimension to the table. Its draws from [0,
    // 0.5] all land in "hi", 0 itself included, which gives the single column 0, 1.
    Eq(b)->SetBounds(0.0, 0.5);
    ASSERT_EQ(0, Eq(x)->SetEquation("x = b"));
    net.SetDiscSamples(200);
    std::vector<double> cells = Table(5);
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), cells);
    EXPECT_EQ(1, Eq(x)->GetDiscretizedTable()->GetNumberOfDimensions());
}

TEST_F(DiscretizeTest, FailuresKeepNoTable) {
    EXPECT_EQ(kOutOfRange, Eq(x)->Discretize(1));  // no intervals
    Build("x = a");
    ASSERT_EQ(0, Eq(x)->Discretize(1));
    // A parent that turns into a simultaneous equation has no range to draw from; the table
    // built before goes with the failure.
    ASSERT_EQ(0, net.GetNode(a)->ChangeType(kTypeEquationScc));
    ASSERT_NE(nullptr, Eq(x)->GetDiscretizedTable());
    EXPECT_EQ(kOutOfRange, Eq(x)->Discretize(1));
    EXPECT_EQ(nullptr, Eq(x)->GetDiscretizedTable());

    // Equations that cannot be solved for the node are never sampled.
    for (const char* text : {"x*x = b", "b*2 = 1"}) {
        SCOPED_TRACE(text);
        // Both texts are accepted as equations, yet one holds x only as a product with itself and
        // the other does not hold it at all.
        ASSERT_EQ(0, Eq(x)->SetEquation(text));
        EXPECT_EQ(kOutOfRange, Eq(x)->Discretize(1));
        EXPECT_EQ(nullptr, Eq(x)->GetDiscretizedTable());
    }
}

TEST_F(DiscretizeTest, ChangedIntervalsOrBoundsOfAParentDropTheTablesBuiltOverThem) {
    int y = net.AddNode(kTypeEquation, "y");
    Build("x = a");
    Halve(y);
    ASSERT_EQ(0, Eq(y)->SetEquation("y = x"));
    net.SetDiscSamples(10);
    // a is the parent of x and x of y, so the table of y has the intervals of x as a dimension.
    // All three tables exist before the changes below.
    for (int h : {a, x, y}) ASSERT_EQ(0, Eq(h)->Discretize(1));

    ASSERT_EQ(0, Eq(x)->SetDiscIntervals({{"p", -0.5}, {"q", 0.5}, {"r", 1.0}}));
    EXPECT_EQ(nullptr, Eq(x)->GetDiscretizedTable());
    EXPECT_EQ(nullptr, Eq(y)->GetDiscretizedTable());
    EXPECT_NE(nullptr, Eq(a)->GetDiscretizedTable());  // its parent's is not built over it

    for (int h : {x, y}) ASSERT_EQ(0, Eq(h)->Discretize(1));
    // 3 intervals of x times 2 of y.
    EXPECT_EQ(6, Eq(y)->GetDiscretizedTable()->GetNumberOfItems());
    Eq(x)->SetBounds(-1.0, 1.0);  // unchanged: nothing dropped
    EXPECT_NE(nullptr, Eq(y)->GetDiscretizedTable());
    Eq(x)->SetBounds(-1.0, 2.0);
    EXPECT_EQ(nullptr, Eq(x)->GetDiscretizedTable());
    EXPECT_EQ(nullptr, Eq(y)->GetDiscretizedTable());
    EXPECT_NE(nullptr, Eq(a)->GetDiscretizedTable());

    // A new parent changes the table's shape: the old one goes.
    ASSERT_EQ(0, Eq(y)->Discretize(1));
    ASSERT_EQ(0, net.AddArc(b, y));
    EXPECT_EQ(nullptr, Eq(y)->GetDiscretizedTable());
}

TEST_F(DiscretizeTest, AnOversizedTableIsRefused) {
    std::vector<KVR_discInterval> many;
    for (int i = 0; i < 2000; ++i)
        many.push_back({"i" + std::to_string(i), -1.0 + (i + 1) / 1000.0});
    std::string text = "x = 0";
    for (int p = 0; p < 3; ++p) {
        int h = net.AddNode(kTypeEquation, ("p" + std::to_string(p)).c_str());
        ASSERT_EQ(0, Eq(h)->SetDiscIntervals(many));
        text += " + p" + std::to_string(p);
    }
    Halve(x);
    ASSERT_EQ(0, Eq(x)->SetEquation(text));
    // Three parents with 2000 intervals each and 2 for x would need 2000 * 2000 * 2000 * 2 =
    // 16,000,000,000 cells.
    EXPECT_EQ(kOutOfMemory, Eq(x)->Discretize(1));
    EXPECT_EQ(nullptr, Eq(x)->GetDiscretizedTable());
}

TEST_F(EquationTest, ParentsStopWhereTheSumWouldNestTooDeeply) {
    // The sum of parents nests one level per parent; every walk over it recurses.
    for (int i = 1; i < vorne::kMaxExpressionNesting; ++i)
        ASSERT_EQ(0, net.AddArc(net.AddNode(kTypeEquation, nullptr), x));
    // The loop has added one parent less than the limit, so a is the last that fits and b is one
    // too many.
    ASSERT_EQ(0, net.AddArc(a, x));
    LogWatch log;
    EXPECT_NE(0, net.AddArc(b, x));
    EXPECT_EQ("-2 Expression nested too deeply", log.Lines().at(0));
    EXPECT_EQ(vorne::kMaxExpressionNesting, net.NumberOfParents(x));
    ASSERT_EQ(0, net.RemoveArc(a, x));
    std::string text = Text(x);
    EXPECT_EQ(std::string::npos, text.find("+a"));
    EXPECT_EQ(0, net.AddArc(b, x));

    // A simultaneous equation with too many coupled names keeps its equation.
    std::set<std::string> names;
    for (int i = 0; i < vorne::kMaxExpressionNesting; ++i) names.insert("v" + std::to_string(i));
    ASSERT_EQ(0, Scc(s)->SetSccVariables(names));
    ASSERT_EQ(0, net.AddArc(a, s));
    ASSERT_EQ(0, net.AddArc(b, s));
    ASSERT_EQ(0, Scc(s)->SetEquation("s = a*b"));
    // A new watch, so that its first line comes from the removal. The coupled names already fill
    // the limit and the remaining parent b exceeds it, so no default sum replaces the text: the
    // arc goes, but the equation still names a.
    LogWatch later;
    ASSERT_EQ(0, net.RemoveArc(a, s));
    EXPECT_EQ("-2 Expression nested too deeply", later.Lines().at(0));
    EXPECT_EQ("s=a*b", Text(s));
}

TEST_F(EquationTest, RenamesReachEveryEquationThatNamesTheNode) {
    int t = net.AddNode(kTypeEquationScc, "t");
    ASSERT_EQ(0, Eq(x)->SetEquation("x = a*2 + b"));
    ASSERT_EQ(0, net.AddArc(a, s));
    // t is only a coupled name of s, with no arc between them. Renaming node t must still change
    // both the text and the set of coupled names.
    ASSERT_EQ(0, Scc(s)->SetSccVariables({"t"}));
    ASSERT_EQ(0, Scc(s)->SetEquation("s = a + t"));

    ASSERT_EQ(0, net.GetNode(a)->SetId("alpha"));
    EXPECT_EQ("x=alpha*2+b", Text(x));
    EXPECT_EQ("s=alpha+t", Text(s));
    ASSERT_EQ(0, net.GetNode(x)->SetId("ex"));
    EXPECT_EQ("ex=alpha*2+b", Text(x));
    ASSERT_EQ(0, net.GetNode(t)->SetId("tau"));
    EXPECT_EQ("s=alpha+tau", Text(s));
    EXPECT_EQ(std::set<std::string>{"tau"}, Scc(s)->GetSccVariables());
    ASSERT_EQ(0, net.GetNode(s)->SetId("sigma"));
    EXPECT_EQ("sigma=alpha+tau", Text(s));
    // The renamed equations still validate.
    EXPECT_EQ(0, Scc(s)->SetEquation("sigma = alpha*tau"));
    EXPECT_EQ(0, Eq(x)->SetEquation("ex = alpha + b"));
}

TEST_F(EquationTest, ACopiedNetworkKeepsItsEquationNodes) {
    ASSERT_EQ(0, Eq(x)->SetEquation("x = a + s"));
    Halve(x);
    Eq(x)->SetBounds(-1.0, 4.0);
    // x already has s as a parent, so an arc back would close a cycle; a coupled name creates no
    // arc and may point that way.
    ASSERT_EQ(0, Scc(s)->SetSccVariables({"x"}));
    ASSERT_EQ(0, Scc(s)->SetEquation("s*x = 1"));
    Halve(a);
    ASSERT_EQ(0, Eq(a)->Discretize(2));

    KVR_network copy(net);
    ASSERT_EQ(net.GetNumberOfNodes(), copy.GetNumberOfNodes());
    auto* sc = dynamic_cast<KVR_equationSCC*>(copy.GetNode(s)->GetDefinition());
    ASSERT_NE(nullptr, sc);
    EXPECT_EQ("s*x=1", TextOf(sc->GetEquation()));
    EXPECT_EQ(std::set<std::string>{"x"}, sc->GetSccVariables());
    // The copied definition must belong to the copy, not to the source network.
    EXPECT_EQ(&copy, sc->GetNetwork());
    auto* xc = dynamic_cast<KVR_equation*>(copy.GetNode(x)->GetDefinition());
    ASSERT_NE(nullptr, xc);
    EXPECT_EQ("x=a+s", TextOf(xc->GetEquation()));
    EXPECT_EQ(4.0, xc->GetUpperBound());
    EXPECT_EQ(2u, xc->GetDiscIntervals().size());
    auto* ac = dynamic_cast<KVR_equation*>(copy.GetNode(a)->GetDefinition());
    EXPECT_EQ(Cells(Eq(a)->GetDiscretizedTable()), Cells(ac->GetDiscretizedTable()));
    EXPECT_EQ(8, copy.GetNode(s)->GetValue()->GetType());
}

TEST_F(EquationTest, ConversionTakesOverOnlyAnEquation) {
    ASSERT_EQ(0, Eq(x)->SetEquation("x = a"));
    Halve(x);
    KVR_equation target(b, &net);
    EXPECT_EQ(0, target.ConvertFrom(Eq(x)));
    EXPECT_EQ("x=a", TextOf(target.GetEquation()));
    EXPECT_EQ(2u, target.GetDiscIntervals().size());
    EXPECT_EQ(x, target.GetHandle());
    EXPECT_EQ(kOutOfRange, target.ConvertFrom(net.GetNode(c)->GetDefinition()));
    // The two intervals taken over do not count as outcomes: an equation has neither outcome names
    // nor a size.
    EXPECT_EQ(nullptr, target.GetOutcomesNames());
    EXPECT_EQ(kWrongNodeType, target.GetSize());
}

TEST_F(EquationTest, IntervalBeliefsMatchTheIntervals) {
    auto* value = dynamic_cast<KVR_valEqEvaluation*>(net.GetNode(x)->GetValue());
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(kWrongNodeType, value->SetDiscBeliefs({0.5, 0.5}));
    Halve(x);
    EXPECT_EQ(kOutOfRange, value->SetDiscBeliefs({0.2, 0.3, 0.5}));
    // A sample is put in so that the next call can show that interval beliefs replace it; with no
    // samples left, mean and deviation read -1.
    value->AddSample(1.0);
    EXPECT_EQ(0, value->SetDiscBeliefs({0.25, 0.75}));
    EXPECT_EQ((std::vector<double>{0.25, 0.75}), value->GetIntervalBeliefs());
    EXPECT_TRUE(value->GetSamples().empty());
    EXPECT_EQ(-1.0, value->GetMean());
    EXPECT_EQ(-1.0, value->GetDeviation());
    EXPECT_NE(0, value->GetValueFlags() & KVR_nodeValue::kValid);
    // The value of s has the same class, but the node has no intervals, so even a single belief is
    // refused.
    auto* scc = dynamic_cast<KVR_valEqEvaluation*>(net.GetNode(s)->GetValue());
    EXPECT_EQ(kWrongNodeType, scc->SetDiscBeliefs({1.0}));
}

}  // namespace
}  // namespace vorne_test
