/*
 * Turns numeric type codes into definition and value objects through two tables whose rows hold a
 * maker and a copier function. The rows start with null functions, and registration writes them in
 * place, so a type can be made only after its maker is registered. Creating and copying find a row
 * by code and call its function. A definition row also names the value type that goes with it,
 * which links the two tables when a value is requested by definition code. The name lookups read
 * the definition table alone and work before any registration.
 */
#include "core/type_factory.h"

#include <cstring>

#include "core/node_definition.h"
#include "core/node_value.h"
#include "core/status_codes.h"

namespace {

// One row per definition type code. A definition class is added by naming it in its row, e.g.
//   {18, "CPT", true, 3, &MakeDefinitionOf<KVR_cpt>, &CopyDefinitionOf<KVR_cpt>},
// (and its header included above). A row without a maker answers -51 until then.
KVR_definitionType* DefinitionTable(int& count) {
    // Static and writable, because registration stores functions in these rows and later calls
    // must find them there. The fourth entry is a code in the value table: 520 carries 7, so its
    // value comes from row 7.
    static KVR_definitionType table[] = {
        {18, "CPT", true, 3, nullptr, nullptr},           // KVR_cpt
        {20, "TRUTHTABLE", true, 3, nullptr, nullptr},    // KVR_truthTable
        {17, "LIST", true, 6, nullptr, nullptr},          // KVR_list
        {8, "TABLE", true, 4, nullptr, nullptr},          // KVR_table
        {146, "NOISY_MAX", true, 3, nullptr, nullptr},    // KVR_noisyMAX
        {274, "NOISY_ADDER", true, 3, nullptr, nullptr},  // KVR_noisyAdder
        {520, "MAU", true, 7, nullptr, nullptr},          // KVR_mau
        {50, "CAST", true, 3, nullptr, nullptr},          // KVR_cast
        {82, "DEMORGAN", true, 3, nullptr, nullptr},      // KVR_demorgan
        {4, "EQUATION", false, 8, nullptr, nullptr},      // KVR_equation
        // The simultaneous-equation definition has no copy: a node holding one is dropped
        // from a copied network by its readiness check.
        {1028, "EQUATION_SCC", false, 8, nullptr, nullptr},  // KVR_equationSCC
        {2064, "DCHILDHPARENT", true, 3, nullptr, nullptr},  // KVR_defDchildHparent
        {4098, "DISTRIBUTION", true, 9, nullptr, nullptr},   // KVR_defDistribution
        {4100, "HEQUATION", true, 9, nullptr, nullptr},      // KVR_defHEquation
    };
    count = static_cast<int>(sizeof(table) / sizeof(table[0]));
    return table;
}

// One row per value type. The continuous value (9) has no copy, like the simultaneous
// equations above.
KVR_valueType* ValueTable(int& count) {
    // A value type used by a definition row needs a row here, or CreateValue answers
    // kWrongNodeType for that definition.
    static KVR_valueType table[] = {
        {3, nullptr, nullptr},  // KVR_beliefVector
        {4, nullptr, nullptr},  // KVR_expectedUtility
        {6, nullptr, nullptr},  // KVR_listOfDecisions
        {7, nullptr, nullptr},  // KVR_mauExpectedUtility
        {8, nullptr, nullptr},  // KVR_valEqEvaluation
        {9, nullptr, nullptr},  // KVR_valcontinuous
    };
    count = static_cast<int>(sizeof(table) / sizeof(table[0]));
    return table;
}

// Returns a pointer into the static table, not a copy, so a write through it changes the type for
// all later lookups.
KVR_definitionType* FindDefinitionRow(int code) {
    int count = 0;
    KVR_definitionType* table = DefinitionTable(count);
    for (int i = 0; i < count; ++i)
        if (table[i].code == code) return &table[i];
    return nullptr;
}

KVR_valueType* FindValueRow(int valueType) {
    int count = 0;
    KVR_valueType* table = ValueTable(count);
    for (int i = 0; i < count; ++i)
        if (table[i].code == valueType) return &table[i];
    return nullptr;
}

}  // namespace

// The row stays in place for the life of the program, and a pointer kept by the caller shows later
// registrations too.
const KVR_definitionType* KVR_typeFactory::FindDefinitionType(int code) {
    return FindDefinitionRow(code);
}

const KVR_valueType* KVR_typeFactory::FindValueType(int valueType) {
    return FindValueRow(valueType);
}

