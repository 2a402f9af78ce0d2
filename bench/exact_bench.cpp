// Exact belief updating on generated networks shaped like the classic benchmark networks:
// 200, 500 and 1,000 nodes of 2 to 5 outcomes, up to 4 parents (one variant up to 6) drawn
// from a window of the nodes just before, fixed seed; without evidence and with one node in
// ten observed at a forward-sampled outcome. For codes 0, 10 and 11 it reports the cells of
// the clique tables, the time of a belief update from scratch and after one evidence change,
// and the peak heap growth of one update.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "inference/exact/clique_tree.h"
#include "inference/exact/join_tree.h"
#include "inference/exact/triangulation.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_view.h"
#include "vorne.h"

// ---- heap accounting: the bytes in use and the most since the last reset ----

namespace {
// Counted in usable block sizes, not requested ones. Both have constant initial values, so
// allocations made before main, while other statics are built, are counted correctly too.
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

// A request for 0 bytes becomes 1, because operator new must not answer null. The size is asked of
// malloc both here and in Release, so the two always match without a header stored in the block.
void* Allocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // fetch_add answers the total before the addition, so the block's size is added once more to
    // get the new total.
    long long now = g_inUse.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                                      std::memory_order_relaxed) +
                    static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak with the current value, so the loop ends once this thread has
    // stored its total or another has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

void Release(void* p) {
    if (!p) return;
    // The size must be read before free, while the block is still allocated.
    g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

// These replace the operators for the whole program, so the engine's own new and delete are
// counted as well; direct calls to malloc are not.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

constexpr unsigned kSeed = 1234567;
// Arcs reach back at most 8 nodes, and so do the links between parents of one child. The treewidth
// therefore stays at 8 or less however many nodes there are.
constexpr int kWindow = 8;

struct Shape {
    int nodes;
    int maxParents;
    bool observed;
};

// Gamma draws divided by their sum give a Dirichlet row; a shape of 0.6, below 1, favours uneven
// rows. The 1e-3 keeps every probability above zero. The node's own outcomes are the last
// dimension, so a row is own neighbouring cells.
void FillTable(KVR_Dmatrix& m, std::mt19937& random) {
    int own = m.GetSizeOfDimension(m.GetNumberOfDimensions() - 1);
    std::gamma_distribution<double> gamma(0.6, 1.0);
    for (int row = 0; row < m.GetNumberOfItems(); row += own) {
        double sum = 0.0;
        for (int k = 0; k < own; ++k) sum += (m[row + k] = gamma(random) + 1e-3);
        for (int k = 0; k < own; ++k) m[row + k] /= sum;
    }
}

// Draws one joint outcome of all nodes, indexed by handle. The topological order guarantees that a
// node's parents have their outcomes before its row is looked up.
std::vector<int> Sample(KVR_network& net, std::mt19937& random) {
    std::vector<int> x(static_cast<size_t>(net.GetLastNode() + 1), 0);
    const KVR_intArray& order = *net.GetTopologicalOrder();
    std::vector<int> walk(order.Items(), order.Items() + order.NumItems());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int h : walk) {
        const KVR_Dmatrix& m = *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
        int own = m.GetSizeOfDimension(m.GetNumberOfDimensions() - 1);
        const KVR_intArray& parents = *net.GetParents(h);
        // The first parent varies slowest: with parents of 3 and 4 outcomes at 2 and 1, row is 2,
        // then 2 * 4 + 1 = 9, and the node's cells start at 9 * own.
        int row = 0;
        for (int k = 0; k < parents.NumItems(); ++k)
            row = row * m.GetSizeOfDimension(k) + x[static_cast<size_t>(parents[k])];
        double u = uniform(random), acc = 0.0;
        // The last outcome stands if rounding leaves the sum at or below u. Otherwise the first
        // running sum above u decides: for 0.2, 0.5, 0.3 and u = 0.6, the sum 0.7 picks outcome 1.
        int pick = own - 1;
        for (int k = 0; k < own; ++k)
            if ((acc += m[row * own + k]) > u) {
                pick = k;
                break;
            }
        x[static_cast<size_t>(h)] = pick;
    }
    return x;
}

