// Samples per second of likelihood weighting (code 3), adaptive importance sampling (code 7,
// whose 25000 learning samples per component come on top) and EPIS (code 8) on a generated
// 500-node network with a tenth of its nodes observed.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "vorne.h"

namespace {

constexpr int kNodes = 500;
constexpr int kMaxParents = 4;
constexpr int kParentWindow = 20;
constexpr int kSamples = 10000;
constexpr int kLearningSamples = 25000;

// Nodes of 2 to 5 outcomes, each with up to kMaxParents parents drawn from the kParentWindow
// nodes before it, random tables without zeros; a forward sample of the network gives the
// outcomes of the observed tenth, so the evidence has positive probability.
std::unique_ptr<KVR_network> Generate(unsigned seed = 7) {
    std::unique_ptr<KVR_network> net(new KVR_network());
    std::mt19937 random(seed);
    std::vector<int> nodes;
    for (int i = 0; i < kNodes; ++i) {
        int h = net->AddNode(kTypeCpt, nullptr);
        net->GetNode(h)->GetDefinition()->SetNumberOfOutcomes(2 + static_cast<int>(random() % 4));
        int parents = std::min(i, static_cast<int>(random() % (kMaxParents + 1)));
        for (int k = 0; k < parents; ++k) {
            int window = std::min(i, kParentWindow);
            net->AddArc(nodes[static_cast<size_t>(i - 1 - static_cast<int>(random() % window))], h);
        }
        nodes.push_back(h);
    }
    std::uniform_real_distribution<double> cell(0.05, 1.0);
    for (int h : nodes) {
        KVR_Dmatrix& m = *net->GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        int n = m.GetSizeOfDimension(m.GetNumberOfDimensions() - 1);
        for (int row = 0; row < m.GetNumberOfItems(); row += n) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += m[row + k] = cell(random);
            for (int k = 0; k < n; ++k) m[row + k] /= sum;
        }
    }
    std::vector<int> outcome(static_cast<size_t>(net->GetLastNode()) + 1, 0);
    for (int h : nodes) {
        KVR_Dmatrix& m = *net->GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        KVR_intArray coordinates;
        const KVR_intArray& parents = *net->GetParents(h);
        for (int k = 0; k < parents.NumItems(); ++k)
            coordinates.Add(outcome[static_cast<size_t>(parents[k])]);
        coordinates.Add(0);
        const double* row = &m.Subscript(coordinates);
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(random), sum = 0.0;
        int n = m.GetSizeOfDimension(m.GetNumberOfDimensions() - 1), k = 0;
        while (k < n - 1 && (sum += row[k]) <= u) ++k;
        outcome[static_cast<size_t>(h)] = k;
    }
    for (int h : nodes)
        if (random() % 10 == 0)
            net->GetNode(h)->GetValue()->SetEvidence(outcome[static_cast<size_t>(h)]);
    return net;
}

void RunCode(benchmark::State& state, int code, int extraSamples) {
    std::unique_ptr<KVR_network> net = Generate();
    net->SetDefaultAlgorithm(code);
    net->SetNumSamples(kSamples);
    KVR_SetSamplingSeed(1);
    KVR_SetForwardSamplingState(1);
    for (auto _ : state)
        if (net->UpdateBeliefs() != 0) state.SkipWithError("the update failed");
    KVR_SetSamplingSeed(0);
    // A sample is one draw over every component of the network.
    state.counters["samples"] =
        benchmark::Counter(kSamples, benchmark::Counter::kIsIterationInvariantRate);
    if (extraSamples > 0)
        state.counters["with_learning"] = benchmark::Counter(
            kSamples + extraSamples, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LikelihoodWeighting(benchmark::State& state) {
    RunCode(state, 3, 0);
}
BENCHMARK(BM_LikelihoodWeighting)->Unit(benchmark::kMillisecond);

// Every component also draws kLearningSamples learning samples before its estimation.
void BM_AdaptiveImportanceSampling(benchmark::State& state) {
    RunCode(state, 7, kLearningSamples);
}
BENCHMARK(BM_AdaptiveImportanceSampling)->Unit(benchmark::kMillisecond);

void BM_EpisSampling(benchmark::State& state) {
    RunCode(state, 8, 0);
}
BENCHMARK(BM_EpisSampling)->Unit(benchmark::kMillisecond);

}  // namespace
