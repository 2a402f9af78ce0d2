/*
 * Entry point of influence diagram solving, together with the steps its solvers share.
 * UpdateInfluenceDiagram resets the node values and runs the solver the network's algorithm code
 * selects. The shared steps line up decisions and their informational predecessors as a scenario,
 * force a temporal order on the decisions, and turn a private copy of the network into pure chance
 * nodes. That copy has to be made before it is converted, and it is armed for evidence and updates
 * after that.
 */
#include "inference/influence/influence_solver.h"

#include <string>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/node_value.h"
#include "definitions/tables/table.h"
#include "inference/influence/cooper_solver.h"
#include "inference/influence/shachter_solver.h"

// ---- the network's side ----

int KVR_network::UpdateInfluenceDiagram() {
    // Must precede the solver, which would otherwise meet tables still indexed by the scenario
    // variables of an earlier solve.
    ResetValuesForDecisions();
    switch (GetIdAlgorithm()) {
        case 0: {
            KVR_cooperSolver solver;
            return solver.Solve(this);
        }
        case 1: {
            KVR_shachterSolver solver;
            return solver.Solve(this);
        }
        default:
            return kOutOfRange;
    }
}

void KVR_network::ResetValuesForDecisions() {
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        KVR_node* node = GetNode(h);
        KVR_nodeValue* value = node->GetValue();
        if (!value) continue;
        KVR_nodeDefinition* definition = node->GetDefinition();
        int n = definition ? definition->GetNumberOfOutcomes() : 1;
        if (n < 0) n = 1;
        // Read before ReCreate, because the kind of evidence has to be known afterwards: set and
        // propagated evidence go back through different calls.
        int flags = value->GetValueFlags();
        if (value->GetIndexingParents().NumItems() > 0) {
            // ReCreate is the one way to drop indexing parents; it takes the evidence with it,
            // which is set again without a word to the network: nothing about it changed.
            int evidence = value->GetEvidence();
            value->ReCreate();
            if (evidence >= 0 && (flags & KVR_nodeValue::kEvidence)) {
                int mask = GetChangeEventMask();
                SetChangeEventMask(0);
                value->SetEvidence(evidence);
                SetChangeEventMask(mask);
            } else if (evidence >= 0 && (flags & KVR_nodeValue::kPropagatedEvidence)) {
                value->SetPropagatedEvidence(evidence);
            }
        }
        KVR_Dmatrix* table = value->GetValueMatrixPointer();
        // A table that already has one dimension of n cells keeps its numbers and loses only its
        // valid flag; other shapes are rebuilt and filled with zeros.
        if (table && !(table->GetNumberOfDimensions() == 1 && table->GetDimensions()[0] == n)) {
            table->CleanUp();
            table->Setup(&n, 1);
            table->FillWith(0.0);
        }
        value->SetValueFlags(value->GetValueFlags() & ~KVR_nodeValue::kValid);
    }
}

// Lists the nodes so that a decision comes directly after those of its parents not yet placed,
// with unrelated nodes at the end. For the topological order A, B, D1, C, D2 with arcs from B to
// D1 and from C to D2, the result is B, D1, C, D2, A.
int KVR_network::GetDecisionOrder(KVR_intArray& out) {
    KVR_intArray order;
    order.Assign(*GetTopologicalOrder());
    out.Flush();
    // Indexed by node handle, hence sized by the capacity and not by the number of nodes.
    std::vector<char> placed(static_cast<size_t>(GetCapacity()), 0);
    auto place = [&](int h) {
        if (placed[static_cast<size_t>(h)]) return;
        placed[static_cast<size_t>(h)] = 1;
        out.Add(h);
    };
    for (int i = 0; i < order.NumItems(); ++i) {
        int d = order[i];
        if (!IsDecisionType(GetNode(d)->GetType())) continue;
        const KVR_intArray& parents = *GetParents(d);
        // Walks the topological order instead of the parent list, so parents of one decision keep
        // their topological order among themselves.
        for (int j = 0; j < order.NumItems(); ++j)
            if (parents.IsInList(order[j])) place(order[j]);
        place(d);
    }
    for (int i = 0; i < order.NumItems(); ++i) place(order[i]);
    return 0;
}

