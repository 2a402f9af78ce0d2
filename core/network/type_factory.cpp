/*
 * Maps type codes to the functions that make and copy definitions and values, using two static
 * tables searched by code. Definition rows start without functions, so they must be registered
 * before a definition can be created or copied, while value rows come filled. Creating a value
 * takes two steps: the definition's row names a value type, whose own row holds the maker.
 * Registration rewrites rows in place and nothing here locks them, so it must not overlap with
 * other use of the tables.
 */
#include "core/network/type_factory.h"

#include <cstring>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/node/node_definition.h"
#include "core/values/belief_vector.h"
#include "core/values/expected_utility.h"
#include "core/values/list_of_decisions.h"
#include "core/values/mau_expected_utility.h"
#include "core/values/node_value.h"
#include "core/values/val_continuous.h"
#include "core/values/val_eq_evaluation.h"
namespace {

// One row per definition type code: the facts of the code. The maker and copier are filled
// at engine start by the definitions layer (KVR_RegisterDefinitionClasses); a row without a
// maker answers -51 until its class is built.
constexpr unsigned kTableParent = kTraitIndexesChildTables;
// The number after the flag is the value type that CreateValue looks up, so it must have a row in
// g_values. The flag decides whether TypeFromName finds the keyword: with false, as for
// "EQUATION", TypeName still gives the keyword but the reverse search fails.
KVR_definitionType g_definitions[] = {
    {kTypeCpt, "CPT", true, 3, nullptr, nullptr, kTableParent},
    {kTypeTruthTable, "TRUTHTABLE", true, 3, nullptr, nullptr, kTableParent},
    {kTypeList, "LIST", true, 6, nullptr, nullptr, kTableParent},
    {kTypeTable, "TABLE", true, 4, nullptr, nullptr, kTraitUtility},
    {kTypeNoisyMax, "NOISY_MAX", true, 3, nullptr, nullptr, kTableParent | kTraitNoisy},
    {kTypeNoisyAdder, "NOISY_ADDER", true, 3, nullptr, nullptr, kTableParent | kTraitNoisy},
    {kTypeMau, "MAU", true, 7, nullptr, nullptr, kTraitUtility},
    {kTypeCast, "CAST", true, 3, nullptr, nullptr, kTraitGate},
    {kTypeDeMorgan, "DEMORGAN", true, 3, nullptr, nullptr, kTraitGate},
    {kTypeEquation, "EQUATION", false, 8, nullptr, nullptr, kTraitEquation},
    {kTypeEquationScc, "EQUATION_SCC", false, 8, nullptr, nullptr, kTraitEquation},
    {kTypeDchildHparent, "DCHILDHPARENT", true, 3, nullptr, nullptr, kTraitHybrid},
    {kTypeDistribution, "DISTRIBUTION", true, 9, nullptr, nullptr, kTraitHybrid},
    {kTypeHequation, "HEQUATION", true, 9, nullptr, nullptr, kTraitHybrid},
};

// One row per value type.
KVR_valueType g_values[] = {
    {3, &MakeValueOf<KVR_beliefVector>, &CopyValueOf<KVR_beliefVector>},
    {4, &MakeValueOf<KVR_expectedUtility>, &CopyValueOf<KVR_expectedUtility>},
    {6, &MakeValueOf<KVR_listOfDecisions>, &CopyValueOf<KVR_listOfDecisions>},
    {7, &MakeValueOf<KVR_mauExpectedUtility>, &CopyValueOf<KVR_mauExpectedUtility>},
    {8, &MakeValueOf<KVR_valEqEvaluation>, &CopyValueOf<KVR_valEqEvaluation>},
    {9, &MakeValueOf<KVR_valcontinuous>, &CopyValueOf<KVR_valcontinuous>},
};

// Returns a pointer to the live row, not a copy, which is what lets Replace change the table. An
// unknown code gives null.
template <class Row, size_t N>
Row* FindRow(Row (&table)[N], int code) {
    for (Row& row : table)
        if (row.code == code) return &row;
    return nullptr;
}

// The common answer of the factories: -2 outside the table, -51 for a class not in this
// build, -42 when the maker or copier could not allocate.
template <class Row, class Object, class Action>
int Build(const Row* row, bool available, Object*& out, Action action) {
    // Cleared first, so that a failed call does not leave the caller with an old pointer.
    out = nullptr;
    if (!row) return kOutOfRange;
    // The maker decides which error is given: without one the class counts as not built,
    // kWrongNodeType; with a maker but no copier, a copy answers kOutOfRange.
    if (!available) return row->make ? kOutOfRange : kWrongNodeType;
    // The action uses the row without a check, so it must run after both tests above.
    out = action();
    return out ? 0 : kOutOfMemory;
}

// Hands out the old functions before overwriting them, so a caller can put them back later. Either
// output may be null. Storing a null maker switches creation off for that type.
template <class Row, class Make, class Copy>
int Replace(Row* row, Make make, Copy copy, Make* oldMake, Copy* oldCopy) {
    if (!row) return kOutOfRange;
    if (oldMake) *oldMake = row->make;
    if (oldCopy) *oldCopy = row->copy;
    row->make = make;
    row->copy = copy;
    return 0;
}

// Traits are bits and a row can carry several: NOISY_MAX answers true to both IndexesChildTables
// and IsNoisyType. An unknown code has no trait.
bool HasTrait(int type, unsigned trait) {
    const KVR_definitionType* row = FindRow(g_definitions, type);
    return row && (row->traits & trait) != 0;
}

}  // namespace

