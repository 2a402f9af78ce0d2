/*
 * Drives the loader from end to end with tables of small documents. A Row holds a document body,
 * the status the read must return, the log lines it must leave and, optionally, a function that
 * looks at the network afterwards. SuccessRows, FailureRows and WarningRows build the tables, and
 * the parameterized test wraps a body with Doc, writes it to a scratch file, reads it into a fresh
 * network and compares the outcome with the row. The helpers before the tables keep the documents
 * short and copy the library's arrays into vectors that are easy to compare and print.
 */
#include "formats/xml/xkvr/xkvr_loader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/network.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/records/user_properties.h"
#include "core/temporal/dynamic_extension.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/equation/equation.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/mau/mau.h"
#include "definitions/tables/cpt.h"
#include "expressions/expression.h"
#include "formats/format_table.h"
#include "tests/support/log_watch.h"
#include "tests/support/network_queries.h"
#include "tests/support/scratch_file.h"

using vorne_test::OutcomesOf;
using vorne_test::ParentsOf;
using vorne_test::TableOf;

namespace {

// A document of the format: the declaration and a root holding body. A body that is a whole
// document already (it starts with the declaration) is taken as it is.
std::string Doc(const std::string& body) {
    // rfind with position 0 can match only at the start, so this is a prefix test. Rows use it
    // when they need a root tag of their own, with another version or with settings on it.
    if (body.rfind("<?xml", 0) == 0) return body;
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<vorne version=\"1.0\" id=\"Net\">\n" +
           body + "</vorne>\n";
}

// Replaces each occurrence of from, which must not be empty.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. kPlate needs that: it replaces "A" by a text
    // that begins with "A" again, and a search from the same place would find it without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The id must name a node the network already holds, so a check of a failed read may ask only for
// nodes that were built before the failure.
KVR_nodeDefinition& Definition(KVR_network& net, const char* id) {
    return *net.GetNode(net.FindNode(id))->GetDefinition();
}


std::vector<double> Items(KVR_network& net, const char* id) {
    // Starts as null so that a definition that hands out no array gives an empty vector. The
    // numbers are copied, and the result does not depend on the network any more.
    KVR_doubleArray* items = nullptr;
    Definition(net, id).GetDefinitionItems(&items);
    return items ? std::vector<double>(items->Items(), items->Items() + items->NumItems())
                 : std::vector<double>{};
}

template <class Array>
auto Values(const Array& a) {
    // The element type of a[0] may be a const reference; decay strips both parts, giving a vector
    // of double or int that owns its numbers.
    return std::vector<std::decay_t<decltype(a[0])>>(a.Items(), a.Items() + a.NumItems());
}

// Parents are handles, in the order the network keeps them. Ordinary and cost arcs are asked for
// separately, so the cost row passes kCostArc.
std::vector<int> Parents(KVR_network& net, const char* id, int kind = KVR_network::kNormalArc) {
    return Values(*net.GetParents(net.FindNode(id), kind));
}

std::vector<std::string> Texts(const KVR_mau& mau) {
    std::vector<std::string> texts;
    const KVR_mau::ExpressionTable* table = mau.GetExpressions();
    // The table is tested before its cell count, so a definition without expressions gives an
    // empty vector.
    for (int i = 0; table && i < table->GetNumberOfCells(); ++i) {
        texts.emplace_back();
        KVR_ExpressionToStringSigned(*table->GetCell(i), texts.back());
    }
    return texts;
}

// One document with what reading it must give. The last two members have defaults, so a row may
// end after the log. The name also becomes part of the test's name, where gtest wants letters,
// digits and underscores, and no two alike in one table.
struct Row {
    const char* name;
    std::string body;
    // Status that ReadFile must return: in these rows an error in the document gives
    // kFileIoFailed, while unknown content that is merely skipped gives kNoError.
    int answer;
    // The new log entries, "$F" standing for the file's path.
    std::vector<std::string> log;
    // Run after the read, also after a failed one, to see what was left in the network. Null means
    // that answer and log say enough.
    std::function<void(KVR_network&)> check = nullptr;
    // Only the qkvr row changes it.
    const char* extension = "xkvr";
};

// A node A with two outcomes, the element alone and in a nodes element.
const std::string kCoinNode =
    "<cpt id=\"A\"><state id=\"a0\"/><state id=\"a1\"/>"
    "<probabilities>0.5 0.5</probabilities></cpt>\n";
const std::string kCoin = "<nodes>" + kCoinNode + "</nodes>\n";
// A decision and two utility nodes over it, the parents of the multi-attribute rows.
const std::string kUtilities =
    "<decision id=\"D\"><state id=\"go\"/><state id=\"stay\"/></decision>\n"
    "<utility id=\"U1\"><parents>D</parents><utilities>1 2</utilities></utility>\n"
    "<utility id=\"U2\"><parents>D</parents><utilities>3 4</utilities></utility>\n";
// The same as a plate node.
const std::string kPlate =
    "<nodes>" + Replace(kCoinNode, "\"A\"", "\"A\" dynamic=\"plate\"") + "</nodes>\n";

// Documents that must read without a word in the log. Besides the plain cases they pin down
// defaults, the order of parents and numbers, and input that is tolerated: surplus weights, a
// repeated property, or a slice count of 0, which the network does not take over and which leaves
// it at 10.
std::vector<Row> SuccessRows() {
    return {
        {"RootSettingsAndDefaults",
         "<?xml version=\"1.0\"?>\n<vorne version=\"1\" id=\"Plain\" numsamples=\"77\" "
         "discsamples=\"55\" discavoidzero=\"false\"/>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // The root tag holds the settings and closes itself, and version 1 without a decimal
             // part is accepted.
             EXPECT_STREQ(net.Header()->GetId(), "Plain");
             EXPECT_EQ(net.GetNumSamples(), 77);
             EXPECT_EQ(net.GetDiscSamples(), 55);
             // The XML boolean false arrives as the integer 0; when the attribute is absent the
             // setting is 1, as the next row shows.
             EXPECT_EQ(net.GetDiscAvoidZero(), 0);
             EXPECT_EQ(net.GetNumberOfNodes(), 0);
         }},
        {"AbsentSettingsTakeTheirDefaults",
         "",
         kNoError,
         {},
         [](KVR_network& net) {
             // The body is empty, so these are the values for a root tag without the three
             // attributes.
             EXPECT_EQ(net.GetNumSamples(), 1000);
             EXPECT_EQ(net.GetDiscSamples(), 10000);
             EXPECT_EQ(net.GetDiscAvoidZero(), 1);
         }},
        {"ARepeatedPropertyNameMovesToTheEnd",
         "<properties><property id=\"note\">early</property>"
         "<property id=\"other\">x</property><property id=\"note\">late</property></properties>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             KVR_userProperties& p = net.GetUserProperties();
             // ASSERT leaves only this function, before the indexed calls that need two
             // properties; the test body around it goes on.
             ASSERT_EQ(p.GetNumberOfProperties(), 2);
             // note was first in the document, but with its second value it goes behind other,
             // which moves up to index 0, and the text early is gone.
             EXPECT_STREQ(p.GetPropertyName(0), "other");
             EXPECT_STREQ(p.GetPropertyName(1), "note");
             EXPECT_STREQ(p.GetPropertyValue(1), "late");
         }},
        {"EscapesInAPropertyValue",
         "<properties><property id=\"note\">a\\tb\\\\c\\nd</property></properties>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // The C++ literal doubles the backslashes: the file holds backslash t, two
             // backslashes and backslash n, which are read as a tab, one backslash and a line
             // feed.
             EXPECT_STREQ(net.GetUserProperties().GetPropertyValue(0), "a\tb\\c\nd");
         }},
        {"CptWithTwoParentsInParentOrder",
         "<nodes>\n"
         "<cpt id=\"A\"><state id=\"a0\"/><state id=\"a1\"/><probabilities>0.5 0.5"
         "</probabilities></cpt>\n"
         "<cpt id=\"B\"><state id=\"b0\"/><state id=\"b1\"/><state id=\"b2\"/>"
         "<probabilities>0.2 0.3 0.5</probabilities></cpt>\n"
         "<cpt id=\"C\" target=\"true\" diagtype=\"observation\" ranked=\"true\" "
         "mandatory=\"true\"><parents>A B</parents>"
         "<state id=\"yes\" label=\"Broken\" fault=\"true\"/><state id=\"no\" default=\"true\"/>"
         "<probabilities>0.1 0.9 0.2 0.8 0.3 0.7 0.4 0.6 0.5 0.5 0.6 0.4</probabilities>"
         "<property id=\"unit\">kg</property></cpt>\n"
         "</nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             const int a = net.FindNode("A"), b = net.FindNode("B"), c = net.FindNode("C");
             EXPECT_EQ(Parents(net, "C"), (std::vector<int>{a, b}));
             auto& cpt = static_cast<KVR_cpt&>(Definition(net, "C"));
             // The table's own list of dimensions must name the parents in the same order as the
             // arcs.
             EXPECT_EQ(Values(cpt.GetDimensionParents()), (std::vector<int>{a, b}));
             // A has 2 outcomes, B 3 and C 2, so the table needs 2 * 3 * 2 = 12 numbers, one pair
             // for each combination of parent outcomes. They are kept in document order.
             EXPECT_EQ(Items(net, "C"), (std::vector<double>{0.1, 0.9, 0.2, 0.8, 0.3, 0.7, 0.4, 0.6,
                                                             0.5, 0.5, 0.6, 0.4}));
             EXPECT_EQ(OutcomesOf(net, "C"), (std::vector<std::string>{"yes", "no"}));
             EXPECT_TRUE(net.IsTarget(c));
             KVR_extraDefinition* extra = net.GetNode(c)->GetExtraDefinition();
             // The diagnosis type is stored as its code: observation is 1. A node without the
             // attribute gets 2, the code of auxiliary, as the last line of this check expects for
             // A.
             EXPECT_EQ(extra->troubleType, 1);
             EXPECT_EQ(extra->ranked, 1);
             EXPECT_EQ(extra->mandatory, 1);
             // The default attribute stands on the state no, index 1, and it sets two fields: the
             // index of the default outcome and the setAsDefault flag.
             EXPECT_EQ(extra->GetDefaultOutcome(), 1);
             EXPECT_EQ(extra->setAsDefault, 1);
             // Fault flags go by outcome index: yes, index 0, has one and no, index 1, has none.
             EXPECT_EQ(extra->IsFaultState(0), 1);
             EXPECT_EQ(extra->IsFaultState(1), 0);
             EXPECT_STREQ(extra->GetFaultLabels()[0], "Broken");
             KVR_userProperties& p = net.GetNode(c)->GetInfo()->GetUserProperties();
             EXPECT_STREQ(p.GetPropertyValue(p.FindProperty("unit")), "kg");
             // No fault flag of C reaches the node after it.
             EXPECT_EQ(net.GetNode(a)->GetExtraDefinition()->troubleType, 2);
         }},
        {"DecisionGetsItsStatesInDocumentOrderAndTheNextNodeNoFaults",
         "<nodes><decision id=\"D\"><state id=\"s\" fault=\"true\"/><state id=\"m\"/>"
         "<state id=\"l\"/></decision><decision id=\"E\"><state id=\"x\"/><state id=\"y\"/>"
         "</decision></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // The states are not sorted on the way in; sorted, they would be l, m, s.
             EXPECT_EQ(OutcomesOf(net, "D"), (std::vector<std::string>{"s", "m", "l"}));
             KVR_extraDefinition* e = net.GetNode(net.FindNode("E"))->GetExtraDefinition();
             // D has a fault flag at index 0. If the loader carried its flags from one node over
             // to the next, E's first outcome would come out as a fault too.
             EXPECT_EQ(e->IsFaultState(0), 0);
             EXPECT_EQ(e->IsFaultState(1), 0);
         }},
        {"DeterministicColumnsNameOutcomes",
         "<nodes><cpt id=\"P\"><state id=\"p0\"/><state id=\"p1\"/><state id=\"p2\"/>"
         "<probabilities>0.2 0.3 0.5</probabilities></cpt>\n"
         "<deterministic id=\"T\"><state id=\"a\"/><state id=\"b\"/><parents>P</parents>"
         "<resultingstates>b a b</resultingstates></deterministic></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // P has three outcomes, so T has three columns of two numbers. Each name puts a 1 at
             // its outcome: b gives 0 1, a gives 1 0 and b gives 0 1 again.
             EXPECT_EQ(Items(net, "T"), (std::vector<double>{0, 1, 1, 0, 0, 1}));
         }},
        {"UtilityTable",
         "<nodes><decision id=\"D\"><state id=\"go\"/><state id=\"stay\"/></decision>"
         "<utility id=\"U\"><parents>D</parents><utilities>10 -5</utilities></utility>"
         "</nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // One number per outcome of D, with go first. The utility node itself lists no
             // states, and its numbers may be negative.
             EXPECT_EQ(Items(net, "U"), (std::vector<double>{10, -5}));
         }},
        {"MauWeightsInTableOrderSurplusDroppedMissingKept",
         "<nodes>" + kUtilities +
             "<mau id=\"M\"><parents>D U1 U2</parents><weights>0.5 1.5 2 3</weights></mau>\n"
             "<mau id=\"Surplus\"><parents>U1 U2</parents><weights>7 8 9</weights></mau>\n"
             "<mau id=\"Short\"><parents>U1 U2</parents><weights>4</weights></mau></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             EXPECT_EQ(Parents(net, "M"), (std::vector<int>{net.FindNode("D"), net.FindNode("U1"),
                                                            net.FindNode("U2")}));
             // The decision's dimension first, then one weight per utility parent.
             EXPECT_EQ(Items(net, "M"), (std::vector<double>{0.5, 1.5, 2, 3}));
             // Two utility parents take two weights, so the 9 has no place and is dropped without
             // an error.
             EXPECT_EQ(Items(net, "Surplus"), (std::vector<double>{7, 8}));
             // Only the first weight is given; the second stays at 1.
             EXPECT_EQ(Items(net, "Short"), (std::vector<double>{4, 1}));
         }},
        {"MauxOneExpressionPerDecisionOutcome",
         "<nodes>" + kUtilities +
             "<maux id=\"X\"><parents>D U2</parents><expression>U2*2</expression>"
             "<expression> U1 + U2 </expression></maux></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // mau and maux elements build the same class. A maux is given expressions where a mau
             // is given weights, and Texts turns them back into strings.
             auto& x = static_cast<KVR_mau&>(Definition(net, "X"));
             // The first cell is the decision's first outcome; the cells are simplified.
             EXPECT_EQ(Texts(x), (std::vector<std::string>{"2*U2", "U1+U2"}));
             // The utility parents are the nodes the expressions name, in byte order.
             EXPECT_EQ(Values(x.GetUtilityParents()),
                       (std::vector<int>{net.FindNode("U1"), net.FindNode("U2")}));
             // No expression names D; it comes from the parents element, and its two outcomes are
             // the reason why two expressions are wanted.
             EXPECT_EQ(Values(x.GetDecisionParents()), (std::vector<int>{net.FindNode("D")}));
         }},
        {"EquationsWithBoundsIntervalsAndTheirOwnParents",
         "<nodes><equation id=\"X\"><definition>X=Normal(0,1)</definition></equation>\n"
         "<equation id=\"Y\"><parents>X</parents><definition lower=\"0\" upper=\"10\">"
         "Y=2*X+1</definition><discretization><interval id=\"low\" upper=\"5\"/>"
         "<interval id=\"high\" upper=\"7\"/></discretization></equation>\n"
         "<equation id=\"Z\"><parents>X</parents><definition>Z=Y-1</definition></equation>"
         "</nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // X gives no lower or upper attribute, so its bounds are the defaults, -1 and 1.
             auto& x = static_cast<KVR_equation&>(Definition(net, "X"));
             EXPECT_EQ(x.GetLowerBound(), -1.0);
             EXPECT_EQ(x.GetUpperBound(), 1.0);
             EXPECT_TRUE(x.GetDiscIntervals().empty());
             auto& y = static_cast<KVR_equation&>(Definition(net, "Y"));
             std::string text;
             // WriteText turns the parsed equation back into text, so the comparison covers the
             // parsed form and not only the string that was read.
             y.GetEquation().WriteText(text);
             EXPECT_EQ(text, "Y=2*X+1");
             EXPECT_EQ(y.GetLowerBound(), 0.0);
             EXPECT_EQ(y.GetUpperBound(), 10.0);
             ASSERT_EQ(y.GetDiscIntervals().size(), 2u);
             EXPECT_EQ(y.GetDiscIntervals()[0].id, "low");
             EXPECT_EQ(y.GetDiscIntervals()[0].upperBound, 5.0);
             // The last interval ends at the node's upper bound.
             EXPECT_EQ(y.GetDiscIntervals()[1].id, "high");
             // The document says 7 here, which gives way to the 10 from the definition's upper
             // attribute.
             EXPECT_EQ(y.GetDiscIntervals()[1].upperBound, 10.0);
             // For Y the equation and the parents element agree on X, whereas Z lists X but has an
             // equation that names Y.
             EXPECT_EQ(Parents(net, "Y"), (std::vector<int>{net.FindNode("X")}));
             // The equation decides the parents, whatever the parents element said.
             EXPECT_EQ(Parents(net, "Z"), (std::vector<int>{net.FindNode("Y")}));
         }},
        {"NoisyMaxStrengthsAreTheInverseOrdering",
         "<nodes><cpt id=\"P\"><state id=\"p0\"/><state id=\"p1\"/><state id=\"p2\"/>"
         "<probabilities>0.2 0.3 0.5</probabilities></cpt>\n"
         "<noisymax id=\"M\"><state id=\"on\"/><state id=\"off\"/><parents>P</parents>"
         "<strengths>1 2 0</strengths>"
         "<parameters>0.9 0.1 0.5 0.5 0 1 0.2 0.8</parameters></noisymax>\n"
         "<noisymax id=\"Leak\"><state id=\"on\"/><state id=\"off\"/>"
         "<parameters>0.3 0.7</parameters></noisymax></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             auto& m = static_cast<KVR_noisyMAX&>(Definition(net, "M"));
             // What the file has as value v at place i is stored as value i at place v. From 1 2
             // 0, the 1 at place 0 gives a 0 at place 1, the 2 at place 1 gives a 1 at place 2,
             // and the 0 at place 2 gives a 2 at place 0: 2 0 1.
             EXPECT_EQ(Values(*m.GetParentOutcomeStrengths(0)), (std::vector<int>{2, 0, 1}));
             // Two numbers for each of P's three outcomes and two more that belong to no parent: 3
             // * 2 + 2 = 8. The row NoisyMaxParameterCount expects this same count in its message.
             EXPECT_EQ(Values(m.GetParameters()->GetItems()),
                       (std::vector<double>{0.9, 0.1, 0.5, 0.5, 0, 1, 0.2, 0.8}));
             auto& leak = static_cast<KVR_noisyMAX&>(Definition(net, "Leak"));
             // Without parents only the two numbers that belong to no parent remain.
             EXPECT_EQ(Values(leak.GetParameters()->GetItems()), (std::vector<double>{0.3, 0.7}));
         }},
        {"NoisyAdderDistinguishedStatesWeightsAndFunction",
         "<nodes><cpt id=\"P\"><state id=\"p0\"/><state id=\"p1\"/>"
         "<probabilities>0.5 0.5</probabilities></cpt>\n"
         "<noisyadder id=\"N\" function=\"singlefault\"><state id=\"on\"/><state id=\"off\"/>"
         "<parents>P</parents><dstates>0 1</dstates><weights>1 0.5</weights>"
         "<parameters>0.7 0.3 1 0 0.1 0.9</parameters></noisyadder></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // The first entry of dstates is the node's own state and the rest follow the parents:
             // 0 for N, then 1 for P.
             auto& n = static_cast<KVR_noisyAdder&>(Definition(net, "N"));
             EXPECT_EQ(n.GetDistinguishedState(), 0);
             EXPECT_EQ(Values(n.GetDistinguishedStates()), (std::vector<int>{1}));
             // Weights also number one more than the parents, so one parent takes two.
             EXPECT_EQ(Values(n.GetWeights()), (std::vector<double>{1, 0.5}));
             // P has two outcomes, which makes 2 * 2 + 2 = 6 numbers, taken over in document
             // order.
             EXPECT_EQ(Values(n.GetParameters()->GetItems()),
                       (std::vector<double>{0.7, 0.3, 1, 0, 0.1, 0.9}));
             EXPECT_EQ(n.GetFunction(), KVR_noisyAdder::kSingleFault);
         }},
        {"CastAndDeMorganGates",
         "<nodes><cast id=\"A\"><baseline>0.3</baseline><pweights>9</pweights></cast>\n"
         "<cast id=\"B\"><parents>A</parents><baseline> 0.5</baseline>"
         "<pweights>0.4</pweights><nweights>-0.2</nweights></cast>\n"
         "<demorgan id=\"D1\"><priorbelief>0.2</priorbelief></demorgan>"
         "<demorgan id=\"D2\"><priorbelief>0.1</priorbelief></demorgan>\n"
         "<demorgan id=\"G\"><parents>D1 D2</parents><priorbelief>0.05</priorbelief>"
         "<weights>0.9 0.8</weights><types>inhibitor barrier</types></demorgan></nodes>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             auto& a = static_cast<KVR_cast&>(Definition(net, "A"));
             // A has no parents, so its pweights have nothing to apply to; the read still succeeds
             // with nothing logged.
             EXPECT_EQ(a.GetBaseline(), 0.3);
             auto& b = static_cast<KVR_cast&>(Definition(net, "B"));
             // The leading blank in the baseline is skipped. A trailing one is an error, as the
             // row BaselineWithTrailingBlank shows.
             EXPECT_EQ(b.GetBaseline(), 0.5);
             EXPECT_EQ(Values(b.GetPositiveWeights()), (std::vector<double>{0.4}));
             // pweights and nweights are two lists with one number per parent each, and the sign
             // in nweights is kept as written.
             EXPECT_EQ(Values(b.GetNegativeWeights()), (std::vector<double>{-0.2}));
             auto& g = static_cast<KVR_demorgan&>(Definition(net, "G"));
             EXPECT_EQ(g.GetPriorBelief(), 0.05);
             EXPECT_EQ(Values(g.GetParentWeights()), (std::vector<double>{0.9, 0.8}));
             // inhibitor is code 0 and barrier code 3, in the order of the parents D1 and D2.
             EXPECT_EQ(Values(g.GetParentTypes()), (std::vector<int>{0, 3}));
         }},
        {"CostsWithNotAvailableItems",
         "<nodes><cpt id=\"X\"><state id=\"x0\"/><state id=\"x1\"/><state id=\"x2\"/>"
         "<probabilities>0.2 0.3 0.5</probabilities></cpt>\n" +
             kCoinNode +
             "</nodes>\n<observationcost><node id=\"A\"><parents>X</parents>"
             "<cost>1 n/a 3</cost></node></observationcost>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // X becomes a parent of A by a cost arc, which has to be asked for by its kind.
             EXPECT_EQ(Parents(net, "A", KVR_network::kCostArc),
                       (std::vector<int>{net.FindNode("X")}));
             const KVR_Dmatrix& costs = net.GetNode(net.FindNode("A"))->GetCost()->GetCosts();
             // The number of costs follows the cost parent X with its three outcomes, not A with
             // its two. The n/a item is stored as the marker 4 * DBL_MIN, so it must be compared
             // with exactly that value.
             EXPECT_EQ(Values(costs.GetItems()), (std::vector<double>{1, 4 * DBL_MIN, 3}));
         }},
        {"CasesWithOrdinaryTemporalAndContinuousEvidence",
         "<nodes><cpt id=\"N\"><state id=\"n0\"/><state id=\"n1\"/>"
         "<probabilities>0.5 0.5</probabilities></cpt>\n"
         "<cpt id=\"P\" dynamic=\"plate\"><state id=\"a\"/><state id=\"b\"/>"
         "<probabilities>0.5 0.5</probabilities></cpt>\n"
         "<equation id=\"E\"><definition>E=1</definition></equation></nodes>\n"
         "<cases><case name=\"c1\" category=\"cat\" created=\"4102444800123\" modified=\"-5\">"
         "<description>first\\tcase</description>"
         "<evidence node=\"N\" state=\"n1\"/><evidence node=\"P\" state=\"a\" slice=\"2\"/>"
         "<evidence node=\"E\" state=\"2.5\"/><target node=\"N\"/></case>\n"
         "<case name=\"c2\" created=\"12abc\"><evidence node=\"P\" state=\"b\"/></case></cases>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             ASSERT_EQ(net.GetNumberOfCases(), 2);
             KVR_evidenceCase* c = net.GetCase(0);
             EXPECT_STREQ(c->GetCategory(), "cat");
             EXPECT_STREQ(c->GetDescription(), "first\tcase");
             // Times need 64 bits: this one does not fit a 32-bit int. The negative one below is
             // accepted too.
             EXPECT_EQ(c->GetCreated(), 4102444800123LL);
             EXPECT_EQ(c->GetModified(), -5);
             // The -1 would show if the first call left the variables untouched.
             int node = -1, outcome = -1;
             double value = 0;
             KVR_evidenceCase::SlicePairs pairs;
             // Evidence keeps document order, and the three entries are of three kinds, so each is
             // fetched with the matching call: ordinary for N, temporal for P and continuous for
             // E.
             ASSERT_EQ(c->GetNumberOfEvidence(), 3);
             c->GetEvidence(0, node, outcome);
             EXPECT_EQ(node, net.FindNode("N"));
             EXPECT_EQ(outcome, 1);
             c->GetTemporalEvidence(1, node, pairs);
             EXPECT_EQ(node, net.FindNode("P"));
             // One pair of slice and outcome index: slice 2, and a is outcome 0.
             EXPECT_EQ(pairs, (KVR_evidenceCase::SlicePairs{{2, 0}}));
             c->GetContinuousEvidence(2, node, value);
             EXPECT_EQ(node, net.FindNode("E"));
             // E is an equation node, so the state attribute of its evidence is read as a number
             // and not as the name of an outcome.
             EXPECT_EQ(value, 2.5);
             EXPECT_EQ(c->GetTarget(0), net.FindNode("N"));
             // Without a slice the evidence of a plate node is ordinary evidence.
             KVR_evidenceCase* d = net.GetCase(1);
             // Reading the time stops where the number ends, so 12abc gives 12. Text that does not
             // begin with a number is refused, as the row CaseTimeNoNumber shows with abc.
             EXPECT_EQ(d->GetCreated(), 12);
             d->GetEvidence(0, node, outcome);
             // b is outcome 1. The same node P had temporal evidence in the first case because of
             // the slice attribute there.
             EXPECT_EQ(outcome, 1);
         }},
        {"TemporalResultingStatesNameThePlateNodesOutcomes",
         "<nodes><deterministic id=\"D\" dynamic=\"plate\"><state id=\"d0\"/><state id=\"d1\"/>"
         "<resultingstates>d0</resultingstates></deterministic></nodes>\n"
         "<dynamic numslices=\"2\"><deterministic id=\"D\" order=\"1\"><parents>D</parents>"
         "<resultingstates>d1 d0</resultingstates></deterministic></dynamic>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // D appears twice: under nodes with its ordinary table, and under dynamic with the
             // table for order 1, which is reached through the network's dynamic extension.
             const int d = net.FindNode("D");
             KVR_nodeDefinition* table = net.GetDynamicExtension()->GetTemporalDefinition(d, 1);
             ASSERT_NE(nullptr, table);
             KVR_doubleArray* items = nullptr;
             ASSERT_EQ(table->GetDefinitionItems(&items), kNoError);
             // D is its own temporal parent, so there is one column per outcome of D: d1 gives 0 1
             // and d0 gives 1 0.
             EXPECT_EQ(Values(*items), (std::vector<double>{0, 1, 1, 0}));
         }},
        {"EpisParameters",
         "<algparams><epis proplen=\"7\" numstates1=\"2\" numstates2=\"3\" numstates3=\"4\" "
         "eps1=\"0.5\" eps2=\"0.25\" eps3=\"0.125\" eps4=\"9\"/></algparams>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // The attributes go to the fields of the same name. The eight values all differ, so a
             // mix-up of two fields would show.
             KVR_episParams p;
             p.proplen = 7, p.numstates1 = 2, p.numstates2 = 3, p.numstates3 = 4;
             p.eps1 = 0.5, p.eps2 = 0.25, p.eps3 = 0.125, p.eps4 = 9;
             EXPECT_TRUE(net.GetEpisParams() == p);
         }},
        {"SliceCountGoesToTheNetwork",
         "<dynamic numslices=\"3\"/>\n",
         kNoError,
         {},
         [](KVR_network& net) { EXPECT_EQ(net.GetNumberOfSlices(), 3); }},
        {"ZeroSlicesAreAcceptedAndRefusedByTheNetwork",
         "<dynamic numslices=\"0\"/>\n",
         kNoError,
         {},
         [](KVR_network& net) { EXPECT_EQ(net.GetNumberOfSlices(), 10); }},
        {"QkvrReadsByItsExtension",
         kCoin,
         kNoError,
         {},
         [](KVR_network& net) {
             // A qkvr file has the same content as an xkvr one; the row differs from an ordinary
             // document by its extension alone.
             EXPECT_EQ(OutcomesOf(net, "A"), (std::vector<std::string>{"a0", "a1"}));
         },
         "qkvr"},
    };
}

