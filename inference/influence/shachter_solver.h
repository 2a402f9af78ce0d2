// KVR_shachterSolver: finds the best alternative of the first decision still to be taken,
// given what has been observed. It folds every utility node into one, turns a private copy
// into a Bayesian network in which that utility is a chance node whose first outcome has the
// rescaled utility as its probability, observes that outcome, and fixes each pending decision,
// from the last to the first, at the alternative of highest posterior probability.
#pragma once

#include "core/base/int_array.h"
#include "inference/influence/influence_solver.h"

class KVR_shachterSolver : public KVR_influenceSolver {
  public:
    // The most parents the merged utility node may have.
    static constexpr int kMaxMergedParents = 13;

    KVR_shachterSolver() = default;
    ~KVR_shachterSolver() override;

    int Solve(KVR_network* network);
    int CleanUp(int deep);

  private:
    bool CheckBestPolicy();
    void CollectPendingDecisions();
    int ExpandMauNodes();
    int MergeUtilityNodes();
    int Evaluate();

    KVR_intArray pending_;  // D
    int merged_ = -1;       // M, in the private network
};
