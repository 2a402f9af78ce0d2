// Node values: evidence set, replaced, cleared, propagated and virtual on the fixture's nodes,
// refusals rolled back, copies that stay silent, utility ranges and indexing parents.
#include <cmath>
#include <limits>
#include <sstream>

#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/network/type_factory.h"
#include "core/tables/dmatrix.h"
#include "core/values/expected_utility.h"
#include "core/values/list_of_decisions.h"
#include "core/values/mau_expected_utility.h"
#include "core/values/node_value.h"
#include "core/values/table_value.h"
#include "tests/core/values/values_fixture.h"

namespace vorne_test {
namespace {

constexpr double kUnset = KVR_tableValue::kUnsetMarker;

class NodeValues : public ValuesFixture {
  protected:
    // Runs steps separated by blanks on the value of h and answers the last step's status:
    // E<o> SetEvidence, P<o> SetPropagatedEvidence, C ClearEvidence, CP ClearPropagatedEvidence,
    // V<x,y,..> SetVirtualEvidence.
    int Run(int h, const std::string& steps) {
        std::istringstream in(steps);
        std::string step;
        int status = 0;
        KVR_nodeValue* v = Value(h);
        while (in >> step) {
            if (step == "C")
                status = v->ClearEvidence();
            else if (step == "CP")
                status = v->ClearPropagatedEvidence();
            else if (step[0] == 'E')
                status = v->SetEvidence(std::stoi(step.substr(1)));
            else if (step[0] == 'P')
                status = v->SetPropagatedEvidence(std::stoi(step.substr(1)));
            else if (step[0] == 'V')
                status = v->SetVirtualEvidence(Numbers(step.substr(1)));
        }
        return status;
    }
    static std::vector<double> Numbers(const std::string& text) {
        std::vector<double> out;
        std::istringstream in(text);
        std::string item;
        while (std::getline(in, item, ',')) out.push_back(std::stod(item));
        return out;
    }
};

TEST_F(NodeValues, EvidenceOnABeliefVectorFollowsEveryStepAndRollsBackRefusals) {
    struct Case {
        const char* steps;
        bool refuse;  // the network refuses C's evidence
        int status;
        int flags;
        int evidence;
        std::vector<double> table;
        const char* heard;  // with C's handle 2
    } cases[] = {
        {"E2", false, 0, 3, 2, {0, 0, 1}, "set(2)"},
        {"E2 E1", false, 0, 3, 1, {0, 1, 0}, "set(2) cleared(2) set(2)"},
        {"E2 C", false, 0, 0, -2, {0, 0, 1}, "set(2) cleared(2)"},
        {"C", false, -2, 0, -2, {0, 0, 0}, ""},
        {"E3", false, -2, 0, -2, {0, 0, 0}, ""},
        {"E1 E-1", false, -2, 3, 1, {0, 1, 0}, "set(2)"},
        {"P0", false, 0, 6, 0, {1, 0, 0}, ""},
        {"P0 E1", false, -2, 6, 0, {1, 0, 0}, ""},
        {"P0 E0", false, 0, 3, 0, {1, 0, 0}, "set(2)"},
        {"P0 P1", false, -2, 6, 0, {1, 0, 0}, ""},
        {"E1 P1", false, -2, 3, 1, {0, 1, 0}, "set(2)"},
        {"P2 CP", false, 0, 0, -2, {0, 0, 1}, ""},
        {"CP", false, -2, 0, -2, {0, 0, 0}, ""},
        {"E1", true, kConflictingEvidence, 0, -2, {0, 1, 0}, "set(2) cleared(2)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.steps);
        ASSERT_EQ(2, c);
        Value(c)->ReCreate();
        Value(c)->GetValueMatrixPointer()->FillWith(0.0);
        net.heard.clear();
        net.refuseEvidence.clear();
        if (k.refuse) net.refuseEvidence.insert(c);
        EXPECT_EQ(k.status, Run(c, k.steps));
        EXPECT_EQ(k.flags, Value(c)->GetValueFlags());
        EXPECT_EQ(k.evidence, Value(c)->GetEvidence());
        EXPECT_EQ(k.table, Cells(*Value(c)->GetValueMatrixPointer()));
        EXPECT_EQ(k.heard, Heard());
    }
}

TEST_F(NodeValues, VirtualEvidenceIsNormalisedAndRefusedWhenItCannotBe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* steps;
        std::vector<double> likelihoods;  // given last
        int status;
        int flags;
        std::vector<double> stored;  // empty: GetVirtualEvidence answers -2
        const char* heard;           // A is handle 0
    } cases[] = {
        {"", {2, 2}, 0, 16, {0.5, 0.5}, "clearedAll(0)"},
        {"", {0.3, 0.7000001}, 0, 16, {0.3, 0.7000001}, "clearedAll(0)"},
        {"", {0, 0}, -2, 0, {}, ""},
        {"", {-1, 2}, -2, 0, {}, ""},
        {"", {1}, -2, 0, {}, ""},
        {"", {nan, 1}, -2, 0, {}, ""},
        {"", {std::numeric_limits<double>::infinity(), 1}, -2, 0, {}, ""},
        {"V1,3", {0, 0}, -2, 16, {0.25, 0.75}, "clearedAll(0)"},
        {"E1", {1, 3}, 0, 16, {0.25, 0.75}, "set(0) cleared(0) clearedAll(0)"},
        {"V1,3 E1", {}, 0, 3, {}, "clearedAll(0) set(0)"},
        {"V1,3 C", {}, 0, 0, {}, "clearedAll(0) clearedAll(0)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.steps + std::string(" then ") + std::to_string(k.likelihoods.size()));
        Value(a)->CleanUp(1);
        Value(a)->ReCreate();
        net.heard.clear();
        int status = Run(a, k.steps);
        if (!k.likelihoods.empty()) status = Value(a)->SetVirtualEvidence(k.likelihoods);
        EXPECT_EQ(k.status, status);
        EXPECT_EQ(k.flags, Value(a)->GetValueFlags());
        std::vector<double> stored;
        EXPECT_EQ(k.stored.empty() ? -2 : 0, Value(a)->GetVirtualEvidence(stored));
        EXPECT_EQ(k.stored, stored);
        EXPECT_EQ(k.heard, Heard());
    }
}

TEST_F(NodeValues, DecisionEvidenceIsTheChosenDecision) {
    struct Case {
        const char* steps;
        int status;
        int flags;
        int evidence;
        const char* heard;  // D is handle 3
    } cases[] = {
        // D's evidence reaches its utility child U, which makes every decision's value
        // stale, D's own one-hot included: hence flags 1, not 3.
        {"E1", 0, 1, 1, "set(3)"},
        {"E5", -2, 0, -2, ""},
        {"E1 E5", -2, 1, 1, "set(3)"},
        {"E1 E0", 0, 1, 0, "set(3) cleared(3) set(3)"},
        {"E1 C", 0, 0, -2, "set(3) cleared(3)"},
        {"C", -2, 0, -2, ""},
        {"P1", 0, 6, 1, ""},
        {"P1 E0", -2, 6, 1, ""},
        {"P1 C", -2, 6, 1, ""},
        {"P1 CP", 0, 0, -2, ""},
        {"P7", -2, 0, -2, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.steps);
        Value(d)->CleanUp(1);
        net.heard.clear();
        EXPECT_EQ(k.status, Run(d, k.steps));
        EXPECT_EQ(k.flags, Value(d)->GetValueFlags());
        EXPECT_EQ(k.evidence, Value(d)->GetEvidence());
        EXPECT_EQ(k.heard, Heard());
        EXPECT_EQ(KVR_listOfDecisions::kType, Value(d)->GetType());
    }
}

TEST_F(NodeValues, CopiesTakeTheEvidenceWithoutAWordToAnyNetwork) {
    ASSERT_EQ(0, Value(c)->SetEvidence(2));
    ASSERT_EQ(0, Value(d)->SetPropagatedEvidence(1));
    ASSERT_EQ(0, Value(a)->SetVirtualEvidence({1, 3}));
    net.heard.clear();
    int logged = KVR_errorLog::Instance()->GetNumberOfMessages();

    struct Case {
        int h;
        int flags;
        int evidence;
    } cases[] = {{2, 3, 2}, {3, 6, 1}, {0, 16, -2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.h);
        KVR_nodeValue* copy = nullptr;
        ASSERT_EQ(0, KVR_typeFactory::CopyValue(*Value(k.h), copy));
        std::unique_ptr<KVR_nodeValue> owned(copy);
        EXPECT_EQ(k.flags, copy->GetValueFlags());
        EXPECT_EQ(k.evidence, copy->GetEvidence());
        EXPECT_EQ(Cells(*Value(k.h)->GetValueMatrixPointer()),
                  Cells(*copy->GetValueMatrixPointer()));
    }
    std::vector<double> likelihoods;
    KVR_network copied(net);
    ASSERT_EQ(0, copied.GetNode(a)->GetValue()->GetVirtualEvidence(likelihoods));
    EXPECT_EQ((std::vector<double>{0.25, 0.75}), likelihoods);
    EXPECT_EQ(2, copied.GetNode(c)->GetValue()->GetEvidence());

    // A type change hands the evidence to a value of another class, as user evidence.
    ASSERT_EQ(0, Node(c)->ChangeType(17));
    EXPECT_EQ(KVR_listOfDecisions::kType, Value(c)->GetType());
    EXPECT_EQ(3, Value(c)->GetValueFlags());
    EXPECT_EQ(2, Value(c)->GetEvidence());

    EXPECT_EQ("", Heard());
    EXPECT_EQ(logged, KVR_errorLog::Instance()->GetNumberOfMessages());
    EXPECT_EQ(0, Value(a)->CopyFrom(Value(a)));
    EXPECT_EQ(16, Value(a)->GetValueFlags());
}

TEST_F(NodeValues, UtilityRangesPassOverUnsetCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> cells;
        std::vector<double> range;  // oldLow, oldHigh, newLow, newHigh
        double min, max;
        std::vector<double> rescaled;
    } cases[] = {
        {{5, 10, 15}, {0, 0, 0, 1}, 5, 15, {0, 0.5, 1}},
        {{7, 7, 7}, {0, 0, 0, 1}, 7, 7, {1, 1, 1}},
        {{5, kUnset, 15}, {0, 0, 0, 1}, 5, 15, {0, kUnset, 1}},
        // Counted as a number, the marker (just above 0) would be the highest of these
        // utilities, and the best of them would map to 0.5.
        {{-10, -5, kUnset}, {0, 0, 0, 1}, -10, -5, {0, 1, kUnset}},
        {{kUnset, 4, 4}, {0, 0, 0, 1}, 4, 4, {kUnset, 1, 1}},
        {{kUnset, kUnset}, {0, 0, 0, 1}, kUnset, kUnset, {kUnset, kUnset}},
        {{nan, 2, 6}, {0, 0, 0, 1}, 2, 6, {nan, 0, 1}},
        {{2, 6}, {0, 10, 0, 1}, 2, 6, {0.2, 0.6}},
        {{2, 6}, {0, 10, 0, 10}, 2, 6, {2, 6}},
        {{5, 10, 15}, {0, 0, 3, 3}, 5, 15, {3, 3, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cells.size());
        // U's expected utilities over the outcomes of a parent with as many outcomes.
        KVR_expectedUtility value(u, &net);
        ASSERT_EQ(0, value.AddIndexingParent(k.cells.size() == 3 ? b : a));
        KVR_Dmatrix* table = value.GetValueMatrixPointer();
        ASSERT_EQ(static_cast<int>(k.cells.size()), table->GetNumberOfItems());
        for (int i = 0; i < table->GetNumberOfItems(); ++i)
            (*table)[i] = k.cells[static_cast<size_t>(i)];
        EXPECT_EQ(k.min, value.GetMinimum());
        EXPECT_EQ(k.max, value.GetMaximum());
        EXPECT_EQ(0, value.RescaleRange(k.range[0], k.range[1], k.range[2], k.range[3]));
        std::vector<double> cells = Cells(value.GetTable());
        ASSERT_EQ(k.rescaled.size(), cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            if (std::isnan(k.rescaled[i]))
                EXPECT_TRUE(std::isnan(cells[i]));
            else
                EXPECT_DOUBLE_EQ(k.rescaled[i], cells[i]);
        }
    }
    auto* value = dynamic_cast<KVR_expectedUtility*>(Value(u));
    ASSERT_NE(nullptr, value);
    value->CleanUp(1);
    EXPECT_EQ(kUnset, value->GetMinimum());
    EXPECT_EQ(0, value->RescaleRange(0, 0, 0, 1));
    EXPECT_EQ(0, value->GetTable().GetNumberOfItems());
}

TEST_F(NodeValues, TablesFollowOutcomesTheirValuesNeverHeardOf) {
    KVR_nodeValue* vc = Value(c);
    ASSERT_EQ(0, vc->AddIndexingParent(a));
    EXPECT_EQ((std::vector<int>{2, 3}), Sizes(*vc->GetValueMatrixPointer()));
    // C and its indexing parent A gain outcomes; the value hears of neither.
    ASSERT_EQ(0, Definition(c)->InsertOutcome(0, "first"));
    ASSERT_EQ(0, Definition(a)->InsertOutcome(2, "last"));
    vc->SetValueFlags(KVR_nodeValue::kValid);
    EXPECT_EQ((std::vector<int>{3, 4}), Sizes(*vc->GetValueMatrixPointer()));
    EXPECT_EQ(std::vector<double>(12, 0.0), Cells(*vc->GetValueMatrixPointer()));
    EXPECT_EQ(0, vc->GetValueFlags() & KVR_nodeValue::kValid);
    EXPECT_EQ(12, vc->GetSize());

    // A table of another shape is refused; one of the right shape is taken.
    KVR_Dmatrix wrong, right;
    int sizes[2] = {3, 4};
    ASSERT_EQ(0, wrong.Setup(sizes + 1, 1));
    ASSERT_EQ(0, right.Setup(sizes, 2));
    right.FillWith(0.25);
    EXPECT_EQ(-2, vc->SetMatrix(wrong));
    EXPECT_EQ(0, vc->SetMatrix(right));
    EXPECT_EQ(std::vector<double>(12, 0.25), Cells(*vc->GetValueMatrixPointer()));

    // Evidence held while the node's own outcomes change stays while its index is one of
    // the node's outcomes (the index, not the outcome: the value hears nothing of the shift),
    // and goes with its flags once it is not.
    struct Edit {
        bool insert;
        int evidence;
        int after;
        std::vector<double> cells;
        int flags;
    } edits[] = {
        // A has three outcomes, then four, then three again.
        {true, 1, 1, {0, 1, 0, 0}, KVR_nodeValue::kEvidence | KVR_nodeValue::kValid},
        {false, 3, -2, {0, 0, 0}, 0},
    };
    for (const Edit& k : edits) {
        SCOPED_TRACE(k.insert ? "inserted" : "removed");
        KVR_nodeValue* va = Value(a);
        ASSERT_EQ(0, va->SetEvidence(k.evidence));
        ASSERT_EQ(k.evidence, va->GetEvidence());
        ASSERT_EQ(0, k.insert ? Definition(a)->InsertOutcome(0, "another")
                              : Definition(a)->RemoveOutcome(0));
        EXPECT_EQ(k.after, va->GetEvidence());
        EXPECT_EQ(k.flags, va->GetValueFlags());
        EXPECT_EQ(k.cells, Cells(*va->GetValueMatrixPointer()));
    }
}

TEST_F(NodeValues, IndexingParentsAddTheirDimensionBeforeTheOwnOne) {
    KVR_nodeValue* va = Value(a);
    ASSERT_EQ(0, va->ReCreate());
    KVR_Dmatrix* table = va->GetValueMatrixPointer();
    (*table)[0] = 0.2;
    (*table)[1] = 0.8;
    EXPECT_EQ(0, va->AddIndexingParent(b));
    EXPECT_EQ((std::vector<int>{3, 2}), Sizes(*table));
    EXPECT_EQ((std::vector<double>{0.2, 0.8, 0.2, 0.8, 0.2, 0.8}), Cells(*table));
    EXPECT_EQ(0, va->AddIndexingParent(b));
    EXPECT_EQ(-2, va->AddIndexingParent(99));
    // B's value is not indexed by A, which is indexed by B.
    EXPECT_EQ(0, Value(b)->AddIndexingParent(a));
    EXPECT_EQ(0, Value(b)->GetIndexingParents().NumItems());
    EXPECT_EQ(6, va->GetSize());

    // A parent without outcomes is recorded without a dimension; the next one still goes
    // just before C's own dimension.
    KVR_nodeValue* vc = Value(c);
    EXPECT_EQ(0, vc->AddIndexingParent(u));
    EXPECT_EQ(0, vc->AddIndexingParent(a));
    EXPECT_EQ((std::vector<int>{2, 3}), Sizes(*vc->GetValueMatrixPointer()));
    EXPECT_EQ((std::vector<int>{u, a}), Items(vc->GetIndexingParents()));

    // ReCreate drops the indexing parents with the evidence.
    EXPECT_EQ(0, vc->ReCreate());
    EXPECT_EQ((std::vector<int>{3}), Sizes(*vc->GetValueMatrixPointer()));
    EXPECT_EQ(0, vc->GetIndexingParents().NumItems());
}

TEST_F(NodeValues, MultiAttributeUtilitiesMapCoordinatesByNode) {
    KVR_mauExpectedUtility value(u, &net);
    EXPECT_EQ(1, value.GetSize());
    ASSERT_EQ(0, value.AddIndexingParent(d));
    ASSERT_EQ(0, Value(u)->AddIndexingParent(d));
    KVR_intArray coords = Order({1, 0}), mapped;
    EXPECT_EQ(0, value.MapCoordinates(u, coords, mapped));
    EXPECT_EQ((std::vector<int>{1}), Items(mapped));
    ASSERT_EQ(0, Value(c)->AddIndexingParent(a));
    EXPECT_EQ(-2, value.MapCoordinates(c, coords, mapped));
}

}  // namespace
}  // namespace vorne_test
