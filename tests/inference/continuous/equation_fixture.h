// Equation networks built in a few lines: equation nodes from their text, simultaneous-equation
// nodes with their coupled names, and the values the update leaves in them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/values/node_value.h"
#include "core/values/val_eq_evaluation.h"
#include "definitions/equation/equation.h"
#include "definitions/equation/equation_scc.h"

namespace vorne_test {

// Used as a base of the test fixture and also alone, where a table of cases needs a fresh network
// for each row.
struct EquationNet {
    // Nodes named in the text have to exist already; no arc is added here.
    int Equation(const char* id, const std::string& text) {
        int h = net.AddNode(kTypeEquation, id);
        EXPECT_EQ(0, Eq(h)->SetEquation(text)) << text;
        return h;
    }
    // The order matters: arcs to ordinary parents, then the coupled names, then the text that uses
    // both. A coupled name may belong to a node that is added later, as two nodes naming each
    // other require.
    int Coupled(const char* id, const std::set<std::string>& names, const std::string& text,
                std::initializer_list<int> parents = {}) {
        int h = net.AddNode(kTypeEquationScc, id);
        for (int p : parents) EXPECT_EQ(0, net.AddArc(p, h));
        EXPECT_EQ(0, Scc(h)->SetSccVariables(names));
        EXPECT_EQ(0, Scc(h)->SetEquation(text)) << text;
        return h;
    }
    KVR_equation* Eq(int h) { return dynamic_cast<KVR_equation*>(net.GetNode(h)->GetDefinition()); }
    KVR_equationSCC* Scc(int h) {
        return dynamic_cast<KVR_equationSCC*>(net.GetNode(h)->GetDefinition());
    }
    // Null when the node's value is of another type; Valid, Mean and Deviation do not check for
    // that.
    KVR_valEqEvaluation* Value(int h) {
        return dynamic_cast<KVR_valEqEvaluation*>(net.GetNode(h)->GetValue());
    }
    bool Valid(int h) { return (Value(h)->GetValueFlags() & KVR_nodeValue::kValid) != 0; }
    double Mean(int h) { return Value(h)->GetMean(); }
    double Deviation(int h) { return Value(h)->GetDeviation(); }

    KVR_network net;
};

// Each test gets its own network and calls the helpers without a prefix.
class EquationNetworkTest : public ::testing::Test, public EquationNet {};

}  // namespace vorne_test
