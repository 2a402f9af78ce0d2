/*
 * Computes the values of a network of equation nodes. UpdateEquationNetwork picks a conversion or
 * the solver, and Solve checks the node types and runs either one deterministic pass or one pass
 * per sample. Every pass is a SolvePass over the topological order with a map of the values found
 * so far: EvaluateNode reads a node's parents from the map, writes them into the equation's
 * expression trees and evaluates its right side, while coupled nodes are solved together. What
 * becomes of each value depends on the write function handed in, which either replaces the node's
 * statistics or adds one sample to them.
 */
#include "inference/continuous/equation_network.h"

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/val_eq_evaluation.h"
#include "definitions/equation/equation.h"
#include "definitions/equation/equation_scc.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "inference/continuous/discretized.h"
#include "inference/hybrid/hbn_conversion.h"

namespace vorne {

void AssignInEquation(const KVR_equationSides& equation, const std::string& name, double value) {
    // The sides hand out their trees for writing: the variables of the definition itself keep
    // the values of the last evaluation.
    if (KVR_expression* left = equation.GetLeft()) KVR_AssignVariable(*left, name, value);
    if (KVR_expression* right = equation.GetRight()) KVR_AssignVariable(*right, name, value);
}

namespace {

const char* const kComponentFailed = "Faile in computing SCC.";

// A missing node or definition counts as kTypeNone, which Solve refuses and SolvePass steps over.
int TypeOf(KVR_network* net, int h) {
    KVR_node* node = net->GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    return definition ? definition->GetType() : kTypeNone;
}

KVR_equation* EquationOf(KVR_network* net, int h) {
    KVR_node* node = net->GetNode(h);
    return node ? dynamic_cast<KVR_equation*>(node->GetDefinition()) : nullptr;
}

// Null also when the node's value is of another class. Both write functions accept null, so such a
// node takes part in the pass but stores nothing.
KVR_valEqEvaluation* ValueOf(KVR_network* net, int h) {
    KVR_node* node = net->GetNode(h);
    return node ? dynamic_cast<KVR_valEqEvaluation*>(node->GetValue()) : nullptr;
}

// Valid, mean v and deviation 0, with no sample kept: one sample through the statistics gives
// exactly that (v*v/1 - v*v is 0), and the evidence value stays as it was.
void WriteDeterministic(KVR_valEqEvaluation* value, double v) {
    if (!value) return;
    // The setting for keeping samples belongs to the node, so it is put back once the single
    // artificial sample is in.
    bool keep = value->GetKeepSamples();
    value->ResetStatistics();
    value->SetKeepSamples(false);
    value->AddSample(v);
    value->SetKeepSamples(keep);
    value->FinishStatistics();
}

// A parentless node that holds evidence takes its evidence value, in both passes.
bool EvidenceValue(KVR_network* net, int h, double& v) {
    // On false v is untouched and the caller must evaluate the node. Evidence on a node with
    // parents is not taken here; UpdateEquationNetwork sends a network with such evidence
    // elsewhere before the solver runs.
    KVR_valEqEvaluation* value = ValueOf(net, h);
    if (!value || net->NumberOfParents(h) != 0) return false;
    if (!(value->GetValueFlags() & (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence)))
        return false;
    value->GetValue(&v);
    return true;
}

using MemberWrite = void (*)(KVR_valEqEvaluation*, double);

void AddOneSample(KVR_valEqEvaluation* value, double v) {
    if (value) value->AddSample(v);
}

// The component of simultaneous-equation node h unless an earlier member solved it: each
// member gets write and goes into known. 0 or the component's status, logged.
int SolveComponentInto(KVR_equationSolver& solver, KVR_network* net, int h,
                              EquationValueMap& known, MemberWrite write) {
    KVR_node* node = net->GetNode(h);
    // The first member met in the order puts the whole component into known, so the later members
    // return here without a second solve or a second sample.
    if (known.count(node->GetId())) return kNoError;
    // The results are gathered apart from known, so a component that fails adds nothing to the map
    // and writes no node.
    EquationValueMap solved;
    int status = solver.SolveComponent(h, known, solved);
    if (status) {
        KVR_errorLog::Instance()->ReportError(kOutOfRange, kComponentFailed);
        return status;
    }
    for (const auto& member : solved) {
        write(ValueOf(net, net->FindNode(member.first.c_str())), member.second);
        known.emplace(member.first, member.second);
    }
    return kNoError;
}

// One pass over the order: each equation node takes its evidence value or its evaluation, each
// simultaneous-equation component is solved once, and every value goes through write and into
// known. With refuseUnassigned an evaluation that answers the unassigned marker fails the pass.
int SolvePass(KVR_equationSolver& solver, KVR_network* net, const KVR_intArray& order,
              MemberWrite write, bool refuseUnassigned) {
    // The map is new in each pass: a value of one sample must not serve as a parent value in the
    // next.
    EquationValueMap known;
    for (int i = 0; i < order.NumItems(); ++i) {
        int h = order[i];
        int type = TypeOf(net, h);
        if (type == kTypeEquation) {
            double v = 0.0;
            if (!EvidenceValue(net, h, v)) {
                int status = solver.EvaluateNode(h, known, v);
                if (status) return status;
            }
            // Evidence values go through this test too. The pass stops before the marker can enter
            // the statistics or reach a child's equation.
            if (refuseUnassigned && v == kUnassignedVariable) return kOutOfRange;
            write(ValueOf(net, h), v);
            // The topological order puts parents first, so every child that looks this value up
            // comes later in the loop.
            known.emplace(net->GetNode(h)->GetId(), v);
        } else if (type == kTypeEquationScc) {
            int status = SolveComponentInto(solver, net, h, known, write);
            if (status) return status;
        }
    }
    return kNoError;
}

}  // namespace
}  // namespace vorne

