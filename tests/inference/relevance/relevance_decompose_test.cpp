// The relevance decomposition: what it keeps, absorbs and solves on the way, that the
// components it hands over give the network's true posteriors, and that it refuses what it
// cannot index.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "definitions/ci/noisy_max.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/truth_table.h"
#include "inference/relevance/relevance_graph.h"
#include "tests/inference/enumeration.h"

namespace vorne_test {
namespace {

// Builds networks through Builder, passes them to the relevance decomposition and checks both the
// components returned and what the call itself wrote into the network. Targets, evidence and
// relevance flags go in before the call, since it reads them from the network. Nodes settled by
// evidence get their value during the decomposition; the others get theirs when the records of
// their component are solved and copied back. Some tests therefore clear the valid flag first, so
// that seeing it set proves which step set it.
constexpr int kValid = KVR_nodeValue::kValid;

// Owns the network by value. Records can point straight at its definition tables, so a Builder has
// to outlive the components it returns; the tests declare them after it.
class Builder {
  public:
    // A CPT node over parents with the cells given (all 1/n when none).
    int Cpt(const char* id, int outcomes, std::vector<int> parents = {},
            std::vector<double> cells = {}, int type = kTypeCpt) {
        int h = net.AddNode(type, id);
        EXPECT_GE(h, 0) << id;
        // The outcome count and the arcs come first because they size the table, which is fetched
        // only afterwards. The first parent varies slowest and the node's own outcome fastest.
        EXPECT_EQ(0, net.GetNode(h)->GetDefinition()->SetNumberOfOutcomes(outcomes));
        for (int p : parents) EXPECT_EQ(0, net.AddArc(p, h)) << id;
        KVR_Dmatrix& m = Table(h);
        for (int i = 0; i < m.GetNumberOfItems(); ++i)
            m[i] = cells.empty() ? 1.0 / outcomes : cells[static_cast<size_t>(i)];
        EXPECT_TRUE(cells.empty() || cells.size() == static_cast<size_t>(m.GetNumberOfItems()))
            << id;
        return h;
    }
    KVR_Dmatrix& Table(int h) {
        return *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
    }
    KVR_nodeValue* Value(int h) { return net.GetNode(h)->GetValue(); }
    bool Valid(int h) { return (Value(h)->GetValueFlags() & kValid) != 0; }
    std::unique_ptr<RelevanceComponentList> Decompose(int* status = nullptr) {
        return RelevanceDecompose(net, true, true, status);
    }
    // The handles of a component's records, -2 for an auxiliary one.
    static std::vector<int> Handles(RelevanceComponent* c) {
        RelevanceView view(c);
        std::vector<int> out;
        for (int i = 0; i < view.GetNumberOfNodes(); ++i) out.push_back(view.GetNodeHandle(i));
        return out;
    }

