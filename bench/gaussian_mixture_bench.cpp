// The hybrid samplers' mixture work: fitting two components to 250 weighted points (a node's
// sample list), and one million draws from the product of three mixtures (the messages of a
// node with two children).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/base/random.h"
#include "core/values/gaussian_mixture.h"
#include "inference/hybrid/gaussian_mixture_numerics.h"

namespace {

void BM_FitTwoComponents(benchmark::State& state) {
    // Two clusters at 0 and 6, each value a sum of twelve uniforms, weights from 0.5 to 1.5.
    KVR_random source(7);
    WeightedValueVector points;
    for (int i = 0; i < 250; ++i) {
        double x = -6.0;
        for (int k = 0; k < 12; ++k) x += source.Uniform();
        points.push_back({(i < 125 ? 0.0 : 6.0) + x, 0.5 + source.Uniform()});
    }
    for (auto _ : state) {
        KVR_gaussianMixture m;
        m.Fit(points);
        benchmark::DoNotOptimize(m.components.data());
    }
}
BENCHMARK(BM_FitTwoComponents)->Unit(benchmark::kMicrosecond);

void BM_SequentialProductOfThree(benchmark::State& state) {
    KVR_gaussianMixture a, b, c;
    a.components = {{0.4, -1.0, 2.0}, {0.6, 2.0, 1.0}};
    b.components = {{0.5, 0.0, 3.0}, {0.5, 1.5, 2.0}};
    c.components = {{0.3, 1.0, 1.0}, {0.7, 0.5, 4.0}};
    const MixtureList list = {&a, &b, &c};
    for (auto _ : state) {
        double sum = 0.0, w = 0.0;
        for (int i = 0; i < 1000000; ++i) sum += SampleMixtureProductSequential(list, &w) * w;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SequentialProductOfThree)->Unit(benchmark::kMillisecond);

}  // namespace
