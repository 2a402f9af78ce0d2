// Hybrid networks built in a few lines for the sampler tests: distribution and equation
// nodes from their texts with their bounds, discrete children with one element per
// configuration, evidence, and the weighted statistics the samplers leave in the values.
// Seed() restarts every generator the hybrid samplers draw from, so a test sees one fixed
// sequence of draws.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/base/random_deviates.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "core/values/val_continuous.h"
#include "definitions/hybrid/def_continuous.h"
#include "definitions/hybrid/def_dchild_hparent.h"
#include "definitions/hybrid/helement.h"
#include "expressions/functions.h"

namespace vorne_test {

inline void Seed(uint32_t seed) {
    KVR_ExpressionRandom() = KVR_random(seed);
    g_mixtureRandom = KVR_random(seed + 1);
    g_sampleNodeRandom = KVR_random(seed + 2);
    g_messageRandom = KVR_random(seed + 3);
}

struct Moments {
    double mean = 0.0;
    double variance = 0.0;
    double total = 0.0;
};

struct HybridNet {
    // A node of the type whose elements are the texts, one per configuration of its discrete
    // parents (in flat order); a text that names a distribution becomes a distribution
    // element, any other an equation element.
    int Node(int type, const char* id, std::initializer_list<int> parents,
             std::initializer_list<std::string> texts, double lower = -10.0,
             double upper = 10.0) {
        int h = net.AddNode(type, id);
        EXPECT_GE(h, 0) << id;
        for (int p : parents) EXPECT_EQ(0, net.AddArc(p, h)) << id;
        if (type != kTypeDchildHparent) {
            EXPECT_EQ(0, Hybrid(h)->SetLowerBound(lower));
            EXPECT_EQ(0, Hybrid(h)->SetUpperBound(upper));
        }
        SetTexts(h, texts);
        return h;
    }
    int Distribution(const char* id, std::initializer_list<int> parents,
                     std::initializer_list<std::string> texts, double lower = -10.0,
                     double upper = 10.0) {
        return Node(kTypeDistribution, id, parents, texts, lower, upper);
    }
    int Equation(const char* id, std::initializer_list<int> parents, const std::string& text) {
        return Node(kTypeHequation, id, parents, {text});
    }
    int Discrete(const char* id, std::initializer_list<int> parents,
                 std::initializer_list<std::string> texts) {
        return Node(kTypeDchildHparent, id, parents, texts);
    }
    void SetTexts(int h, std::initializer_list<std::string> texts) {
        HelementTable& table = Hybrid(h)->GetElementTable();
        ASSERT_EQ(static_cast<int>(texts.size()), table.GetNumberOfElements());
        const KVR_intArray& dims = table.GetDimensions();
        int i = 0;
        for (const std::string& text : texts) {
            KVR_intArray coords;
            int rest = i++;
            for (int k = 0; k < dims.NumItems(); ++k) coords.Add(0);
            for (int k = dims.NumItems() - 1; k >= 0; --k) {
                coords[k] = rest % dims[k];
                rest /= dims[k];
            }
            std::unique_ptr<KVR_Helement> e = KVR_distributionElement::FromText(text);
            if (!e) e = std::make_unique<KVR_equationElement>(text);
            ASSERT_EQ(0, table.SetElement(coords, std::move(e))) << text;
        }
    }

    KVR_defHybrid* Hybrid(int h) {
        return dynamic_cast<KVR_defHybrid*>(net.GetNode(h)->GetDefinition());
    }
    KVR_valcontinuous* Continuous(int h) {
        return dynamic_cast<KVR_valcontinuous*>(net.GetNode(h)->GetValue());
    }
    void Observe(int h, double x) { ASSERT_EQ(0, Continuous(h)->SetContinuousEvidence(x)); }
    void ObserveState(int h, int s) { ASSERT_EQ(0, net.GetNode(h)->GetValue()->SetEvidence(s)); }
    int Flags(int h) { return net.GetNode(h)->GetValue()->GetValueFlags(); }
    bool Valid(int h) { return (Flags(h) & KVR_nodeValue::kValid) != 0; }
    std::vector<double> Beliefs(int h) {
        KVR_Dmatrix* m = net.GetNode(h)->GetValue()->GetValueMatrixPointer();
        std::vector<double> out;
        for (int i = 0; m && i < m->GetNumberOfItems(); ++i) out.push_back((*m)[i]);
        return out;
    }
    // Over the weighted samples written into the node's value.
    Moments WeightedMoments(int h) {
        Moments m;
        for (const KVR_weightedValue& s : Continuous(h)->GetSamples()) {
            m.total += s.weight;
            m.mean += s.weight * s.value;
            m.variance += s.weight * s.value * s.value;
        }
        if (m.total > 0.0) {
            m.mean /= m.total;
            m.variance = m.variance / m.total - m.mean * m.mean;
        }
        return m;
    }
    int RunCode(int code, int samples) {
        net.SetContinuousAlgorithm(code);
        net.SetNumSamples(samples);
        return net.RunContinuousAlgorithm();
    }

    KVR_network net;
};

}  // namespace vorne_test
