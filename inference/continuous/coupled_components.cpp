#include "inference/continuous/coupled_components.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "definitions/equation/equation.h"
#include "definitions/equation/equation_scc.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "inference/continuous/equation_network.h"

namespace vorne {

int SolveLinearSystem(double** rows, double* b, double* x, int n) {
    for (int k = 0; k < n; ++k) {
        if (rows[k][k] == 0.0) {
            int r = k + 1;
            // NaN compares unequal to 0, so it is taken as a pivot like any other value.
            while (r < n && rows[r][k] == 0.0) ++r;
            if (r == n) return kOutOfRange;
            std::swap(rows[k], rows[r]);
            std::swap(b[k], b[r]);
        }
        double pivot = rows[k][k];
        for (int i = k + 1; i < n; ++i) {
            double f = rows[i][k] / pivot;
            for (int j = k + 1; j < n; ++j) rows[i][j] -= rows[k][j] * f;
            b[i] -= f * b[k];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= rows[i][j] * x[j];
        x[i] = sum / rows[i][i];
    }
    return kNoError;
}

namespace {

// The equation of a member: a simultaneous-equation node's, or an equation node's when a
// coupled set names one; null for any other node.
const KVR_equationSides* SidesOf(KVR_network* net, int h) {
    KVR_node* node = net->GetNode(h);
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    if (auto* scc = dynamic_cast<const KVR_equationSCC*>(definition)) return &scc->GetEquation();
    if (auto* equation = dynamic_cast<const KVR_equation*>(definition))
        return &equation->GetEquation();
    return nullptr;
}

bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

}  // namespace
}  // namespace vorne

using vorne::EquationValueMap;

int KVR_equationSolver::SolveComponent(int h, const EquationValueMap& known,
                                       EquationValueMap& solved) {
    KVR_node* node = network_->GetNode(h);
    auto* start = node ? dynamic_cast<const KVR_equationSCC*>(node->GetDefinition()) : nullptr;
    if (!start) return kOutOfRange;
    std::vector<int> component{h};
    for (const std::string& name : start->GetSccVariables()) {
        int member = network_->FindNode(name.c_str());
        if (member < 0 || !vorne::SidesOf(network_, member)) return kOutOfRange;
        component.push_back(member);
    }
    // The members are tied by their equations, not by arcs, so a member's parent may come
    // later in the topological order than the node the component is solved at. Such a value
    // is not known yet, and reading it as anything would solve other equations than the
    // file's.
    std::vector<std::string> members;
    for (int m : component) members.push_back(network_->GetNode(m)->GetId());
    for (int m : component) {
        const KVR_intArray& parents = *network_->GetParents(m);
        for (int i = 0; i < parents.NumItems(); ++i) {
            std::string id = network_->GetNode(parents[i])->GetId();
            bool member = false;
            for (const std::string& name : members) member = member || name == id;
            if (!member && !known.count(id)) return kOutOfRange;
        }
    }
    int n = static_cast<int>(component.size());
    std::vector<double> x(static_cast<size_t>(n), 0.0);
    std::vector<double> F(static_cast<size_t>(n), 0.0);
    int status = NewtonSolve(x.data(), F.data(), n, step_, iterationBudget_, component, known);
    if (status) {
        KVR_errorLog::Instance()->ReportError(kOutOfRange, "Faile in solving nonlinear quations.");
        return status;
    }
    for (int i = 0; i < n; ++i) solved.emplace(members[static_cast<size_t>(i)], x[static_cast<size_t>(i)]);
    return kNoError;
}

void KVR_equationSolver::ComputeResiduals(const double* x, double* F,
                                          const std::vector<int>& component,
                                          const EquationValueMap& known) {
    for (size_t i = 0; i < component.size(); ++i) {
        int m = component[i];
        KVR_equationSides sides(*vorne::SidesOf(network_, m));
        const KVR_intArray& parents = *network_->GetParents(m);
        for (int p = 0; p < parents.NumItems(); ++p) {
            auto found = known.find(network_->GetNode(parents[p])->GetId());
            // A member among the parents gets its iterate below.
            if (found != known.end()) sides.SetVariableValue(found->first, found->second);
        }
        sides.MoveLeftToRight();
        for (size_t j = 0; j < component.size(); ++j)
            sides.SetVariableValue(network_->GetNode(component[j])->GetId(), x[j]);
        F[i] = sides.GetRight() ? KVR_SignedValue(*sides.GetRight()) : 0.0;
    }
}

int KVR_equationSolver::NewtonSolve(double* x, double* F, int n, double h, int cap,
                                    const std::vector<int>& component,
                                    const EquationValueMap& known) {
    if (n < 1) return kNoError;
    // The Jacobian is held whole: a coupled set that names thousands of nodes asks n squared
    // cells at once.
    if (static_cast<long long>(n) * n > vorne::kMaxTableCells) return kOutOfMemory;
    size_t size = static_cast<size_t>(n);
    std::vector<double> cells(size * size);
    std::vector<double*> rows(size);
    std::vector<double> shifted(size);
    std::vector<double> next(size);
    for (int k = 0; k < cap; ++k) {
        ComputeResiduals(x, F, component, known);
        // Nothing sound follows from a residual that is not finite, and an iteration over NaN
        // would never meet the stop test.
        if (!vorne::AllFinite(F, n)) return kOutOfRange;
        for (size_t i = 0; i < size; ++i) rows[i] = &cells[i * size];
        for (size_t j = 0; j < size; ++j) {
            double s = x[j];
            double step = s > 1.0 ? h * s : h;
            x[j] = s + step;
            // The difference the doubles actually hold, not the step asked for.
            double d = x[j] - s;
            ComputeResiduals(x, shifted.data(), component, known);
            x[j] = s;
            for (size_t i = 0; i < size; ++i) rows[i][j] = (shifted[i] - F[i]) / d;
        }
        for (size_t i = 0; i < size; ++i) {
            double sum = 0.0;
            for (size_t j = 0; j < size; ++j) sum += rows[i][j] * x[j];
            shifted[i] = sum - F[i];
        }
        int status = vorne::SolveLinearSystem(rows.data(), shifted.data(), next.data(), n);
        if (status) return status;
        double change = 0.0;
        for (size_t i = 0; i < size; ++i) change += std::fabs(x[i] - next[i]);
        if (!std::isfinite(change)) return kOutOfRange;
        for (size_t i = 0; i < size; ++i) x[i] = next[i];
        if (change < 0.0001) break;
    }
    return kNoError;
}
