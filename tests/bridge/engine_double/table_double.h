// A table definition for tests of the bridge: outcomes and items, enough for what a load reads
// of CPT and truth-table nodes (and of the decision and utility types it refuses) and what an
// update writes into them. Registered in the type factory under any table type code.
#pragma once

#include <new>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/network/type_factory.h"
#include "core/node/node_definition.h"

namespace vorne_test {

class TableDouble : public KVR_nodeDefinition {
  public:
    TableDouble(int code, int handle, KVR_network* net)
        : KVR_nodeDefinition(handle, net), code_(code) {}
    int GetType() const override { return code_; }
    const char* GetTypeName() const override { return KVR_typeFactory::TypeName(code_); }
    int AddParent(int) override { return 0; }
    int RemoveParent(int) override { return 0; }
    int GetNumberOfOutcomes() override { return outcomes_.NumItems(); }
    KVR_idArray* GetOutcomesNames() override { return &outcomes_; }
    int AddOutcome(const char* name) override { return outcomes_.Add(name); }
    int GetDefinitionItems(KVR_doubleArray** out) override {
        *out = &items_;
        return 0;
    }
    int SetDefinitionItems(const KVR_doubleArray& items) override { return items_.FillFrom(items); }
    KVR_doubleArray& Items() { return items_; }

  private:
    int code_;
    KVR_idArray outcomes_;
    KVR_doubleArray items_;
};

template <int Code>
KVR_nodeDefinition* MakeTable(int handle, KVR_network* net) {
    return new (std::nothrow) TableDouble(Code, handle, net);
}

}  // namespace vorne_test
