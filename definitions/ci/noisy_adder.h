// KVR_noisyAdder: a discrete chance node whose table is derived from one parameter row per
// parent outcome plus a leak row: either the weighted average of the rows of the parents that
// are not in their distinguished outcome, or the row of the single such parent. Like the
// noisy-MAX the derived table is recomputed on its next use after any change.
#pragma once

#include <vector>
#include "core/network/definition_types.h"

#include "definitions/ci/ci_block_definition.h"

class KVR_noisyAdder : public KVR_ciBlockDefinition {
  public:
    static constexpr int kType = kTypeNoisyAdder;
    static constexpr int kWeightedAverage = 0;
    static constexpr int kSingleFault = 1;

    KVR_noisyAdder(int handle, KVR_network* net);
    KVR_noisyAdder(const KVR_noisyAdder& other);
    ~KVR_noisyAdder() override;

    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "NOISY_ADDER"; }

    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    int RebuildFromParents() override;
    int InsertOutcome(int pos, const char* name) override;
    int RemoveOutcome(int pos) override;
    using KVR_ciDefinition::SetNumberOfOutcomes;
    // The base's reset, then the last outcome becomes the distinguished state. The form with
    // names reaches this one through the base.
    int SetNumberOfOutcomes(int n) override;
    int ChangeOrderOfOutcomes(const KVR_intArray& order) override;
    void CopyTableTo(KVR_nodeDefinition* target) override;
    int CiToCpt() override;
    // A table cannot be turned back into noisy-adder parameters: -2.
    int CptToCi() override { return kOutOfRange; }

    // ---- parameters ----
    // The row is that of some parent's distinguished outcome.
    int IsConstrainedRow(int row) const override;
    int CheckParameters(const KVR_Dmatrix& m, char* message, int size);

    // 0 weighted average, 1 single fault; stored without a check (another value makes the
    // derived table fail with -2).
    int SetFunction(int kind);
    int GetFunction() const { return function_; }
    // The node's outcome that a parent in its distinguished outcome points to.
    int SetDistinguishedState(int d);
    int GetDistinguishedState() const { return distinguished_; }
    // Parent i's outcome that has no effect.
    int SetParentDistinguishedState(int i, int s);
    const KVR_intArray& GetDistinguishedStates() const { return parentDistinguished_; }
    // One weight per parent in parent order, then the leak weight; a list of another length
    // is refused.
    int SetWeights(const KVR_doubleArray& weights);
    const KVR_doubleArray& GetWeights() const { return weights_; }

  private:
    void TakeParametersFrom(KVR_nodeDefinition* src) override;
    int OnBlockAdded(int i, int firstRow, int rows) override;
    void OnBlockRemoved(int i) override;
    void OnBlocksReordered(const std::vector<int>& newToOld) override;
    // The distinguished state moves with its column.
    void ParameterColumnsReordered(const KVR_intArray& order) override;
    int ParentRow(int i) const { return GetParentRowOffset(i) + parentDistinguished_[i]; }
    void SetAllDistinguishedRows();
    // Only the parameters, the parent lists and the function: what a conversion and a table
    // copy take over.
    void CopyParametersTo(KVR_noisyAdder& target) const;

    int distinguished_ = 1;
    KVR_intArray parentDistinguished_;
    KVR_doubleArray weights_;
    int function_ = kWeightedAverage;
};
