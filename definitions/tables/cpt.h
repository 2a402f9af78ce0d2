// KVR_cpt: the definition of a discrete chance node, a conditional probability table that gives
// a distribution over the node's outcomes for every combination of its parents' outcomes.
// KVR_truthTable (definitions/tables/truth_table.h) builds on it for deterministic nodes.
#pragma once

#include "core/base/array.h"
#include "core/network/definition_types.h"
#include "core/node/node_definition.h"
#include "core/node/outcome_set.h"
#include "core/node/parent_table.h"

class KVR_cpt : public KVR_nodeDefinition {
  public:
    static constexpr int kType = kTypeCpt;
    // A column counts as a distribution when its sum lies in this closed range.
    static constexpr double kLowestColumnSum = 0.999995;
    static constexpr double kHighestColumnSum = 1.000005;

    KVR_cpt(int handle, KVR_network* net);
    KVR_cpt(const KVR_cpt& other);
    ~KVR_cpt() override;

    int CleanUp(int deep) override;
    // Ready when the outcome list is ready, holds an outcome and the table's own dimension
    // has one cell per outcome.
    int CheckReadiness(int deep) override;
    // Items >= 0 and every column summing to 1 within the range above.
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "CPT"; }

    int AddParent(int parent) override;
    int RemoveParent(int parent) override;
    int AbsorbParentEvidence(int parent) override;
    int MarginalizeParent(int parent) override;
    // New columns are uniform.
    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    int ReorderParents(const KVR_intArray& order) override;
    int GetSize() override;
    int CopyFrom(KVR_nodeDefinition* src) override;
    // Keeps the outcomes (at least two) and makes every column uniform over the current
    // parents.
    int RebuildFromParents() override;
    int ConvertFrom(KVR_nodeDefinition* src) override;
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

    int GetDefinitionItems(KVR_doubleArray** out) override;
    int GetDefinitionMatrix(KVR_Dmatrix** out) override;
    // Only a table of the shape the parents give is taken (-2 otherwise); no event.
    int SetDefinitionMatrix(const KVR_Dmatrix& m) override;
    // One number per cell in table order (-2 otherwise); no check, no event.
    int SetDefinitionItems(const KVR_doubleArray& items) override;
    // Copies this table into a CPT or truth table whose table has the same shape.
    void CopyTableTo(KVR_nodeDefinition* target) override;

    // One number per cell in table order, else -2. Numbers that break the column rule are
    // stored and only clear the consistent flag. Sends event 128.
    int SetProbabilities(const KVR_doubleArray& values);

    int GetNumberOfColumns() const;
    const KVR_Dmatrix& GetTable() const { return table_.Matrix(); }
    // The parent of each table dimension but the last, in dimension order.
    const KVR_intArray& GetDimensionParents() const { return table_.DimensionParents(); }

  protected:
    // The conversion without its closing checks and event; see ConvertFrom.
    int ConvertContent(KVR_nodeDefinition* src);
    // After the table changed shape along a parent: normalising columns (a truth table makes
    // them one-hot instead).
    virtual int FinishParentEdit();
    KVR_parentTable& Table() { return table_; }
    KVR_idArray& Ids() { return outcomes_.Ids(); }

  private:
    // Takes the source's outcome identifiers, repaired when they are not valid ids.
    int CopyOutcomeIds(KVR_nodeDefinition* src);
    int TakeUtilities(KVR_nodeDefinition* src);
    int TakeTableOf(KVR_nodeDefinition* src);
    // The table's own dimension, edited in step with the outcomes.
    class OwnDimension;

    vorne::OutcomeSet outcomes_;
    KVR_parentTable table_;
};
