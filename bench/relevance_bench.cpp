// The relevance notifications and the relevance decomposition on generated networks, and the
// cost of building large networks arc by arc (each arc sends a notification).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "inference/relevance/relevance_decompose.h"
#include "vorne.h"

namespace {

// n two-outcome CPT nodes, each with up to four parents among the nodes before it, random
// tables; one node in ten observed when observe is set.
std::unique_ptr<KVR_network> Generate(int n, bool observe, unsigned seed = 1) {
    std::unique_ptr<KVR_network> net(new KVR_network());
    std::mt19937 random(seed);
    std::vector<int> nodes;
    nodes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int h = net->AddNode(kTypeCpt, nullptr);
        int parents = i == 0 ? 0 : static_cast<int>(random() % 5);
        for (int k = 0; k < parents; ++k) net->AddArc(nodes[random() % nodes.size()], h);
        nodes.push_back(h);
    }
    for (int h : nodes) {
        KVR_Dmatrix& m = *net->GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        for (int c = 0; c + 1 < m.GetNumberOfItems(); c += 2) {
            double p = 0.05 + (random() % 90) / 100.0;
            m[c] = p;
            m[c + 1] = 1.0 - p;
        }
    }
    if (observe)
        for (int h : nodes)
            if (random() % 10 == 0)
                net->GetNode(h)->GetValue()->SetEvidence(static_cast<int>(random() % 2));
    return net;
}

// A table change in the middle of the network: the walk, the derived evidence and the
// conflicting-evidence check.
void BM_Notification(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::unique_ptr<KVR_network> net = Generate(n, true);
    int h = n / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(net->OnNodeChanged(h, KVR_network::kEventNumbersChanged));
}
BENCHMARK(BM_Notification)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The decomposition for five targets among the last nodes, with evidence.
void BM_RelevanceDecompose(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::unique_ptr<KVR_network> net = Generate(n, true);
    for (int k = 1; k <= 5; ++k) net->SetTarget(n - 7 * k);
    for (auto _ : state) {
        std::unique_ptr<RelevanceComponentList> components = RelevanceDecompose(*net, true, true);
        benchmark::DoNotOptimize(components.get());
    }
}
BENCHMARK(BM_RelevanceDecompose)->Arg(200)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Building a network node by node and arc by arc, relevance on as after a load.
void BM_BuildNetwork(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(Generate(n, false).get());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BuildNetwork)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