// Every message of the reader's failure tables, each with the position the layer gives it.
std::vector<Row> FailureRows() {
    const std::string cast = "<nodes><cast id=\"G\"><baseline>0.5</baseline></cast>\n";
    const std::string gates =
        "<nodes><demorgan id=\"D1\"><priorbelief>0.2</priorbelief></demorgan>"
        "<demorgan id=\"D2\"><priorbelief>0.2</priorbelief></demorgan>\n";
    // P's three outcomes fix the counts that the rows get wrong: three strengths, three resulting
    // states and 3 * 2 + 2 = 8 noisymax parameters for a node with two outcomes.
    const std::string three =
        "<nodes><cpt id=\"P\"><state id=\"p0\"/><state id=\"p1\"/>"
        "<state id=\"p2\"/><probabilities>0.2 0.3 0.5</probabilities></cpt>\n";
    // Stops inside the noisyadder element; a row adds the lists and the closing tags. With one
    // parent, dstates and weights take two entries each.
    const std::string adder = "<nodes>" + kCoinNode +
                              "<noisyadder id=\"N\"><state id=\"on\"/><state id=\"off\"/>"
                              "<parents>A</parents>";
    // Positions show when a check is made. A faulty attribute is reported at the start tag, a list
    // that cannot be read at the end tag of its element, and a list the definition refuses at the
    // end tag of the node. With 0.5 0.5x in kCoin the probabilities end at column 74; with 1 the
    // text is valid but too short, and the report comes at 83, where the cpt ends. When a required
    // list is absent, the setter's message may come before the one about the missing element.
    return {
        {"VersionAboveOne",
         "<?xml version=\"1.0\"?>\n<vorne version=\"1.01\" id=\"X\"/>\n",
         kFileIoFailed,
         {"-103 Error at 2, 0 while loading $F: Invalid version number '1.01', expected 1.0\nThe "
          "file was written by a newer release of callvorne; a newer release of the library reads "
          "it."}},
        {"MissingRequiredAttribute",
         "<nodes><cpt><state id=\"s\"/></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 7 while loading $F: Required attribute 'id' not found in element "
          "'cpt'"}},
        {"BooleanInCapitals",
         "<nodes><cpt id=\"A\" target=\"TRUE\"/></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 7 while loading $F: 'true' or 'false' expected as value of boolean "
          "attribute 'target'"}},
        {"DuplicatedNodeIdentifier",
         "<nodes>" + kCoinNode + kCoinNode + "</nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 0 while loading $F: Duplicated node identifier: 'A'"}},
        {"UnknownDiagnosisType",
         "<nodes><cpt id=\"A\" diagtype=\"fault\"/></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 7 while loading $F: Unknown diagnosis node type: 'fault'"}},
        {"UnknownDynamicType",
         "<nodes><cpt id=\"A\" dynamic=\"later\"/></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 7 while loading $F: Unknown dynamic node type: 'later'"}},
        {"DuplicateStateIdentifier",
         "<nodes><cpt id=\"A\"><state id=\"s\"/><state id=\"s\"/></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 34 while loading $F: Duplicate state identifier: 's'"}},
        {"DuplicateDefaultState",
         "<nodes><cpt id=\"A\"><state id=\"s\" default=\"true\"/>"
         "<state id=\"t\" default=\"true\"/></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 49 while loading $F: Duplicate default state attribute at state: 't'"}},
        {"ParentDeclaredLater",
         "<nodes><cpt id=\"B\"><parents>A</parents></cpt>\n" + kCoinNode + "</nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 29 while loading $F: Node parent not found: : 'A'"}},
        {"DuplicateParent",
         "<nodes>" + kCoinNode + "<cpt id=\"B\"><parents>A A</parents></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 24 while loading $F: Duplicate parent: 'A'"}},
        {"NodeNamingItself",
         "<nodes><cpt id=\"B\"><parents>B</parents><state id=\"s\"/><state id=\"t\"/>"
         "<probabilities>0.5 0.5</probabilities></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 107 while loading $F: AddArc failed"}},
        {"OutcomesRefused",
         "<nodes><noisymax id=\"M\"><state id=\"on\"/></noisymax></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 40 while loading $F: SetNumberOfOutcomes failed"}},
        {"NetworkPropertyRefused",
         "<properties><property id=\"1p\">x</property></properties>\n",
         kFileIoFailed,
         {"-103 Error at 3, 31 while loading $F: Can't add networkproperty: '1p'"}},
        {"NodePropertyRefused",
         "<nodes><decision id=\"D\"><state id=\"s\"/><property id=\"1p\">x</property>"
         "</decision></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 58 while loading $F: Can't add node property: '1p'"}},
        {"DoubleListItem",
         Replace(kCoin, "0.5 0.5", "0.5 0.5x"),
         kFileIoFailed,
         {"-103 Error at 3, 74 while loading $F: Can't read list of doubles, failed at element 2"}},
        {"IntegerListItem",
         three + "<noisymax id=\"M\"><state id=\"on\"/><state id=\"off\"/>"
                 "<parents>P</parents><strengths>0 1.5 2</strengths></noisymax></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 81 while loading $F: Can't read list of integers, failed at element "
          "2"}},
        {"ProbabilityMissing",
         Replace(kCoin, "0.5 0.5", "1"),
         kFileIoFailed,
         {"-103 Error at 3, 83 while loading $F: SetProbabilities failed"}},
        {"ProbabilitiesAbsentReportTheSetterFirst",
         "<nodes><cpt id=\"A\"><state id=\"s\"/></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 34 while loading $F: SetProbabilities failed",
          "-103 Error at 3, 34 while loading $F: Required element 'probabilities' not present in "
          "element 'cpt'"}},
        {"UtilitiesRefused",
         "<nodes><utility id=\"U\"><utilities>1 2</utilities></utility></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 49 while loading $F: SetUtilities failed"}},
        {"ResultingStateCount",
         three + "<deterministic id=\"T\"><state id=\"a\"/><state id=\"b\"/><parents>P</parents>"
                 "<resultingstates>a b a b</resultingstates></deterministic></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 114 while loading $F: Invalid number of resulting states: 4, expected "
          "3"}},
        {"ResultingStateUnknownFirstInByteOrder",
         three + "<deterministic id=\"T\"><state id=\"a\"/><state id=\"b\"/><parents>P</parents>"
                 "<resultingstates>z a y</resultingstates></deterministic></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 112 while loading $F: Invalid resulting state: y"}},
        {"MauWeightsAbsentReportOnlyTheMissingElement",
         "<nodes>" + kUtilities + "<mau id=\"M\"><parents>U1</parents></mau></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 6, 33 while loading $F: Required element 'weights' not present in "
          "element 'mau'"}},
        {"ExpressionThatDoesNotParse",
         "<nodes>" + kUtilities + "<maux id=\"X\"><expression>U1*</expression></maux></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 6, 28 while loading $F: Invalid expression: Factor expected"}},
        {"ExpressionCountForTheDecisionOutcomes",
         "<nodes>" + kUtilities +
             "<maux id=\"X\"><parents>D</parents><expression>U1</expression></maux></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 6, 60 while loading $F: Invalid number of expressions: 1, expected 2"}},
        {"ExpressionsAbsentReportTheSetterFirst",
         "<nodes>" + kUtilities + "<maux id=\"X\"></maux></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 6, 13 while loading $F: Invalid number of expressions: 0, expected 1",
          "-103 Error at 6, 13 while loading $F: Required element 'expression' not present in "
          "element 'maux'"}},
        {"ExpressionNamingItsOwnNode",
         "<nodes>" + kUtilities + "<maux id=\"X\"><expression>X+U1</expression></maux></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 6, 42 while loading $F: SetExpressions failed: 'Invalid expression at "
          "index 0: self-references not allowed'"},
         [](KVR_network& net) {
             // X is in the network, but SetExpressions refuses an expression that names its own
             // node, and afterwards the definition has no expression table at all.
             EXPECT_EQ(static_cast<KVR_mau&>(Definition(net, "X")).GetExpressions(), nullptr);
         }},
        {"EquationThatDoesNotParse",
         "<nodes><equation id=\"E\"><definition>E=(1</definition></equation></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 40 while loading $F: Invalid expression: ')' expected"}},
        {"EquationNamingAnUnknownNode",
         "<nodes><equation id=\"E\"><definition>E=Q+1</definition></equation></nodes>\n",
         kFileIoFailed,
         {"-2 Unknown node identifier: Q",
          "-103 Error at 3, 54 while loading $F: SetEquation failed: 'Unknown node identifier: "
          "Q'"}},
        {"EquationAbsentLeavesTheDefinition",
         "<nodes><equation id=\"E\"><discretization><interval id=\"a\" upper=\"0\"/>"
         "<interval id=\"b\" upper=\"1\"/></discretization></equation></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 113 while loading $F: Required element 'definition' not present in "
          "element 'equation'"},
         [](KVR_network& net) {
             auto& e = static_cast<KVR_equation&>(Definition(net, "E"));
             // The two intervals from the document are not set when the definition element is
             // missing, although the node itself was created.
             EXPECT_TRUE(e.GetDiscIntervals().empty());
         }},
        {"SingleIntervalRefused",
         "<nodes><equation id=\"E\"><definition>E=0</definition><discretization>"
         "<interval id=\"all\" upper=\"1\"/></discretization></equation></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 115 while loading $F: SetDiscIntervals failed: ''"}},
        {"EquationParentThatIsNoEquation",
         "<nodes>" + kCoinNode +
             "<equation id=\"E\"><parents>A</parents><definition>E=1</definition></equation>"
             "</nodes>\n",
         kFileIoFailed,
         {"-2 Only KVR_equation or KVR_equationSCC can be the parents.",
          "-51 Arc rejected by child node", "-103 Error at 4, 65 while loading $F: AddArc failed"}},
        {"BaselineWithTrailingBlank",
         "<nodes><cast id=\"G\"><baseline>0.5 </baseline></cast></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 34 while loading $F: Can't read baseline"}},
        {"BaselineRefused",
         "<nodes><cast id=\"G\"><baseline>1.5</baseline></cast></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 44 while loading $F: SetBaseline failed"}},
        {"PositiveWeightsMissing",
         cast + "<cast id=\"H\"><parents>G</parents><baseline>0.5</baseline></cast></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 57 while loading $F: SetPositiveWeights failed"}},
        {"NegativeWeightsTooMany",
         cast + "<cast id=\"H\"><parents>G</parents><baseline>0.5</baseline>"
                "<pweights>1</pweights><nweights>1 2</nweights></cast></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 103 while loading $F: SetNegativeWeights failed"}},
        {"PriorBeliefNoNumber",
         "<nodes><demorgan id=\"D\"><priorbelief>abc</priorbelief></demorgan></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 40 while loading $F: Can't read prior belief"}},
        {"PriorBeliefRefused",
         "<nodes><demorgan id=\"D\"><priorbelief>2</priorbelief></demorgan></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 52 while loading $F: SetPriorBelief failed"}},
        {"GateWeightsTooFew",
         gates + "<demorgan id=\"G\"><parents>D1 D2</parents><priorbelief>0.1</priorbelief>"
                 "<weights>0.9</weights><types>cause cause</types></demorgan></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 119 while loading $F: SetParentWeights failed"}},
        {"GateTypesTooFew",
         gates + "<demorgan id=\"G\"><parents>D1 D2</parents><priorbelief>0.1</priorbelief>"
                 "<weights>0.9 0.8</weights><types>cause</types></demorgan></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 117 while loading $F: SetParentTypes failed"}},
        {"GateTypeUnknown",
         gates + "<demorgan id=\"G\"><parents>D1 D2</parents><priorbelief>0.1</priorbelief>"
                 "<types>cause gate</types></demorgan></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 88 while loading $F: Invalid parent type 'gate' at element 2"}},
        {"NoisyAdderFunctionUnknown",
         "<nodes><noisyadder id=\"N\" function=\"max\"><state id=\"on\"/></noisyadder></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 7 while loading $F: Invalid noisy adder function: 'max'"}},
        {"StrengthsTooShortTouchNothing",
         three + "<noisymax id=\"M\"><state id=\"on\"/><state id=\"off\"/><parents>P</parents>"
                 "<strengths>0 1</strengths><parameters>0.9 0.1 0.5 0.5 0 1 0.2 0.8</parameters>"
                 "</noisymax></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 148 while loading $F: SetParentOutcomeStrengths failed"}},
        {"StrengthOutOfRange",
         three + "<noisymax id=\"M\"><state id=\"on\"/><state id=\"off\"/><parents>P</parents>"
                 "<strengths>0 3 1</strengths></noisymax></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 98 while loading $F: SetParentOutcomeStrengths failed"}},
        {"NoisyMaxParameterCount",
         three + "<noisymax id=\"M\"><state id=\"on\"/><state id=\"off\"/><parents>P</parents>"
                 "<strengths>0 1 2</strengths><parameters>1 0</parameters></noisymax></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 126 while loading $F: Invalid weights vector size 2, expected 8"}},
        {"DistinguishedStateCount",
         adder + "<dstates>0</dstates></noisyadder></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 92 while loading $F: Size of distinguished state vector is invalid: 1, "
          "expected2"}},
        {"DistinguishedStateRefused",
         adder + "<dstates>5 0</dstates></noisyadder></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 94 while loading $F: SetDistinguishedState call fails"}},
        {"ParentDistinguishedStateRefused",
         adder + "<dstates>0 7</dstates></noisyadder></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 94 while loading $F: SetParentDistinguishedState call fails"}},
        {"NoisyAdderWeightCount",
         adder + "<dstates>0 1</dstates><weights>1</weights></noisyadder></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 4, 114 while loading $F: Invalid weights vector size 1, expected 2"}},
        {"EpisRefusedKeepsTheDefaults",
         "<algparams><epis proplen=\"5\" numstates1=\"5\" numstates2=\"8\" numstates3=\"20\" "
         "eps1=\"0.001\" eps2=\"0.01\" eps3=\"0\" eps4=\"0\"/></algparams>\n",
         kFileIoFailed,
         {"-103 Error at 3, 11 while loading $F: Invalid EPIS parameters"},
         [](KVR_network& net) { EXPECT_TRUE(net.GetEpisParams() == KVR_episParams()); }},
        {"CostForANodeDeclaredLater",
         "<observationcost><node id=\"A\"><cost>1</cost></node></observationcost>\n" + kCoin,
         kFileIoFailed,
         {"-103 Error at 3, 17 while loading $F: Invalid node identifier: 'A'"}},
        {"CostCountRefused",
         "<nodes>" + kCoinNode +
             "</nodes><observationcost><node id=\"A\"><cost>1 2</cost></node></observationcost>\n",
         kFileIoFailed,
         {"-103 Error at 4, 54 while loading $F: SetCosts failed"}},
        {"CostArcRefusedThenTheCostsStillGoIn",
         "<nodes>" + kCoinNode +
             "<utility id=\"U\"><utilities>0</utilities></utility></nodes>\n"
             "<observationcost><node id=\"A\"><parents>U</parents><cost>1 2</cost></node>"
             "</observationcost>\n",
         kFileIoFailed,
         {"-2 Arc cannot be added", "-103 Error at 5, 66 while loading $F: AddArc failed",
          "-103 Error at 5, 66 while loading $F: SetCosts failed"}},
        {"NegativeSliceCount",
         "<dynamic numslices=\"-1\"/>\n",
         kFileIoFailed,
         {"-103 Error at 3, 0 while loading $F: Invalid slice count: -1, non-negative integer "
          "expected"}},
        {"TemporalForANormalNode",
         kCoin + "<dynamic numslices=\"2\"><cpt id=\"A\" order=\"1\"><parents>A</parents>"
                 "<probabilities/></cpt></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 5, 23 while loading $F: Node is not part of temporal plate: 'A'"}},
        {"TemporalForAnUnknownNode",
         "<dynamic numslices=\"2\"><cpt id=\"Z\" order=\"1\"/></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 3, 23 while loading $F: Invalid node identifier: 'Z'"}},
        {"TemporalOrderZero",
         kPlate + "<dynamic numslices=\"2\"><cpt id=\"A\" order=\"0\"/></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 5, 23 while loading $F: Invalid temporal order: 0, positive value "
          "expected"}},
        {"TemporalParentsEmpty",
         kPlate + "<dynamic numslices=\"2\"><cpt id=\"A\" order=\"1\"><parents/>"
                  "<probabilities/></cpt></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 5, 71 while loading $F: No temporal parents specified"}},
        {"TemporalKindOfAnotherDefinition",
         kPlate + "<dynamic numslices=\"2\"><noisymax id=\"A\" order=\"1\"><parents>A</parents>"
                  "</noisymax></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 5, 70 while loading $F: Invalid temporal defintion type"}},
        {"TemporalArcOfOrderTwo",
         kPlate + "<dynamic numslices=\"2\"><cpt id=\"A\" order=\"2\"><parents>A</parents>"
                  "<probabilities>0.5 0.5 0.5 0.5</probabilities></cpt></dynamic>\n",
         kNoError,
         {},
         [](KVR_network& net) {
             // Unlike its neighbours this row reads without an error: an order of 2 is accepted
             // with a slice count of 2.
             int a = net.FindNode("A");
             KVR_dynamicExtension* extension = net.GetDynamicExtension();
             ASSERT_NE(nullptr, extension);
             // The arc runs from A to A, and its order, 2, comes from the order attribute and not
             // from the number of parents.
             EXPECT_TRUE(extension->HasTemporalArc(a, a, 2));
             KVR_nodeDefinition* table = extension->GetTemporalDefinition(a, 2);
             ASSERT_NE(nullptr, table);
             // Two outcomes of A for each of the two outcomes of its temporal parent, which is A
             // again: 2 * 2 = 4.
             EXPECT_EQ(4, table->GetDefinitionMatrixPointer()->GetNumberOfItems());
         }},
        {"TemporalParentThatIsNoPlateNode",
         "<nodes>" + Replace(kCoinNode, "\"A\"", "\"A\" dynamic=\"plate\"") +
             Replace(kCoinNode, "\"A\"", "\"N\"") +
             "</nodes>\n<dynamic numslices=\"2\"><cpt id=\"A\" order=\"1\"><parents>N</parents>"
             "<probabilities>0.5 0.5 0.5 0.5</probabilities></cpt></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 6, 111 while loading $F: AddTemporalArc failed"}},
        {"TemporalResultingStateOfNoOutcome",
         "<nodes><deterministic id=\"D\" dynamic=\"plate\"><state id=\"d0\"/><state id=\"d1\"/>"
         "<resultingstates>d0</resultingstates></deterministic></nodes>\n"
         "<dynamic numslices=\"2\"><deterministic id=\"D\" order=\"1\"><parents>D</parents>"
         "<resultingstates>d1 x</resultingstates></deterministic></dynamic>\n",
         kFileIoFailed,
         {"-103 Error at 4, 114 while loading $F: Invalid resulting state: x"}},
        {"DuplicateCaseName",
         "<cases><case name=\"c\"/><case name=\"c\"/></cases>\n",
         kFileIoFailed,
         {"-103 Error at 3, 23 while loading $F: Duplicate case name: 'c'"}},
        {"CaseTimeNoNumber",
         "<cases><case name=\"c\" created=\"abc\"/></cases>\n",
         kFileIoFailed,
         {"-103 Error at 3, 7 while loading $F: Integer value expected for attribute 'created'"}},
        {"EvidenceForAnUnknownNode",
         "<cases><case name=\"c\"><evidence node=\"A\" state=\"a0\"/></case></cases>\n" + kCoin,
         kFileIoFailed,
         {"-103 Error at 3, 22 while loading $F: Invalid node identifier: 'A'"}},
        {"EvidenceOfAUtilityNode",
         "<nodes><utility id=\"U\"><utilities>0</utilities></utility></nodes>\n"
         "<cases><case name=\"c\"><evidence node=\"U\" state=\"u\"/></case></cases>\n",
         kFileIoFailed,
         {"-103 Error at 4, 22 while loading $F: Invalid outcome identifier: 'u'"}},
        {"SecondEvidenceForANode",
         kCoin + "<cases><case name=\"c\"><evidence node=\"A\" state=\"a0\"/>"
                 "<evidence node=\"A\" state=\"a1\"/></case></cases>\n",
         kFileIoFailed,
         {"-103 Error at 5, 53 while loading $F: Evidence 'a1' of node 'A' cannot be added."}},
        {"TargetUnknown",
         "<cases><case name=\"c\"><target node=\"Q\"/></case></cases>\n",
         kFileIoFailed,
         {"-103 Error at 3, 22 while loading $F: Can't add target node: 'Q'"}},
        {"ContinuousEvidenceNoNumber",
         "<nodes><equation id=\"E\"><definition>E=1</definition></equation></nodes>\n"
         "<cases><case name=\"c\"><evidence node=\"E\" state=\"high\"/></case></cases>\n",
         kFileIoFailed,
         {"-103 Error at 4, 22 while loading $F: Floating point value expected for attribute "
          "'state'"}},
        {"FailureInTheThirdNodeKeepsWhatWasBuilt",
         "<nodes>" + kCoinNode + Replace(kCoinNode, "\"A\"", "\"B\"") +
             "<cpt id=\"C\"><parents>A Z</parents><state id=\"c\"/></cpt></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 5, 24 while loading $F: Node parent not found: : 'Z'"},
         [](KVR_network& net) {
             // C counts as well: it was already created when the name Z failed.
             EXPECT_EQ(net.GetNumberOfNodes(), 3);
             // B was complete before the failure and keeps its table; what was built is not rolled
             // back.
             EXPECT_EQ(Items(net, "B"), (std::vector<double>{0.5, 0.5}));
             EXPECT_GE(net.FindNode("C"), 0);
             // A is a valid name and stands before Z, but arcs are added only when the node's
             // element ends, and the read stopped earlier. NodeNamingItself shows the same order:
             // its AddArc fails at the closing cpt tag.
             EXPECT_EQ(Parents(net, "C"), std::vector<int>{});
         }},
        {"AReplacedIdentifierIsFoundOnlyUnderItsReplacement",
         "<nodes>" + Replace(kCoinNode, "\"A\"", "\"1A\"") +
             "<cpt id=\"B\"><parents>1A</parents></cpt></nodes>\n",
         kFileIoFailed,
         {"-30 Illegal identifier",
          "-103 Error at 4, 23 while loading $F: Node parent not found: : '1A'"},
         [](KVR_network& net) {
             // The same file naming the replacement reads.
             const std::string replacement = net.GetNode(net.GetFirstNode())->GetId();
             // The network does not accept 1A, logs -30 and gives the node another identifier. If
             // the two were equal, the second document would name the same parent as the first
             // one.
             ASSERT_NE(replacement, "1A");
             // The file gets another name than the row's own model file, and its document is
             // complete: B has two states and 2 * 2 = 4 probabilities for its one parent.
             const std::string path =
                 WriteScratch("again.xkvr", Doc("<nodes>" + Replace(kCoinNode, "\"A\"", "\"1A\"") +
                                                "<cpt id=\"B\"><parents>" + replacement +
                                                "</parents><state id=\"b\"/><state id=\"c\"/>"
                                                "<probabilities>1 0 0 1</probabilities></cpt>"
                                                "</nodes>\n"));
             // A new network, because the first one holds nodes already. The replacement has to
             // come out the same in it, or the parents element would name no node.
             KVR_network again;
             // Reading 1A again may log again. That does not disturb the row's expected log, since
             // the test takes the lines before it calls check.
             EXPECT_EQ(again.ReadFile(path.c_str(), kFormatByExtension, nullptr), kNoError);
             // The parent is looked up in again and not in net, as a handle belongs to the network
             // that gave it out.
             EXPECT_EQ(Parents(again, "B"),
                       (std::vector<int>{again.FindNode(replacement.c_str())}));
         }},
        {"NotWellFormedIsNoSyntaxError",
         "<nodes><cpt id=\"A\"></nodes>\n",
         kFileIoFailed,
         {"-103 Error at 3, 21 while loading $F: mismatched tag"}},
    };
}

