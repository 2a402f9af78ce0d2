// The belief update's routes, the Bayesian-network algorithm table around its temporary
// virtual-evidence nodes, and what the engine answers while the algorithms are not built.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "inference/dispatch.h"
#include "inference/virtual_evidence.h"
#include "tests/inference/enumeration.h"
#include "tests/support/test_types.h"

namespace vorne_test {
namespace {

// Shared by the recording routes below, which are plain functions and have no object to write to.
// It lives for the whole process, so a test clears it before each case.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Written by the temporal route while it runs, so that a test can compare the flags during the
// call with those after it; -1 means it has not run yet.
int g_flagsDuringTemporal = -1;

// The routes return 1 to 5, each its own number, so the status alone tells which one was taken.
int Temporal(KVR_network& net) {
    Calls().push_back("temporal");
    g_flagsDuringTemporal = net.GetRelevanceFlags();
    return 1;
}
int InfluenceDiagram(KVR_network&) {
    Calls().push_back("influence diagram");
    return 2;
}
int Equation(KVR_network&) {
    Calls().push_back("equation");
    return 3;
}
int Continuous(KVR_network&) {
    Calls().push_back("continuous");
    return 4;
}
int BayesNet(KVR_network&) {
    Calls().push_back("bayes net");
    return 5;
}
// Filled by position, and the five functions have the same type: a change of order would compile
// and send networks to the wrong route.
const vorne::BeliefUpdateRoutes kRecordingRoutes{&Temporal, &InfluenceDiagram, &Equation,
                                                 &Continuous, &BayesNet};

// Doubles for the definition types whose classes are not built yet, and their values.
class ScopedContinuousTypes {
  public:
    // Each call registers a double and keeps what was registered before for the destructor.
    ScopedContinuousTypes() {
        Definition<kTypeEquation>();
        Definition<kTypeDchildHparent>();
        Definition<kTypeDistribution>();
        Definition<kTypeHequation>();
        Value<8>();
        Value<9>();
    }
    // Puts the earlier registrations back, so that later tests in the process see the types as
    // they were.
    ~ScopedContinuousTypes() {
        for (const auto& d : definitions_)
            KVR_typeFactory::RegisterDefinition(d.code, d.make, d.copy);
        for (const auto& v : values_) KVR_typeFactory::RegisterValue(v.code, v.make, v.copy);
    }
    // A copy would restore the same registrations a second time, perhaps over newer ones.
    ScopedContinuousTypes(const ScopedContinuousTypes&) = delete;
    ScopedContinuousTypes& operator=(const ScopedContinuousTypes&) = delete;

