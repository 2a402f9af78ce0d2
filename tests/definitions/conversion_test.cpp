// Type changes between the discrete definitions and the utility table, and conversions from
// the types whose classes stand elsewhere (equations, gates, hybrids), through stand-ins.
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "tests/definitions/fixture.h"

using namespace vorne_test;

namespace {

// A ready definition of any type code, standing in for a class this test does not need.
template <int Code>
class StandIn : public KVR_nodeDefinition {
  public:
    StandIn(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {}
    int GetType() const override { return Code; }
    const char* GetTypeName() const override { return "STANDIN"; }
};

}  // namespace

TEST_F(DefinitionsTest, UtilitiesBecomeTwoOutcomeColumns) {
    struct Case {
        std::vector<double> utilities;
        std::vector<double> columns;
    };
    const Case cases[] = {
        {{10, 20, 30}, {0, 1, 0.5, 0.5, 1, 0}},
        {{7, 7, 7}, {0, 1, 0, 1, 0, 1}},
        {{KVR_table::UnsetValue(), 0, 4}, {0.5, 0.5, 0, 1, 1, 0}},
    };
    for (const Case& k : cases) {
        int h = net.AddNode(8, nullptr);
        ASSERT_EQ(0, net.AddArc(b, h));
        ASSERT_EQ(0, Utility()->SetUtilities(Doubles({1, 2, 3, 4, 5, 6})));
        ASSERT_EQ(0, dynamic_cast<KVR_table*>(Def(h))->SetUtilities(Doubles(k.utilities)));
        Journal().clear();
        ASSERT_EQ(0, net.GetNode(h)->ChangeType(18));
        EXPECT_EQ((std::vector<std::string>{"State0", "State1"}), Names(Def(h)));
        ExpectCells(k.columns, TableOf(h));
        EXPECT_EQ((std::vector<int>{b}), Items(*net.GetParents(h)));
        EXPECT_EQ("OnNodeChanged" + Args(h, 256), Journal().front());
    }
}

TEST_F(DefinitionsTest, ConversionsBetweenTheTableTypes) {
    ASSERT_EQ(0, Cpt(c)->SetProbabilities(Doubles(
                     {0.1, 0.5, 0.4, 0.2, 0.2, 0.6, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.3, 0.3, 0.4})));

    // To a truth table and back: the ids and parents stay, the columns become one-hot.
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(20));
    EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2"}), Names(Def(c)));
    EXPECT_EQ((std::vector<double>{0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}),
              Cells(TableOf(c)));
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(18));
    EXPECT_EQ((std::vector<int>{2, 3, 3}), Dims(TableOf(c)));
    EXPECT_EQ(1.0, TableOf(c)[1]);
    Def(c)->CheckConsistency(1);
    EXPECT_TRUE(Def(c)->IsConsistent());

    // To a decision: the ids stay, the arcs into the node go; its child keeps its table.
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(17));
    EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2"}), Names(Def(c)));
    EXPECT_EQ(0, net.NumberOfParents(c));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Dims(TableOf(u)));

    // Back to a CPT: uniform; to a utility table: no outcomes, the child drops it.
    ASSERT_EQ(0, net.AddArc(a, c));
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(18));
    EXPECT_EQ(0, net.NumberOfParents(c));
    ExpectCells({1.0 / 3, 1.0 / 3, 1.0 / 3}, TableOf(c));
    ASSERT_EQ(0, net.AddArc(a, c));
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(8));
    EXPECT_EQ((std::vector<int>{a}), Items(*net.GetParents(c)));
    EXPECT_EQ((std::vector<double>{0, 0}), Cells(TableOf(c)));
    EXPECT_EQ((std::vector<int>{d}), Items(*net.GetParents(u)));
    EXPECT_EQ((std::vector<int>{2, 1}), Dims(TableOf(u)));

    // A utility table to a decision: two generated choices, the arcs stay.
    ASSERT_EQ(0, net.GetNode(c)->ChangeType(17));
    EXPECT_EQ((std::vector<std::string>{"Choice0", "Choice1"}), Names(Def(c)));
    EXPECT_EQ((std::vector<int>{a}), Items(*net.GetParents(c)));
}

TEST_F(DefinitionsTest, ADecisionBecomesAUtilityWithoutParents) {
    int lone = net.AddNode(17, "lone");
    ASSERT_EQ(0, net.AddArc(a, lone));
    ASSERT_EQ(0, net.GetNode(lone)->ChangeType(8));
    EXPECT_EQ(0, net.NumberOfParents(lone));
    EXPECT_EQ((std::vector<double>{0}), Cells(TableOf(lone)));
}

