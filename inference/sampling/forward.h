// The forward samplers of the Bayesian-network route: logic sampling with rejection (code 1),
// likelihood weighting (codes 3 and 5), self-importance sampling (code 4) and backward
// sampling (code 6). Each runs per component of the relevance decomposition, draws from the
// calling thread's forward-sampling state (core/base/random.h) and writes the estimated
// marginal of every record's node into its value. They answer the status of the last
// component written: 0, or -5 when it collected no useful sample.
#pragma once

#include <vector>

#include "core/tables/dmatrix.h"

class KVR_network;
class KVR_node;

// One record of a component as the forward samplers see it; everything is the run's except
// the potential, which is the record's own table.
struct SampleRecord {
    static constexpr int kUnmarked = 0;
    // Backward sampling drew this record's parents from its potential in the current sample.
    static constexpr int kDrewParents = 20;

    int mark = kUnmarked;
    // Outcome in the current sample; -1 while backward sampling has not settled it.
    int state = -1;
    // The observed outcome as the decomposition gives it, -1 for an unobserved record.
    int evidence = -1;
    // Summed sample weights per outcome (1 per accepted sample in logic sampling).
    std::vector<double> weightedCounts;
    // Self-importance sampling: the sampling distribution and the summed weights per
    // (parent configuration, outcome), both shaped like the potential.
    KVR_Dmatrix importance;
    KVR_Dmatrix accumulated;
    KVR_node* node = nullptr;  // null for an auxiliary record
    int outcomes = 0;
    const KVR_Dmatrix* potential = nullptr;
    int parentCount = 0;
    // Positions of the parents in the component, and the potential's stride along each.
    std::vector<int> parentIndexes;
    std::vector<int> parentStrides;
};

int RunLogicSampling(KVR_network& network);
int RunLikelihoodWeighting(KVR_network& network);
int RunSelfImportanceSampling(KVR_network& network);
int RunBackwardSampling(KVR_network& network);
