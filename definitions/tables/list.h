// KVR_list: the definition of a decision node: the names of its choices and nothing else. The
// choice made depends on the informational arcs into the node, which the list accepts but
// does not model; it also carries a list of numbers for its callers, which it never reads.
#pragma once

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/network/definition_types.h"
#include "core/node/node_definition.h"
#include "core/node/outcome_set.h"

class KVR_list : public KVR_nodeDefinition {
  public:
    static constexpr int kType = kTypeList;

    KVR_list(int handle, KVR_network* net);
    KVR_list(const KVR_list& other);
    ~KVR_list() override;

    int CleanUp(int deep) override;
    // Ready when the choice list is ready; consistent when it is consistent.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "LIST"; }

    // Informational arcs from discrete nodes are accepted; utility nodes give -2.
    int AddParent(int parent) override;
    int RemoveParent(int parent) override;
    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    int GetSize() override;
    int CopyFrom(KVR_nodeDefinition* src) override;
    // Keeps the choices (at least two) and checks the parents.
    int RebuildFromParents() override;
    int ConvertFrom(KVR_nodeDefinition* src) override;
    // Drops the arcs from parents that AddParent would refuse.
    int RemoveInvalidParents() override;

    int AddOutcome(const char* name) override;
    int InsertOutcome(int pos, const char* name) override;
    int RemoveOutcome(int pos) override;
    int GetNumberOfOutcomes() override;
    int RenameOutcome(int pos, const char* name) override;
    int RenameOutcomes(const KVR_stringArray& names) override;
    KVR_idArray* GetOutcomesNames() override;
    int SetNumberOfOutcomes(const KVR_stringArray& names) override;
    int SetNumberOfOutcomes(int n) override;
    int ChangeOrderOfOutcomes(const KVR_intArray& order) override;

    // The choice identifiers.
    int GetDefinitionStrings(KVR_stringArray** out) override;
    // The numbers.
    int GetDefinitionItems(KVR_doubleArray** out) override;
    // The choice identifiers replaced by the names as given, one per choice (-2 for another
    // count or an empty slot).
    int SetDefinitionStrings(const KVR_stringArray& names) override;
    // The numbers replaced by a copy.
    int SetDefinitionItems(const KVR_doubleArray& items) override;

  private:
    // The conversion without its closing checks and event.
    int ConvertContent(KVR_nodeDefinition* src);
    KVR_idArray& Ids() { return outcomes_.Ids(); }
    // The numbers, which follow a reorder of the choices.
    class ChoiceNumbers;

    vorne::OutcomeSet outcomes_;
    KVR_doubleArray numbers_;
};
