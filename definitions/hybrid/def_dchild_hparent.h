// KVR_defDchildHparent: a discrete node with continuous parents. It has states of its own, and
// one element per configuration of its discrete parents that gives the states' probabilities
// from the continuous parents' values (an equation element names one state, a distribution
// element weighs them all). Its outcome operations are its state operations, so the network,
// the readers and ReplaceOutcomes edit its states like any discrete node's outcomes.
#pragma once

#include <string>

#include "core/base/array.h"
#include "core/network/definition_types.h"
#include "core/node/outcome_set.h"
#include "definitions/hybrid/def_hybrid.h"

class KVR_defDchildHparent : public KVR_defHybrid {
  public:
    static constexpr int kType = kTypeDchildHparent;

    // Two states, "state0" and "state1".
    KVR_defDchildHparent(int handle, KVR_network* net);
    KVR_defDchildHparent(const KVR_defDchildHparent& other);

    // Ready when the state identifiers are; consistent when they are valid and unique.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "DCHILDHPARENT"; }

    int AddOutcome(const char* name) override { return AddState(name); }
    int InsertOutcome(int pos, const char* name) override { return InsertState(pos, name); }
    int RemoveOutcome(int pos) override { return RemoveState(pos); }
    int GetNumberOfOutcomes() override { return GetNumberOfStates(); }
    int RenameOutcome(int pos, const char* name) override { return RenameState(pos, name); }
    int RenameOutcomes(const KVR_stringArray& names) override { return RenameStates(names); }
    KVR_idArray* GetOutcomesNames() override { return &states_.Ids(); }
    int SetNumberOfOutcomes(const KVR_stringArray& names) override { return SetStates(names); }
    int SetNumberOfOutcomes(int n) override { return SetNumberOfStates(n); }
    int ChangeOrderOfOutcomes(const KVR_intArray& order) override {
        return ChangeOrderOfStates(order);
    }

    int GetNumberOfStates() override { return states_.Count(); }
    int RenameState(int i, const char* name) override;
    // One name per state at least; each made a unique identifier.
    int RenameStates(const KVR_stringArray& names) override;
    // A name that is taken or no identifier gives way to "State" and a number.
    int AddState(const char* name) override;
    int InsertState(int pos, const char* name) override;
    // Two states always stay (-2).
    int RemoveState(int pos) override;
    // New states: the element table is rebuilt from empty. -19 while the node has children
    // (their tables are indexed by the states), -2 for fewer than two.
    int SetStates(const KVR_stringArray& names) override;
    int SetNumberOfStates(int n) override;
    int ChangeOrderOfStates(const KVR_intArray& order) override;
    // "State" and the smallest number from the state count upward that no state uses.
    int MakeUniqueStateId(std::string& out) override;

    const KVR_idArray& GetStateIds() const { return states_.Ids(); }

  protected:
    int TakeOwnMembers(const KVR_defHybrid& source) override;
    int ElementStateCount() const override { return states_.Count(); }

  private:
    class ElementStates;

    vorne::OutcomeSet states_;
};
