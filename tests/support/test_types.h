// Test doubles for the network tests: minimal definition and value classes that the tests
// register in the type factory, a causal-independence definition over a one-row parameter
// table, and a network that records the notifications it receives. Every double writes into
// the journal (journal.h), so a test can check which calls arrived and in which order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/ci_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "tests/support/journal.h"

namespace vorne_test {

// Child handles whose definitions refuse every new parent.
inline std::set<int>& RefusingChildren() {
    static std::set<int> handles;
    return handles;
}

// Handles whose definitions report themselves inconsistent.
inline std::set<int>& InconsistentHandles() {
    static std::set<int> handles;
    return handles;
}

// A definition of type Code that keeps no table. A discrete type (bit 16) accepts only
// discrete parents when it drops invalid ones, like the table definitions do.
template <int Code>
class TestDefinition : public KVR_nodeDefinition {
  public:
    TestDefinition(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {}
    TestDefinition(const TestDefinition& other) : KVR_nodeDefinition(other) {}

    int GetType() const override { return Code; }
    const char* GetTypeName() const override { return KVR_typeFactory::TypeName(Code); }
    int CheckConsistency(int) override {
        SetConsistentBit(InconsistentHandles().count(GetHandle()) == 0);
        return 0;
    }

    int AddParent(int parent) override {
        Record("AddParent" + Args(GetHandle(), parent));
        return RefusingChildren().count(GetHandle()) ? kWrongNodeType : 0;
    }
    int RemoveParent(int parent) override {
        // The arc is still in the lists while the definition drops it.
        bool listed = GetNetwork()->GetParents(GetHandle())->IsInList(parent) != 0;
        Record("RemoveParent" + Args(GetHandle(), parent) + (listed ? "" : " unlisted"));
        return 0;
    }
    int ReorderParents(const KVR_intArray& order) override {
        std::string line = "ReorderParents(" + std::to_string(GetHandle());
        for (int i = 0; i < order.NumItems(); ++i) line += "," + std::to_string(order[i]);
        Record(line + ")");
        return 0;
    }
    int ParentOutcomeInserted(int parent, int pos) override {
        Record("ParentOutcomeInserted" + Args(GetHandle(), parent) + Args(pos));
        return 0;
    }
    int ParentOutcomeRemoved(int parent, int pos) override {
        Record("ParentOutcomeRemoved" + Args(GetHandle(), parent) + Args(pos));
        return 0;
    }
    int ParentOutcomesReordered(int parent, const KVR_intArray&) override {
        Record("ParentOutcomesReordered" + Args(GetHandle(), parent));
        return 0;
    }
    void ParentIdChanged(int parent, const char* oldId, const char* newId) override {
        Record("ParentIdChanged" + Args(GetHandle(), parent) + " " + (oldId ? oldId : "-") + ">" +
               (newId ? newId : "-"));
    }
    int ConvertFrom(KVR_nodeDefinition* src) override {
        Record("ConvertFrom" + Args(GetHandle(), src->GetType()));
        return KVR_nodeDefinition::ConvertFrom(src);
    }
    int RemoveInvalidParents() override {
        Record("RemoveInvalidParents" + Args(GetHandle()));
        if (!(Code & 16)) return 0;
        KVR_network* net = GetNetwork();
        KVR_intArray parents(*net->GetParents(GetHandle()));
        for (int i = 0; i < parents.NumItems(); ++i)
            if (!(net->GetNode(parents[i])->GetType() & 16))
                net->RemoveArc(parents[i], GetHandle());
        return 0;
    }
};

template <int Type>
class TestValue : public KVR_nodeValue {
  public:
    TestValue(int handle, KVR_network* net) : KVR_nodeValue(handle, net) {}
    TestValue(const TestValue& other) : KVR_nodeValue(other), evidence(other.evidence) {}
    int evidence = -1;
    int GetType() const override { return Type; }
    int GetEvidence() override {
        return (GetValueFlags() & (kEvidence | kPropagatedEvidence)) ? evidence : kOutOfRange;
    }
    int CopyFrom(const KVR_nodeValue* src) override {
        Record("ValueCopyFrom" + Args(GetHandle(), src->GetType()));
        return KVR_nodeValue::CopyFrom(src);
    }
};

// A causal-independence definition whose CPT is its single parameter row, for the outcome
// operations of the base class.
class TestCi : public KVR_ciDefinition {
  public:
    static constexpr int kCode = 146;
    TestCi(int handle, KVR_network* net) : KVR_ciDefinition(handle, net) {}
    TestCi(const TestCi& other) : KVR_ciDefinition(other) {}
    int GetType() const override { return kCode; }
    const char* GetTypeName() const override { return "NOISY_MAX"; }
    int AddParent(int) override { return 0; }
    int RemoveParent(int) override { return 0; }
    int RebuildFromParents() override {
        int sizes[2] = {1, GetNumberOfOutcomes()};
        int status = GetParameters()->Setup(sizes, 2);
        if (!status) GetParameters()->FillWith(0.0);
        return status;
    }
    int ParentOutcomeInserted(int parent, int pos) override {
        Record("ParentOutcomeInserted" + Args(GetHandle(), parent) + Args(pos));
        return 0;
    }
    int ChangeOrderOfOutcomes(const KVR_intArray& order) override {
        Record("ChangeOrderOfOutcomes" + Args(GetHandle()));
        int status = Ids().ChangeOrder(order);
        return status ? status : NotifyOutcomesReordered(order);
    }
    int CiToCpt() override {
        Cpt() = *GetParameters();
        SetCiFlags(GetCiFlags() | kCptValid);
        return 0;
    }
    int CptToCi() override { return 0; }
    KVR_Dmatrix* GetCpt() override {
        if (!(GetCiFlags() & kCptValid)) CiToCpt();
        return &Cpt();
    }
};

// Registers the doubles for the definition types 18 (discrete), 8 (utility), 4 (equation),
// 146 (the ci double) and 17 (decision), and values for the value types they need; restores
// the factory's rows when it goes.
class ScopedTestTypes {
  public:
    ScopedTestTypes() {
        Definition(18, &MakeDefinitionOf<TestDefinition<18>>,
                   &CopyDefinitionOf<TestDefinition<18>>);
        Definition(8, &MakeDefinitionOf<TestDefinition<8>>, &CopyDefinitionOf<TestDefinition<8>>);
        Definition(4, &MakeDefinitionOf<TestDefinition<4>>, &CopyDefinitionOf<TestDefinition<4>>);
        Definition(17, &MakeDefinitionOf<TestDefinition<17>>,
                   &CopyDefinitionOf<TestDefinition<17>>);
        Definition(TestCi::kCode, &MakeDefinitionOf<TestCi>, &CopyDefinitionOf<TestCi>);
        Value(3, &MakeValueOf<TestValue<3>>, &CopyValueOf<TestValue<3>>);
        Value(4, &MakeValueOf<TestValue<4>>, &CopyValueOf<TestValue<4>>);
        Value(6, &MakeValueOf<TestValue<6>>, &CopyValueOf<TestValue<6>>);
        Value(8, &MakeValueOf<TestValue<8>>, &CopyValueOf<TestValue<8>>);
        Journal().clear();
        RefusingChildren().clear();
        InconsistentHandles().clear();
    }
    ~ScopedTestTypes() {
        for (const auto& d : definitions_)
            KVR_typeFactory::RegisterDefinition(d.code, d.make, d.copy);
        for (const auto& v : values_) KVR_typeFactory::RegisterValue(v.code, v.make, v.copy);
    }
    ScopedTestTypes(const ScopedTestTypes&) = delete;
    ScopedTestTypes& operator=(const ScopedTestTypes&) = delete;

