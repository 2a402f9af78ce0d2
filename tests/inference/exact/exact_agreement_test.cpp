// Every exact code against brute-force enumeration on small random networks with evidence
// and virtual evidence, with and without targets, and with budgets small enough that the
// drivers have to split their target sets down to single nodes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/inference/exact/random_networks.h"

namespace vorne_test {
namespace {

// Draws random networks from fixed seeds, observes some nodes and compares what UpdateBeliefs
// writes with ReferencePosteriors. The first test solves each network once per entry of kCodes;
// the second covers code 2, which needs a singly connected network. Reference and targets are
// taken once per network, so a run must leave evidence and targets as it found them, and
// ForgetBeliefs comes before each update so that beliefs of an earlier run cannot pass for new
// ones.
struct CodeCase {
    int code;
    const char* properties[2][2];  // name, value; null name: none
};

const CodeCase kCodes[] = {
    {0, {{nullptr, nullptr}, {nullptr, nullptr}}},
    {10, {{nullptr, nullptr}, {nullptr, nullptr}}},
    {11, {{nullptr, nullptr}, {nullptr, nullptr}}},
    {12, {{nullptr, nullptr}, {nullptr, nullptr}}},
    // Groups of three under a budget of one cell: every group and half fails until single
    // nodes run with the default budget.
    {11, {{"KVR_REL_DECOMP_THRESHOLD", "3"}, {"KVR_REL_DECOMP_THRESHOLD3", "1"}}},
    {12, {{"KVR_REL_DECOMP_THRESHOLD2", "1"}, {nullptr, nullptr}}},
    // Code 0 over a budget falls back to 11.
    {0, {{"KVR_REL_DECOMP_THRESHOLD2", "1"}, {nullptr, nullptr}}},
};

std::vector<int> Targets(KVR_network& net) {
    std::vector<int> targets;
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h))
        if (net.IsTarget(h) == 1) targets.push_back(h);
    return targets;
}

// Observed nodes must be exactly one-hot, with tolerance 0, whether or not they are targets. Other
// nodes are compared within 1e-12.
void ExpectExact(KVR_network& net, const std::map<int, std::vector<double>>& reference,
                 const std::vector<int>& targets) {
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        KVR_nodeValue* value = net.GetNode(h)->GetValue();
        if (IsObserved(net, h)) {
            std::vector<double> oneHot(reference.at(h).size(), 0.0);
            oneHot[static_cast<size_t>(value->GetEvidence())] = 1.0;
            ExpectNear(oneHot, Beliefs(net, h), 0.0);
            continue;
        }
        // An empty target list means that every node is asked for. With targets set, the rest are
        // skipped, because a run need not compute them.
        bool asked = targets.empty() ||
                     std::find(targets.begin(), targets.end(), h) != targets.end();
        if (!asked) continue;
        SCOPED_TRACE("node " + std::to_string(h));
        EXPECT_NE(0, value->GetValueFlags() & KVR_nodeValue::kValid);
        ExpectNear(reference.at(h), Beliefs(net, h), 1e-12);
    }
}

TEST(ExactAlgorithms, AgreeWithEnumerationOnRandomNetworks) {
    std::mt19937 random(20240615);
    for (int trial = 0; trial < 60; ++trial) {
        RandomShape shape;
        // Two to twelve nodes: enumeration visits the product of all outcome counts, which grows
        // exponentially with the network.
        shape.nodes = 2 + static_cast<int>(random() % 11);
        std::unique_ptr<KVR_network> net = RandomNetwork(shape, random);
        ObserveBySampling(*net, random, 0.25, trial % 3 == 0 ? 0.15 : 0.0);
        // In trials 1, 5, 9 and so on each node becomes a target with a chance of about one in
        // three. If none is drawn, the trial counts as one without targets.
        if (trial % 4 == 1)
            for (int h = net->GetFirstNode(); h >= 0; h = net->GetNextNode(h))
                if (random() % 3 == 0) net->SetTarget(h);
        std::vector<int> targets = Targets(*net);
        std::map<int, std::vector<double>> reference = ReferencePosteriors(*net);
        for (const CodeCase& k : kCodes) {
            SCOPED_TRACE("trial " + std::to_string(trial) + " code " + std::to_string(k.code));
            for (auto& p : k.properties)
                if (p[0]) net->GetUserProperties().AddProperty(p[0], p[1]);
            net->SetDefaultAlgorithm(k.code);
            ForgetBeliefs(*net);
            EXPECT_EQ(0, net->UpdateBeliefs());
            ExpectExact(*net, reference, targets);
            EXPECT_EQ(targets, Targets(*net)) << "targets as they were";
            // Properties live on the network, which the next entry reuses. Left in place, the
            // group size of 3 set for code 11 would still apply when the last entry falls back
            // from code 0 to 11.
            for (auto& p : k.properties)
                if (p[0]) net->GetUserProperties().DeleteProperty(net->GetUserProperties().FindProperty(p[0]));
        }
    }
}

TEST(ExactAlgorithms, PolytreePropagationAgreesWithEnumeration) {
    std::mt19937 random(77);
    for (int trial = 0; trial < 60; ++trial) {
        RandomShape shape;
        shape.nodes = 1 + static_cast<int>(random() % 12);
        shape.polytree = true;
        std::unique_ptr<KVR_network> net = RandomNetwork(shape, random);
        ObserveBySampling(*net, random, 0.3, trial % 2 ? 0.2 : 0.0);
        std::map<int, std::vector<double>> reference = ReferencePosteriors(*net);
        SCOPED_TRACE("trial " + std::to_string(trial));
        net->SetDefaultAlgorithm(2);
        ForgetBeliefs(*net);
        EXPECT_EQ(0, net->UpdateBeliefs());
        // No targets are set in this test, so the empty list has every node checked.
        ExpectExact(*net, reference, {});
    }
}

}  // namespace
}  // namespace vorne_test
