/*
 * Converts a network's interval-bearing equation nodes into a discrete copy, updates that copy and
 * carries the results back to the source nodes. DiscretizedUpdate drives it:
 * BuildDiscretizedNetwork fills the copy and a map from source handles to copy handles, the copy
 * updates its beliefs, and the inverted map leads each result home. DiscretizedEquationOf is the
 * shared test for which nodes take part, so building and writing back agree on them. The source's
 * values are written only after the copy's update has succeeded.
 */
#include "inference/continuous/discretized.h"

#include "core/base/array.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "core/values/val_eq_evaluation.h"
#include "definitions/equation/equation.h"

namespace vorne {
namespace {

// An equation node with intervals, the only kind that gets a copy.
KVR_equation* DiscretizedEquationOf(KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    auto* equation = node ? dynamic_cast<KVR_equation*>(node->GetDefinition()) : nullptr;
    return equation && !equation->GetDiscIntervals().empty() ? equation : nullptr;
}

// Sizes are compared position by position, so a 3 by 4 table matches neither a 4 by 3 one nor a
// flat one of 12 cells.
bool SameDimensions(const KVR_Dmatrix& a, const KVR_Dmatrix& b) {
    if (a.GetNumberOfDimensions() != b.GetNumberOfDimensions()) return false;
    for (int d = 0; d < a.GetNumberOfDimensions(); ++d)
        if (a.GetSizeOfDimension(d) != b.GetSizeOfDimension(d)) return false;
    return true;
}

// The equation's discretised table into the CPT of copy node c, whose arcs are in place. A
// cached table is taken only when its shape is the CPT's: a table cached over other parents,
// or over a parent whose arc the copy refused, is sampled anew, and one that still does not
// fit is refused rather than copied over parents it does not describe.
int CopyTable(KVR_equation& equation, KVR_network& copy, int c) {
    KVR_Dmatrix* cpt = nullptr;
    int status = copy.GetNode(c)->GetDefinition()->GetDefinitionMatrix(&cpt);
    // A call that succeeds but gives no matrix must still return a non-zero status, or the caller
    // would go on as if the table were filled.
    if (status || !cpt) return status ? status : kOutOfRange;
    const KVR_Dmatrix* table = equation.GetDiscretizedTable();
    if (!table || !SameDimensions(*table, *cpt)) {
        status = equation.Discretize(0);
        if (status) return status;
        table = equation.GetDiscretizedTable();
        if (!table || !SameDimensions(*table, *cpt)) return kOutOfRange;
    }
    return cpt->Assign(*table);
}

}  // namespace

int EvidenceInterval(const std::vector<double>& bounds, double x) {
    int n = static_cast<int>(bounds.size());
    // The last bound is never compared, so values beyond it fall into the last interval. With
    // bounds 1, 2 and 5, x = 1 gives 1 because the comparison is strict, and x = 7 gives 2.
    for (int i = 0; i + 1 < n; ++i)
        if (bounds[static_cast<size_t>(i)] > x) return i;
    return n - 1;
}

int BuildDiscretizedNetwork(KVR_network& source, KVR_network& copy, std::vector<int>& map) {
    map.assign(static_cast<size_t>(source.GetLastNode() + 1), -1);
    // Parents come before children in this order, so a parent's map entry is already set when its
    // child's arc is added.
    const KVR_intArray order = *source.GetTopologicalOrder();
    for (int i = 0; i < order.NumItems(); ++i) {
        int h = order[i];
        KVR_equation* equation = DiscretizedEquationOf(source, h);
        if (!equation) continue;
        KVR_node* node = source.GetNode(h);
        int c = copy.AddNode(kTypeCpt, node->GetId());
        if (c < 0) return c;
        map[static_cast<size_t>(h)] = c;
        KVR_stringArray names;
        std::vector<double> bounds;
        // Outcome k is interval k, and bounds keeps the same order; evidence going in and beliefs
        // coming out both rely on this.
        for (const KVR_discInterval& interval : equation->GetDiscIntervals()) {
            int status = names.Add(interval.id.c_str());
            if (status) return status;
            bounds.push_back(interval.upperBound);
        }
        int status = copy.GetNode(c)->GetDefinition()->SetNumberOfOutcomes(names);
        if (status) return status;
        const KVR_intArray& parents = *source.GetParents(h);
        // Parents without intervals have no copy node and add no dimension to the CPT. Arcs must
        // be in place before CopyTable, which compares the table with the CPT they shape.
        for (int p = 0; p < parents.NumItems(); ++p)
            if (DiscretizedEquationOf(source, parents[p]))
                copy.AddArc(map[static_cast<size_t>(parents[p])], c);
        status = CopyTable(*equation, copy, c);
        if (status) return status;
        KVR_nodeValue* value = node->GetValue();
        // Evidence set by the user and evidence derived by propagation both enter the copy as
        // plain evidence on one outcome.
        if (value && (value->GetValueFlags() &
                      (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence))) {
            double x = 0.0;
            value->GetValue(&x);
            copy.GetNode(c)->GetValue()->SetEvidence(EvidenceInterval(bounds, x));
        }
    }
    return kNoError;
}

int DiscretizedUpdate(KVR_network& network) {
    KVR_network copy;
    std::vector<int> map;
    int status = BuildDiscretizedNetwork(network, copy, map);
    if (status) return status;
    copy.SetDefaultAlgorithm(network.GetDefaultAlgorithm());
    status = copy.UpdateBeliefs();
    if (status) return status;
    // The copy's handles back to their sources.
    std::vector<int> sourceOf(static_cast<size_t>(copy.GetLastNode() + 1), -1);
    for (size_t h = 0; h < map.size(); ++h)
        if (map[h] >= 0) sourceOf[static_cast<size_t>(map[h])] = static_cast<int>(h);
    for (int c = copy.GetFirstNode(); c >= 0; c = copy.GetNextNode(c)) {
        int s = sourceOf[static_cast<size_t>(c)];
        KVR_equation* equation = DiscretizedEquationOf(network, s);
        KVR_nodeValue* target = network.GetNode(s)->GetValue();
        KVR_nodeValue* result = copy.GetNode(c)->GetValue();
        if (!equation || !target || !result) continue;
        int flags = result->GetValueFlags();
        // Tested before the beliefs, because a fixed outcome goes back as a single number: an
        // interval from 2 to 5 gives 3.5.
        if (flags & KVR_nodeValue::kPropagatedEvidence) {
            double lo = 0.0, hi = 0.0;
            if (equation->GetInterval(result->GetEvidence(), &lo, &hi) == kNoError)
                target->SetContinuousPropagatedEvidence((lo + hi) * 0.5);
        } else if (flags & KVR_nodeValue::kValid) {
            KVR_Dmatrix* beliefs = nullptr;
            auto* eqValue = dynamic_cast<KVR_valEqEvaluation*>(target);
            // One node without usable beliefs is skipped and the rest are still written back.
            if (!eqValue || result->GetMatrix(&beliefs) || !beliefs) continue;
            std::vector<double> cells;
            for (int k = 0; k < beliefs->GetNumberOfItems(); ++k) cells.push_back((*beliefs)[k]);
            eqValue->SetDiscBeliefs(cells);
        }
    }
    return kNoError;
}

}  // namespace vorne
