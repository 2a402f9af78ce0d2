// The benchmarks' main: starts the engine, then runs whatever Google Benchmark was asked for.
#include <benchmark/benchmark.h>

#include "vorne.h"

int main(int argc, char** argv) {
    KVR_InitializeEngine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
