// Discretising an equation node as the discretised inference does: y = x1 + x2*Normal(0, 1)
// with 10 intervals on each of the three nodes, so 100 parent configurations of 10,000 draws
// each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vorne.h"

namespace {

std::vector<KVR_discInterval> TenIntervals(double lower, double upper) {
    std::vector<KVR_discInterval> intervals;
    for (int i = 1; i <= 10; ++i)
        intervals.push_back({"i" + std::to_string(i), lower + (upper - lower) * i / 10.0});
    return intervals;
}

// Gives null for a node of another type, and the callers use the result unchecked, so h must come
// from AddNode with kTypeEquation.
KVR_equation* Equation(KVR_network& net, int h) {
    return dynamic_cast<KVR_equation*>(net.GetNode(h)->GetDefinition());
}

void BM_DiscretizeSum(benchmark::State& state) {
    KVR_network net;
    int x1 = net.AddNode(kTypeEquation, "x1");
    int x2 = net.AddNode(kTypeEquation, "x2");
    int y = net.AddNode(kTypeEquation, "y");
    Equation(net, x1)->SetDiscIntervals(TenIntervals(-1.0, 1.0));
    Equation(net, x2)->SetDiscIntervals(TenIntervals(-1.0, 1.0));
    KVR_equation* equation = Equation(net, y);
    if (equation->SetEquation("y = x1 + x2*Normal(0, 1)") != 0) {
        state.SkipWithError("the equation was refused");
        return;
    }
    // With x1 and x2 within -1 to 1, even the extreme parents leave three standard deviations of
    // the normal inside these bounds.
    equation->SetBounds(-4.0, 4.0);
    equation->SetDiscIntervals(TenIntervals(-4.0, 4.0));
    net.SetDiscSamples(10000);
    for (auto _ : state) {
        if (equation->Discretize(1) != 0) {
            state.SkipWithError("Discretize failed");
            return;
        }
        benchmark::DoNotOptimize(equation->GetDiscretizedTable());
    }
    // 10 x 10 parent intervals times the draws set by SetDiscSamples; change these factors
    // together with them.
    state.SetItemsProcessed(state.iterations() * 100 * 10000);
}
BENCHMARK(BM_DiscretizeSum)->Unit(benchmark::kMillisecond);

}  // namespace
