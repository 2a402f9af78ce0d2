// Reading and writing the engine's XML model format for a generated file of 5,000 CPT nodes
// with up to four parents each; the byte count gives the throughput in MB per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "vorne.h"

namespace {

constexpr int kNodes = 5000;
constexpr int kMaxParents = 4;
constexpr int kOutcomes = 3;

// Node i gets three outcomes and up to four distinct parents among the nodes before it, picked
// by a fixed linear congruential sequence, so that every run reads the same file. Each column
// of its table is the distribution 0.5, 0.25, 0.25.
std::string GenerateModel() {
    vorne_bench::FixedSequence sequence;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<vorne version=\"1.0\" id=\"Bench\">\n\t<nodes>\n";
    for (int i = 0; i < kNodes; ++i) {
        const std::vector<int> parents = sequence.PickParents(i, kMaxParents);
        xml += "\t\t<cpt id=\"N" + std::to_string(i) + "\">\n";
        for (const char* s : {"low", "medium", "high"})
            xml += std::string("\t\t\t<state id=\"") + s + "\" />\n";
        int columns = 1;
        if (!parents.empty()) {
            xml += "\t\t\t<parents>";
            for (size_t k = 0; k < parents.size(); ++k)
                xml += (k ? " N" : "N") + std::to_string(parents[k]);
            xml += "</parents>\n";
            for (size_t k = 0; k < parents.size(); ++k) columns *= kOutcomes;
        }
        xml += "\t\t\t<probabilities>";
        for (int c = 0; c < columns; ++c) xml += c ? " 0.5 0.25 0.25" : "0.5 0.25 0.25";
        xml += "</probabilities>\n\t\t</cpt>\n";
    }
    return xml + "\t</nodes>\n</vorne>\n";
}

std::string WriteModel() {
    const std::string path = "/tmp/vorne_xkvr_bench_read.xkvr";
    const std::string xml = GenerateModel();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(xml.data(), 1, xml.size(), f);
        std::fclose(f);
    }
    return path;
}

void BM_ReadXkvr(benchmark::State& state) {
    const std::string path = WriteModel();
    int nodes = 0;
    for (auto _ : state) {
        KVR_network net;
        if (net.ReadFile(path.c_str(), kFormatXkvr, nullptr) != 0) {
            state.SkipWithError("the generated file did not read");
            break;
        }
        nodes = net.GetNumberOfNodes();
    }
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ReadXkvr)->Unit(benchmark::kMillisecond);

// The same network written back, layout block included, as WriteFile(path, 8, 0) writes it.
void BM_WriteXkvr(benchmark::State& state) {
    KVR_network net;
    if (net.ReadFile(WriteModel().c_str(), kFormatXkvr, nullptr) != 0) {
        state.SkipWithError("the generated file did not read");
        return;
    }
    const std::string out = "/tmp/vorne_xkvr_bench_write.xkvr";
    for (auto _ : state) {
        if (net.WriteFile(out.c_str(), kFormatXkvr, nullptr) != 0) {
            state.SkipWithError("the network was not written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(out));
    state.counters["nodes"] = net.GetNumberOfNodes();
}
BENCHMARK(BM_WriteXkvr)->Unit(benchmark::kMillisecond);

}  // namespace
