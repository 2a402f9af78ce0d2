// KVR_ciDefinition: the base of the causal-independence definitions (noisy-MAX, noisy-adder).
// It keeps the node's outcome identifiers, a table of parameters (one column per outcome, the
// rows are the subclass's) and a CPT derived from them, recomputed on its next use after any
// change. Readers and inference see the derived CPT; the parameters are what files store.
#pragma once

#include "core/base/array.h"
#include "core/node/node_definition.h"
#include "core/node/outcome_set.h"
#include "core/tables/dmatrix.h"

class KVR_ciDefinition : public KVR_nodeDefinition {
  public:
    // Bit of the flags word: the CPT is up to date with the parameters.
    static constexpr int kCptValid = 1;

    KVR_ciDefinition(int handle, KVR_network* net);
    KVR_ciDefinition(const KVR_ciDefinition& other);

    int CleanUp(int deep) override;
    // Ready when the outcome ids are ready; consistent when they are consistent.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    int GetSize() override;
    // Drops the arc from every parent whose definition type lacks the discrete bit.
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
    int GetDefinitionItems(KVR_doubleArray** out) override;
    int GetDefinitionMatrix(KVR_Dmatrix** out) override;
    void CopyTableTo(KVR_nodeDefinition* target) override;
    // Computes the CPT from the parameters and sets kCptValid.
    virtual int CiToCpt() = 0;
    // Fits the parameters to the CPT.
    virtual int CptToCi() = 0;
    // The CPT, recomputed through CiToCpt when it is not up to date.
    virtual KVR_Dmatrix* GetCpt() = 0;

    // The next GetCpt recomputes (after parameters were set from outside).
    void InvalidateCpt();
    KVR_Dmatrix* GetParameters() { return &parameters_; }
    int GetCiFlags() const { return ciFlags_; }

    // Over runs of n consecutive items, n the number of outcomes: MakeCumulative turns each
    // of the first (size of dimension 0) runs into tail sums, MakeIncremental turns every run
    // back into differences, MakeIncremental2 does so over the first (size of dimension 0)
    // runs. Negative results become 0. Runs that do not fit in the table are left alone.
    int MakeCumulative(KVR_Dmatrix& m);
    int MakeIncremental(KVR_Dmatrix& m);
    int MakeIncremental2(KVR_Dmatrix& m);

  protected:
    vorne::OutcomeSet& Outcomes() { return outcomes_; }
    KVR_idArray& Ids() { return outcomes_.Ids(); }
    KVR_Dmatrix& Cpt() { return cpt_; }
    void SetCiFlags(int flags) { ciFlags_ = flags; }
    // A subclass's ChangeOrderOfOutcomes: the parameter columns move with the outcomes and
    // ParameterColumnsReordered runs, before the children and the cases are told.
    int ReorderOutcomesWithParameters(const KVR_intArray& order);
    // What a subclass keeps in step with its parameter columns when they are reordered (new
    // column k is old column order[k]).
    virtual void ParameterColumnsReordered(const KVR_intArray& order);

  private:
    // The parameter columns, edited in step with the outcomes.
    class ParameterColumns;
    int DifferenceRuns(KVR_Dmatrix& m, int runs);

    vorne::OutcomeSet outcomes_;
    KVR_Dmatrix cpt_;
    KVR_Dmatrix parameters_;
    int ciFlags_ = 0;
};
