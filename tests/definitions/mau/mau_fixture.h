// The network of the multi-attribute utility tests: utility tables U1, U2, U3, A and Z,
// decisions D (3 choices) and E (2), a chance node C, the multi-attribute node M (no parents
// yet) and V, another multi-attribute node below M. Built fresh for each case.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/double_array.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "definitions/mau/mau.h"
#include "expressions/parser.h"
#include "tests/support/list_builders.h"
#include "tests/support/test_types.h"

namespace vorne_test {

struct MauNetwork {
    MauNetwork() {
        for (const char* id : {"U1", "U2", "U3", "A", "Z"}) net.AddNode(kTypeTable, id);
        net.AddNode(kTypeList, "D");
        net.AddNode(kTypeList, "E");
        net.AddNode(kTypeCpt, "C");
        net.AddNode(kTypeMau, "M");
        net.AddNode(kTypeMau, "V");
        EXPECT_EQ(0, Def("D")->SetNumberOfOutcomes(Strings({"d0", "d1", "d2"})));
        EXPECT_EQ(0, Def("E")->SetNumberOfOutcomes(Strings({"e0", "e1"})));
        EXPECT_EQ(0, Def("C")->SetNumberOfOutcomes(Strings({"c0", "c1"})));
        EXPECT_EQ(0, net.AddArc(H("M"), H("V")));
    }

    int H(const char* id) const { return net.FindNode(id); }
    KVR_nodeDefinition* Def(const char* id) { return net.GetNode(H(id))->GetDefinition(); }
    KVR_mau* Mau() { return dynamic_cast<KVR_mau*>(Def("M")); }

    void Arcs(std::initializer_list<const char*> parents) {
        for (const char* p : parents) EXPECT_EQ(0, net.AddArc(H(p), H("M"))) << p;
    }
    void Unarc(const char* parent) { EXPECT_EQ(0, net.RemoveArc(H(parent), H("M"))) << parent; }
    void SetWeights(const std::vector<double>& w) {
        EXPECT_EQ(0, Mau()->SetDefinitionItems(Doubles(w)));
    }

    // SetExpressions with the parsed texts: in the shape the node's table has when the count
    // fits it, else in one dimension of that many cells.
    int Set(const std::vector<std::string>& texts, std::string* message) {
        KVR_mau::ExpressionTable table;
        EXPECT_EQ(0, Mau()->MakeExpressionTable(table));
        if (table.GetNumberOfCells() != static_cast<int>(texts.size())) {
            EXPECT_EQ(0, table.Setup(Ints({static_cast<int>(texts.size())})));
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            KVR_expressionPtr e = KVR_ParseExpression(texts[i]);
            EXPECT_NE(nullptr, e) << texts[i];
            if (e) table.SetCell(static_cast<int>(i), std::move(e));
        }
        return Mau()->SetExpressions(&table, message);
    }
    void Define(const std::vector<std::string>& texts) { EXPECT_EQ(0, Set(texts, nullptr)); }

    // M's expressions as texts, in table order (with their signs).
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        const KVR_mau::ExpressionTable* table = Mau()->GetExpressions();
        for (int i = 0; table && i < table->GetNumberOfCells(); ++i) {
            std::string text;
            KVR_ExpressionToStringSigned(*table->GetCell(i), text);
            out.push_back(text);
        }
        return out;
    }
    std::vector<std::string> ParentIds() {
        std::vector<std::string> out;
        const KVR_intArray& parents = *net.GetParents(H("M"));
        for (int i = 0; i < parents.NumItems(); ++i) out.push_back(net.GetNode(parents[i])->GetId());
        return out;
    }

    KVR_network net;
};

}  // namespace vorne_test
