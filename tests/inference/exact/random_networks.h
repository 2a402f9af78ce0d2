// Small random networks for the exact algorithms' tests: CPT nodes with random outcome
// counts, parents among the earlier nodes (or a random tree for polytrees), random tables
// with some zero cells, and evidence drawn by forward sampling so that it is always possible.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "tests/inference/enumeration.h"
#include "vorne.h"

namespace vorne_test {

struct RandomShape {
    int nodes = 8;
    int maxStates = 4;
    int maxParents = 3;
    bool polytree = false;
    double zeroShare = 0.1;  // share of table cells set to 0 (each row keeps one non-zero)
    int window = 0;          // parents among this many nodes just before (0: any earlier node)
};

inline void FillRandomTable(KVR_Dmatrix& m, std::mt19937& random, double zeroShare) {
    int d = m.GetNumberOfDimensions();
    int own = m.GetSizeOfDimension(d - 1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int row = 0; row < m.GetNumberOfItems(); row += own) {
        double sum = 0.0;
        for (int k = 0; k < own; ++k) {
            double p = uniform(random) < zeroShare ? 0.0 : 0.05 + uniform(random);
            m[row + k] = p;
            sum += p;
        }
        if (sum == 0.0) {
            m[row + static_cast<int>(random() % static_cast<unsigned>(own))] = 1.0;
            sum = 1.0;
        }
        for (int k = 0; k < own; ++k) m[row + k] /= sum;
    }
}

inline std::unique_ptr<KVR_network> RandomNetwork(const RandomShape& shape, std::mt19937& random) {
    std::unique_ptr<KVR_network> net(new KVR_network());
    std::vector<int> nodes;
    for (int i = 0; i < shape.nodes; ++i) {
        int h = net->AddNode(kTypeCpt, nullptr);
        int states = 2 + static_cast<int>(random() % static_cast<unsigned>(shape.maxStates - 1));
        EXPECT_EQ(0, net->GetNode(h)->GetDefinition()->SetNumberOfOutcomes(states));
        nodes.push_back(h);
    }
    for (int i = 1; i < shape.nodes; ++i) {
        if (shape.polytree) {
            // A random tree over the nodes, each arc pointing either way (forests too).
            if (random() % 8 == 0) continue;
            int other = nodes[random() % static_cast<unsigned>(i)];
            if (random() % 2)
                net->AddArc(other, nodes[static_cast<size_t>(i)]);
            else
                net->AddArc(nodes[static_cast<size_t>(i)], other);
            continue;
        }
        int parents = static_cast<int>(random() % static_cast<unsigned>(shape.maxParents + 1));
        int window = shape.window > 0 ? std::min(i, shape.window) : i;
        for (int k = 0; k < parents; ++k)
            net->AddArc(nodes[static_cast<size_t>(i - 1 - static_cast<int>(random() % static_cast<unsigned>(window)))],
                        nodes[static_cast<size_t>(i)]);
    }
    for (int h : nodes)
        FillRandomTable(*net->GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer(), random,
                        shape.zeroShare);
    return net;
}

// One forward sample of the whole network.
inline std::vector<int> ForwardSample(KVR_network& net, std::mt19937& random) {
    std::vector<int> outcome(static_cast<size_t>(net.GetLastNode() + 1), 0);
    const KVR_intArray& order = *net.GetTopologicalOrder();
    std::vector<int> walk(order.Items(), order.Items() + order.NumItems());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int h : walk) {
        const KVR_Dmatrix& m = *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        int own = m.GetSizeOfDimension(m.GetNumberOfDimensions() - 1);
        const KVR_intArray& parents = *net.GetParents(h);
        int row = 0;
        for (int k = 0; k < parents.NumItems(); ++k)
            row = row * m.GetSizeOfDimension(k) + outcome[static_cast<size_t>(parents[k])];
        double u = uniform(random), acc = 0.0;
        int x = own - 1;
        for (int k = 0; k < own; ++k) {
            acc += m[row * own + k];
            if (u < acc && m[row * own + k] > 0.0) {
                x = k;
                break;
            }
        }
        while (m[row * own + x] == 0.0) --x;  // rounding at the top end
        outcome[static_cast<size_t>(h)] = x;
    }
    return outcome;
}

// Observes each node with the given chance at a forward-sampled outcome, so P(e) > 0; a few
// other nodes get virtual evidence. Returns the observed handles.
inline std::vector<int> ObserveBySampling(KVR_network& net, std::mt19937& random, double share,
                                          double virtualShare = 0.0) {
    std::vector<int> sample = ForwardSample(net, random);
    std::vector<int> observed;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        double u = uniform(random);
        KVR_nodeValue* value = net.GetNode(h)->GetValue();
        if (u < share) {
            EXPECT_EQ(0, value->SetEvidence(sample[static_cast<size_t>(h)]));
            observed.push_back(h);
        } else if (u < share + virtualShare) {
            int n = net.GetNode(h)->GetDefinition()->GetNumberOfOutcomes();
            std::vector<double> likelihoods;
            for (int k = 0; k < n; ++k) likelihoods.push_back(0.1 + uniform(random));
            EXPECT_EQ(0, value->SetVirtualEvidence(likelihoods));
        }
    }
    return observed;
}

// Every value without evidence forgets its belief (NaN cells, not valid), so that a run that
// fails to write one is seen.
inline void ForgetBeliefs(KVR_network& net) {
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        KVR_nodeValue* value = net.GetNode(h)->GetValue();
        if (value->GetValueFlags() & (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence))
            continue;
        value->GetValueMatrixPointer()->FillWith(std::numeric_limits<double>::quiet_NaN());
        value->SetValueFlags(value->GetValueFlags() & ~KVR_nodeValue::kValid);
    }
}

inline bool IsObserved(KVR_network& net, int h) {
    return (net.GetNode(h)->GetValue()->GetValueFlags() &
            (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence)) != 0;
}

}  // namespace vorne_test
