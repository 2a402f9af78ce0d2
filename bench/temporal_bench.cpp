// Unrolling a temporal network: 20 plate nodes, each a CPT over the previous node in its slice
// and over itself one slice earlier, unrolled over 1,000 slices (20,000 nodes, 39,980 arcs).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vorne.h"

namespace {

constexpr int kPlateNodes = 20;

void BuildPlateChain(KVR_network& net, int slices) {
    std::vector<int> nodes;
    for (int i = 0; i < kPlateNodes; ++i) {
        int h = net.AddNode(kTypeCpt, ("P" + std::to_string(i)).c_str());
        net.SetDynamicType(h, kTemporalPlate);
        if (!nodes.empty()) net.AddArc(nodes.back(), h);
        nodes.push_back(h);
    }
    for (int h : nodes) net.AddTemporalArc(h, h, 1);
    net.SetNumberOfSlices(slices);
}

void BM_UnrollPlateChain(benchmark::State& state) {
    KVR_network net;
    BuildPlateChain(net, static_cast<int>(state.range(0)));
    KVR_dynamicExtension* extension = net.GetDynamicExtension();
    for (auto _ : state) {
        KVR_network unrolled;
        std::vector<int> handles;
        if (extension->Unroll(unrolled, handles) != 0) state.SkipWithError("unroll refused");
        benchmark::DoNotOptimize(unrolled.GetNumberOfNodes());
    }
    state.SetItemsProcessed(state.iterations() * kPlateNodes * state.range(0));
}
BENCHMARK(BM_UnrollPlateChain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
