// KVR_noisyMAX: a discrete chance node whose table is derived from one parameter row per
// parent outcome plus a leak row, combined by the noisy-MAX rule (products of cumulative
// rows). Files store the parameters and the parents' strength orders; the engine reads the
// derived table, which is recomputed on its next use after any change.
#pragma once

#include <vector>
#include "core/network/definition_types.h"

#include "definitions/ci/ci_block_definition.h"

class KVR_noisyMAX : public KVR_ciBlockDefinition {
  public:
    static constexpr int kType = kTypeNoisyMax;

    KVR_noisyMAX(int handle, KVR_network* net);
    KVR_noisyMAX(const KVR_noisyMAX& other);
    ~KVR_noisyMAX() override;

    int CleanUp(int deep) override;
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "NOISY_MAX"; }

    int AbsorbParentEvidence(int parent) override;
    int MarginalizeParent(int parent) override;
    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    int RebuildFromParents() override;
    int InsertOutcome(int pos, const char* name) override;
    int RemoveOutcome(int pos) override;
    int ChangeOrderOfOutcomes(const KVR_intArray& order) override;
    void CopyTableTo(KVR_nodeDefinition* target) override;
    int CiToCpt() override;
    int CptToCi() override;

    // ---- parameters ----
    // The row is the last of some parent block (always 0, ..., 0, 1).
    int IsConstrainedRow(int row) const override;
    // Checks a candidate parameter table; the message goes into a buffer of size characters.
    int CheckParameters(const KVR_Dmatrix& m, char* message, int size);

    // Parameters with the leak folded in, as the text formats store them.
    int GetNetParameters(KVR_Dmatrix& out);
    int SetParametersFromNet(const KVR_Dmatrix& m);
    // The unconstrained cells of the net parameters, row by row, the leak row included.
    int GetNetParametersArray(KVR_doubleArray& out);
    int SetNetParameters(const KVR_doubleArray& values);

    // ---- strengths ----
    // Parent i's strength order: position r names the parent outcome of block row r; the
    // last entry is the distinguished outcome. Null for an index outside the parents.
    const KVR_intArray* GetParentOutcomeStrengths(int i) const;
    const std::vector<KVR_intArray>& GetStrengths() const { return strengths_; }
    // Renames what the rows stand for; the rows stay.
    int SetParentOutcomeStrengths(int i, const KVR_intArray& order);
    // Moves the rows with their outcomes: new row r is old row order[r].
    int ChangeParentOutcomeStrengths(int i, const KVR_intArray& order);

    // ---- fitting ----
    // Rebuilds parameters from target (shaped like this node's table: the blocks' outcome
    // counts, then the outcomes) by a greedy search that starts with the given step and halves
    // it down to threshold. -2 with parameters unchanged for a target of another shape.
    int FitParametersToCpt(const KVR_Dmatrix& target, KVR_Dmatrix& parameters, double step,
                           double threshold);
    // The distance a move of delta on a parameter cell would reach, the move not kept.
    double TryStep(KVR_Dmatrix& parameters, const KVR_Dmatrix& target, int cell, double delta);
    // Sum of squared differences, -1.0 when the item counts differ.
    static double CptDistance(const KVR_Dmatrix& a, const KVR_Dmatrix& b);

  private:
    // Working storage of the fit, allocated once per fit and reused by every trial.
    struct FitScratch {
        KVR_Dmatrix table;
        std::vector<double> cumulative;
        std::vector<double> savedRow;
    };
    double TryStep(KVR_Dmatrix& parameters, const KVR_Dmatrix& target, int cell, double delta,
                   FitScratch& scratch) const;
    void TakeParametersFrom(KVR_nodeDefinition* src) override;
    // The derived table of parameters into out, shaped over the strengths; scratch holds the
    // cumulative rows (kept by the caller so that repeated computations do not allocate).
    int ComputeCpt(const KVR_Dmatrix& parameters, KVR_Dmatrix& out,
                   std::vector<double>& scratch) const;
    int OnBlockAdded(int i, int firstRow, int rows) override;
    void OnBlockRemoved(int i) override;
    void OnBlocksReordered(const std::vector<int>& newToOld) override;
    // The constrained rows lose their 1.0 in the last column when the columns move.
    void ParameterColumnsReordered(const KVR_intArray& order) override;
    // Every block's last row back to 0, ..., 0, 1.
    void ResetConstrainedRows();
    // Folds the cumulative row combination into the leak and removes the parent's block.
    int FoldIntoLeak(int i, const std::vector<double>& weightsByRow);
    static void MoveCell(double* row, int columns, int cell, double delta);
    void BuildInitialParameters(const KVR_Dmatrix& target, KVR_Dmatrix& parameters) const;
    bool IsShapedLikeTable(const KVR_Dmatrix& target) const;

    std::vector<KVR_intArray> strengths_;
};
