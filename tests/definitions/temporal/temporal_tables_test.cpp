// The temporal extension over real tables: which table each slice copy receives, how the
// temporal tables follow outcome edits of their plate node, and a temporal update over three
// slices whose marginals are worked out by hand. The inner update is a stand-in that
// propagates marginals forward, exact on the chains used here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "core/values/node_value.h"
#include "definitions/tables/table.h"
#include "tests/support/list_builders.h"
#include "tests/support/scoped_entries.h"
#include "tests/support/table_builders.h"
#include "tests/support/test_types.h"

namespace vorne_test {
namespace {

KVR_Dmatrix& TableOf(KVR_network& net, int h) {
    return *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
}

// The marginal of every CPT node from its table and its parents' marginals, in topological
// order, as if the parents were independent: exact for a chain.
int ForwardMarginals(KVR_network& net) {
    KVR_intArray order(*net.GetTopologicalOrder());
    for (int i = 0; i < order.NumItems(); ++i) {
        int h = order[i];
        KVR_nodeDefinition* definition = net.GetNode(h)->GetDefinition();
        if (definition->GetType() != kTypeCpt) continue;
        const KVR_Dmatrix& cpt = *definition->GetDefinitionMatrixPointer();
        KVR_intArray parents(*net.GetParents(h));
        int outcomes = definition->GetNumberOfOutcomes();
        KVR_Dmatrix belief;
        belief.Setup(&outcomes, 1);
        belief.FillWith(0.0);
        KVR_intArray coords;
        for (int cell = 0; cell < cpt.GetNumberOfItems(); ++cell) {
            cpt.IndexToCoordinates(cell, coords);
            double weight = cpt[cell];
            for (int p = 0; p < parents.NumItems(); ++p)
                weight *=
                    (*net.GetNode(parents[p])->GetValue()->GetValueMatrixPointer())[coords[p]];
            belief[coords[parents.NumItems()]] += weight;
        }
        KVR_nodeValue* value = net.GetNode(h)->GetValue();
        if (int status = value->SetMatrix(belief)) return status;
        value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kValid);
    }
    return 0;
}

class TemporalTablesTest : public ::testing::Test {
  protected:
    int Add(int type, const char* id, int temporalType) {
        int h = net.AddNode(type, id);
        EXPECT_EQ(0, net.SetDynamicType(h, temporalType)) << id;
        return h;
    }
    void SetTable(int h, std::vector<int> dims, std::vector<double> cells) {
        ASSERT_EQ(0, net.GetNode(h)->GetDefinition()->SetDefinitionMatrix(Table(dims, cells)));
    }
    void SetTemporalTable(int h, int order, std::vector<int> dims, std::vector<double> cells) {
        KVR_nodeDefinition* definition = Ext().GetTemporalDefinition(h, order);
        ASSERT_NE(nullptr, definition);
        ASSERT_EQ(0, definition->SetDefinitionMatrix(Table(dims, cells)));
    }
    KVR_Dmatrix& TemporalTable(int h, int order) {
        return *Ext().GetTemporalDefinition(h, order)->GetDefinitionMatrixPointer();
    }
    void Unroll(int slices) {
        ASSERT_EQ(0, net.SetNumberOfSlices(slices));
        ASSERT_EQ(0, Ext().Unroll(unrolled, handles));
    }
    KVR_dynamicExtension& Ext() { return *net.GetDynamicExtension(); }

