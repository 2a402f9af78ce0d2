// The network of the hybrid definition tests: a distribution node X, a discrete child of
// continuous parents D with three states, a CPT C and a second distribution node P. No arcs;
// each test adds the ones it needs. Elements are told apart by their equation texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "definitions/hybrid/def_continuous.h"
#include "definitions/hybrid/def_dchild_hparent.h"
#include "definitions/hybrid/helement.h"
#include "tests/support/list_builders.h"

namespace vorne_test {

struct HybridNetwork {
    HybridNetwork() {
        x = net.AddNode(kTypeDistribution, "X");
        d = net.AddNode(kTypeDchildHparent, "D");
        c = net.AddNode(kTypeCpt, "C");
        p = net.AddNode(kTypeDistribution, "P");
        EXPECT_EQ(0, Child(d)->SetNumberOfStates(3));
    }

    KVR_defHybrid* Hybrid(int h) {
        return dynamic_cast<KVR_defHybrid*>(net.GetNode(h)->GetDefinition());
    }
    KVR_defDchildHparent* Child(int h) {
        return dynamic_cast<KVR_defDchildHparent*>(net.GetNode(h)->GetDefinition());
    }
    HelementTable& Table(int h) { return Hybrid(h)->GetElementTable(); }

    // The texts of the node's equation elements in flat order ("?" for another kind).
    std::vector<std::string> Texts(int h) {
        std::vector<std::string> texts;
        HelementTable& table = Table(h);
        for (int i = 0; i < table.GetNumberOfElements(); ++i) {
            auto* e = dynamic_cast<KVR_equationElement*>(table.GetElementAtIndex(i));
            texts.push_back(e ? e->GetText() : "?");
        }
        return texts;
    }
    // Gives the node's elements the texts, in flat order.
    void Mark(int h, const std::vector<std::string>& texts) {
        HelementTable& table = Table(h);
        ASSERT_EQ(static_cast<int>(texts.size()), table.GetNumberOfElements());
        const KVR_intArray& dims = table.GetDimensions();
        KVR_intArray coords = Ints(std::vector<int>(static_cast<size_t>(dims.NumItems()), 0));
        for (size_t i = 0; i < texts.size(); ++i) {
            int rest = static_cast<int>(i);
            for (int k = dims.NumItems() - 1; k >= 0; --k) {
                coords[k] = rest % dims[k];
                rest /= dims[k];
            }
            ASSERT_EQ(0, table.SetElement(coords, std::make_unique<KVR_equationElement>(texts[i])));
        }
    }
    std::vector<int> Dims(int h) {
        const KVR_intArray& dims = Table(h).GetDimensions();
        return std::vector<int>(dims.Items(), dims.Items() + dims.NumItems());
    }

    KVR_network net;
    int x, d, c, p;
};

}  // namespace vorne_test