// Documents with content the format does not know. They still answer kNoError, and after the
// separate warnings comes one closing line, however many there were: the first row has two
// warnings and one closing line.
std::vector<Row> WarningRows() {
    return {
        {"UnknownContentOfTheLayoutBlock",
         kCoin + "<extensions><marlo version=\"1.0\" name=\"\" colour=\"red\"><legend/>"
                 "</marlo></extensions>\n",
         kNoError,
         {"-100 Warning: Ignored unknown attribute 'colour' in 'marlo' at 5, 12 while loading $F",
          "-100 Warning: Ignored unknown element 'legend' at 5, 54 while loading $F",
          "-100 File contains unknown elements and/or attributes. They were skipped; a newer "
          "release of callvorne may read them."}},
        {"UnknownAttributeOfANode",
         Replace(kCoin, "\"A\"", "\"A\" colour=\"red\""),
         kNoError,
         {"-100 Warning: Ignored unknown attribute 'colour' in 'cpt' at 3, 7 while loading $F",
          "-100 File contains unknown elements and/or attributes. They were skipped; a newer "
          "release of callvorne may read them."}},
    };
}

// Rows print as their names when a row fails.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Needs no members: each row becomes a test of its own with its own network, so a failing row
// leaves the others alone.
class XkvrLoad : public ::testing::TestWithParam<Row> {};

