// The table operations on the hot path of inference, on tables of a million cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "vorne.h"

namespace {

KVR_Dmatrix TableOf(std::vector<int> sizes) {
    KVR_Dmatrix m;
    m.Setup(sizes.data(), static_cast<int>(sizes.size()));
    for (int i = 0; i < m.GetNumberOfItems(); ++i) m[i] = 0.25 + (i % 7);
    return m;
}

KVR_doubleArray Weights(int n) {
    KVR_doubleArray w;
    w.SetSize(n);
    for (int k = 0; k < n; ++k) w[k] = 1.0 / (k + 1);
    return w;
}

// Restores a table's cells between iterations of an in-place operation, outside the timing.
void Restore(benchmark::State& state, KVR_Dmatrix& m, const KVR_Dmatrix& source) {
    state.PauseTiming();
    m.Assign(source);
    state.ResumeTiming();
}

// 100 x 100 x 100, summing out dimension state.range(0).
void BM_Marginalize(benchmark::State& state) {
    int dim = static_cast<int>(state.range(0));
    KVR_Dmatrix m = TableOf({100, 100, 100});
    KVR_doubleArray w = Weights(100);
    KVR_Dmatrix out;
    for (auto _ : state) {
        m.Marginalize(dim, w, out);
        benchmark::DoNotOptimize(out.GetItems().Items());
    }
    state.SetItemsProcessed(state.iterations() * m.GetNumberOfItems());
}
BENCHMARK(BM_Marginalize)->Arg(0)->Arg(1)->Arg(2);

// 100 x 100 x 100 times a 100 x 100 factor over dimension state.range(0) and the one after
// it, summing out the first of the two.
void BM_MultiplyAndMarginalize(benchmark::State& state) {
    int dim = static_cast<int>(state.range(0));
    const KVR_Dmatrix source = TableOf({100, 100, 100});
    const KVR_Dmatrix factor = TableOf({100, 100});
    KVR_intArray map;
    map.Add(dim);
    map.Add((dim + 1) % 3);
    KVR_Dmatrix m;
    for (auto _ : state) {
        Restore(state, m, source);
        m.MultiplyAndMarginalize(dim, factor, map);
        benchmark::DoNotOptimize(m.GetItems().Items());
    }
    state.SetItemsProcessed(state.iterations() * source.GetNumberOfItems());
}
BENCHMARK(BM_MultiplyAndMarginalize)->Arg(0)->Arg(1)->Arg(2);

// A million cells in runs of state.range(0).
void BM_Normalize(benchmark::State& state) {
    int run = static_cast<int>(state.range(0));
    const KVR_Dmatrix source = TableOf({1000000 / run, run});
    KVR_Dmatrix m = source;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy_n(source.GetItems().Items(), source.GetNumberOfItems(), m.GetItems().Items());
        state.ResumeTiming();
        m.Normalize();
        benchmark::DoNotOptimize(m.GetItems().Items());
    }
    state.SetItemsProcessed(state.iterations() * m.GetNumberOfItems());
}
BENCHMARK(BM_Normalize)->Arg(2)->Arg(10)->Arg(1000);

// 100 x 1000 grown to a million cells by a dimension of 10 at position state.range(0).
void BM_AddDimension(benchmark::State& state) {
    int pos = static_cast<int>(state.range(0));
    const KVR_Dmatrix source = TableOf({100, 1000});
    KVR_Dmatrix m;
    for (auto _ : state) {
        Restore(state, m, source);
        m.AddDimension(pos, 10);
        benchmark::DoNotOptimize(m.GetItems().Items());
    }
    state.SetItemsProcessed(state.iterations() * source.GetNumberOfItems() * 10);
}
BENCHMARK(BM_AddDimension)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
