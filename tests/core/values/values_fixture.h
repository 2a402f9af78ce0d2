// The network shared by the tests of node values, observation costs, extra definitions and
// evidence cases: A(2) and B(3) are parents of C(3); D is a decision with 2 choices, U a
// utility; A and B are cost parents of the diagnostic node T(2). Definitions are a small
// outcome-keeping class registered for the table types; the values are the engine's own. The
// network records the notifications it receives and can refuse evidence like inference does.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "tests/support/test_types.h"

namespace vorne_test {

// An outcome-keeping definition of type Code: the causal-independence double with the type
// code, a copy that keeps the outcomes, a conversion that takes them over, and probabilities
// of 1 (so that no evidence reads as impossible).
template <int Code>
class OutcomeDefinition : public TestCi {
  public:
    OutcomeDefinition(int handle, KVR_network* net) : TestCi(handle, net) {}
    OutcomeDefinition(const OutcomeDefinition& other) : TestCi(other) {
        Ids() = const_cast<OutcomeDefinition&>(other).Ids();
        RebuildFromParents();
    }
    int GetType() const override { return Code; }
    const char* GetTypeName() const override { return KVR_typeFactory::TypeName(Code); }
    int ParentOutcomeRemoved(int, int) override { return 0; }
    int ParentOutcomesReordered(int, const KVR_intArray&) override { return 0; }
    int RebuildFromParents() override {
        if (GetNumberOfOutcomes() < 1) return 0;
        int sizes[2] = {1, GetNumberOfOutcomes()};
        int status = GetParameters()->Setup(sizes, 2);
        if (!status) GetParameters()->FillWith(1.0);
        return status;
    }
    // Takes over the outcomes of any definition that has some.
    int ConvertFrom(KVR_nodeDefinition* src) override {
        int status = KVR_nodeDefinition::ConvertFrom(src);
        if (!status && src->GetOutcomesNames()) Ids() = *src->GetOutcomesNames();
        return status ? status : RebuildFromParents();
    }
};

// Records what values and definitions tell it, as "name(args)" lines.
class WatchingNetwork : public KVR_network {
  public:
    std::vector<std::string> heard;
    std::set<int> refuseEvidence;  // OnEvidenceSet answers -26 for these handles

    int OnEvidenceSet(int h) override {
        heard.push_back("set(" + std::to_string(h) + ")");
        return refuseEvidence.count(h) ? kConflictingEvidence : KVR_network::OnEvidenceSet(h);
    }
    int OnEvidenceCleared(int h) override {
        heard.push_back("cleared(" + std::to_string(h) + ")");
        return KVR_network::OnEvidenceCleared(h);
    }
    int OnEvidenceClearedAll(int h) override {
        heard.push_back("clearedAll(" + std::to_string(h) + ")");
        return KVR_network::OnEvidenceClearedAll(h);
    }
    int OnOutcomeInserted(int h, int pos) override {
        heard.push_back("inserted(" + std::to_string(h) + "," + std::to_string(pos) + ")");
        return KVR_network::OnOutcomeInserted(h, pos);
    }
    int OnOutcomeRemoved(int h, int pos) override {
        heard.push_back("removed(" + std::to_string(h) + "," + std::to_string(pos) + ")");
        return KVR_network::OnOutcomeRemoved(h, pos);
    }
    int OnOutcomesReordered(int h, const KVR_intArray& order) override {
        heard.push_back("reordered(" + std::to_string(h) + ")");
        return KVR_network::OnOutcomesReordered(h, order);
    }
    int OnNodeChanged(int h, int event) override {
        heard.push_back("changed(" + std::to_string(h) + "," + std::to_string(event) + ")");
        return KVR_network::OnNodeChanged(h, event);
    }
};

class ValuesFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Register<18>();
        Register<17>();
        Register<8>();
        Register<4>();
        a = Add("A", 18, 2);
        b = Add("B", 18, 3);
        c = Add("C", 18, 3);
        d = Add("D", 17, 2);
        u = Add("U", 8, 0);
        t = Add("T", 18, 2);
        ASSERT_EQ(0, net.AddArc(a, c));
        ASSERT_EQ(0, net.AddArc(b, c));
        ASSERT_EQ(0, net.AddArc(d, u));
        ASSERT_EQ(0, net.AddCostArc(a, t));
        ASSERT_EQ(0, net.AddCostArc(b, t));
        net.heard.clear();
    }
    void TearDown() override {
        // The nodes go before the factory rows they were made by are restored.
        net.CleanUp(1);
        // In reverse, so that a fixture set up twice restores the rows it first found.
        for (auto s = saved_.rbegin(); s != saved_.rend(); ++s)
            KVR_typeFactory::RegisterDefinition(s->code, s->make, s->copy);
        saved_.clear();
    }

    template <int Code>
    void Register() {
        Saved s{Code, nullptr, nullptr};
        KVR_typeFactory::RegisterDefinition(Code, &MakeDefinitionOf<OutcomeDefinition<Code>>,
                                            &CopyDefinitionOf<OutcomeDefinition<Code>>, &s.make,
                                            &s.copy);
        saved_.push_back(s);
    }

    int Add(const char* id, int type, int outcomes) {
        int h = net.AddNode(type, id);
        if (h >= 0 && outcomes > 0) {
            EXPECT_EQ(0, Definition(h)->SetNumberOfOutcomes(outcomes));
        }
        return h;
    }

    KVR_node* Node(int h) { return net.GetNode(h); }
    KVR_nodeDefinition* Definition(int h) { return Node(h)->GetDefinition(); }
    KVR_nodeValue* Value(int h) { return Node(h)->GetValue(); }
    KVR_nodeCost* Cost(int h) { return Node(h)->GetCost(); }
    KVR_extraDefinition* Extra(int h) { return Node(h)->GetExtraDefinition(); }

    static std::vector<double> Cells(const KVR_Dmatrix& m) {
        const KVR_doubleArray& items = m.GetItems();
        return std::vector<double>(items.Items(), items.Items() + m.GetNumberOfItems());
    }
    static std::vector<int> Sizes(const KVR_Dmatrix& m) {
        const KVR_intArray& dims = m.GetDimensions();
        return std::vector<int>(dims.Items(), dims.Items() + m.GetNumberOfDimensions());
    }
    std::string Heard() const {
        std::string out;
        for (const std::string& line : net.heard) out += (out.empty() ? "" : " ") + line;
        return out;
    }
    static KVR_doubleArray Doubles(std::initializer_list<double> items) {
        KVR_doubleArray out;
        for (double x : items) out.Add(x);
        return out;
    }
    static std::vector<std::string> Texts(const KVR_stringArray& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.NumItems(); ++i) out.push_back(list[i] ? list[i] : "");
        return out;
    }
    static KVR_intArray Order(std::initializer_list<int> items) {
        KVR_intArray order;
        for (int i : items) order.Add(i);
        return order;
    }

    WatchingNetwork net;
    int a = -1, b = -1, c = -1, d = -1, u = -1, t = -1;

  private:
    struct Saved {
        int code;
        KVR_definitionMaker make;
        KVR_definitionCopier copy;
    };
    std::vector<Saved> saved_;
};

}  // namespace vorne_test
