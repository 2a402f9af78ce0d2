// The network of the equation tests: equation nodes a, b and x, a simultaneous-equation node
// s and a CPT c, with no arcs; the engine's own definitions and values throughout.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/int_array.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/values/node_value.h"
#include "definitions/equation/equation.h"
#include "definitions/equation/equation_scc.h"
#include "expressions/equation_sides.h"

namespace vorne_test {

// Gives each test a fresh network of five unconnected nodes and keeps their handles. A test edits
// through net, Eq and Scc, then reads the result back through Text, Parents and Flags. Eq and Scc
// yield null when the node has another kind of definition, and the tests use the pointer at once,
// so the handle must fit the accessor.
class EquationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        a = net.AddNode(kTypeEquation, "a");
        b = net.AddNode(kTypeEquation, "b");
        x = net.AddNode(kTypeEquation, "x");
        s = net.AddNode(kTypeEquationScc, "s");
        c = net.AddNode(kTypeCpt, "c");
    }

    KVR_equation* Eq(int h) { return dynamic_cast<KVR_equation*>(net.GetNode(h)->GetDefinition()); }
    KVR_equationSCC* Scc(int h) {
        return dynamic_cast<KVR_equationSCC*>(net.GetNode(h)->GetDefinition());
    }
    // WriteText puts no spaces around operators, so a text set as "x = a" is expected back as
    // "x=a".
    static std::string TextOf(const KVR_equationSides& sides) {
        std::string text;
        sides.WriteText(text);
        return text;
    }
    std::string Text(int h) {
        KVR_nodeDefinition* d = net.GetNode(h)->GetDefinition();
        if (auto* e = dynamic_cast<KVR_equation*>(d)) return TextOf(e->GetEquation());
        if (auto* e = dynamic_cast<KVR_equationSCC*>(d)) return TextOf(e->GetEquation());
        return "(no equation)";
    }
    std::vector<int> Parents(int h) {
        std::vector<int> out;
        const KVR_intArray& list = *net.GetParents(h);
        for (int i = 0; i < list.NumItems(); ++i) out.push_back(list[i]);
        return out;
    }
    int Flags(int h) { return net.GetNode(h)->GetValue()->GetValueFlags(); }
    // Adds the bit to the flags already set, so that a test can see an edit clear it again.
    void MarkValid(int h) {
        KVR_nodeValue* v = net.GetNode(h)->GetValue();
        v->SetValueFlags(v->GetValueFlags() | KVR_nodeValue::kValid);
    }
    // Two intervals split at 0 over the default range [-1, 1].
    void Halve(int h) { ASSERT_EQ(0, Eq(h)->SetDiscIntervals({{"lo", 0.0}, {"hi", 1.0}})); }

    KVR_network net;
    // Plain numbers, also used to look up the same nodes in a copy of the network.
    int a = -1, b = -1, x = -1, s = -1, c = -1;
};

}  // namespace vorne_test
