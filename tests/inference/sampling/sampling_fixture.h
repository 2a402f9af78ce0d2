// Networks for the tests of the samplers, and a run of one Bayesian-network code with a fixed
// forward-sampling state and sampling seed, so that every run repeats bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/base/random.h"
#include "tests/inference/enumeration.h"

namespace vorne_test {

class SamplingNet {
  public:
    static constexpr unsigned kState = 12345;
    static constexpr unsigned kSeed = 4242;

    // A node of the type with the cells given, over the parents given.
    int Node(const char* id, int outcomes, std::vector<int> parents, std::vector<double> cells,
             int type = kTypeCpt) {
        int h = net.AddNode(type, id);
        EXPECT_GE(h, 0) << id;
        EXPECT_EQ(0, net.GetNode(h)->GetDefinition()->SetNumberOfOutcomes(outcomes)) << id;
        for (int p : parents) EXPECT_EQ(0, net.AddArc(p, h)) << id;
        KVR_Dmatrix& m = *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        EXPECT_EQ(cells.size(), static_cast<size_t>(m.GetNumberOfItems())) << id;
        for (int i = 0; i < m.GetNumberOfItems() && i < static_cast<int>(cells.size()); ++i)
            m[i] = cells[static_cast<size_t>(i)];
        handles.push_back(h);
        return h;
    }
    KVR_nodeValue* Value(int h) { return net.GetNode(h)->GetValue(); }
    bool Valid(int h) { return (Value(h)->GetValueFlags() & KVR_nodeValue::kValid) != 0; }

    // The belief update with the code and sample count, from the fixed state and seed.
    int Run(int code, int samples, unsigned state = kState, unsigned seed = kSeed) {
        net.SetDefaultAlgorithm(code);
        net.SetNumSamples(samples);
        KVR_SetForwardSamplingState(state);
        KVR_SetSamplingSeed(seed);
        int status = net.UpdateBeliefs();
        KVR_SetSamplingSeed(0);
        return status;
    }
    std::vector<std::vector<double>> AllBeliefs() {
        std::vector<std::vector<double>> out;
        for (int h : handles) out.push_back(Beliefs(net, h));
        return out;
    }
    void ExpectExact(double tolerance) {
        std::map<int, std::vector<double>> exact = ReferencePosteriors(net);
        for (int h : handles) {
            SCOPED_TRACE(net.GetNode(h)->GetId());
            EXPECT_TRUE(Valid(h));
            ExpectNear(exact[h], Beliefs(net, h), tolerance);
        }
    }

    KVR_network net;
    std::vector<int> handles;
};

// A loop: A -> B, A -> C, B and C -> D, D observed; E a child of D.
inline void BuildLoop(SamplingNet& s) {
    int a = s.Node("A", 2, {}, {0.6, 0.4});
    int b = s.Node("B", 3, {a}, {0.7, 0.2, 0.1, 0.2, 0.3, 0.5});
    int c = s.Node("C", 2, {a}, {0.8, 0.2, 0.3, 0.7});
    int d = s.Node("D", 2, {b, c}, {0.9, 0.1, 0.6, 0.4, 0.5, 0.5, 0.3, 0.7, 0.2, 0.8, 0.05, 0.95});
    s.Node("E", 2, {d}, {0.9, 0.1, 0.4, 0.6});
    ASSERT_EQ(0, s.Value(d)->SetEvidence(1));
}

// A parent pinned by an observed truth-table child T = A and B, with the conflict check off:
// no value carries a flag for what T forces, only the decomposition knows that A and B are
// State0. R is A's parent, C its child.
inline void BuildForcedParent(SamplingNet& s) {
    s.net.SetRelevanceFlags(KVR_network::kRelevanceOn);
    int r = s.Node("R", 2, {}, {0.3, 0.7});
    int a = s.Node("A", 2, {r}, {0.9, 0.1, 0.2, 0.8});
    int b = s.Node("B", 2, {}, {0.5, 0.5});
    int t = s.Node("T", 2, {a, b}, {1, 0, 0, 1, 0, 1, 0, 1}, kTypeTruthTable);
    s.Node("C", 2, {a}, {0.7, 0.3, 0.1, 0.9});
    ASSERT_EQ(0, s.Value(t)->SetEvidence(0));
    ASSERT_EQ(0, s.Value(a)->GetValueFlags() & KVR_nodeValue::kPropagatedEvidence);
}

// Soft evidence on a parent and its child, which the run turns into observed temporary
// children.
inline void BuildVirtualEvidence(SamplingNet& s) {
    int a = s.Node("A", 3, {}, {0.5, 0.3, 0.2});
    int b = s.Node("B", 2, {a}, {0.9, 0.1, 0.5, 0.5, 0.2, 0.8});
    s.Node("C", 2, {b}, {0.6, 0.4, 0.3, 0.7});
    ASSERT_EQ(0, s.Value(a)->SetVirtualEvidence({0.2, 0.9, 0.5}));
    ASSERT_EQ(0, s.Value(b)->SetVirtualEvidence({0.3, 0.8}));
}

}  // namespace vorne_test
