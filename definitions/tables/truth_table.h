// KVR_truthTable: the definition of a deterministic node, a CPT whose every column holds 1.0
// at the outcome that the parents' outcomes determine and 0.0 elsewhere. Files store it as one
// resulting outcome per column.
#pragma once

#include "core/network/definition_types.h"
#include "definitions/tables/cpt.h"

class KVR_truthTable : public KVR_cpt {
  public:
    static constexpr int kType = kTypeTruthTable;

    KVR_truthTable(int handle, KVR_network* net);
    KVR_truthTable(const KVR_truthTable& other);

    // Every item exactly 0.0 or 1.0, then the CPT's test.
    int CheckConsistency(int deep) override;
    int GetType() const override { return kType; }
    const char* GetTypeName() const override { return "TRUTHTABLE"; }
    // The CPT's rebuild with every column then made one-hot (uniform columns select their
    // last outcome).
    int RebuildFromParents() override;
    // The CPT's conversion, then every column made one-hot.
    int ConvertFrom(KVR_nodeDefinition* src) override;
    // One outcome index per column (-4 for another count).
    int SetDefinitionInts(const KVR_intArray& ints) override;
    // One outcome identifier per column (-4 for another count); a name that is no outcome
    // selects outcome 0.
    int SetDefinitionStrings(const KVR_stringArray& names) override;

    // One outcome index per column, in column order: -2 for another count or an index
    // outside the outcomes, with nothing changed. Sends event 128.
    int SetResultingStates(const KVR_intArray& states);
    // Appends, for every column, the identifier of its first outcome holding 1.0 (outcome
    // 0's when none does).
    int GetResultingStates(KVR_stringArray& out);
    // Every column becomes one-hot at its largest item, ties going to the later outcome.
    int MakeDeterministic();

  protected:
    int FinishParentEdit() override;
};