  private:
    void Definition(int code, KVR_definitionMaker make, KVR_definitionCopier copy) {
        KVR_definitionType saved{code, nullptr, false, 0, nullptr, nullptr};
        KVR_typeFactory::RegisterDefinition(code, make, copy, &saved.make, &saved.copy);
        definitions_.push_back(saved);
    }
    void Value(int code, KVR_valueMaker make, KVR_valueCopier copy) {
        KVR_valueType saved{code, nullptr, nullptr};
        KVR_typeFactory::RegisterValue(code, make, copy, &saved.make, &saved.copy);
        values_.push_back(saved);
    }
    std::vector<KVR_definitionType> definitions_;
    std::vector<KVR_valueType> values_;
};

// Takes the class of a definition type out of the factory while it lives, for the tests of a
// type whose class is not part of the build.
class ScopedUnbuiltType {
  public:
    explicit ScopedUnbuiltType(int code) : code_(code) {
        KVR_typeFactory::RegisterDefinition(code, nullptr, nullptr, &make_, &copy_);
    }
    ~ScopedUnbuiltType() { KVR_typeFactory::RegisterDefinition(code_, make_, copy_); }
    ScopedUnbuiltType(const ScopedUnbuiltType&) = delete;
    ScopedUnbuiltType& operator=(const ScopedUnbuiltType&) = delete;

