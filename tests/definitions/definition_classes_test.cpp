// Every definition class the engine builds is in the type factory under its own code, so a
// class registered under the wrong code, or never registered, fails here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/node/node_definition.h"

namespace vorne_test {
namespace {

// Compares the type factory and the type predicates with tables written out by hand. The first
// test creates a definition for each code, checks that the object reports the same code and the
// keyword of its factory row, then copies it through the factory and checks the code again. The
// second test asks every predicate about each listed code, so a type that slips into a wrong group
// is caught. A new type needs a row in both tables.
TEST(DefinitionClasses, EveryBuiltCodeMakesItsOwnClass) {
    struct Case {
        int code;
        bool built;
    };
    const Case cases[] = {
        {kTypeCpt, true},          {kTypeTruthTable, true},     {kTypeList, true},
        {kTypeTable, true},        {kTypeNoisyMax, true},       {kTypeNoisyAdder, true},
        {kTypeCast, true},         {kTypeDeMorgan, true},       {kTypeMau, true},
        {kTypeEquation, true},     {kTypeEquationScc, true},    {kTypeDchildHparent, true},
        {kTypeDistribution, true}, {kTypeHequation, true},
    };
    KVR_network net;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Looked up first and asserted, because the keyword checks below dereference the row.
        const KVR_definitionType* row = KVR_typeFactory::FindDefinitionType(c.code);
        ASSERT_NE(nullptr, row);
        KVR_nodeDefinition* made = nullptr;
        int status = KVR_typeFactory::CreateDefinition(c.code, 0, &net, made);
        // Ownership is taken before the status is looked at, so an early return from a failed
        // check does not leak the object.
        std::unique_ptr<KVR_nodeDefinition> definition(made);
        if (!c.built) {
            EXPECT_EQ(kWrongNodeType, status);
            continue;
        }
        ASSERT_EQ(kNoError, status);
        EXPECT_EQ(c.code, definition->GetType());
        // The keyword has to agree in three places: the factory's row, the object itself and the
        // lookup by code.
        EXPECT_STREQ(row->keyword, definition->GetTypeName());
        EXPECT_STREQ(row->keyword, KVR_typeFactory::TypeName(c.code));
        KVR_nodeDefinition* copied = nullptr;
        // The copy is made through a base reference, so the factory has to pick the concrete class
        // itself; a wrong choice shows in the code checked below.
        ASSERT_EQ(kNoError, KVR_typeFactory::CopyDefinition(*definition, copied));
        std::unique_ptr<KVR_nodeDefinition> copy(copied);
        EXPECT_EQ(c.code, copy->GetType());
    }
}

TEST(DefinitionClasses, QuestionsAskedOfTypesFollowTheTable) {
    struct Case {
        int code;
        bool tables, equation, utility, noisy, gate, hybrid, decisionOrUtility;
    };
    // The groups may overlap. The list type both indexes child tables and counts as decision or
    // utility, the noisy types index child tables as well, and each utility type is also in the
    // last group. kTypeNone belongs to no group.
    const Case cases[] = {
        {kTypeNone, false, false, false, false, false, false, false},
        {kTypeList, true, false, false, false, false, false, true},
        {kTypeCpt, true, false, false, false, false, false, false},
        {kTypeTruthTable, true, false, false, false, false, false, false},
        {kTypeNoisyMax, true, false, false, true, false, false, false},
        {kTypeNoisyAdder, true, false, false, true, false, false, false},
        {kTypeTable, false, false, true, false, false, false, true},
        {kTypeMau, false, false, true, false, false, false, true},
        {kTypeCast, false, false, false, false, true, false, false},
        {kTypeDeMorgan, false, false, false, false, true, false, false},
        {kTypeEquation, false, true, false, false, false, false, false},
        {kTypeEquationScc, false, true, false, false, false, false, false},
        {kTypeDchildHparent, false, false, false, false, false, true, false},
        {kTypeDistribution, false, false, false, false, false, true, false},
        {kTypeHequation, false, false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        // The trace adds the type code to a failure, which would otherwise not say which row of
        // the table it came from.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.tables, IndexesChildTables(c.code));
        EXPECT_EQ(c.equation, IsEquationType(c.code));
        EXPECT_EQ(c.utility, IsUtilityType(c.code));
        EXPECT_EQ(c.noisy, IsNoisyType(c.code));
        EXPECT_EQ(c.gate, IsGateType(c.code));
        EXPECT_EQ(c.hybrid, IsHybridType(c.code));
        EXPECT_EQ(c.decisionOrUtility, IsDecisionOrUtility(c.code));
    }
}

}  // namespace
}  // namespace vorne_test