    KVR_network net;
};

TEST(RelevanceDecompose, EmptyNetworksAndTargetsLeftAsTheyWere) {
    Builder b;
    // Starts at 1 so that the 0 read below must have been written by the call, which answers an
    // empty network with a null list and no error.
    int status = 1;
    EXPECT_EQ(nullptr, b.Decompose(&status));
    EXPECT_EQ(0, status);
    int p = b.Cpt("P", 2);
    b.Cpt("Q", 2, {p});
    ASSERT_NE(nullptr, b.Decompose());
    EXPECT_EQ(0, b.net.GetNumberOfTargets());
    EXPECT_EQ(0, b.net.IsTarget(p));
}

TEST(RelevanceDecompose, ObservationsAllowedByEveryParentOutcomeStayInTheComponent) {
    Builder b;
    int p = b.Cpt("P", 2);
    // Both outcomes of P allow the observed one, with 0.7 and 0.4, so the evidence settles nothing
    // and both records remain.
    int q = b.Cpt("Q", 2, {p}, {0.3, 0.7, 0.6, 0.4});
    ASSERT_EQ(0, b.net.SetTarget(p));
    ASSERT_EQ(0, b.Value(q)->SetEvidence(1));
    auto components = b.Decompose();
    ASSERT_EQ(1, components->GetCount());
    RelevanceComponent* c = components->Get(0);
    EXPECT_EQ((std::vector<int>{p, q}), Builder::Handles(c));
    RelevanceNode* record = c->GetRecord(1);
    EXPECT_EQ(RelevanceNode::kDefinitionTable, record->GetTableKind());
    EXPECT_EQ(&b.Table(q), record->GetTable());
    ASSERT_EQ(1, record->parents.NumItems());
    EXPECT_EQ(c->GetRecord(0), record->parents[0]);
    EXPECT_EQ(1, c->GetEvidenceCount());
}

TEST(RelevanceDecompose, EvidenceForcesOutcomesUpAndDownAsOneHotValidValues) {
    struct Case {
        const char* what;
        bool truthTableChild;  // else: an observed child allowed by one parent outcome only
    } cases[] = {{"down to a truth-table child", true}, {"up to the only possible parent", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Builder b;
        int p = b.Cpt("P", 3);
        // The rows of C for the three outcomes of P are (1, 0), (0, 1) and (0, 1). Downwards, P =
        // 2 leaves only C = 1; upwards, C = 0 is possible only under P = 0.
        int c =
            b.Cpt("C", 2, {p}, {1, 0, 0, 1, 0, 1}, k.truthTableChild ? kTypeTruthTable : kTypeCpt);
        int forced = k.truthTableChild ? c : p;
        b.net.SetRelevanceFlags(KVR_network::kRelevanceOn);  // no derived evidence
        ASSERT_EQ(0, b.Value(k.truthTableChild ? p : c)->SetEvidence(k.truthTableChild ? 2 : 0));
        KVR_Dmatrix before = b.Table(c);
        // The flag is cleared after the evidence is set, so that finding it later shows the
        // decomposition wrote the value.
        b.Value(forced)->SetValueFlags(b.Value(forced)->GetValueFlags() & ~kValid);
        auto components = b.Decompose();
        ASSERT_NE(nullptr, components);
        EXPECT_EQ(0, components->GetCount()) << "nothing is left to solve";
        EXPECT_TRUE(b.Valid(forced));
        EXPECT_EQ(k.truthTableChild ? (std::vector<double>{0, 1}) : (std::vector<double>{1, 0, 0}),
                  Beliefs(b.net, forced));
        EXPECT_EQ(0, b.Value(forced)->GetValueFlags() & KVR_nodeValue::kEvidence);
        ExpectNear(
            std::vector<double>(before.GetItems().Items(), before.GetItems().Items() + 6),
            std::vector<double>(b.Table(c).GetItems().Items(), b.Table(c).GetItems().Items() + 6),
            0);
    }
}

TEST(RelevanceDecompose, RootChainsAreSummedIntoTheTarget) {
    Builder b;
    int p = b.Cpt("P", 2, {}, {0.2, 0.8});
    int q = b.Cpt("Q", 2, {p}, {0.9, 0.1, 0.3, 0.7});
    int r = b.Cpt("R", 3, {q}, {0.5, 0.25, 0.25, 0.1, 0.1, 0.8});
    ASSERT_EQ(0, b.net.SetTarget(r));
    auto components = b.Decompose();
    ASSERT_EQ(1, components->GetCount());
    EXPECT_EQ((std::vector<int>{r}), Builder::Handles(components->Get(0)));
    // P is summed into Q, then Q into R: 0.2 x 0.9 + 0.8 x 0.3 = 0.42 gives the first cell of Q,
    // and 0.42 x 0.5 + 0.58 x 0.1 = 0.268 the first of R.
    const KVR_Dmatrix* table = components->Get(0)->GetRecord(0)->GetTable();
    // P(Q) = (0.42, 0.58); P(R) = 0.42 (0.5, 0.25, 0.25) + 0.58 (0.1, 0.1, 0.8).
    ExpectNear({0.268, 0.163, 0.569},
               std::vector<double>(table->GetItems().Items(), table->GetItems().Items() + 3));
    EXPECT_EQ(0, components->Get(0)->GetRecord(0)->CopyPotentialToValue());
    EXPECT_TRUE(b.Valid(r));
    ExpectNear({0.268, 0.163, 0.569}, Beliefs(b.net, r));
    (void)p;
    (void)q;
}

TEST(RelevanceDecompose, BarrenNodesGoAndAncestorsOfEvidenceStay) {
    Builder b;
    int t = b.Cpt("T", 2);
    // B1 and B2 have neither evidence nor a target below them, so they cannot affect T. B1 becomes
    // a leaf once B2 is gone. A stays because the observed E is its child.
    int barren = b.Cpt("B1", 2, {t});
    b.Cpt("B2", 2, {barren});
    int a = b.Cpt("A", 2, {t}, {0.3, 0.7, 0.6, 0.4});
    int e = b.Cpt("E", 2, {a}, {0.3, 0.7, 0.6, 0.4});
    int u = b.Cpt("U", 2);  // a third part: connected to no target
    int w = b.Cpt("W", 2, {u});
    ASSERT_EQ(0, b.net.SetTarget(t));
    ASSERT_EQ(0, b.Value(e)->SetEvidence(0));
    auto components = b.Decompose();
    ASSERT_EQ(1, components->GetCount());
    EXPECT_EQ((std::vector<int>{t, a, e}), Builder::Handles(components->Get(0)));

    ASSERT_EQ(0, b.net.SetTarget(w));
    // The target T is still set, so this call returns its component and adds one for W. U has no
    // evidence and only W below it, which lets it be summed away.
    components = b.Decompose();
    ASSERT_EQ(2, components->GetCount()) << "one component per unconnected target";
    EXPECT_EQ((std::vector<int>{w}), Builder::Handles(components->Get(1))) << "U summed into W";
}

TEST(RelevanceDecompose, ComponentsGiveTheNetworksPosteriors) {
    // Random small networks with some deterministic cells, random evidence and targets: the
    // beliefs solved per component equal those of the whole network, and no definition
    // table changes.
    std::mt19937 random(20240611);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        Builder b;
        std::vector<int> nodes;
        for (int i = 0; i < 7; ++i) {
            std::vector<int> parents;
            // Parents come only from nodes already made, so no cycle can arise; the cap of three
            // keeps the tables small enough to enumerate.
            for (int p : nodes)
                if (parents.size() < 3 && random() % 3 == 0) parents.push_back(p);
            int n = 2 + static_cast<int>(random() % 2);
            int h = b.Cpt(("N" + std::to_string(i)).c_str(), n, parents);
            KVR_Dmatrix& m = b.Table(h);
            for (int run = 0; run < m.GetNumberOfItems() / n; ++run) {
                // About a third of the rows put all their weight on one outcome. Their zero cells
                // are what lets evidence force other nodes.
                bool deterministic = random() % 3 == 0;
                int hot = static_cast<int>(random() % n);
                double sum = 0.0;
                for (int k = 0; k < n; ++k)
                    sum += m[run * n + k] =
                        deterministic ? (k == hot) : 0.05 + (random() % 100) / 100.0;
                for (int k = 0; k < n; ++k) m[run * n + k] /= sum;
            }
            nodes.push_back(h);
        }
        for (int h : nodes)
            if (random() % 4 == 0) b.Value(h)->SetEvidence(static_cast<int>(random() % 2));
        for (int h : nodes)
            if (random() % 3 == 0) b.net.SetTarget(h);
        std::vector<KVR_Dmatrix> tables;
        for (int h : nodes) tables.push_back(b.Table(h));
        std::map<int, std::vector<double>> reference = ReferencePosteriors(b.net);
        bool noTargets = b.net.GetNumberOfTargets() == 0;
        // The reference cells add up to zero when no joint state agrees with the evidence; such a
        // round has no posterior to compare.
        double total = 0.0;
        for (double q : reference[nodes[0]]) total += q;
        if (total == 0.0) continue;  // the evidence is impossible as a whole
        // The reference has been taken by now. Invalidating the values makes sure that the flags
        // and beliefs checked below come from the components.
        b.net.InvalidateValues();

        ASSERT_EQ(0, DecomposeAndEnumerate(b.net));
        for (size_t i = 0; i < nodes.size(); ++i) {
            int h = nodes[i];
            EXPECT_EQ(0, b.Table(h).IsSameSize(tables[i]) ? 0 : 1);
            for (int c = 0; c < tables[i].GetNumberOfItems(); ++c)
                ASSERT_EQ(tables[i][c], b.Table(h)[c]);
            // Non-targets may have been dropped or summed away, so they are compared only when no
            // target was set and all nodes count.
            if (!noTargets && !b.net.IsTarget(h)) continue;
            SCOPED_TRACE(h);
            EXPECT_TRUE(b.Valid(h));
            ExpectNear(reference[h], Beliefs(b.net, h));
        }
        EXPECT_EQ(noTargets, b.net.GetNumberOfTargets() == 0);
    }
}

TEST(RelevanceDecompose, NoisyMaxDecompositionKeepsTheBeliefs) {
    Builder b;
    std::vector<int> parents = {b.Cpt("A", 2, {}, {0.3, 0.7}), b.Cpt("B", 3, {}, {0.2, 0.3, 0.5}),
                                b.Cpt("C", 2, {}, {0.6, 0.4})};
    int y = b.net.AddNode(kTypeNoisyMax, "Y");
    auto* noisyMax = dynamic_cast<KVR_noisyMAX*>(b.net.GetNode(y)->GetDefinition());
    ASSERT_NE(nullptr, noisyMax);
    ASSERT_EQ(0, noisyMax->SetNumberOfOutcomes(3));
    for (int p : parents) ASSERT_EQ(0, b.net.AddArc(p, y));
    KVR_doubleArray net;
    KVR_doubleArray current;
    ASSERT_EQ(0, noisyMax->GetNetParametersArray(current));
    std::mt19937 random(7);
    // Y has three outcomes, so the parameters come in groups of three. Each group is filled with
    // positive numbers and divided by its sum to give a distribution.
    for (int i = 0; i < current.NumItems(); i += 3) {
        double cells[3] = {0.1 + random() % 10, 0.1 + random() % 10, 0.1 + random() % 10};
        double sum = cells[0] + cells[1] + cells[2];
        for (double x : cells) net.Add(x / sum);
    }
    ASSERT_EQ(0, noisyMax->SetNetParameters(net));
    int child = b.Cpt("D", 2, {parents[1]}, {0.9, 0.1, 0.5, 0.5, 0.2, 0.8});
    ASSERT_EQ(0, b.Value(y)->SetEvidence(2));
    std::map<int, std::vector<double>> reference = ReferencePosteriors(b.net);

    {
        ASSERT_EQ(0, b.net.GetUserProperties().AddProperty("KVR_NOISYMAXRELEVANCE", "1"));
        RelevanceGraph graph(b.net, true);
        ASSERT_EQ(8, graph.Records().Count()) << "five nodes, one share per parent of Y";
        EXPECT_EQ(0, graph.Records()[3]->parents.NumItems()) << "Y keeps no parent";
        EXPECT_EQ(1, graph.Records()[3]->GetTable()->GetNumberOfDimensions());
        // Records 5 to 7 are the shares of A, B and C in that order, hence the offset of 5. Each
        // has one parent and carries Y's observed outcome 2.
        for (int i = 5; i < 8; ++i) {
            ASSERT_EQ(1, graph.Records()[i]->parents.NumItems());
            EXPECT_EQ(graph.Records()[i - 5], graph.Records()[i]->parents[0]);
            EXPECT_EQ(2, graph.Records()[i]->GetEvidence());
        }
    }
    for (const char* setting : {"0", "1"}) {
        SCOPED_TRACE(setting);
        ASSERT_EQ(0, b.net.GetUserProperties().AddProperty("KVR_NOISYMAXRELEVANCE", setting));
        auto components = b.Decompose();
        if (setting[0] == '0') {
            ASSERT_EQ(1, components->GetCount());
        } else {
            // Y's shares split it from its parents: one component per parent, Y solved alone.
            ASSERT_EQ(3, components->GetCount());
            EXPECT_EQ((std::vector<int>{parents[0], -2}), Builder::Handles(components->Get(0)));
            EXPECT_EQ((std::vector<int>{parents[1], child, -2}),
                      Builder::Handles(components->Get(1)));
            EXPECT_EQ((std::vector<int>{parents[2], -2}), Builder::Handles(components->Get(2)));
            // The share comes last in each component, after its parent at position 0. As no
            // network node stands behind it, it has no handle, is no target and offers no place to
            // write a value.
            for (int c = 0; c < 3; ++c) {
                RelevanceView view(components->Get(c));
                int last = view.GetNumberOfNodes() - 1;
                std::vector<int> up;
                view.GetParents(last, up);
                EXPECT_EQ((std::vector<int>{0}), up);
                EXPECT_FALSE(view.IsTarget(last));
                EXPECT_EQ(nullptr, view.PrepareValueItems(last));
                EXPECT_EQ(kOutOfRange, view.GetNodeHandle(last));
            }
        }
        SolveComponents(*components);
        for (int h : {parents[0], parents[1], parents[2], child})
            ExpectNear(reference[h], Beliefs(b.net, h));
    }
}

TEST(RelevanceDecompose, SortsPlaceParentsFirstAndObservedRecordsByTheirZeros) {
    Builder b;
    int a = b.Cpt("A", 2);
    int x = b.Cpt("X", 2, {a}, {0.5, 0.5, 0.0, 1.0});  // a quarter of the cells zero
    int c = b.Cpt("C", 2);
    int y = b.Cpt("Y", 2, {a, c}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.2, 0.8});  // none
    b.net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    ASSERT_EQ(0, b.Value(x)->SetEvidence(1));
    ASSERT_EQ(0, b.Value(y)->SetEvidence(1));
    ASSERT_EQ(0, b.net.SetTarget(a));
    auto components = RelevanceDecompose(b.net, false, false);
    ASSERT_EQ(1, components->GetCount());
    RelevanceComponent* component = components->Get(0);
    EXPECT_EQ((std::vector<int>{a, x, c, y}), Builder::Handles(component));