  private:
    int code_;
    KVR_definitionMaker make_ = nullptr;
    KVR_definitionCopier copy_ = nullptr;
};

// A type whose definition has no copy, for the nodes a network copy must drop.
class ScopedUncopiedType {
  public:
    explicit ScopedUncopiedType(int code) : code_(code) {
        KVR_definitionMaker make = nullptr;
        KVR_typeFactory::RegisterDefinition(code, nullptr, nullptr, &make, &copy_);
        KVR_typeFactory::RegisterDefinition(code, make, nullptr);
        make_ = make;
    }
    ~ScopedUncopiedType() { KVR_typeFactory::RegisterDefinition(code_, make_, copy_); }
    ScopedUncopiedType(const ScopedUncopiedType&) = delete;
    ScopedUncopiedType& operator=(const ScopedUncopiedType&) = delete;

  private:
    int code_;
    KVR_definitionMaker make_ = nullptr;
    KVR_definitionCopier copy_ = nullptr;
};

// A network that records every notification it receives before acting on it.
class RecordingNetwork : public KVR_network {
  public:
    int OnArcAdded(int parent, int child) override {
        Record("OnArcAdded" + Args(parent, child));
        return KVR_network::OnArcAdded(parent, child);
    }
    int OnArcRemoved(int parent, int child) override {
        Record("OnArcRemoved" + Args(parent, child));
        return KVR_network::OnArcRemoved(parent, child);
    }
    int OnNodeChanged(int h, int event) override {
        Record("OnNodeChanged" + Args(h, event));
        return KVR_network::OnNodeChanged(h, event);
    }
    int OnDefinitionTypeChanged(int h, int oldType) override {
        Record("OnDefinitionTypeChanged" + Args(h, oldType));
        return KVR_network::OnDefinitionTypeChanged(h, oldType);
    }
    int OnOutcomeInserted(int h, int pos) override {
        Record("OnOutcomeInserted" + Args(h, pos));
        return KVR_network::OnOutcomeInserted(h, pos);
    }
    int OnOutcomeRemoved(int h, int pos) override {
        Record("OnOutcomeRemoved" + Args(h, pos));
        return KVR_network::OnOutcomeRemoved(h, pos);
    }
    int OnOutcomesReordered(int h, const KVR_intArray& order) override {
        Record("OnOutcomesReordered" + Args(h));
        return KVR_network::OnOutcomesReordered(h, order);
    }
};

inline std::vector<int> Items(const KVR_intArray& list) {
    return std::vector<int>(list.Items(), list.Items() + list.NumItems());
}

// Every arc appears once in the parent's children and once in the child's parents, for both
// kinds, and no list names a free entry.
inline void ExpectArcListsAgree(KVR_network& net) {
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        for (int kind : {KVR_network::kNormalArc, KVR_network::kCostArc}) {
            std::vector<int> children = Items(*net.GetChildren(h, kind));
            for (int c : children) {
                ASSERT_TRUE(net.IsValidNodeHandle(c)) << h << " names free " << c;
                std::vector<int> parents = Items(*net.GetParents(c, kind));
                EXPECT_EQ(1, std::count(parents.begin(), parents.end(), h)) << h << "->" << c;
            }
            for (int p : Items(*net.GetParents(h, kind))) {
                ASSERT_TRUE(net.IsValidNodeHandle(p)) << h << " names free " << p;
                std::vector<int> back = Items(*net.GetChildren(p, kind));
                EXPECT_EQ(1, std::count(back.begin(), back.end(), h)) << p << "->" << h;
            }
        }
    }
}

}  // namespace vorne_test