using vorne::EquationValueMap;

// The whole network is checked before any value is written. The first node that is neither an
// equation nor a simultaneous equation ends the update with an error.
int KVR_equationSolver::Solve() {
    bool stochastic = false;
    for (int h = network_->GetFirstNode(); h >= 0; h = network_->GetNextNode(h)) {
        int type = vorne::TypeOf(network_, h);
        if (type == kTypeEquationScc) {
            auto* scc = dynamic_cast<KVR_equationSCC*>(network_->GetNode(h)->GetDefinition());
            // A draw inside a component would change the residuals from one evaluation to the
            // next, and Newton's method needs them to depend on the member values alone.
            if (scc && scc->GetEquation().IsNondeterministic())
                return KVR_errorLog::Instance()->ReportError(
                    kOutOfRange,
                    "Unable to sovle a network contains strongly-coupled components with "
                    "distribution definitions.");
        } else if (type == kTypeEquation) {
            KVR_equation* equation = vorne::EquationOf(network_, h);
            if (equation && equation->GetEquation().IsNondeterministic()) stochastic = true;
        } else {
            return KVR_errorLog::Instance()->ReportError(
                kOutOfRange, "Unable to handle hybrid networks with equation solver.");
        }
    }
    // One equation with a distribution is enough to have all nodes sampled, since its draws reach
    // its descendants.
    return stochastic ? SolveByComponentsWithStatistics() : SolveByComponents();
}

// Parent values are assigned one by one, so a failure at a later parent leaves the earlier ones in
// the expression trees. The next successful call overwrites them, because it assigns every parent
// before it evaluates.
int KVR_equationSolver::EvaluateNode(int h, const EquationValueMap& known, double& value) {
    KVR_equation* equation = vorne::EquationOf(network_, h);
    if (!equation) return kOutOfRange;
    const KVR_intArray& parents = *network_->GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i) {
        auto found = known.find(network_->GetNode(parents[i])->GetId());
        if (found == known.end()) return kOutOfRange;
        vorne::AssignInEquation(equation->GetEquation(), found->first, found->second);
    }
    const KVR_expression* right = equation->GetEquation().GetRight();
    if (!right) return kOutOfRange;
    value = KVR_SignedValue(*right);
    return kNoError;
}

// No separate reset is needed, as WriteDeterministic resets each node it writes. An unassigned
// marker is accepted here and stored like any other value.
int KVR_equationSolver::SolveByComponents() {
    const KVR_intArray order = *network_->GetTopologicalOrder();
    return vorne::SolvePass(*this, network_, order, &vorne::WriteDeterministic, false);
}

int KVR_equationSolver::SolveByComponentsWithStatistics() {
    // Copies of the order: it is the network's own list, rebuilt by whoever asks next.
    const KVR_intArray order = *network_->GetTopologicalOrder();
    // The reset comes once, before the first sample, because AddOneSample only adds to what is
    // there.
    for (int i = 0; i < order.NumItems(); ++i)
        if (KVR_valEqEvaluation* value = vorne::ValueOf(network_, order[i]))
            value->ResetStatistics();
    for (int sample = 0; sample < network_->GetNumSamples(); ++sample) {
        int status = vorne::SolvePass(*this, network_, order, &vorne::AddOneSample, true);
        // A failed sample ends the whole run before FinishStatistics, so the samples gathered so
        // far are not turned into a mean and deviation.
        if (status) return status;
    }
    for (int i = 0; i < order.NumItems(); ++i)
        if (KVR_valEqEvaluation* value = vorne::ValueOf(network_, order[i]))
            value->FinishStatistics();
    return kNoError;
}

int KVR_network::UpdateEquationNetwork() {
    // Both calls come before the route is chosen, so they have run even when the update ends in an
    // error.
    ClearPropagatedEvidence();
    InvalidateValues();
    if (GetDiscretize() == 0) {
        for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
            KVR_nodeValue* value = GetNode(h)->GetValue();
            // Evidence on a node with parents also says something about those parents. The solver
            // only works from parents to children and cannot carry that back, so one such node
            // sends the network to the HBN conversion.
            if (value && (value->GetValueFlags() & KVR_nodeValue::kEvidence) &&
                NumberOfParents(h) > 0)
                return vorne::HbnUpdate(*this);
        }
        KVR_equationSolver solver(this);
        return solver.Solve();
    }
    // With discretisation on, a single equation node that has intervals is enough for the
    // discretised update, and evidence plays no part in the choice.
    for (int h = GetFirstNode(); h >= 0; h = GetNextNode(h)) {
        KVR_equation* equation = vorne::EquationOf(this, h);
        if (equation && !equation->GetDiscIntervals().empty()) return vorne::DiscretizedUpdate(*this);
    }
    return KVR_errorLog::Instance()->ReportError(
        kWrongNodeType, "At least one node with discretization intervals is required.");
}
