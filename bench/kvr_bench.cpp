// Writing and reading back the engine's text format for a generated network of 5,000 CPT
// nodes with up to four parents each; the byte counts give the time per MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "vorne.h"

namespace {

constexpr int kNodes = 5000;
constexpr int kMaxParents = 4;

// Node i gets three outcomes and up to four parents among the nodes before it, picked by a
// fixed linear congruential sequence so that every run builds the same network.
void BuildNetwork(KVR_network& net) {
    net.Header()->SetId("Bench");
    vorne_bench::FixedSequence sequence;
    KVR_idArray outcomes;
    for (const char* s : {"low", "medium", "high"}) outcomes.Add(s);
    for (int i = 0; i < kNodes; ++i) {
        const int h = net.AddNode(18, ("N" + std::to_string(i)).c_str());
        KVR_nodeDefinition* definition = net.GetNode(h)->GetDefinition();
        if (!definition) continue;
        definition->SetNumberOfOutcomes(outcomes);
        for (int parent : sequence.PickParents(i, kMaxParents)) net.AddArc(parent, h);
        KVR_doubleArray* items = nullptr;
        if (definition->GetDefinitionItems(&items) || !items) continue;
        KVR_doubleArray numbers;
        for (int k = 0; k < items->GetSize(); ++k) numbers.Add(k % 3 == 0 ? 0.5 : 0.25);
        definition->SetDefinitionItems(numbers);
    }
}

std::string Path(const char* what) {
    return "/tmp/vorne_kvr_bench_" + std::string(what) + ".kvr";
}

void BM_WriteKvr(benchmark::State& state) {
    KVR_network net;
    BuildNetwork(net);
    const std::string path = Path("write");
    for (auto _ : state) benchmark::DoNotOptimize(net.WriteFile(path.c_str(), kFormatKvr, nullptr));
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["nodes"] = net.GetNumberOfNodes();
}
BENCHMARK(BM_WriteKvr)->Unit(benchmark::kMillisecond);

void BM_ReadKvr(benchmark::State& state) {
    const std::string path = Path("read");
    {
        KVR_network net;
        BuildNetwork(net);
        net.WriteFile(path.c_str(), kFormatKvr, nullptr);
    }
    int nodes = 0;
    for (auto _ : state) {
        KVR_network net;
        benchmark::DoNotOptimize(net.ReadFile(path.c_str(), kFormatKvr, nullptr));
        nodes = net.GetNumberOfNodes();
    }
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ReadKvr)->Unit(benchmark::kMillisecond);


// 16,000 submodels, each under the one before it (every PARENT line a lookup by identifier).
void BM_ReadKvrSubmodels(benchmark::State& state) {
    const std::string path = Path("submodels");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return;
        std::fputs("net Many\n{\n", f);
        for (int i = 0; i < 16000; ++i) {
            std::fprintf(f, " submodel S%d\n {\n", i);
            if (i > 0) std::fprintf(f, "  PARENT = S%d;\n", i - 1);
            std::fputs(" };\n", f);
        }
        std::fputs("};\n", f);
        std::fclose(f);
    }
    int entries = 0;
    for (auto _ : state) {
        KVR_network net;
        benchmark::DoNotOptimize(net.ReadFile(path.c_str(), kFormatKvr, nullptr));
        entries = net.GetSubmodelHandler()->GetNumberOfEntries();
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_ReadKvrSubmodels)->Unit(benchmark::kMillisecond);

}  // namespace
