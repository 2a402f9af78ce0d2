// KVR_cooperSolver: solves an influence diagram by enumerating every combination (scenario)
// of the decisions and unobserved informational predecessors that the total utility depends
// on, running the Bayesian-network update of a converted private copy once per scenario. It
// stores the beliefs of chance nodes and the expected utilities of utility nodes over the
// scenario variables they depend on, and for every decision the expected utility of each
// alternative for every combination of the earlier scenario variables, decisions solved
// backwards (expectation over later chance variables of the maximum over later decisions).
#pragma once

#include <vector>

#include "core/base/int_array.h"
#include "inference/influence/influence_solver.h"

class KVR_Dmatrix;
class KVR_nodeValue;

class KVR_cooperSolver : public KVR_influenceSolver {
  public:
    KVR_cooperSolver() = default;
    ~KVR_cooperSolver() override;

    int Solve(KVR_network* network);
    int CleanUp(int deep);

    // Along the dimension, every cell of each run gets the run's largest cell. A NaN never
    // wins; a run of NaNs ends at -DBL_MAX.
    static void FindBestValue(KVR_Dmatrix& m, int dimension);

  private:
    int CheckUtilities();
    int PrepareIndexLists();
    void RemoveMauNodes();
    int EvaluateScenarios(int k);
    void StoreNodeResult(int v);
    void GetIndexCoordinates(int v, KVR_intArray& coordinates) const;
    void StoreIndexedResults();
    void StoreUnindexedResults();
    void RestoreUtilityScale();
    void AssembleMauValues();
    void ComputeExpectedUtilities();
    void CopyValidFlags();

    // Whether the private value of v loses its valid flag when s's evidence is cleared (every
    // entry of S instantiated); s is instantiated to outcome 0 again silently.
    bool DependsOn(int v, int s);
    void InstantiateSilently(int s, int outcome);
    // Rebuilds v's value in the caller's network and indexes it by the entries of S it
    // depends on (among allowed, when given); -42 when its table would pass the cell limit.
    int IndexValue(int v, const KVR_intArray* allowed, int before);
    void SetValueItem(KVR_nodeValue* value, const KVR_intArray& coordinates, double number);
    void ReportScenario();

    KVR_intArray utilities_;
    KVR_intArray relevant_;         // R
    KVR_intArray sequence_;         // I
    std::vector<int> outcomes_;     // current outcome of each entry of I
    KVR_intArray utilityParents_;   // UP
    KVR_intArray privateOrder_;     // the private topological order after the conversion
    KVR_intArray written_;          // decisions whose expected utilities were stored
    int utility_ = -1;              // U
    bool addedNode_ = false;
    bool utilitiesPresent_ = true;
};