bool IndexesChildTables(int type) { return HasTrait(type, kTraitIndexesChildTables); }
bool IsEquationType(int type) { return HasTrait(type, kTraitEquation); }
bool IsUtilityType(int type) { return HasTrait(type, kTraitUtility); }
bool IsNoisyType(int type) { return HasTrait(type, kTraitNoisy); }
bool IsGateType(int type) { return HasTrait(type, kTraitGate); }
bool IsHybridType(int type) { return HasTrait(type, kTraitHybrid); }

// The row stays part of the table, so a later registration shows through the returned pointer.
const KVR_definitionType* KVR_typeFactory::FindDefinitionType(int code) {
    return FindRow(g_definitions, code);
}

const KVR_valueType* KVR_typeFactory::FindValueType(int valueType) {
    return FindRow(g_values, valueType);
}

int KVR_typeFactory::CreateDefinition(int code, int handle, KVR_network* net,
                                      KVR_nodeDefinition*& out) {
    const KVR_definitionType* row = FindRow(g_definitions, code);
    return Build(row, row && row->make, out, [&] { return row->make(handle, net); });
}

// The row is chosen by what src reports as its type, so GetType must return a code from the
// definition table.
int KVR_typeFactory::CopyDefinition(const KVR_nodeDefinition& src, KVR_nodeDefinition*& out) {
    const KVR_definitionType* row = FindRow(g_definitions, src.GetType());
    return Build(row, row && row->copy, out, [&] { return row->copy(src); });
}

int KVR_typeFactory::CreateValue(int definitionCode, int handle, KVR_network* net,
                                 KVR_nodeValue*& out) {
    const KVR_definitionType* type = FindRow(g_definitions, definitionCode);
    // This case is handled here because Build, which would otherwise clear out, is not reached
    // without a definition row. For kTypeMau the row gives value type 7 and so a
    // KVR_mauExpectedUtility.
    if (!type) {
        out = nullptr;
        return kOutOfRange;
    }
    const KVR_valueType* row = FindRow(g_values, type->valueType);
    return Build(row, row && row->make, out, [&] { return row->make(handle, net); });
}

// Here GetType is matched against value types, not definition codes.
int KVR_typeFactory::CopyValue(const KVR_nodeValue& src, KVR_nodeValue*& out) {
    const KVR_valueType* row = FindRow(g_values, src.GetType());
    return Build(row, row && row->copy, out, [&] { return row->copy(src); });
}

// The match is exact and case matters: "CPT" is found, "cpt" answers kOutOfRange.
int KVR_typeFactory::TypeFromName(const char* keyword) {
    if (!keyword) return kOutOfRange;
    for (const KVR_definitionType& row : g_definitions)
        if (row.byName && std::strcmp(row.keyword, keyword) == 0) return row.code;
    return kOutOfRange;
}

// The text belongs to the table and must not be freed; an unknown code gives null.
const char* KVR_typeFactory::TypeName(int code) {
    const KVR_definitionType* row = FindRow(g_definitions, code);
    return row ? row->keyword : nullptr;
}

// Fills or replaces the functions of an existing row; a code outside the table is refused with
// kOutOfRange, so a new type needs its own row first.
int KVR_typeFactory::RegisterDefinition(int code, KVR_definitionMaker make,
                                        KVR_definitionCopier copy, KVR_definitionMaker* oldMake,
                                        KVR_definitionCopier* oldCopy) {
    return Replace(FindRow(g_definitions, code), make, copy, oldMake, oldCopy);
}

int KVR_typeFactory::RegisterValue(int valueType, KVR_valueMaker make, KVR_valueCopier copy,
                                   KVR_valueMaker* oldMake, KVR_valueCopier* oldCopy) {
    return Replace(FindRow(g_values, valueType), make, copy, oldMake, oldCopy);
}