// ---- shared steps ----

KVR_nodeValue* KVR_influenceSolver::ValueOf(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    return node ? node->GetValue() : nullptr;
}

bool KVR_influenceSolver::HoldsEvidence(const KVR_network& net, int h) {
    KVR_nodeValue* value = ValueOf(net, h);
    return value && (value->GetValueFlags() &
                     (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence));
}

int KVR_influenceSolver::TypeOf(const KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    return node ? node->GetType() : kTypeNone;
}

bool KVR_influenceSolver::IsValid(const KVR_network& net, int h) {
    KVR_nodeValue* value = ValueOf(net, h);
    return value && (value->GetValueFlags() & KVR_nodeValue::kValid);
}

void KVR_influenceSolver::MarkValid(KVR_network& net, int h, bool valid) {
    KVR_nodeValue* value = ValueOf(net, h);
    if (!value) return;
    int flags = value->GetValueFlags();
    value->SetValueFlags(valid ? flags | KVR_nodeValue::kValid : flags & ~KVR_nodeValue::kValid);
}

// The scenario takes decisions and direct parents of decisions, in decision order, and leaves out
// nodes with evidence because their outcome is fixed. In the example of GetDecisionOrder it is B,
// D1, C, D2, and A stays out.
void KVR_influenceSolver::BuildScenarioSequence() {
    scenario_.Flush();
    KVR_intArray order;
    network_->GetDecisionOrder(order);
    for (int i = 0; i < order.NumItems(); ++i) {
        int v = order[i];
        if (HoldsEvidence(*network_, v) || scenario_.IsInList(v)) continue;
        bool enters = IsDecisionType(TypeOf(*network_, v));
        const KVR_intArray& children = *network_->GetChildren(v);
        for (int j = 0; !enters && j < children.NumItems(); ++j)
            enters = IsDecisionType(TypeOf(*network_, children[j]));
        if (enters) scenario_.Add(v);
    }
}

// A segment is the stretch of the scenario after a given entry, up to and including the next
// decision. For B, D1, C, D2 the segment after D1 is C, D2. A negative start means the beginning,
// and an entry outside the scenario gives an empty segment.
void KVR_influenceSolver::GetNextSegment(int after, KVR_intArray& out) const {
    out.Flush();
    int start = after < 0 ? 0 : scenario_.FindPosition(after) + 1;
    if (after >= 0 && start == 0) return;
    for (int i = start; i < scenario_.NumItems(); ++i) {
        out.Add(scenario_[i]);
        if (IsDecisionType(TypeOf(*network_, scenario_[i]))) break;
    }
}

void KVR_influenceSolver::OrderDecisions() {
    KVR_intArray segment;
    GetNextSegment(-1, segment);
    if (segment.NumItems() == 0) return;
    int d = segment[segment.NumItems() - 1];
    for (;;) {
        GetNextSegment(d, segment);
        if (segment.NumItems() == 0) return;
        int next = segment[segment.NumItems() - 1];
        bool tied = false;
        // One link between d and a member of the next segment is enough to fix the order, be it
        // the next decision or something observed before it.
        for (int i = 0; i < segment.NumItems() && !tied; ++i)
            tied = network_->IsAdjacent(segment[i], d) > 0;
        if (!tied) {
            // Without such a link the assumed order becomes a real arc. If neither C nor D2
            // touches D1, an arc from D1 to D2 is added and the assumption is logged; the solve
            // goes on. The arc goes into the caller's network, so a copy made later includes it.
            network_->AddArc(d, next);
            std::string text = std::string("Temporal order assumed: node [") +
                               network_->GetNode(d)->GetId() + "] before node [" +
                               network_->GetNode(next)->GetId() + "]";
            KVR_errorLog::Instance()->ReportError(kOutOfRange, text.c_str());
        }
        d = next;
    }
}

