// The assembly of a multi-attribute utility node's value. KVR_mauExpectedUtility is a core
// class, but these two operations read the node's KVR_mau and evaluate its expressions, both of
// which sit above the core; so they are defined here. The core never calls them (inference
// does), and core_tests, which link the core alone, do not either.
#include <vector>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/parent_table.h"
#include "core/tables/sys_coordinates.h"
#include "core/values/expected_utility.h"
#include "core/values/mau_expected_utility.h"
#include "definitions/mau/mau.h"
#include "expressions/expression.h"

namespace {

const KVR_mau* MauOf(const KVR_nodeValue& value) {
    KVR_network* net = value.GetNetwork();
    KVR_node* node = net ? net->GetNode(value.GetHandle()) : nullptr;
    return node ? dynamic_cast<const KVR_mau*>(node->GetDefinition()) : nullptr;
}

// What every cell of one assembly reads: where each decision's coordinate comes from, and the
// utility parents' tables.
class Assembly {
  public:
    Assembly(KVR_mauExpectedUtility& value, const KVR_mau& mau) : value_(value), mau_(mau) {
        KVR_network* net = value.GetNetwork();
        KVR_intArray dimensionOf;
        KVR_parentTable::DimensionSizes(
            net, value.GetIndexingParents(), 1,
            [net](int p) { return KVR_parentTable::OutcomeCount(net, p); }, &dimensionOf);
        const KVR_intArray& decisions = mau.GetDecisionParents();
        for (int i = 0; i < decisions.NumItems(); ++i) {
            int position = value.GetIndexingParents().FindPosition(decisions[i]);
            int dimension = position >= 0 ? dimensionOf[position] : -1;
            decisionDimension_.push_back(dimension);
            decisionEvidence_.push_back(dimension >= 0 ? -1 : EvidenceOf(net, decisions[i]));
        }
        const KVR_intArray& utilities = mau.GetUtilityParents();
        parentDimensions_.resize(static_cast<size_t>(utilities.NumItems()));
        for (int i = 0; i < utilities.NumItems(); ++i) {
            KVR_node* node = net ? net->GetNode(utilities[i]) : nullptr;
            KVR_nodeValue* v = node ? node->GetValue() : nullptr;
            KVR_Dmatrix* table = nullptr;
            bool utility = v && (v->GetType() == KVR_expectedUtility::kType ||
                                 v->GetType() == KVR_mauExpectedUtility::kType);
            // The dimensions a parent's coordinates come from are the same for every cell.
            if (!utility || v->GetMatrix(&table) != kNoError ||
                value.MapDimensions(utilities[i], parentDimensions_[static_cast<size_t>(i)]) !=
                    kNoError)
                table = nullptr;
            parentTables_.push_back(table);
        }
    }

    double CellUtility(const KVR_intArray& coords) {
        int index = CombinationIndex(coords);
        if (index < 0) return KVR_tableValue::kUnsetMarker;
        KVR_doubleArray u;
        const KVR_intArray& utilities = mau_.GetUtilityParents();
        for (int i = 0; i < utilities.NumItems(); ++i) {
            double* cell = nullptr;
            const size_t at = static_cast<size_t>(i);
            if (!parentTables_[at] ||
                KVR_mauExpectedUtility::PickCoordinates(parentDimensions_[at], coords, mapped_) !=
                    kNoError ||
                mapped_.Add(0) != kNoError ||
                parentTables_[at]->Subscript(mapped_, &cell) != kNoError)
                return KVR_tableValue::kUnsetMarker;
            if (u.Add(*cell) != kNoError) return KVR_tableValue::kUnsetMarker;
        }
        return value_.ComputeCombinationUtility(u, index);
    }

  private:
    static int EvidenceOf(KVR_network* net, int h) {
        KVR_node* node = net ? net->GetNode(h) : nullptr;
        KVR_nodeValue* value = node ? node->GetValue() : nullptr;
        return value ? value->GetEvidence() : kOutOfRange;
    }

    // The flat index of the cell's decision combination in the expression table, or in the
    // weights with the utility coordinate 0; -1 when a coordinate lies outside the table (a
    // decision without evidence among them).
    int CombinationIndex(const KVR_intArray& coords) const {
        const KVR_mau::ExpressionTable* expressions = mau_.GetExpressions();
        const KVR_intArray& sizes =
            expressions ? expressions->GetDimensions() : mau_.GetWeights().GetDimensions();
        const KVR_intArray& strides =
            expressions ? expressions->GetStrides() : mau_.GetWeights().GetStrides();
        long long index = 0;
        for (size_t i = 0; i < decisionDimension_.size(); ++i) {
            int d = decisionDimension_[i];
            int c = d >= 0 ? (d < coords.NumItems() ? coords[d] : -1) : decisionEvidence_[i];
            int at = static_cast<int>(i);
            if (at >= sizes.NumItems() || c < 0 || c >= sizes[at]) return -1;
            index += static_cast<long long>(c) * strides[at];
        }
        return static_cast<int>(index);
    }

    KVR_mauExpectedUtility& value_;
    const KVR_mau& mau_;
    std::vector<int> decisionDimension_;  // the decision's dimension here, or -1
    std::vector<int> decisionEvidence_;   // for a decision without one: its evidence, or < 0
    std::vector<KVR_Dmatrix*> parentTables_;  // null for a parent that holds no utilities
    std::vector<KVR_intArray> parentDimensions_;  // where each parent's coordinates come from
    KVR_intArray mapped_;
};

}  // namespace

double KVR_mauExpectedUtility::ComputeCombinationUtility(const KVR_doubleArray& u,
                                                         int index) const {
    const KVR_mau* mau = MauOf(*this);
    if (!mau || index < 0) return kUnsetMarker;
    const KVR_intArray& parents = mau->GetUtilityParents();
    const int n = parents.NumItems();
    // One utility per utility parent (by item count or, for a list filled by slot, by size).
    if (u.NumItems() != n && u.GetSize() != n) return kUnsetMarker;
    for (int i = 0; i < n; ++i)
        if (u[i] == kUnsetMarker) return kUnsetMarker;
    const KVR_mau::ExpressionTable* expressions = mau->GetExpressions();
    if (!expressions) {
        const KVR_Dmatrix& weights = mau->GetWeights();
        if (static_cast<long long>(index) + n > weights.GetNumberOfItems()) return kUnsetMarker;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum += u[i] * weights[index + i];
        return sum;
    }
    const KVR_expression* expression = expressions->GetCell(index);
    if (!expression) return kUnsetMarker;
    KVR_expressionPtr copy = expression->Clone();
    for (int i = 0; i < n; ++i)
        KVR_AssignVariable(*copy, KVR_nodePart::NodeIdOf(mau->GetNetwork(), parents[i]), u[i]);
    return KVR_SignedValue(*copy);
}

int KVR_mauExpectedUtility::AssembleFromParents() {
    const KVR_mau* mau = MauOf(*this);
    if (!mau) return kWrongNodeType;
    KVR_Dmatrix* table = nullptr;
    if (int status = GetMatrix(&table)) return status;
    if (table->GetNumberOfItems() == 0) return kNoError;
    Assembly assembly(*this, *mau);
    KVR_sysCoordinates walk(table);
    do {
        double* cell = walk.CurrentValuePtr();
        if (cell) *cell = assembly.CellUtility(walk.GetCoordinates());
    } while (walk.Next() == kNoError);
    return kNoError;
}
