// Samples per second of weighted hybrid sampling (continuous code 14), and of message passing
// followed by sampling from its importance functions (code 13), on a generated chain of 200
// distribution nodes, x0 ~ Normal(0, 1) and each next one Normal(previous, 1), with evidence
// on the last.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "vorne.h"

namespace {

constexpr int kChain = 200;
constexpr int kSamples = 1000;

std::unique_ptr<KVR_network> GenerateChain() {
    std::unique_ptr<KVR_network> net(new KVR_network());
    int previous = -1;
    for (int i = 0; i < kChain; ++i) {
        std::string id = "x" + std::to_string(i);
        int h = net->AddNode(kTypeDistribution, id.c_str());
        if (previous >= 0) net->AddArc(previous, h);
        auto* definition = dynamic_cast<KVR_defHybrid*>(net->GetNode(h)->GetDefinition());
        // The chain's spread grows to sqrt(200): the range leaves it all inside.
        definition->SetLowerBound(-1000.0);
        definition->SetUpperBound(1000.0);
        std::string text =
            previous >= 0 ? "Normal(x" + std::to_string(i - 1) + ", 1)" : "Normal(0, 1)";
        KVR_intArray origin;
        origin.Add(0);
        definition->GetElementTable().SetElement(origin, KVR_distributionElement::FromText(text));
        previous = h;
    }
    dynamic_cast<KVR_valcontinuous*>(net->GetNode(previous)->GetValue())
        ->SetContinuousEvidence(5.0);
    return net;
}

// One whole run of the code per iteration; the counter is the samples it draws per second.
void RunChain(benchmark::State& state, int code) {
    std::unique_ptr<KVR_network> net = GenerateChain();
    net->SetContinuousAlgorithm(code);
    net->SetNumSamples(kSamples);
    for (auto _ : state)
        if (net->RunContinuousAlgorithm() != 0) state.SkipWithError("the run failed");
    state.counters["samples"] =
        benchmark::Counter(kSamples, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HybridWeightedSampling(benchmark::State& state) {
    RunChain(state, 14);
}
BENCHMARK(BM_HybridWeightedSampling)->Unit(benchmark::kMillisecond);

// Message passing is part of every run here: its cost, not only the draws, is in the figure.
void BM_HybridMessagePassingSampling(benchmark::State& state) {
    RunChain(state, 13);
}
BENCHMARK(BM_HybridMessagePassingSampling)->Unit(benchmark::kMillisecond);

}  // namespace