void KVR_influenceSolver::CollectUtilityNodes(KVR_network& net, KVR_intArray& out) {
    out.Flush();
    const KVR_intArray& order = *net.GetTopologicalOrder();
    // A bit test and not an equality, so other types sharing bits with kTypeTable are collected
    // too. Code that needs an actual utility table has to check for one.
    for (int i = 0; i < order.NumItems(); ++i)
        if (TypeOf(net, order[i]) & kTypeTable) out.Add(order[i]);
}

namespace {

// P(first outcome | j) = u'_j for the utilities rescaled to [0, 1]; a table whose utilities
// are all equal reads as certain.
void ConvertUtilityTable(KVR_network& net, int h) {
    KVR_node* node = net.GetNode(h);
    KVR_table* table = dynamic_cast<KVR_table*>(node->GetDefinition());
    if (!table) return;
    double low = table->GetMinimumUtility(), high = table->GetMaximumUtility();
    KVR_doubleArray* items = nullptr;
    if (table->GetDefinitionItems(&items) != 0 || !items) return;
    // Equal bounds leave no range to scale by, so this case is kept away from the rescaling.
    if (low == high) {
        for (int i = 0; i < items->GetSize(); ++i) (*items)[i] = 1.0;
    } else {
        table->RescaleUtilities(low, high, 0.0, 1.0);
    }
    // The numbers are copied out because changing the type replaces the definition that holds
    // them.
    std::vector<double> scaled(items->Items(), items->Items() + items->GetSize());
    node->ChangeType(kTypeCpt);
    KVR_Dmatrix* cpt = node->GetDefinition() ? node->GetDefinition()->GetDefinitionMatrixPointer()
                                             : nullptr;
    if (!cpt) return;
    cpt->FillWith(0.0);
    int rows = cpt->GetNumberOfItems() / 2;
    // A row of the new table has two outcomes. Utilities 10, 30 and 50 scale to 0, 0.5 and 1 and
    // give the rows (0, 1), (0.5, 0.5) and (1, 0).
    for (int j = 0; j < rows && j < static_cast<int>(scaled.size()); ++j) {
        (*cpt)[2 * j] = scaled[static_cast<size_t>(j)];
        (*cpt)[2 * j + 1] = 1.0 - scaled[static_cast<size_t>(j)];
    }
}

}  // namespace

void KVR_influenceSolver::ConvertToChanceNetwork(bool keepObservedUtilities) {
    KVR_intArray order;
    order.Assign(*private_.GetTopologicalOrder());
    for (int i = 0; i < order.NumItems(); ++i) {
        int h = order[i];
        int type = TypeOf(private_, h);
        if (type == kTypeTable) {
            // When the caller asks for it, a utility node with evidence stays a utility table.
            if (!(keepObservedUtilities && HoldsEvidence(private_, h)))
                ConvertUtilityTable(private_, h);
        } else if (IsDecisionType(type) || type == kTypeMau) {
            // Only decisions (and utilities) change: a gate or noisy node converted to a CPT
            // would lose its table, since the conversion refuses gates with parents.
            private_.GetNode(h)->ChangeType(kTypeCpt);
        }
    }
}

int KVR_influenceSolver::CopyCallerNetwork() {
    int status = private_.CopyFrom(*network_, false);
    // Evidence will be set and cleared many times in the copy, and an automatic update after a
    // change would run inference the solver did not ask for.
    private_.SetRelevanceFlags(private_.GetRelevanceFlags() & ~KVR_network::kAutoUpdate);
    return status;
}

// Called once the conversion is done. It turns relevance, conflict checking and the evidence
// events on, whatever earlier steps had masked, and invalidates the values so that the first
// update cannot reuse numbers from before the conversion.
void KVR_influenceSolver::ArmPrivateNetwork() {
    private_.SetRelevanceFlags(private_.GetRelevanceFlags() | KVR_network::kRelevanceOn |
                               KVR_network::kConflictCheck);
    private_.SetChangeEventMask(KVR_network::kEventEvidenceSet | KVR_network::kEventEvidenceCleared);
    private_.SetMarks(2);
    private_.InvalidateValues();
}
