// The speed of the engine's text format against what the machine can do: read and write
// throughput on generated networks of 1, 10 and 100 MB beside a strtod pass over the numbers
// of the same file, and the time and peak memory per node of reading 10^4 to 10^6 minimal
// nodes (two outcomes, no parents, no records).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "vorne.h"

namespace {

// ---- generated networks ----

// Nodes of three outcomes with up to three parents among the 50 nodes before them; each
// column's numbers are thousandths but the last, which is what is left of 1 and so often has
// no short decimal form: the writer's two number forms both occur.
void BuildNetwork(KVR_network& net, int nodes) {
    net.Header()->SetId("Generated");
    vorne_bench::FixedSequence sequence;
    KVR_idArray outcomes;
    for (const char* s : {"low", "medium", "high"}) outcomes.Add(s);
    for (int i = 0; i < nodes; ++i) {
        const int h = net.AddNode(18, ("Node" + std::to_string(i)).c_str());
        KVR_nodeDefinition* definition = net.GetNode(h)->GetDefinition();
        if (!definition) continue;
        definition->SetNumberOfOutcomes(outcomes);
        const int parents = i == 0 ? 0 : static_cast<int>(sequence.Next(4));
        const int window = i < 50 ? i : 50;
        for (int p = 0; p < parents; ++p) net.AddArc(i - 1 - static_cast<int>(sequence.Next(window)), h);
        KVR_doubleArray* items = nullptr;
        if (definition->GetDefinitionItems(&items) || !items) continue;
        const int columns = items->GetSize() / 3;
        std::vector<double> numbers(static_cast<size_t>(items->GetSize()));
        for (int c = 0; c < columns; ++c) {
            const double a = (1 + sequence.Next(500)) / 1000.0;
            const double b = (1 + sequence.Next(400)) / 1000.0;
            numbers[static_cast<size_t>(c)] = a;
            numbers[static_cast<size_t>(columns + c)] = b;
            numbers[static_cast<size_t>(2 * columns + c)] = 1.0 - a - b;
        }
        KVR_doubleArray list;
        for (double x : numbers) list.Add(x);
        definition->SetDefinitionItems(list);
    }
}

// About 1,600 bytes per generated node.
constexpr int kNodesPerMegabyte = 655;

// The file of a network of about mb megabytes, written once per run.
const std::string& GeneratedFile(int mb) {
    static std::map<int, std::string> files;
    auto found = files.find(mb);
    if (found != files.end()) return found->second;
    const std::string path = "/tmp/vorne_speed_bench_" + std::to_string(mb) + "mb.kvr";
    KVR_network net;
    BuildNetwork(net, mb * kNodesPerMegabyte);
    net.WriteFile(path.c_str(), kFormatKvr, nullptr);
    return files[mb] = path;
}

void BM_ReadGenerated(benchmark::State& state) {
    const std::string& path = GeneratedFile(static_cast<int>(state.range(0)));
    int nodes = 0;
    for (auto _ : state) {
        auto net = std::make_unique<KVR_network>();
        benchmark::DoNotOptimize(net->ReadFile(path.c_str(), kFormatKvr, nullptr));
        state.PauseTiming();
        nodes = net->GetNumberOfNodes();
        net.reset();  // the network's release is no part of a read
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_ReadGenerated)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void BM_WriteGenerated(benchmark::State& state) {
    const std::string& source = GeneratedFile(static_cast<int>(state.range(0)));
    KVR_network net;
    net.ReadFile(source.c_str(), kFormatKvr, nullptr);
    const std::string path = source + ".out.kvr";
    for (auto _ : state) benchmark::DoNotOptimize(net.WriteFile(path.c_str(), kFormatKvr, nullptr));
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["nodes"] = net.GetNumberOfNodes();
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteGenerated)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)
    ->MinTime(2);

bool IsWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The reference for a read: the file read whole, and every number in it (outside identifiers
// and strings) converted with strtod.
void BM_StrtodPass(benchmark::State& state) {
    const std::string& path = GeneratedFile(static_cast<int>(state.range(0)));
    long long numbers = 0;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        const char* p = text.c_str();
        double sum = 0;
        numbers = 0;
        while (*p) {
            const char c = *p;
            if (c == '"') {
                const char* end = std::strchr(p + 1, '"');
                p = end ? end + 1 : p + std::strlen(p);
            } else if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') {
                char* end = nullptr;
                sum += std::strtod(p, &end);
                ++numbers;
                p = end > p ? end : p + 1;
            } else if (IsWordCharacter(c)) {
                while (IsWordCharacter(*p)) ++p;
            } else {
                ++p;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * vorne_bench::FileSize(path));
    state.counters["numbers"] = static_cast<double>(numbers);
}
BENCHMARK(BM_StrtodPass)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(2);

// ---- minimal nodes ----

const std::string& MinimalFile(int nodes) {
    static std::map<int, std::string> files;
    auto found = files.find(nodes);
    if (found != files.end()) return found->second;
    const std::string path = "/tmp/vorne_speed_bench_minimal_" + std::to_string(nodes) + ".kvr";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fputs("net Minimal\n{\n", f);
        for (int i = 0; i < nodes; ++i)
            std::fprintf(f,
                         " node N%d\n {\n  TYPE = CPT;\n  PARENTS = ();\n  DEFINITION =\n  {\n"
                         "   NAMESTATES = (State0, State1);\n   PROBABILITIES = (0.5, 0.5);\n"
                         "  };\n };\n",
                         i);
        std::fputs("};\n", f);
        std::fclose(f);
    }
    return files[nodes] = path;
}

long long StatusKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atoll(line.c_str() + n + 1);
    return -1;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Bytes per node a read of the file takes at its peak (resident memory) and keeps once done
// (heap in use), measured in a child process whose allocator first gives back what earlier
// reads left free, so that reused memory does not hide the cost.
bool MeasureMemory(const std::string& path, int nodes, double& peak, double& kept) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(pipeEnds[0]);
        double figures[2] = {0, 0};
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from here
        const long long before = StatusKilobytes("VmRSS:");
        const size_t heapBefore = HeapInUse();
        {
            auto net = std::make_unique<KVR_network>();
            net->ReadFile(path.c_str(), kFormatKvr, nullptr);
            figures[0] = (StatusKilobytes("VmHWM:") - before) * 1024.0 / nodes;
            figures[1] = static_cast<double>(HeapInUse() - heapBefore) / nodes;
            if (write(pipeEnds[1], figures, sizeof figures) != sizeof figures) _exit(1);
            std::fflush(nullptr);
            _exit(0);
        }
    }
    close(pipeEnds[1]);
    double figures[2] = {0, 0};
    const bool ok = read(pipeEnds[0], figures, sizeof figures) == sizeof figures;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    peak = figures[0];
    kept = figures[1];
    return ok;
}

void BM_ReadMinimalNodes(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const std::string& path = MinimalFile(nodes);
    for (auto _ : state) {
        auto net = std::make_unique<KVR_network>();
        benchmark::DoNotOptimize(net->ReadFile(path.c_str(), kFormatKvr, nullptr));
        state.PauseTiming();
        if (net->GetNumberOfNodes() != nodes) state.SkipWithError("nodes missing");
        net.reset();  // the network's release is no part of a read
        state.ResumeTiming();
    }
    double peak = 0;
    double kept = 0;
    if (MeasureMemory(path, nodes, peak, kept)) {
        state.counters["peak_B_per_node"] = peak;
        state.counters["kept_B_per_node"] = kept;
    }
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodes) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadMinimalNodes)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