std::unique_ptr<KVR_network> Generate(const Shape& shape) {
    std::unique_ptr<KVR_network> net(new KVR_network());
    // The seed depends on size and parent limit only, so every code gets the same network, and the
    // observed variant differs from the plain one only by its evidence, which is drawn last.
    std::mt19937 random(kSeed + static_cast<unsigned>(shape.nodes * 10 + shape.maxParents));
    std::vector<int> nodes;
    for (int i = 0; i < shape.nodes; ++i) {
        int h = net->AddNode(kTypeCpt, nullptr);
        net->GetNode(h)->GetDefinition()->SetNumberOfOutcomes(2 + static_cast<int>(random() % 4));
        int window = std::min(i, kWindow);
        int parents = window == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(std::min(window, shape.maxParents) + 1));
        // Draws fall on the window nodes just before i. A repeated draw adds no second arc, so a
        // node may end up with fewer parents than drawn.
        for (int k = 0; k < parents; ++k)
            net->AddArc(nodes[static_cast<size_t>(i - 1 - static_cast<int>(random() % static_cast<unsigned>(window)))], h);
        nodes.push_back(h);
    }
    // Filled after all arcs are in, when each table has the dimensions of its parents.
    for (int h : nodes) FillTable(*net->GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer(), random);
    if (shape.observed) {
        // Evidence taken from one joint sample has positive probability, as no table cell is zero;
        // outcomes picked independently could be far less likely.
        std::vector<int> x = Sample(*net, random);
        for (int h : nodes)
            if (random() % 10 == 0) net->GetNode(h)->GetValue()->SetEvidence(x[static_cast<size_t>(h)]);
    }
    return net;
}

// The cells of the clique tables the code builds for all nodes at once (code 11 triangulates
// the same components, group by group).
double CliqueCells(KVR_network& net, int code) {
    std::unique_ptr<RelevanceComponentList> components = RelevanceDecompose(net, true, true);
    double cells = 0;
    for (int c = 0; components && c < components->GetCount(); ++c) {
        RelevanceComponent* component = components->Get(c);
        // A component of a single record is left out of the count.
        if (component->GetNumberOfRecords() < 2) continue;
        if (code == 10) {
            vorne::CliqueTreeEngine engine(component);
            // A component whose build fails adds nothing to the sum.
            if (engine.Build() == 0) cells += static_cast<double>(engine.TotalCliqueCells());
            continue;
        }
        RelevanceView view(component);
        vorne::JoinTreeStore store;
        std::vector<vorne::JoinClique*> cliques;
        vorne::EliminationGraph graph(view, store, cliques);
        if (graph.Triangulate(0)) cells += static_cast<double>(graph.TotalWeight());
    }
    return cells;
}

void Report(benchmark::State& state, KVR_network& net, int code, long long peak) {
    state.counters["clique_cells"] = CliqueCells(net, code);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

Shape ShapeOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(1)), static_cast<int>(state.range(2)), state.range(3) != 0};
}

// Growth over what is in use at the start: with 40 MiB held before and 65 MiB at the highest
// point, the answer is 25 MiB. Memory kept from earlier updates belongs to the starting level.
long long PeakOfOneUpdate(KVR_network& net) {
    long long before = g_inUse.load();
    g_peak.store(before);
    net.UpdateBeliefs();
    return g_peak.load() - before;
}

// args: code, nodes, most parents, observed
void BM_ExactFromScratch(benchmark::State& state) {
    int code = static_cast<int>(state.range(0));
    std::unique_ptr<KVR_network> net = Generate(ShapeOf(state));
    net->SetDefaultAlgorithm(code);
    for (auto _ : state) {
        int status = net->UpdateBeliefs();
        if (status != 0) state.SkipWithError("update failed");
    }
    // The peak is measured as an argument, before Report runs, so the trees CliqueCells builds do
    // not enter it.
    Report(state, *net, code, PeakOfOneUpdate(*net));
}

// One node's evidence set anew (to another outcome each time), then the update.
void BM_ExactAfterEvidenceChange(benchmark::State& state) {
    int code = static_cast<int>(state.range(0));
    std::unique_ptr<KVR_network> net = Generate(ShapeOf(state));
    net->SetDefaultAlgorithm(code);
    // This first update stays outside the timing, so the loop does not pay for the network's first
    // run.
    net->UpdateBeliefs();
    // Used directly as a handle, which relies on a new network numbering its nodes from 0 without
    // gaps.
    int h = net->GetNumberOfNodes() / 2;
    KVR_nodeValue* value = net->GetNode(h)->GetValue();
    int outcomes = net->GetNode(h)->GetDefinition()->GetNumberOfOutcomes();
    int k = 0;
    for (auto _ : state) {
        // Cycles through the outcomes, 0, 1, 2, 0 for three; with at least two per node,
        // consecutive iterations always differ.
        value->SetEvidence(k++ % outcomes);
        int status = net->UpdateBeliefs();
        if (status != 0) state.SkipWithError("update failed");
    }
}

// Gives 18 runs with up to 4 parents and 6 with up to 6. The order of the values must match the
// range indices read by ShapeOf and the benchmarks.
void Networks(benchmark::internal::Benchmark* b) {
    for (int code : {0, 10, 11})
        for (int nodes : {200, 500, 1000})
            for (int observed : {0, 1}) b->Args({code, nodes, 4, observed});
    for (int code : {0, 10, 11})
        for (int observed : {0, 1}) b->Args({code, 500, 6, observed});
    b->ArgNames({"code", "nodes", "parents", "observed"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ExactFromScratch)->Apply(Networks);
BENCHMARK(BM_ExactAfterEvidenceChange)->Apply(Networks);

}  // namespace