// A conversion takes the source's node: each definition takes from a stand-in of its own node.
template <int Code>
void ExpectDefaultsFromTypeWithoutOutcomes(KVR_network& net, int cptNode, int listNode,
                                           int tableNode) {
    StandIn<Code> forCpt(cptNode, &net), forList(listNode, &net), forTable(tableNode, &net);
    ASSERT_TRUE(forCpt.IsReady());
    KVR_cpt cpt(cptNode, &net);
    ASSERT_EQ(0, cpt.ConvertFrom(&forCpt));
    EXPECT_EQ((std::vector<std::string>{"State0", "State1"}), Names(&cpt));
    ExpectCells({0.5, 0.5}, cpt.GetTable());
    EXPECT_TRUE(cpt.IsReady());
    KVR_list list(listNode, &net);
    ASSERT_EQ(0, list.ConvertFrom(&forList));
    EXPECT_EQ((std::vector<std::string>{"Choice0", "Choice1"}), Names(&list));
    KVR_table table(tableNode, &net);
    ASSERT_EQ(0, table.ConvertFrom(&forTable));
    EXPECT_EQ(std::vector<double>(6, 0.0), Cells(table.GetTable()));
}

TEST_F(DefinitionsTest, ConversionsFromTypesWithoutOutcomesGiveTheDefaults) {
    ExpectDefaultsFromTypeWithoutOutcomes<4>(net, a, d, u);
    ExpectDefaultsFromTypeWithoutOutcomes<1028>(net, a, d, u);
}

TEST_F(DefinitionsTest, RefusedConversionsChangeNothing) {
    StandIn<2064> hybrid(c, &net);
    StandIn<50> castWithParents(c, &net);
    StandIn<82> gateAlone(a, &net);
    NumberC();
    std::vector<double> before = Cells(TableOf(c));
    EXPECT_EQ(kOutOfRange, Def(c)->ConvertFrom(&hybrid));
    EXPECT_EQ(kOutOfRange, Def(c)->ConvertFrom(&castWithParents));
    EXPECT_EQ(before, Cells(TableOf(c)));
    EXPECT_EQ((std::vector<std::string>{"c0", "c1", "c2"}), Names(Def(c)));
    EXPECT_EQ(kOutOfRange, Def(d)->ConvertFrom(&hybrid));
    EXPECT_EQ(kOutOfRange, Def(u)->ConvertFrom(&hybrid));
    StandIn<520> mau(u, &net);
    EXPECT_EQ(kOutOfRange, Def(d)->ConvertFrom(&mau));
    EXPECT_EQ(2, Def(d)->GetNumberOfOutcomes());
    EXPECT_EQ(0, Def(c)->ConvertFrom(Def(c)));
    EXPECT_EQ(before, Cells(TableOf(c)));

    // A gate without parents gives its two outcomes.
    KVR_cpt cpt(a, &net);
    ASSERT_EQ(0, cpt.ConvertFrom(&gateAlone));
    EXPECT_EQ((std::vector<std::string>{"True", "False"}), Names(&cpt));
    EXPECT_EQ(kNotReady, cpt.ConvertFrom(nullptr));
}

TEST_F(DefinitionsTest, NoisySourcesGiveTheirOutcomesAndDerivedTable) {
    int x = net.AddNode(18, "X");
    ASSERT_EQ(0, net.AddArc(d, x));
    TestCi noisy(x, &net);
    ASSERT_EQ(0, noisy.SetNumberOfOutcomes(Strings({"lo", "hi"})));
    KVR_Dmatrix& parameters = *noisy.GetParameters();
    parameters[0] = 0.3;
    parameters[1] = 0.7;
    noisy.InvalidateCpt();

    // The stand-in's table has no parent dimension: a CPT over D does not take it.
    KVR_cpt overDecision(x, &net);
    ASSERT_EQ(0, overDecision.ConvertFrom(&noisy));
    EXPECT_EQ((std::vector<std::string>{"lo", "hi"}), Names(&overDecision));
    ExpectCells({0.5, 0.5, 0.5, 0.5}, overDecision.GetTable());

    ASSERT_EQ(0, net.RemoveArc(d, x));
    KVR_cpt alone(x, &net);
    ASSERT_EQ(0, alone.ConvertFrom(&noisy));
    ExpectCells({0.3, 0.7}, alone.GetTable());

    // A decision takes the outcomes as choices and drops the arcs into the node.
    ASSERT_EQ(0, net.AddArc(a, x));
    KVR_list list(x, &net);
    ASSERT_EQ(0, list.ConvertFrom(&noisy));
    EXPECT_EQ((std::vector<std::string>{"lo", "hi"}), Names(&list));
    EXPECT_EQ(0, net.NumberOfParents(x));
}
