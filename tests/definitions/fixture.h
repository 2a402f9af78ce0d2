// The shared fixture of the definition tests: parents A (2 outcomes) and B (3) of a CPT C (3),
// a decision D, and a utility U over C and D. The CPTs are a recording subclass, so a test can
// see in which order children hear of outcome edits; values are test doubles that hold
// evidence.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "definitions/tables/cpt.h"
#include "definitions/tables/list.h"
#include "definitions/tables/table.h"
#include "tests/support/list_builders.h"
#include "tests/support/table_builders.h"
#include "tests/support/test_types.h"

namespace vorne_test {

// A CPT that writes the parent notifications it receives into the journal before acting.
class RecordingCpt : public KVR_cpt {
  public:
    using KVR_cpt::KVR_cpt;
    int ParentOutcomeInserted(int parent, int pos) override {
        Record("ParentOutcomeInserted" + Args(GetHandle(), parent) + Args(pos));
        return KVR_cpt::ParentOutcomeInserted(parent, pos);
    }
    int ParentOutcomeRemoved(int parent, int pos) override {
        Record("ParentOutcomeRemoved" + Args(GetHandle(), parent) + Args(pos));
        return KVR_cpt::ParentOutcomeRemoved(parent, pos);
    }
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override {
        Record("ParentOutcomesReordered" + Args(GetHandle(), parent));
        return KVR_cpt::ParentOutcomesReordered(parent, order);
    }
};

// Puts the recording CPT and evidence-holding values into the type factory for the life of
// the object, and restores the rows afterwards.
class ScopedDefinitionTypes {
  public:
    ScopedDefinitionTypes() {
        KVR_typeFactory::RegisterDefinition(18, &MakeDefinitionOf<RecordingCpt>,
                                            &CopyDefinitionOf<RecordingCpt>, &cptMake_, &cptCopy_);
        for (int type : {3, 4, 6}) {
            Saved saved{type, nullptr, nullptr};
            KVR_valueMaker make = type == 3   ? &MakeValueOf<TestValue<3>>
                                  : type == 4 ? &MakeValueOf<TestValue<4>>
                                              : &MakeValueOf<TestValue<6>>;
            KVR_valueCopier copy = type == 3   ? &CopyValueOf<TestValue<3>>
                                   : type == 4 ? &CopyValueOf<TestValue<4>>
                                               : &CopyValueOf<TestValue<6>>;
            KVR_typeFactory::RegisterValue(type, make, copy, &saved.make, &saved.copy);
            values_.push_back(saved);
        }
        Journal().clear();
    }
    ~ScopedDefinitionTypes() {
        KVR_typeFactory::RegisterDefinition(18, cptMake_, cptCopy_);
        for (const Saved& v : values_) KVR_typeFactory::RegisterValue(v.type, v.make, v.copy);
    }
    ScopedDefinitionTypes(const ScopedDefinitionTypes&) = delete;
    ScopedDefinitionTypes& operator=(const ScopedDefinitionTypes&) = delete;

  private:
    struct Saved {
        int type;
        KVR_valueMaker make;
        KVR_valueCopier copy;
    };
    KVR_definitionMaker cptMake_ = nullptr;
    KVR_definitionCopier cptCopy_ = nullptr;
    std::vector<Saved> values_;
};

inline std::vector<std::string> Names(KVR_nodeDefinition* d) {
    std::vector<std::string> out;
    KVR_idArray* ids = d->GetOutcomesNames();
    for (int i = 0; ids && i < ids->NumItems(); ++i) out.push_back((*ids)[i]);
    return out;
}

inline void SetEvidence(KVR_network& net, int h, int outcome) {
    auto* value = static_cast<TestValue<3>*>(net.GetNode(h)->GetValue());
    value->evidence = outcome;
    value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kEvidence);
}

class DefinitionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        a = net.AddNode(18, "A");
        b = net.AddNode(18, "B");
        c = net.AddNode(18, "C");
        d = net.AddNode(17, "D");
        u = net.AddNode(8, "U");
        ASSERT_EQ(0, Def(a)->SetNumberOfOutcomes(Strings({"a0", "a1"})));
        ASSERT_EQ(0, Def(b)->SetNumberOfOutcomes(Strings({"b0", "b1", "b2"})));
        ASSERT_EQ(0, Def(c)->SetNumberOfOutcomes(Strings({"c0", "c1", "c2"})));
        ASSERT_EQ(0, net.AddArc(a, c));
        ASSERT_EQ(0, net.AddArc(b, c));
        ASSERT_EQ(0, net.AddArc(c, u));
        ASSERT_EQ(0, net.AddArc(d, u));
        Journal().clear();
    }

    KVR_nodeDefinition* Def(int h) { return net.GetNode(h)->GetDefinition(); }
    KVR_cpt* Cpt(int h) { return dynamic_cast<KVR_cpt*>(Def(h)); }
    KVR_table* Utility() { return dynamic_cast<KVR_table*>(Def(u)); }
    KVR_list* Decision() { return dynamic_cast<KVR_list*>(Def(d)); }
    const KVR_Dmatrix& TableOf(int h) { return *Def(h)->GetDefinitionMatrixPointer(); }

    // C's table filled with distinguishable numbers: cell i holds i (not a distribution).
    void NumberC() {
        KVR_Dmatrix& m = *Def(c)->GetDefinitionMatrixPointer();
        m.FillWithIndices();
    }
    // Puts evidence on a node's value.
    void Observe(int h, int outcome) {
        auto* value = static_cast<TestValue<3>*>(net.GetNode(h)->GetValue());
        value->evidence = outcome;
        value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kEvidence);
    }

    ScopedDefinitionTypes types;
    RecordingNetwork net;
    int a = -1, b = -1, c = -1, d = -1, u = -1;
};

}  // namespace vorne_test