    KVR_network net;
    KVR_network unrolled;
    std::vector<int> handles;
};

TEST_F(TemporalTablesTest, EachSliceTakesTheTableOfTheHighestOrderItReaches) {
    int n = Add(kTypeCpt, "N", kTemporalPlate);
    int a = Add(kTypeCpt, "A", kTemporalPlate);
    int b = Add(kTypeCpt, "B", kTemporalPlate);
    ASSERT_EQ(0, net.AddTemporalArc(a, n, 1));
    ASSERT_EQ(0, net.AddTemporalArc(b, n, 2));
    SetTable(n, {2}, {0.6, 0.4});
    SetTemporalTable(n, 1, {2, 2}, {0.9, 0.1, 0.2, 0.8});
    std::vector<double> second{0.1, 0.9, 0.2, 0.8, 0.3, 0.7, 0.4, 0.6};
    SetTemporalTable(n, 2, {2, 2, 2}, second);
    Unroll(4);
    // Plate order N, A, B.
    auto copy = [&](int slice) { return handles[static_cast<size_t>(slice * 3)]; };
    EXPECT_EQ((std::vector<double>{0.6, 0.4}), Cells(TableOf(unrolled, n)));
    EXPECT_EQ((std::vector<double>{0.9, 0.1, 0.2, 0.8}), Cells(TableOf(unrolled, copy(1))));
    EXPECT_EQ(second, Cells(TableOf(unrolled, copy(2))));
    EXPECT_EQ(second, Cells(TableOf(unrolled, copy(3))));
    EXPECT_EQ((std::vector<int>{a}), Items(*unrolled.GetParents(copy(1))));
    // A of slice 2 at order 1, B of slice 1 at order 2.
    EXPECT_EQ((std::vector<int>{handles[7], handles[5]}), Items(*unrolled.GetParents(copy(3))));
}

TEST_F(TemporalTablesTest, AnchorsActOnSliceZeroAndTerminalsOnTheLastSlice) {
    int q = Add(kTypeCpt, "Q", kTemporalAnchor);
    int n = Add(kTypeCpt, "N", kTemporalPlate);
    int u = Add(kTypeTable, "U", kTemporalPlate);
    int t = Add(kTypeCpt, "T", kTemporalTerminal);
    ASSERT_EQ(0, net.AddArc(q, n));
    ASSERT_EQ(0, net.AddArc(n, u));
    ASSERT_EQ(0, net.AddArc(n, t));
    SetTable(n, {2, 2}, {0.9, 0.1, 0.3, 0.7});
    ASSERT_EQ(
        0,
        dynamic_cast<KVR_table*>(net.GetNode(u)->GetDefinition())->SetUtilities(Doubles({10, -5})));
    SetTable(t, {2, 2}, {1.0, 0.0, 0.5, 0.5});
    Unroll(3);
    // Plate order N, U.
    int n2 = handles[4];
    int u2 = handles[5];
    EXPECT_EQ((std::vector<int>{2}), Dims(TableOf(unrolled, n2)));
    EXPECT_EQ((std::vector<double>{0.9, 0.1}), Cells(TableOf(unrolled, n2)));
    EXPECT_EQ((std::vector<double>{0.9, 0.1, 0.3, 0.7}), Cells(TableOf(unrolled, n)));
    EXPECT_EQ((std::vector<double>{10, -5}), Cells(TableOf(unrolled, u2)));
    EXPECT_EQ((std::vector<int>{n2}), Items(*unrolled.GetParents(t)));
    EXPECT_EQ((std::vector<double>{1.0, 0.0, 0.5, 0.5}), Cells(TableOf(unrolled, t)));
}

TEST_F(TemporalTablesTest, ACopyThatLostAParentKeepsItsOwnTable) {
    ScopedUncopiedType uncopied(kTypeTruthTable);
    int y = Add(kTypeTruthTable, "Y", kTemporalNormal);  // the plain copy drops it
    int n = Add(kTypeNoisyMax, "N", kTemporalPlate);
    ASSERT_EQ(0, net.AddArc(y, n));
    ASSERT_EQ(0, net.AddTemporalArc(n, n, 1));
    Unroll(2);
    // The temporal definition stands over Y and N; the copy has only N. Its parameters stay
    // its own, in step with the one parent it has.
    int n1 = handles[1];
    EXPECT_EQ((std::vector<int>{n}), Items(*unrolled.GetParents(n1)));
    EXPECT_EQ((std::vector<int>{2, 2}), Dims(TableOf(unrolled, n1)));
    EXPECT_EQ(4, unrolled.GetNode(n1)->GetDefinition()->GetSize());
}

TEST_F(TemporalTablesTest, TemporalTablesFollowTheOutcomesOfTheirPlateNode) {
    int n = Add(kTypeCpt, "N", kTemporalPlate);
    ASSERT_EQ(0, net.AddTemporalArc(n, n, 1));
    SetTemporalTable(n, 1, {2, 2}, {0.1, 0.9, 0.3, 0.7});

    // Reordered: the parent's and the own dimension alike.
    ASSERT_EQ(0, net.GetNode(n)->GetDefinition()->ChangeOrderOfOutcomes(Ints({1, 0})));
    EXPECT_EQ((std::vector<double>{0.7, 0.3, 0.9, 0.1}), Cells(TemporalTable(n, 1)));

    // One outcome inserted in front, then the count changed outright: no table is left
    // shaped for an old count, in the private network or in any slice copy.
    ASSERT_EQ(0, net.GetNode(n)->GetDefinition()->InsertOutcome(0, "first"));
    EXPECT_EQ((std::vector<int>{3, 3}), Dims(TemporalTable(n, 1)));
    ASSERT_EQ(0, net.GetNode(n)->GetDefinition()->SetNumberOfOutcomes(4));
    EXPECT_EQ((std::vector<int>{4, 4}), Dims(TemporalTable(n, 1)));
    ASSERT_EQ(0, net.GetNode(n)->GetDefinition()->SetNumberOfOutcomes(2));
    SetTemporalTable(n, 1, {2, 2}, {0.1, 0.9, 0.3, 0.7});
    ASSERT_EQ(0, net.GetNode(n)->GetDefinition()->SetNumberOfOutcomes(3));
    Unroll(3);
    EXPECT_EQ((std::vector<int>{3, 3}), Dims(TableOf(unrolled, handles[1])));
    EXPECT_EQ((std::vector<int>{3, 3}), Dims(TableOf(unrolled, handles[2])));
}

TEST_F(TemporalTablesTest, EvidenceOnAPlateNodeActsInSliceZeroOnly) {
    int a = Add(kTypeCpt, "A", kTemporalPlate);
    ASSERT_EQ(0, net.AddTemporalArc(a, a, 1));
    ASSERT_EQ(0, net.GetNode(a)->GetValue()->SetEvidence(1));
    Unroll(3);
    EXPECT_EQ(1, unrolled.GetNode(a)->GetValue()->GetEvidence());
    for (size_t slice : {size_t{1}, size_t{2}})
        EXPECT_LT(unrolled.GetNode(handles[slice])->GetValue()->GetEvidence(), 0) << slice;
}

TEST_F(TemporalTablesTest, SliceCopiesWhoseTablesWouldPassTheCellBoundAreRefused) {
    int x = Add(kTypeCpt, "X", kTemporalNormal);
    int y = Add(kTypeCpt, "Y", kTemporalNormal);
    int n = Add(kTypeCpt, "N", kTemporalPlate);
    ASSERT_EQ(0, net.GetNode(x)->GetDefinition()->SetNumberOfOutcomes(1000));
    ASSERT_EQ(0, net.GetNode(y)->GetDefinition()->SetNumberOfOutcomes(1000));
    ASSERT_EQ(0, net.AddArc(x, n));
    ASSERT_EQ(0, net.AddArc(y, n));
    // Two million cells a slice.
    ASSERT_EQ(0, net.SetNumberOfSlices(static_cast<int>(kMaxUnrolledCells / 2000000) + 2));
    EXPECT_EQ(kOutOfMemory, Ext().Unroll(unrolled, handles));
    EXPECT_EQ(0, unrolled.GetNumberOfNodes());
    ASSERT_EQ(0, net.SetNumberOfSlices(3));
    EXPECT_EQ(0, Ext().Unroll(unrolled, handles));
}

TEST_F(TemporalTablesTest, AThreeSliceUpdateGivesOneRowPerSlice) {
    ScopedUpdateEntry entry(&ForwardMarginals);
    int a = Add(kTypeCpt, "A", kTemporalPlate);
    int t = Add(kTypeCpt, "T", kTemporalTerminal);
    ASSERT_EQ(0, net.AddArc(a, t));
    ASSERT_EQ(0, net.AddTemporalArc(a, a, 1));
    SetTable(a, {2}, {0.6, 0.4});
    SetTemporalTable(a, 1, {2, 2}, {0.7, 0.3, 0.2, 0.8});
    SetTable(t, {2, 2}, {0.9, 0.1, 0.5, 0.5});
    ASSERT_EQ(0, net.SetNumberOfSlices(3));
    ASSERT_EQ(0, Ext().UpdateBeliefs());

    // Slice 1: 0.6 x (0.7, 0.3) + 0.4 x (0.2, 0.8); slice 2 from (0.5, 0.5) alike.
    KVR_nodeValue* value = net.GetNode(a)->GetValue();
    EXPECT_TRUE(value->GetValueFlags() & KVR_nodeValue::kValid);
    KVR_Dmatrix* rows = value->GetValueMatrixPointer();
    EXPECT_EQ((std::vector<int>{3, 2}), Dims(*rows));
    ExpectCells({0.6, 0.4, 0.5, 0.5, 0.45, 0.55}, *rows);
    // The terminal node sees slice 2: 0.45 x (0.9, 0.1) + 0.55 x (0.5, 0.5).
    KVR_nodeValue* terminal = net.GetNode(t)->GetValue();
    EXPECT_TRUE(terminal->GetValueFlags() & KVR_nodeValue::kValid);
    ExpectCells({0.68, 0.32}, *terminal->GetValueMatrixPointer());
    // The rows stay until the slice count changes.
    EXPECT_EQ((std::vector<int>{3, 2}), Dims(*value->GetValueMatrixPointer()));
    ASSERT_EQ(0, net.SetNumberOfSlices(4));
    EXPECT_EQ((std::vector<int>{2}), Dims(*value->GetValueMatrixPointer()));
}

// The same network through the engine's own belief update: the network routes it to the
// temporal update, which unrolls it and solves the copy exactly.
TEST_F(TemporalTablesTest, TheBeliefUpdateSolvesTheUnrolledNetworkExactly) {
    int a = Add(kTypeCpt, "A", kTemporalPlate);
    int t = Add(kTypeCpt, "T", kTemporalTerminal);
    ASSERT_EQ(0, net.AddArc(a, t));
    ASSERT_EQ(0, net.AddTemporalArc(a, a, 1));
    SetTable(a, {2}, {0.6, 0.4});
    SetTemporalTable(a, 1, {2, 2}, {0.7, 0.3, 0.2, 0.8});
    SetTable(t, {2, 2}, {0.9, 0.1, 0.5, 0.5});
    ASSERT_EQ(0, net.SetNumberOfSlices(3));
    ASSERT_EQ(0, net.UpdateBeliefs());
    ExpectCells({0.6, 0.4, 0.5, 0.5, 0.45, 0.55}, *net.GetNode(a)->GetValue()->GetValueMatrixPointer());
    ExpectCells({0.68, 0.32}, *net.GetNode(t)->GetValue()->GetValueMatrixPointer());

    // T observed in its first outcome: P(T = 0) = 0.68 and, slice by slice, P(A = 0, T = 0)
    // is 0.432, 0.39 and 0.405.
    ASSERT_EQ(0, net.GetNode(t)->GetValue()->SetEvidence(0));
    ASSERT_EQ(0, net.UpdateBeliefs());
    ExpectCells({0.432 / 0.68, 0.248 / 0.68, 0.39 / 0.68, 0.29 / 0.68, 0.405 / 0.68, 0.275 / 0.68},
                *net.GetNode(a)->GetValue()->GetValueMatrixPointer());
}

}  // namespace
}  // namespace vorne_test
