// The equation solver of continuous networks: equation nodes evaluated in topological order,
// each set of simultaneous-equation nodes solved together (coupled_components.cpp), once, or
// numsamples times with a mean and a standard deviation per node when some equation draws from
// a distribution. KVR_network::UpdateEquationNetwork (defined with it) chooses between the
// solver, the discretised conversion and the HBN conversion.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/base/limits.h"

class KVR_network;
class KVR_equationSides;

namespace vorne {

// The values known so far in one pass, by node identifier in byte order. emplace keeps a
// value already present, which is the rule every insertion here wants.
using EquationValueMap = std::map<std::string, double>;

// Assigns value to every occurrence of name on both sides of the definition's own equation.
void AssignInEquation(const KVR_equationSides& equation, const std::string& name, double value);

}  // namespace vorne

class KVR_equationSolver {
  public:
    explicit KVR_equationSolver(KVR_network* network) : network_(network) {}

    // The type check, then the deterministic or the sampling pass.
    int Solve();
    int SolveByComponents();
    int SolveByComponentsWithStatistics();
    // value := the node's right side with its parents' values from known; -2, value unchanged
    // and nothing logged, when a parent is not known.
    int EvaluateNode(int h, const vorne::EquationValueMap& known, double& value);

    // The component of simultaneous-equation node h: h, then its coupled names in byte order,
    // solved by Newton's method; one pair per member goes into solved. 0 or a failure status
    // (-2, or -42 for a component too large), after logging "Faile in solving nonlinear
    // quations." when the iteration failed.
    int SolveComponent(int h, const vorne::EquationValueMap& known,
                       vorne::EquationValueMap& solved);
    // F[i] := right - left of member i at the member values x, parents from known (each of
    // which the caller has checked to be there).
    void ComputeResiduals(const double* x, double* F, const std::vector<int>& component,
                          const vorne::EquationValueMap& known);
    // 0, or -2 when a Jacobian has no usable pivot or a residual or change is not finite.
    int NewtonSolve(double* x, double* F, int n, double h, int cap,
                    const std::vector<int>& component, const vorne::EquationValueMap& known);

    int GetIterationBudget() const { return iterationBudget_; }
    double GetStep() const { return step_; }

  private:
    KVR_network* network_;
    int iterationBudget_ = vorne::kMaxNewtonIterations;
    double step_ = 1e-6;
};
