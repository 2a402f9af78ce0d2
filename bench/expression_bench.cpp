// Evaluating an expression tree as the samplers do: a tree of 50 nodes whose variables get new
// values before every evaluation, through pointers taken once (no allocation per evaluation).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vorne.h"

namespace {

class VariableCollector : public KVR_variableVisitor {
  public:
    void Visit(KVR_variable& variable) override { variables.push_back(&variable); }
    std::vector<KVR_variable*> variables;
};

// 50 nodes: operators of every priority, calls, a conditional and signs.
const char* const kTree =
    "a*Sin(b) + c^2/(d+1) - Exp(-a*b) + Max(a, b, c) + (a > b ? c : -d) + Abs(d)"
    " + Log(a*a, 2) - Atan2(b, c + 2) * (a - b - c)";

void BM_EvaluateTree(benchmark::State& state) {
    KVR_expressionPtr tree = KVR_ParseExpression(kTree);
    long nodes = 0;
    int depth = 0;
    vorne::MeasureTree(*tree, 1000, nodes, depth);
    if (nodes != 50) {
        state.SkipWithError(("the tree has " + std::to_string(nodes) + " nodes").c_str());
        return;
    }
    VariableCollector collector;
    tree->Accept(collector);
    double step = 0.0;
    for (auto _ : state) {
        step += 1e-6;
        for (size_t i = 0; i < collector.variables.size(); ++i)
            collector.variables[i]->SetValue(step + 0.25 * static_cast<double>(i % 4));
        benchmark::DoNotOptimize(KVR_SignedValue(*tree));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateTree)->Iterations(1000000);

}  // namespace
