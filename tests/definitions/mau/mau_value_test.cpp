// The value of a multi-attribute utility node assembled from its parents' utilities, by
// weights and by expressions, against hand-computed cells.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/double_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/tables/dmatrix.h"
#include "core/values/mau_expected_utility.h"
#include "core/values/node_value.h"
#include "definitions/mau/mau.h"
#include "tests/definitions/mau/mau_fixture.h"
#include "tests/support/list_builders.h"
#include "tests/support/table_builders.h"

namespace vorne_test {
namespace {

constexpr double kUnset = KVR_tableValue::kUnsetMarker;

// M over D (3 choices), U1 and U2. Weights per choice of D: (1, 0.5), (0, 1), (2, -1);
// U1's utility 10 and U2's 4 unless a test says otherwise.
class MauValue : public ::testing::Test {
  protected:
    void SetUp() override {
        n.Arcs({"D", "U1", "U2"});
        n.SetWeights({1, 0.5, 0, 1, 2, -1});
        SetUtilities("U1", {10});
        SetUtilities("U2", {4});
    }

    KVR_nodeValue* Value(const char* id) { return n.net.GetNode(n.H(id))->GetValue(); }
    KVR_mauExpectedUtility* M() { return dynamic_cast<KVR_mauExpectedUtility*>(Value("M")); }
    void SetUtilities(const char* id, const std::vector<double>& cells) {
        KVR_Dmatrix* table = Value(id)->GetValueMatrixPointer();
        ASSERT_NE(nullptr, table);
        ASSERT_EQ(static_cast<int>(cells.size()), table->GetNumberOfItems()) << id;
        for (size_t i = 0; i < cells.size(); ++i) (*table)[static_cast<int>(i)] = cells[i];
    }
    std::vector<double> Assembled() {
        EXPECT_EQ(0, M()->AssembleFromParents());
        return Cells(*M()->GetValueMatrixPointer());
    }

    MauNetwork n;
};

TEST_F(MauValue, ByWeightsPerDecisionCoordinate) {
    ASSERT_NE(nullptr, M());
    ASSERT_EQ(0, M()->AddIndexingParent(n.H("D")));
    EXPECT_EQ((std::vector<double>{12, 4, 16}), Assembled());

    // A parent's table along the same decision is read at the cell's coordinate.
    ASSERT_EQ(0, Value("U1")->AddIndexingParent(n.H("D")));
    SetUtilities("U1", {10, 20, 30});
    EXPECT_EQ((std::vector<double>{12, 4, 56}), Assembled());

    // An unset parent utility leaves the cells it enters unset.
    SetUtilities("U1", {10, kUnset, 30});
    EXPECT_EQ((std::vector<double>{12, kUnset, 56}), Assembled());
}

TEST_F(MauValue, AnIndexingParentWithoutDimensionShiftsNoCoordinate) {
    // U1 is recorded first, without a dimension: D's coordinate is the table's first.
    ASSERT_EQ(0, M()->AddIndexingParent(n.H("U1")));
    ASSERT_EQ(0, M()->AddIndexingParent(n.H("D")));
    ASSERT_EQ(0, Value("U1")->AddIndexingParent(n.H("D")));
    SetUtilities("U1", {10, 20, 30});
    EXPECT_EQ((std::vector<double>{12, 4, 56}), Assembled());
}

TEST_F(MauValue, ADecisionWithoutDimensionGivesItsEvidence) {
    // Not an indexing parent: one cell, for the choice D holds.
    EXPECT_EQ((std::vector<double>{kUnset}), Assembled());
    ASSERT_EQ(0, Value("D")->SetPropagatedEvidence(2));
    EXPECT_EQ((std::vector<double>{16}), Assembled());
}

TEST_F(MauValue, ByExpressions) {
    ASSERT_EQ(0, n.Set({"U1 * U2", "U1 - U2", "-(U1 + U2)"}, nullptr));
    ASSERT_EQ(0, M()->AddIndexingParent(n.H("D")));
    EXPECT_EQ((std::vector<double>{40, 6, -14}), Assembled());
    SetUtilities("U2", {kUnset});
    EXPECT_EQ((std::vector<double>{kUnset, kUnset, kUnset}), Assembled());
}

TEST_F(MauValue, CombinationsOutsideTheTablesAreUnset) {
    struct Case {
        std::vector<double> u;
        int index;
        double expected;
    };
    const Case byWeights[] = {
        {{10, 4}, 0, 12}, {{10, 4}, 2, 4},       {{10, 4}, 4, 16},    {{10, 4}, 5, kUnset},
        {{10, 4}, -1, kUnset}, {{10}, 0, kUnset}, {{10, 4, 1}, 0, kUnset},
        {{kUnset, 4}, 0, kUnset},
    };
    for (const Case& c : byWeights) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.expected, M()->ComputeCombinationUtility(Doubles(c.u), c.index));
    }
    ASSERT_EQ(0, n.Set({"U1 * U2", "U1 - U2", "-(U1 + U2)"}, nullptr));
    EXPECT_EQ(-14, M()->ComputeCombinationUtility(Doubles({10, 4}), 2));
    EXPECT_EQ(kUnset, M()->ComputeCombinationUtility(Doubles({10, 4}), 3));

    // A value on a node that is no multi-attribute node has nothing to combine.
    KVR_mauExpectedUtility stray(n.H("U1"), &n.net);
    EXPECT_EQ(kWrongNodeType, stray.AssembleFromParents());
    EXPECT_EQ(kUnset, stray.ComputeCombinationUtility(Doubles({1.0}), 0));
}

}  // namespace
}  // namespace vorne_test
