// KVR_table: the definition of a utility node, a table of utilities over the combinations of
// its parents' outcomes. It has no outcomes of its own: the table ends in a dimension of one
// cell where a CPT has its outcomes, so that it is indexed like every other table.
#pragma once

#include "core/network/definition_types.h"
#include "core/node/node_definition.h"
#include "core/node/parent_table.h"

class KVR_table : public KVR_nodeDefinition {
  public:
    static constexpr int kType = kTypeTable;

    KVR_table(int handle, KVR_network* net);
    KVR_table(const KVR_table& other);
    ~KVR_table() override;

    int CleanUp(int deep) override;
    // Always ready and consistent.
    int CheckReadiness(int deep) override;
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "TABLE"; }

    int AddParent(int parent) override;
    int RemoveParent(int parent) override;
    int AbsorbParentEvidence(int parent) override;
    // Sums the parent out weighted by its own table: the expected utility.
    int MarginalizeParent(int parent) override;
    // New utilities along the parent are 0.0.
    int ParentOutcomeInserted(int parent, int pos) override;
    int ParentOutcomeRemoved(int parent, int pos) override;
    int ParentOutcomesReordered(int parent, const KVR_intArray& order) override;
    int ReorderParents(const KVR_intArray& order) override;
    int GetSize() override;
    int CopyFrom(KVR_nodeDefinition* src) override;
    // One utility 0.0 per combination of the parents' outcomes.
    int RebuildFromParents() override;
    int ConvertFrom(KVR_nodeDefinition* src) override;
    int RemoveInvalidParents() override;

    int GetDefinitionItems(KVR_doubleArray** out) override;
    int GetDefinitionMatrix(KVR_Dmatrix** out) override;
    // Only a table of the shape the parents give is taken (-2 otherwise).
    int SetDefinitionMatrix(const KVR_Dmatrix& m) override;
    // One number per utility in table order (-2 otherwise); no event.
    int SetDefinitionItems(const KVR_doubleArray& items) override;
    // The utilities go into a utility table of the same shape; into any other target
    // nothing goes, so a table that no longer matches its parents keeps its own cells.
    void CopyTableTo(KVR_nodeDefinition* target) override;

    // One number per utility in table order, else -2. Sends event 128.
    int SetUtilities(const KVR_doubleArray& values);
    // The smallest and largest utility, leaving out unset cells; 0.0 for a table without a
    // set utility.
    double GetMinimumUtility() const;
    double GetMaximumUtility() const;
    // Maps the utilities linearly from the range (oldLow, oldHigh), widened to hold every
    // utility (the table's own range when oldLow equals oldHigh), onto (newLow, newHigh).
    // Unset cells stay unset.
    int RescaleUtilities(double oldLow, double oldHigh, double newLow, double newHigh);

    const KVR_Dmatrix& GetTable() const { return table_.Matrix(); }
    const KVR_intArray& GetDimensionParents() const { return table_.DimensionParents(); }

    // The cell value that marks a utility not set (2 x the smallest normal double).
    static double UnsetValue();
    static bool IsUnset(double u) { return u == UnsetValue(); }
    // The range of the items that are set; false when there is none.
    static bool FindRange(const KVR_doubleArray& items, double& mn, double& mx);

  private:
    // The conversion without its closing checks and event.
    int ConvertContent(KVR_nodeDefinition* src);
    int TakeItemsOf(KVR_nodeDefinition* src);

    KVR_parentTable table_;
};