TEST_P(XkvrLoad, AnswersLogsAndBuilds) {
    const Row& row = GetParam();
    // The extension goes into the file name because ReadFile is told below to choose the format by
    // it.
    const std::string path = WriteScratch(std::string("model.") + row.extension, Doc(row.body));
    KVR_network net;
    // Must stand before the read, so that the lines the read logs are among those it collects.
    LogWatch watch;
    // EXPECT and not ASSERT: after a wrong answer the log comparison and the check still run and
    // tell more about the cause.
    EXPECT_EQ(net.ReadFile(path.c_str(), kFormatByExtension, nullptr), row.answer);
    std::vector<std::string> expected;
    // The path is known only at run time, so the rows write $F for it.
    for (const std::string& line : row.log) expected.push_back(Replace(line, "$F", path));
    std::vector<std::string> got = watch.Lines();
    // The path is then turned back into $F on both sides, which keeps the scratch directory out of
    // the printed differences.
    for (std::string& line : got) line = Replace(line, path, "$F");
    for (std::string& line : expected) line = Replace(line, path, "$F");
    // Whole vectors are compared, so a line too many, one missing or two in the wrong order fails
    // the row.
    EXPECT_EQ(got, expected);
    // A row without a check holds an empty function, which tests as false; calling it would throw.
    if (row.check) row.check(net);
}

// Without a name function gtest would number the rows. With it a test is called, for example,
// Success/XkvrLoad.AnswersLogsAndBuilds/UtilityTable and can be filtered by that name.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// The first argument is a prefix that keeps the tests of the three tables apart.
INSTANTIATE_TEST_SUITE_P(Success, XkvrLoad, ::testing::ValuesIn(SuccessRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Failure, XkvrLoad, ::testing::ValuesIn(FailureRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Warning, XkvrLoad, ::testing::ValuesIn(WarningRows()), RowName);

}  // namespace
