// Reading a generated Hugin file of 1,000 nodes with up to four parents each, in the layout a
// modelling tool saves (labels, positions, states, an attribute, nested potentials with
// comments); the byte count gives the time per MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "vorne.h"

namespace {

constexpr int kNodes = 1000;
constexpr int kMaxParents = 4;
constexpr int kStates = 3;

std::string Path() {
    return "/tmp/vorne_hugin_bench.net";
}

// Node i gets three states and up to four parents among the nodes before it, picked by a
// fixed linear congruential sequence so that every run reads the same file.
void WriteModel(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputs("net\n{\n    node_size = (80 40);\n    HR_Grid_X = \"10\";\n}\n", f);
    vorne_bench::FixedSequence sequence;
    std::string potentials;
    for (int i = 0; i < kNodes; ++i) {
        std::fprintf(f,
                     "\nnode N%d\n{\n    label = \"Node %d\";\n    position = (%d %d);\n"
                     "    states = (\"low\" \"medium\" \"high\");\n    HR_Desc = \"\";\n}\n",
                     i, i, (i % 40) * 100, (i / 40) * 80);
        potentials += "\npotential (N" + std::to_string(i) + " |";
        int configurations = 1;
        for (int parent : sequence.PickParents(i, kMaxParents)) {
            potentials += " N" + std::to_string(parent);
            configurations *= kStates;
        }
        potentials += ")\n{\n    data = (";
        for (int c = 0; c < configurations; ++c)
            potentials += c + 1 < configurations ? "(0.2 0.3 0.5)\t% a row\n\t    "
                                                 : "(0.2 0.3 0.5)";
        potentials += ");\n}\n";
    }
    std::fputs(potentials.c_str(), f);
    std::fclose(f);
}

void BM_ReadHugin(benchmark::State& state) {
    const std::string path = Path();
    WriteModel(path);
    int nodes = 0;
    for (auto _ : state) {
        KVR_network net;
        benchmark::DoNotOptimize(net.ReadFile(path.c_str(), kFormatHugin, nullptr));
        nodes = net.GetNumberOfNodes();
    }
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["nodes"] = nodes;
    state.counters["bytes"] = static_cast<double>(vorne_bench::FileSize(path));
}
BENCHMARK(BM_ReadHugin)->Unit(benchmark::kMillisecond);

}  // namespace