  private:
    template <int Code>
    void Definition() {
        // Starts with the code and empty pointers; the registration fills in make and copy with
        // the functions it replaces.
        KVR_definitionType saved{Code, nullptr, false, 0, nullptr, nullptr};
        KVR_typeFactory::RegisterDefinition(Code, &MakeDefinitionOf<TestDefinition<Code>>,
                                            &CopyDefinitionOf<TestDefinition<Code>>, &saved.make,
                                            &saved.copy);
        definitions_.push_back(saved);
    }
    template <int Code>
    void Value() {
        KVR_valueType saved{Code, nullptr, nullptr};
        KVR_typeFactory::RegisterValue(Code, &MakeValueOf<TestValue<Code>>,
                                       &CopyValueOf<TestValue<Code>>, &saved.make, &saved.copy);
        values_.push_back(saved);
    }
    std::vector<KVR_definitionType> definitions_;
    std::vector<KVR_valueType> values_;
};

// The rows fix the precedence. A plate node decides first, wherever it stands in the list. Next a
// decision or utility node takes the influence-diagram route, but is refused beside an equation or
// hybrid node. Then an equation node outranks a hybrid one, and what is left goes to the
// Bayesian-network route, the empty network included.
TEST(BeliefUpdateRoutes, TheNodeTypesChooseTheRoute) {
    // Declared before the networks of the loop, so it is destroyed after them: nodes made from the
    // doubles are gone before the registrations change back.
    ScopedContinuousTypes types;
    constexpr int kPlate = -1;  // a CPT node of temporal type plate
    struct Case {
        const char* what;
        std::vector<int> types;
        int status;
        const char* route;  // "" when none is taken
    } cases[] = {
        {"no nodes", {}, 5, "bayes net"},
        {"chance nodes", {kTypeCpt, kTypeNoisyMax}, 5, "bayes net"},
        {"a utility alone", {kTypeCpt, kTypeTable}, 2, "influence diagram"},
        {"decision and equation", {kTypeList, kTypeEquation}, kOutOfRange, ""},
        {"utility and hybrid", {kTypeTable, kTypeHequation}, kOutOfRange, ""},
        {"the same with a plate node", {kTypeList, kTypeEquation, kPlate}, 1, "temporal"},
        {"a plate node first", {kPlate, kTypeList, kTypeEquation}, 1, "temporal"},
        {"equation and hybrid", {kTypeDistribution, kTypeEquationScc}, 3, "equation"},
        {"hybrid alone", {kTypeCpt, kTypeDchildHparent}, 4, "continuous"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        KVR_network net;
        for (int type : k.types) {
            if (type == kTypeEquationScc) type = kTypeEquation;  // one double stands for both
            int h = net.AddNode(type == kPlate ? kTypeCpt : type, nullptr);
            ASSERT_GE(h, 0) << type;
            if (type == kPlate) {
                ASSERT_EQ(0, net.SetDynamicType(h, kTemporalPlate));
            }
        }
        Calls().clear();
        // The log belongs to the process and grows from case to case, so only the difference is
        // meaningful: a refusal adds exactly one message.
        int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
        EXPECT_EQ(k.status, vorne::RouteBeliefUpdate(net, kRecordingRoutes));
        EXPECT_EQ(std::string(k.route), Calls().empty() ? "" : Calls()[0]);
        // A network takes one route or none; a second call after the first would show here.
        EXPECT_LE(Calls().size(), 1u);
        if (k.status == kOutOfRange) {
            EXPECT_STREQ("Unable to handle hybrid networks in influence diagrams.",
                         KVR_errorLog::Instance()->GetLastMessage());
            EXPECT_EQ(logged + 1, KVR_errorLog::Instance()->GetNumberOfMessages());
        }
    }
}

TEST(BeliefUpdateRoutes, TheTemporalRouteRunsWithoutAutoUpdateAndRestoresIt) {
    KVR_network net;
    ASSERT_EQ(0, net.SetDynamicType(net.AddNode(kTypeCpt, "P"), kTemporalPlate));
    // Once with the auto-update bit and once without. The route must see 3 both times, and
    // afterwards the flags must be what they were, so the bit may not be switched on for a network
    // that did not have it.
    for (int flags : {3 | KVR_network::kAutoUpdate, 3}) {
        net.SetRelevanceFlags(flags);
        EXPECT_EQ(1, vorne::RouteBeliefUpdate(net, kRecordingRoutes));
        EXPECT_EQ(3, g_flagsDuringTemporal);
        EXPECT_EQ(flags, net.GetRelevanceFlags());
    }
    // The engine's own temporal update runs the default code, the join tree, on its unrolling.
    EXPECT_EQ(kNoError, net.UpdateBeliefs());
}

TEST(BeliefUpdateRoutes, EveryBayesianNetworkCodeAndTheInfluenceDiagramRouteUpdate) {
    KVR_network net;
    int p = net.AddNode(kTypeCpt, "P");
    int q = net.AddNode(kTypeCpt, "Q");
    ASSERT_EQ(0, net.AddArc(p, q));
    // Virtual evidence makes each run below add a temporary node, so the node count after the
    // update shows that it was removed again.
    ASSERT_EQ(0, net.GetNode(p)->GetValue()->SetVirtualEvidence({1, 3}));
    // Every Bayesian-network code is built: each updates this network.
    for (int code = 0; code <= 12; ++code) {
        net.SetDefaultAlgorithm(code);
        EXPECT_EQ(kNoError, net.UpdateBeliefs()) << code;
        EXPECT_EQ(2, net.GetNumberOfNodes());
    }
    net.SetDefaultAlgorithm(1);
    // A list node is a decision, which moves the network to the influence-diagram route whatever
    // the algorithm code.
    int d = net.AddNode(kTypeList, "D");
    EXPECT_EQ(kNoError, net.UpdateBeliefs()) << "the influence-diagram route";
    net.DeleteNode(d);
    KVR_network empty;
    empty.SetDefaultAlgorithm(1);
    EXPECT_EQ(kNoError, empty.UpdateBeliefs()) << "a network without nodes";
}

// ---- the Bayesian-network route ----

struct RunSeen {
    // Counts all nodes during the run. The vectors below cover only the temporary ones and run in
    // parallel: index i is the same node in each.
    int nodes = -1;
    std::vector<std::string> ids;
    std::vector<std::vector<int>> parents;
    std::vector<std::vector<double>> cells;
    std::vector<int> evidence;
};
// Global because an algorithm is a plain function pointer and cannot carry state of its own.
RunSeen g_seen;

// An algorithm that notes the temporary nodes while they exist and then computes real posteriors,
// so that the results can be compared too.
int Watch(KVR_network& net) {
    // Starts afresh, or the nodes of an earlier run would stay in the lists.
    g_seen = RunSeen();
    g_seen.nodes = net.GetNumberOfNodes();
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        KVR_node* node = net.GetNode(h);
        // Temporary nodes are told by the "@" their ids begin with; the tests name their own nodes
        // with letters.
        if (node->GetId()[0] != '@') continue;
        g_seen.ids.push_back(node->GetId());
        g_seen.parents.push_back(Items(*net.GetParents(h)));
        const KVR_Dmatrix& m = *node->GetDefinition()->GetDefinitionMatrixPointer();
        // The cells are copied, since the node and its matrix are gone by the time the test looks
        // at them.
        g_seen.cells.emplace_back(m.GetItems().Items(),
                                  m.GetItems().Items() + m.GetNumberOfItems());
        g_seen.evidence.push_back(node->GetValue()->GetEvidence());
    }
    return DecomposeAndEnumerate(net);
}
int Answer5(KVR_network&) {
    return kNoUsefulSamples;
}
// Algorithms of the second kind answer with a bool, which the route has to turn into a status.
bool Fails(KVR_network&) {
    return false;
}
bool Succeeds(KVR_network&) {
    return true;
}
// Throws while the temporary nodes are in the network, so their removal has to work during
// unwinding as well as on a normal return.
int Throws(KVR_network& net) {
    Watch(net);
    throw std::bad_alloc();
}

// Every code gets the same row; which code a test passes then matters only for whether it lies in
// the table.
vorne::BayesNetAlgorithms TableWith(vorne::BayesNetAlgorithm row) {
    vorne::BayesNetAlgorithms table;
    table.fill(row);
    return table;
}

TEST(BayesNetRoute, VirtualEvidenceBecomesEvidenceOnTemporaryNodesForTheRun) {
    KVR_network net;
    int a = net.AddNode(kTypeCpt, "A");
    int b = net.AddNode(kTypeCpt, "B");
    ASSERT_EQ(0, net.AddArc(a, b));
    KVR_Dmatrix& ab = *net.GetNode(b)->GetDefinition()->GetDefinitionMatrixPointer();
    const double cells[] = {0.9, 0.1, 0.4, 0.6};
    // The child's state runs fastest: B is 0.9, 0.1 when A is in state 0 and 0.4, 0.6 when A is in
    // state 1.
    for (int i = 0; i < 4; ++i) ab[i] = cells[i];
    ASSERT_EQ(0, net.GetNode(a)->GetValue()->SetVirtualEvidence({0.2, 0.8}));
    ASSERT_EQ(0, net.GetNode(b)->GetValue()->SetVirtualEvidence({0.8, 0.2}));
    // Taken before the run, from the network as the test built it, to have an answer that owes
    // nothing to the temporary nodes.
    std::map<int, std::vector<double>> reference = ReferencePosteriors(net);

    EXPECT_EQ(0, vorne::UpdateBayesNetWith(net, 4, TableWith({&Watch, nullptr})));
    EXPECT_EQ(4, g_seen.nodes);
    EXPECT_EQ((std::vector<std::string>{"@", "@"}), g_seen.ids);
    EXPECT_EQ((std::vector<std::vector<int>>{{a}, {b}}), g_seen.parents);
    ASSERT_EQ(2u, g_seen.cells.size());
    // For each state of A the pair holds the weight and its complement: 0.2, 0.8 and then 0.8,
    // 0.2. With the temporary node observed in state 0, A's two states are multiplied by 0.2 and
    // 0.8, just what the virtual evidence asks.
    ExpectNear({0.2, 0.8, 0.8, 0.2}, g_seen.cells[0]);
    ExpectNear({0.8, 0.2, 0.2, 0.8}, g_seen.cells[1]);
    EXPECT_EQ((std::vector<int>{0, 0}), g_seen.evidence);
    EXPECT_EQ(2, net.GetNumberOfNodes());
    // The arcs to the temporary nodes are gone too: A has only B as a child again, and B has none.
    EXPECT_EQ((std::vector<int>{b}), Items(*net.GetChildren(a)));
    EXPECT_EQ(0, net.GetChildren(b)->NumItems());
    EXPECT_EQ(3, net.GetRelevanceFlags());
    ExpectNear(reference[a], Beliefs(net, a));
    ExpectNear(reference[b], Beliefs(net, b));
}

TEST(BayesNetRoute, ResultsAndFailuresOfTheAlgorithmTable) {
    KVR_network net;
    int a = net.AddNode(kTypeCpt, "A");
    // Weights need not add up to 1 nor stay below it. They are here so that each case has a
    // temporary node to clean up.
    ASSERT_EQ(0, net.GetNode(a)->GetValue()->SetVirtualEvidence({0.5, 1.5}));
    // A row of the table holds an int function and a bool function, one of them null. For the
    // codes 13 and -1 the row would answer kNoUsefulSamples, so kOutOfRange shows that it was not
    // run.
    struct Case {
        const char* what;
        int code;
        vorne::BayesNetAlgorithm row;
        int status;
        const char* logged;  // null: nothing logged
    } cases[] = {
        {"an int status passes", 3, {&Answer5, nullptr}, kNoUsefulSamples, nullptr},
        {"true is success", 0, {nullptr, &Succeeds}, kNoError, nullptr},
        {"false is a join tree over budget", 11, {nullptr, &Fails}, kOutOfMemory, nullptr},
        {"a code outside the table", 13, {&Answer5, nullptr}, kOutOfRange, nullptr},
        {"a negative code", -1, {&Answer5, nullptr}, kOutOfRange, nullptr},
        {"no memory", 7, {&Throws, nullptr}, kOutOfMemory, "OUT OF MEMORY"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // All cases share one network and one log, so messages are counted from here.
        int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
        EXPECT_EQ(k.status, vorne::UpdateBayesNetWith(net, k.code, TableWith(k.row)));
        EXPECT_EQ(1, net.GetNumberOfNodes()) << "the temporary node is gone";
        EXPECT_EQ(0, net.GetChildren(a)->NumItems());
        EXPECT_EQ(3, net.GetRelevanceFlags());
        EXPECT_EQ(logged + (k.logged ? 1 : 0), KVR_errorLog::Instance()->GetNumberOfMessages());
        if (k.logged) {
            EXPECT_STREQ(k.logged, KVR_errorLog::Instance()->GetLastMessage());
        }
    }
}

// A plate node cannot pass an arc to the temporary node. The attempt must leave no handle, no node
// and no child behind, and must not disturb the plate's own table.
TEST(BayesNetRoute, ARefusedArcTakesItsTemporaryNodeAtOnce) {
    KVR_network net;
    int plate = net.AddNode(kTypeCpt, "P");
    ASSERT_EQ(0, net.SetDynamicType(plate, kTemporalPlate));
    ASSERT_EQ(0, net.GetNode(plate)->GetValue()->SetVirtualEvidence({0.2, 0.8}));
    // Copied by value; a reference would follow the matrix and compare it with itself.
    KVR_Dmatrix before = *net.GetNode(plate)->GetDefinition()->GetDefinitionMatrixPointer();
    {
        // The checks inside the block show that the constructor itself removed the node; those
        // after it show that the destructor then leaves the network alone.
        KVR_virtualEvidence evidence(&net);
        EXPECT_TRUE(evidence.GetHandles().empty());
        EXPECT_EQ(1, net.GetNumberOfNodes());
        EXPECT_EQ(0, net.GetChildren(plate)->NumItems());
    }
    const KVR_Dmatrix& after = *net.GetNode(plate)->GetDefinition()->GetDefinitionMatrixPointer();
    EXPECT_EQ(before[0], after[0]);
    EXPECT_EQ(before[1], after[1]);
    EXPECT_EQ(1, net.GetNumberOfNodes());
}

}  // namespace
}  // namespace vorne_test