// An unknown code gives kOutOfRange, a known one without a maker kWrongNodeType, and a maker that
// returns null kOutOfMemory. In all three cases out is null.
int KVR_typeFactory::CreateDefinition(int code, int handle, KVR_network* net,
                                      KVR_nodeDefinition*& out) {
    out = nullptr;
    const KVR_definitionType* row = FindDefinitionRow(code);
    if (!row) return kOutOfRange;
    if (!row->make) return kWrongNodeType;
    out = row->make(handle, net);
    return out ? 0 : kOutOfMemory;
}

int KVR_typeFactory::CopyDefinition(const KVR_nodeDefinition& src, KVR_nodeDefinition*& out) {
    out = nullptr;
    const KVR_definitionType* row = FindDefinitionRow(src.GetType());
    // Without a copier, the maker decides the status: a row lacking both gives kWrongNodeType,
    // while one that can be made but not copied gives kOutOfRange, the same as an unknown code.
    if (!row || !row->copy) return row && !row->make ? kWrongNodeType : kOutOfRange;
    out = row->copy(src);
    return out ? 0 : kOutOfMemory;
}

// Takes a definition code, not a value code, and goes through both tables: 8 leads to value type
// 4, whose maker is called. The definition's own maker is not consulted, so the two must be
// registered separately.
int KVR_typeFactory::CreateValue(int definitionCode, int handle, KVR_network* net,
                                 KVR_nodeValue*& out) {
    out = nullptr;
    const KVR_definitionType* row = FindDefinitionRow(definitionCode);
    if (!row) return kOutOfRange;
    const KVR_valueType* value = FindValueRow(row->valueType);
    if (!value || !value->make) return kWrongNodeType;
    out = value->make(handle, net);
    return out ? 0 : kOutOfMemory;
}

// Here the code comes from the value itself, so the definition table plays no part. The statuses
// follow the same rule as in CopyDefinition.
int KVR_typeFactory::CopyValue(const KVR_nodeValue& src, KVR_nodeValue*& out) {
    out = nullptr;
    const KVR_valueType* row = FindValueRow(src.GetType());
    if (!row || !row->copy) return row && !row->make ? kWrongNodeType : kOutOfRange;
    out = row->copy(src);
    return out ? 0 : kOutOfMemory;
}

// The match is exact and case-sensitive, and rows with byName unset are skipped: "CPT" gives 18,
// but "EQUATION" gives kOutOfRange.
int KVR_typeFactory::TypeFromName(const char* keyword) {
    if (!keyword) return kOutOfRange;
    int count = 0;
    const KVR_definitionType* table = DefinitionTable(count);
    for (int i = 0; i < count; ++i)
        if (table[i].byName && std::strcmp(table[i].keyword, keyword) == 0) return table[i].code;
    return kOutOfRange;
}

// Ignores byName, so it is not a full inverse of TypeFromName: code 4 yields "EQUATION", which
// that method does not accept. An unknown code yields null.
const char* KVR_typeFactory::TypeName(int code) {
    const KVR_definitionType* row = FindDefinitionRow(code);
    return row ? row->keyword : nullptr;
}

// Replaces both functions together, so passing null for one clears it. An unknown code leaves
// oldMake and oldCopy unwritten.
int KVR_typeFactory::RegisterDefinition(int code, KVR_definitionMaker make,
                                        KVR_definitionCopier copy, KVR_definitionMaker* oldMake,
                                        KVR_definitionCopier* oldCopy) {
    KVR_definitionType* row = FindDefinitionRow(code);
    if (!row) return kOutOfRange;
    // The old pair is read before it is overwritten, which lets a caller put it back with a second
    // call. Either output may be null.
    if (oldMake) *oldMake = row->make;
    if (oldCopy) *oldCopy = row->copy;
    row->make = make;
    row->copy = copy;
    return 0;
}

// Keyed by value type code, so one registration serves all definitions that share it: type 3
// covers 18, 20 and 146 among others.
int KVR_typeFactory::RegisterValue(int valueType, KVR_valueMaker make, KVR_valueCopier copy,
                                   KVR_valueMaker* oldMake, KVR_valueCopier* oldCopy) {
    KVR_valueType* row = FindValueRow(valueType);
    if (!row) return kOutOfRange;
    if (oldMake) *oldMake = row->make;
    if (oldCopy) *oldCopy = row->copy;
    row->make = make;
    row->copy = copy;
    return 0;
}
