#include "inference/sampling/epis.h"

#include <algorithm>

#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "core/network/epis_params.h"
#include "inference/relevance/relevance_view.h"
#include "inference/sampling/adaptive.h"

namespace {

double CutoffFor(const KVR_episParams& p, int outcomes) {
    if (outcomes <= p.numstates1) return p.eps1;
    if (outcomes <= p.numstates2) return p.eps2;
    if (outcomes <= p.numstates3) return p.eps3;
    return p.eps4;
}

void MakeUniformOverPossible(double* row, int n) {
    int possible = 0;
    for (int k = 0; k < n; ++k)
        if (row[k] != 0.0) ++possible;
    for (int k = 0; k < n; ++k)
        if (row[k] != 0.0) row[k] = 1.0 / possible;
}

}  // namespace

void SampleNet::CutoffRow(double* row, int n, double epsilon, bool uniform) {
    if (uniform) {
        MakeUniformOverPossible(row, n);
        return;
    }
    double added = 0.0, excess = 0.0;
    for (int k = 0; k < n; ++k) {
        if (row[k] > 0.0 && row[k] < epsilon) {
            added += epsilon - row[k];
            row[k] = epsilon;
        } else if (row[k] > epsilon) {
            excess += row[k] - epsilon;
        }
    }
    if (added == 0.0) return;
    // The mass given to the small entries comes from the large ones in proportion to what
    // they hold above epsilon, so none of them falls below it; a row that cannot give it is
    // made uniform over its possible outcomes.
    if (excess < added) {
        MakeUniformOverPossible(row, n);
        return;
    }
    double keep = 1.0 - added / excess;
    for (int k = 0; k < n; ++k)
        if (row[k] > epsilon) row[k] = epsilon + (row[k] - epsilon) * keep;
}

void SampleNet::ApplyImportanceCutoff(int i, bool uniform) {
    SampleNode& node = GetNode(i);
    if (!node.learn) return;
    const KVR_episParams* params = view_->GetAlgorithmParameters();
    double epsilon = CutoffFor(params ? *params : KVR_episParams(), node.outcomes);
    int n = node.outcomes;
    for (size_t first = 0; first < node.importance.size(); first += static_cast<size_t>(n))
        CutoffRow(node.importance.data() + first, n, epsilon, uniform);
}

int SampleNet::RunPropagatedImportanceSampling() {
    ClearLearningTables();
    ResetWeights();
    for (auto& node : nodes_) node->InitMessages();
    KVR_StartSamplingSeed();

    const KVR_episParams* params = view_->GetAlgorithmParameters();
    int iterations =
        std::min(view_->GetLongestPath(), params ? params->proplen : KVR_episParams().proplen);
    for (int k = 0; k < iterations; ++k) {
        PropagateMessages(false);
        EndIteration();
    }

    for (auto& node : nodes_) {
        node->NormalizeMessages(true);
        node->CombineLambda(node->finalLambda);
    }
    for (auto& owned : nodes_) {
        SampleNode& node = *owned;
        int n = node.outcomes;
        for (size_t first = 0; first < node.importance.size(); first += static_cast<size_t>(n)) {
            double* q = node.importance.data() + first;
            double sum = 0.0;
            for (int x = 0; x < n; ++x) {
                q[x] = node.cells[first + static_cast<size_t>(x)] *
                       node.finalLambda[static_cast<size_t>(x)];
                sum += q[x];
            }
            for (int x = 0; x < n; ++x) q[x] = sum > 0.0 ? q[x] / sum : 1.0 / n;
        }
    }
    for (int i = 0; i < count_; ++i)
        if (GetNode(i).evidence < 0) ApplyImportanceCutoff(i, false);
    ClearLearningTables();
    EstimateWeights();
    return WriteResults();
}

int RunSampling8(KVR_network& network) {
    return RunSampleNetPerComponent(network, &SampleNet::RunPropagatedImportanceSampling);
}