    // Unobserved records go first, then observed ones with fewer zeros ahead of more: Y has none
    // and X one in four, so X moves behind Y.
    RelevanceGraph::SortWithCounts(component->Records());
    EXPECT_EQ((std::vector<int>{a, c, y, x}), Builder::Handles(component));

    vorne::PointerArray<RelevanceNode>& records = component->Records();
    std::reverse(records.begin(), records.end());
    // Reversing the array leaves each record with its old position number, so they are renumbered
    // before SortNodes and GetParents work on positions.
    component->Renumber();
    RelevanceView(component).SortNodes();
    EXPECT_EQ((std::vector<int>{a, x, c, y}), Builder::Handles(component));
    std::vector<int> up;
    RelevanceView(component).GetParents(3, up);
    EXPECT_EQ((std::vector<int>{0, 2}), up) << "positions follow the order";
}

TEST(RelevanceDecompose, NetworksBeyondSixteenBitPositionsAreRefusedWithNothingWritten) {
    Builder b;
    int first = b.Cpt("P", 2);
    // Handle 0 is P, so the last of these nodes gets handle 32768, one past the largest signed
    // 16-bit number.
    for (int i = 0; i < 32768; ++i) b.net.AddNode(kTypeCpt, nullptr);
    int last = b.net.GetLastNode();
    ASSERT_EQ(32768, last);
    // Only two nodes remain, yet the last keeps its high handle, so the refusal depends on the
    // handle and not on the number of nodes.
    for (int h = first + 1; h < last; ++h) b.net.DeleteNode(h);
    ASSERT_EQ(0, b.net.AddArc(first, last));
    KVR_Dmatrix& forcing = b.Table(last);  // P = State0 would force State0 here
    forcing[0] = 1.0;
    forcing[1] = 0.0;
    b.net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    ASSERT_EQ(0, b.Value(first)->SetEvidence(0));
    b.Value(last)->SetValueFlags(0);
    int status = 0;
    EXPECT_EQ(nullptr, b.Decompose(&status));
    EXPECT_EQ(kOutOfMemory, status);
    // The evidence would have forced this value, so the unset flag shows that the refusal comes
    // before any absorption is written.
    EXPECT_FALSE(b.Valid(last));
}

// Runs body on a thread whose stack is 256 KB.
void OnSmallStack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    // pthread_create takes a plain function pointer, which a lambda without captures converts to;
    // the real body travels as the void pointer argument.
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(0,
              pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)));
    // The body lives in the caller and may refer to its locals, so the thread has to finish before
    // this returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(RelevanceDecompose, DeepChainsOnASmallStack) {
    // Spread over 256 KB, 30000 nested calls would have under 9 bytes each, so a walk that
    // recurses along the chain overflows the stack.
    constexpr int kLength = 30000;
    Builder b;
    std::vector<int> chain{b.Cpt("N0", 2, {}, {0.5, 0.5})};
    for (int i = 1; i < kLength; ++i)
        chain.push_back(b.Cpt(nullptr, 2, {chain.back()}, {0.9, 0.1, 0.2, 0.8}));
    ASSERT_EQ(0, b.net.SetTarget(chain.back()));
    int rootsSummed = -1, upward = -1;
    OnSmallStack([&] {
        auto components = b.Decompose();
        rootsSummed = components ? components->Get(0)->GetNumberOfRecords() : -1;
        // Evidence at the bottom that only one outcome of each node allows: forced all the
        // way up, one absorption inside the next.
        b.net.ClearAllTargets();
        b.net.SetRelevanceFlags(KVR_network::kRelevanceOn);
        // Identity tables copy each node's outcome to its child, so outcome 1 observed at the
        // bottom leaves outcome 1 as the only choice for each ancestor in turn.
        for (int i = 1; i < kLength; ++i) {
            KVR_Dmatrix& m = b.Table(chain[static_cast<size_t>(i)]);
            m[0] = 1.0;
            m[1] = 0.0;
            m[2] = 0.0;
            m[3] = 1.0;
        }
        b.Value(chain.back())->SetEvidence(1);
        components = b.Decompose();
        upward = components ? components->GetCount() : -1;
    });
    EXPECT_EQ(1, rootsSummed);
    EXPECT_EQ(0, upward);
    EXPECT_TRUE(b.Valid(chain.front()));
    EXPECT_EQ((std::vector<double>{0, 1}), Beliefs(b.net, chain.front()));
}

}  // namespace
}  // namespace vorne_test
