/*
 * Does exact inference on one relevance component with a clique tree. Build eliminates the
 * positions one by one to get cliques, links these by separators into a tree, gives each node's
 * conditional table a clique, numbers everything from the root down and only then fills the
 * tables. Propagate sends messages up to the root and back down, after which each node's marginal
 * is read from a table that holds it. The steps of Build depend on this order, because later ones
 * renumber the cliques and rearrange their members. Evidence is handled by leaving the observed
 * nodes out of the tables.
 */
#include "inference/exact/clique_tree.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/tables/dmatrix.h"
#include "core/values/node_value.h"
#include "inference/exact/strided_walk.h"
#include "inference/relevance/relevance_component.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_view.h"

namespace vorne {
namespace {

// Two saturated sizes still add up without overflow in 64 bits.
constexpr uint64_t kSaturated = uint64_t(1) << 62;

uint64_t TimesSaturated(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) return 0;
    // The division tests the product before it is formed. For 2 to the 40th times 2 to the 30th
    // the limit is 2 to the 32nd, so the answer is kSaturated.
    return a > kSaturated / b ? kSaturated : a * b;
}

bool ContainsSorted(const std::vector<int>& sorted, int v) {
    return std::binary_search(sorted.begin(), sorted.end(), v);
}

// Calls op(i, k) for every cell i of a table over extent (last dimension fastest) with k
// the offset plus the strides of the coordinates of i.
template <typename Op>
void WalkLastFastest(const std::vector<int>& extent, const std::vector<int>& stride, int offset,
                     Op op) {
    int ext[kMaxWalkDimensions];
    int str[kMaxWalkDimensions];
    int dims = 0;
    for (size_t d = extent.size(); d-- > 0 && dims < kMaxWalkDimensions;) {
        // A dimension of one state never moves either index, so it is dropped to save walk
        // dimensions. Extents 2, 1, 3 become 3, 2, the fastest first, with their strides
        // alongside.
        if (extent[d] == 1) continue;
        ext[dims] = extent[d];
        str[dims] = stride[d];
        ++dims;
    }
    WalkStrided(ext, str, dims, offset, op);
}

double Normalize(double* cells, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += cells[i];
    // A sum that is zero, negative, not a number or too large leaves the cells as they were. The
    // sum returned is the one before scaling.
    if (sum > 0.0 && sum < 1e308) {
        double scale = 1.0 / sum;
        for (int i = 0; i < n; ++i) cells[i] *= scale;
    }
    return sum;
}

}  // namespace

CliqueTreeEngine::CliqueTreeEngine(RelevanceComponent* component) : component_(component) {
    RelevanceView view(component_);
    n_ = view.GetNumberOfNodes();
    outcomes_.resize(static_cast<size_t>(n_));
    evidence_.resize(static_cast<size_t>(n_));
    parents_.resize(static_cast<size_t>(n_));
    for (int v = 0; v < n_; ++v) {
        // At least one outcome, so that no table size can become zero.
        outcomes_[static_cast<size_t>(v)] = std::max(1, view.GetNumberOfOutcomes(v));
        // A negative value stands for no evidence; the tests throughout the engine rely on that.
        evidence_[static_cast<size_t>(v)] = view.GetEvidence(v);
        std::vector<int>& parents = parents_[static_cast<size_t>(v)];
        view.GetParents(v, parents);
        // Parents outside the component (none after the decomposition) are left out; such a
        // node then finds no family home.
        if (std::any_of(parents.begin(), parents.end(), [this](int p) { return p < 0 || p >= n_; }))
            parents.push_back(-1);
    }
}

int CliqueTreeEngine::Build() {
    if (int status = BuildCliques()) return status;
    BuildSpanningTree();
    // These sizes count observed nodes with all their states, so they bound the real tables from
    // above. The check comes before InitPotentials allocates anything.
    uint64_t total = cliqueCells_;
    for (const TreeSeparator& s : separators_) total += s.fullSize;
    if (total > static_cast<uint64_t>(kCliqueTreeBudget)) return kOutOfMemory;
    AssignFamilies();
    OrderTree();
    InitPotentials();
    return kNoError;
}

// ---- minimum-fill cliques ----

void CliqueTreeEngine::Join(int a, int b) {
    // An existing edge is left alone, as a second entry in a neighbour list would spoil the places
    // that the index holds. The range test also drops the -1 that marks a parent outside the
    // component.
    if (a == b || a < 0 || b < 0 || adjacency_.Get(a, b) != 0) return;
    adjacency_.AddToList(neighbours_[static_cast<size_t>(a)], a, b);
    adjacency_.AddToList(neighbours_[static_cast<size_t>(b)], b, a);
}

// Works out what eliminating the node now would cost: the pairs of neighbours not yet linked, and
// the cells of the clique it would make. Four neighbours have six pairs; if four of these are
// linked, fill is 2.
void CliqueTreeEngine::ComputeFill(FillInRecord& r) {
    const std::vector<int>& list = neighbours_[static_cast<size_t>(r.node)];
    r.tableSize = static_cast<uint64_t>(outcomes_[static_cast<size_t>(r.node)]);
    for (int u : list) r.tableSize = TimesSaturated(r.tableSize, static_cast<uint64_t>(outcomes_[static_cast<size_t>(u)]));
    if (list.empty()) {
        // The largest possible fill, so isolated nodes leave the heap after all others. Real
        // counts are capped one below it to stay distinct.
        r.fill = FillInRecord::kNoNeighbours;
        return;
    }
    long long fill = 0;
    for (size_t a = 0; a + 1 < list.size(); ++a)
        for (size_t b = a + 1; b < list.size(); ++b)
            if (adjacency_.Get(list[a], list[b]) == 0) ++fill;
    r.fill = static_cast<int>(std::min<long long>(fill, FillInRecord::kNoNeighbours - 1));
}

// Fewest missing links first, then the smallest table. The position breaks the last ties, so no
// two nodes rank equal and the elimination order is the same on each run.
bool CliqueTreeEngine::Before(int a, int b) const {
    const FillInRecord& x = fill_[static_cast<size_t>(a)];
    const FillInRecord& y = fill_[static_cast<size_t>(b)];
    if (x.fill != y.fill) return x.fill < y.fill;
    if (x.tableSize != y.tableSize) return x.tableSize < y.tableSize;
    return a < b;
}

// Moves the entry at i towards the root while it ranks before its parent. Each swap also updates
// heapPosition, which is how BuildCliques finds a node in the heap when its record changes.
void CliqueTreeEngine::HeapUp(int i) {
    while (i > 0) {
        int parent = (i - 1) / 2;
        if (!Before(heap_[static_cast<size_t>(i)], heap_[static_cast<size_t>(parent)])) break;
        std::swap(heap_[static_cast<size_t>(i)], heap_[static_cast<size_t>(parent)]);
        fill_[static_cast<size_t>(heap_[static_cast<size_t>(i)])].heapPosition = i;
        fill_[static_cast<size_t>(heap_[static_cast<size_t>(parent)])].heapPosition = parent;
        i = parent;
    }
}

void CliqueTreeEngine::HeapDown(int i) {
    int count = static_cast<int>(heap_.size());
    for (;;) {
        int best = i;
        for (int c = 2 * i + 1; c <= 2 * i + 2 && c < count; ++c)
            if (Before(heap_[static_cast<size_t>(c)], heap_[static_cast<size_t>(best)])) best = c;
        if (best == i) return;
        std::swap(heap_[static_cast<size_t>(i)], heap_[static_cast<size_t>(best)]);
        fill_[static_cast<size_t>(heap_[static_cast<size_t>(i)])].heapPosition = i;
        fill_[static_cast<size_t>(heap_[static_cast<size_t>(best)])].heapPosition = best;
        i = best;
    }
}

// Eliminates the nodes in heap order. Each one forms a clique with its remaining neighbours, which
// are then linked to each other so that the graph ends up triangulated, as the clique tree
// requires.
int CliqueTreeEngine::BuildCliques() {
    cliques_.clear();
    cliqueCells_ = 0;
    // A single position makes no clique; RelevanceSubnetworkUpdate handles that case without an
    // engine.
    if (n_ < 2) return kNoError;
    adjacency_.Reset(n_);
    neighbours_.assign(static_cast<size_t>(n_), std::vector<int>());
    for (int v = 0; v < n_; ++v) {
        const std::vector<int>& parents = parents_[static_cast<size_t>(v)];
        for (int p : parents) Join(v, p);
        // Parents of the same child are linked too. This makes each family a complete set, so that
        // some clique will contain the whole of it and can take the child's conditional table.
        for (size_t a = 0; a < parents.size(); ++a)
            for (size_t b = a + 1; b < parents.size(); ++b) Join(parents[a], parents[b]);
    }
    fill_.assign(static_cast<size_t>(n_), FillInRecord());
    heap_.resize(static_cast<size_t>(n_));
    for (int v = 0; v < n_; ++v) {
        fill_[static_cast<size_t>(v)].node = v;
        ComputeFill(fill_[static_cast<size_t>(v)]);
        heap_[static_cast<size_t>(v)] = v;
        fill_[static_cast<size_t>(v)].heapPosition = v;
    }
    // Starts at the last entry that has a child and works back to the root; with five nodes that
    // is entry 1, then 0.
    for (int i = n_ / 2; i-- > 0;) HeapDown(i);

    // The cliques that hold each position: a clique that holds the whole candidate holds
    // its eliminated node.
    std::vector<std::vector<int>> holding(static_cast<size_t>(n_));
    std::vector<int> candidate;
    // One node is never eliminated. In a connected component it already belongs to the clique of
    // its last eliminated neighbour.
    for (int step = 0; step + 1 < n_; ++step) {
        int v = heap_[0];
        heap_[0] = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) {
            fill_[static_cast<size_t>(heap_[0])].heapPosition = 0;
            HeapDown(0);
        }
        fill_[static_cast<size_t>(v)].heapPosition = -1;

        // A copy, because v's own list is emptied below while the former neighbours are still
        // needed for the fill update and the clique.
        std::vector<int> former = neighbours_[static_cast<size_t>(v)];
        int fill = fill_[static_cast<size_t>(v)].fill;
        // A fill of 0 means that the neighbours are already linked to each other, so the pairs
        // need no visit.
        if (fill != 0 && fill != FillInRecord::kNoNeighbours && former.size() >= 2)
            for (size_t a = 0; a + 1 < former.size(); ++a)
                for (size_t b = a + 1; b < former.size(); ++b) Join(former[a], former[b]);
        for (int u : former) {
            // v must be out of these lists before ComputeFill runs again, or it would still count
            // as a neighbour and later be looked up in the heap that it has left.
            adjacency_.RemoveFromList(neighbours_[static_cast<size_t>(u)], u, v);
            adjacency_.Set(v, u, 0);
        }
        neighbours_[static_cast<size_t>(v)].clear();
        for (int u : former) {
            FillInRecord& r = fill_[static_cast<size_t>(u)];
            // Losing v and gaining links can make u cheaper or dearer, so it may have to move
            // either way. The heap is put right before the next record changes.
            ComputeFill(r);
            HeapUp(r.heapPosition);
            // HeapUp may have moved u, so its position is read again.
            HeapDown(fill_[static_cast<size_t>(u)].heapPosition);
        }

        candidate = former;
        candidate.push_back(v);
        // Sorted members are what ContainsSorted and the set intersection of BuildSpanningTree
        // need.
        std::sort(candidate.begin(), candidate.end());
        bool contained = false;
        for (int c : holding[static_cast<size_t>(v)]) {
            const std::vector<int>& members = cliques_[static_cast<size_t>(c)].members;
            if (members.size() < candidate.size()) continue;
            if (std::all_of(candidate.begin(), candidate.end(),
                            [&members](int m) { return ContainsSorted(members, m); })) {
                contained = true;
                break;
            }
        }
        // For two parents 0 and 1 of node 2, with equal outcome counts, eliminating 0 gives the
        // clique 0, 1, 2. Eliminating 1 then gives 1, 2, which lies inside it and is dropped.
        if (contained) continue;
        TreeClique clique;
        clique.members = candidate;
        for (int m : candidate)
            clique.fullSize = TimesSaturated(clique.fullSize, static_cast<uint64_t>(outcomes_[static_cast<size_t>(m)]));
        // Too large a clique ends the build while only member lists exist, before any table is
        // allocated.
        if (clique.fullSize > kMaxCliqueCells) return kOutOfMemory;
        cliqueCells_ += clique.fullSize;
        if (cliqueCells_ > static_cast<uint64_t>(kCliqueTreeBudget)) return kOutOfMemory;
        int index = static_cast<int>(cliques_.size());
        for (int m : candidate) holding[static_cast<size_t>(m)].push_back(index);
        clique.index = index;
        cliques_.push_back(std::move(clique));
    }
    // The swap gives the memory back, which clear would not do; the tables built later may need
    // it.
    std::vector<std::vector<int>>().swap(neighbours_);
    adjacency_.Reset(0);
    return kNoError;
}

// ---- the spanning tree of separators ----

void CliqueTreeEngine::BuildSpanningTree() {
    separators_.clear();
    int k = static_cast<int>(cliques_.size());
    if (k < 2) return;
    std::vector<std::vector<int>> holding(static_cast<size_t>(n_));
    for (int c = 0; c < k; ++c)
        for (int m : cliques_[static_cast<size_t>(c)].members) holding[static_cast<size_t>(m)].push_back(c);

    // Candidates only for pairs that share a member; the shared count of (i, j) is the
    // number of i's members whose clique lists hold j.
    struct Candidate {
        int a, b, common;
        uint64_t key;
    };
    std::vector<Candidate> candidates;
    // stamp[j] equal to i means that common[j] already counts for clique i, so the counts need no
    // clearing between cliques.
    std::vector<int> stamp(static_cast<size_t>(k), -1);
    std::vector<int> common(static_cast<size_t>(k), 0);
    std::vector<int> partners;
    for (int i = 0; i < k; ++i) {
        partners.clear();
        for (int m : cliques_[static_cast<size_t>(i)].members)
            for (int j : holding[static_cast<size_t>(m)]) {
                // Each pair is counted once, from its lower index.
                if (j <= i) continue;
                if (stamp[static_cast<size_t>(j)] != i) {
                    stamp[static_cast<size_t>(j)] = i;
                    common[static_cast<size_t>(j)] = 0;
                    partners.push_back(j);
                }
                ++common[static_cast<size_t>(j)];
            }
        std::sort(partners.begin(), partners.end());
        for (int j : partners)
            candidates.push_back({i, j, common[static_cast<size_t>(j)],
                                  cliques_[static_cast<size_t>(i)].fullSize + cliques_[static_cast<size_t>(j)].fullSize});
    }
    // Candidates were made in (i, j) order; the stable sort keeps it among equal keys.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        // Sharing two members beats sharing one. Among equal overlaps the pair with fewer cells
        // together goes first, so 12 comes before 20.
        if (x.common != y.common) return x.common > y.common;
        return x.key < y.key;
    });
    std::vector<int> root(static_cast<size_t>(k));
    std::iota(root.begin(), root.end(), 0);
    auto find = [&root](int c) {
        while (root[static_cast<size_t>(c)] != c) {
            // Each step points a clique at its grandparent, which keeps later searches short.
            root[static_cast<size_t>(c)] = root[static_cast<size_t>(root[static_cast<size_t>(c)])];
            c = root[static_cast<size_t>(c)];
        }
        return c;
    };
    for (const Candidate& c : candidates) {
        if (static_cast<int>(separators_.size()) == k - 1) break;
        int ra = find(c.a), rb = find(c.b);
        // The two cliques are already joined through others, and another separator would close a
        // loop.
        if (ra == rb) continue;
        root[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
        TreeSeparator s;
        const std::vector<int>& ma = cliques_[static_cast<size_t>(c.a)].members;
        const std::vector<int>& mb = cliques_[static_cast<size_t>(c.b)].members;
        // This needs both member lists in ascending order, which holds only until OrderTree
        // rearranges them.
        std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(s.members));
        for (int m : s.members)
            s.fullSize = TimesSaturated(s.fullSize, static_cast<uint64_t>(outcomes_[static_cast<size_t>(m)]));
        s.key = c.key;
        // The direction is provisional; OrderTree sets it once it has a root.
        s.parent = c.a;
        s.child = c.b;
        int index = static_cast<int>(separators_.size());
        cliques_[static_cast<size_t>(c.a)].separators.push_back(index);
        cliques_[static_cast<size_t>(c.b)].separators.push_back(index);
        separators_.push_back(std::move(s));
    }
}

// Gives each node the smallest clique that holds it and all its parents, so that its conditional
// table is multiplied in exactly once. It has to run before OrderTree, because the membership
// search needs sorted lists.
void CliqueTreeEngine::AssignFamilies() {
    familyHome_.assign(static_cast<size_t>(n_), -1);
    std::vector<int> bySize(cliques_.size());
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(), [this](int a, int b) {
        return cliques_[static_cast<size_t>(a)].fullSize < cliques_[static_cast<size_t>(b)].fullSize;
    });
    for (int c : bySize) {
        const std::vector<int>& members = cliques_[static_cast<size_t>(c)].members;
        for (int v : members) {
            // The cliques come smallest first, so the first home found is kept.
            if (familyHome_[static_cast<size_t>(v)] >= 0) continue;
            const std::vector<int>& parents = parents_[static_cast<size_t>(v)];
            if (std::all_of(parents.begin(), parents.end(),
                            [&members](int p) { return ContainsSorted(members, p); }))
                familyHome_[static_cast<size_t>(v)] = c;
        }
    }
}

void CliqueTreeEngine::OrderTree() {
    int k = static_cast<int>(cliques_.size());
    cliqueOrder_.clear();
    separatorOrder_.clear();
    // A clique without separators is a tree of its own. This is the usual end for a component with
    // one clique, and the loop below then has nothing to do.
    for (int c = 0; c < k; ++c)
        if (cliques_[static_cast<size_t>(c)].separators.empty()) {
            cliques_[static_cast<size_t>(c)].placed = true;
            cliqueOrder_.push_back(c);
        }
    std::vector<int> queue;
    while (static_cast<int>(cliqueOrder_.size()) < k) {
        int rootClique = -1;
        // The smallest clique not yet placed becomes a root. The outer loop repeats this for each
        // separate tree.
        for (int c = 0; c < k; ++c) {
            const TreeClique& x = cliques_[static_cast<size_t>(c)];
            if (!x.placed && (rootClique < 0 || x.fullSize < cliques_[static_cast<size_t>(rootClique)].fullSize))
                rootClique = c;
        }
        cliques_[static_cast<size_t>(rootClique)].placed = true;
        cliqueOrder_.push_back(rootClique);
        queue.assign(1, rootClique);
        // Breadth-first from the root, so a separator is always numbered after the one above it.
        // Propagate depends on this: it walks the list backwards to collect and forwards to
        // distribute.
        for (size_t q = 0; q < queue.size(); ++q) {
            int c = queue[q];
            for (int s : cliques_[static_cast<size_t>(c)].separators) {
                // Skips the separator through which c was reached, or the walk would go back up; a
                // root has none.
                if (s == cliques_[static_cast<size_t>(c)].parentSeparator) continue;
                TreeSeparator& sep = separators_[static_cast<size_t>(s)];
                int other = sep.parent == c ? sep.child : sep.parent;
                separatorOrder_.push_back(s);
                sep.parent = c;
                sep.child = other;
                cliques_[static_cast<size_t>(other)].parentSeparator = s;
                cliques_[static_cast<size_t>(other)].placed = true;
                cliqueOrder_.push_back(other);
                queue.push_back(other);
            }
        }
    }
    // Renumber both in tree order.
    std::vector<int> cliqueIndex(static_cast<size_t>(k)), separatorIndex(separators_.size());
    // From here on an old clique number is only valid through cliqueIndex. Homes, separator ends
    // and the cliques' own separator lists are all translated before they are used again.
    for (int i = 0; i < k; ++i) cliqueIndex[static_cast<size_t>(cliqueOrder_[static_cast<size_t>(i)])] = i;
    for (size_t i = 0; i < separatorOrder_.size(); ++i)
        separatorIndex[static_cast<size_t>(separatorOrder_[i])] = static_cast<int>(i);
    std::vector<TreeClique> cliques(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) cliques[static_cast<size_t>(i)] = std::move(cliques_[static_cast<size_t>(cliqueOrder_[static_cast<size_t>(i)])]);
    std::vector<TreeSeparator> separators(separators_.size());
    for (size_t i = 0; i < separatorOrder_.size(); ++i)
        separators[i] = std::move(separators_[static_cast<size_t>(separatorOrder_[i])]);
    cliques_.swap(cliques);
    separators_.swap(separators);
    for (int& home : familyHome_)
        if (home >= 0) home = cliqueIndex[static_cast<size_t>(home)];
    for (TreeSeparator& s : separators_) {
        s.parent = cliqueIndex[static_cast<size_t>(s.parent)];
        s.child = cliqueIndex[static_cast<size_t>(s.child)];
    }
    for (int i = 0; i < k; ++i) {
        TreeClique& c = cliques_[static_cast<size_t>(i)];
        c.index = i;
        for (int& s : c.separators) s = separatorIndex[static_cast<size_t>(s)];
        if (c.parentSeparator < 0) continue;
        c.parentSeparator = separatorIndex[static_cast<size_t>(c.parentSeparator)];
        // The parent separator's members go last, in its order: the child's table then ends
        // with the separator's cells, and its marginal is one modular sweep.
        const std::vector<int>& shared = separators_[static_cast<size_t>(c.parentSeparator)].members;
        // Members 1, 4, 6 with separator 1, 6 become 4, 1, 6. The list is no longer sorted, so
        // ContainsSorted must not be used on clique members after this; separator members keep
        // their order.
        std::vector<int> reordered;
        reordered.reserve(c.members.size());
        for (int m : c.members)
            if (!ContainsSorted(shared, m)) reordered.push_back(m);
        reordered.insert(reordered.end(), shared.begin(), shared.end());
        c.members.swap(reordered);
    }
}

// ---- tables and propagation ----

void CliqueTreeEngine::InitPotentials() {
    size_t largestSeparator = 0;
    for (TreeClique& c : cliques_) {
        c.tableMembers.clear();
        c.sizes.clear();
        // An observed node has one possible state and needs no dimension. A clique of sizes 2, 3
        // and 4 whose three-state node is observed gets 8 cells instead of 24. Separators drop the
        // same nodes, so the child's table still ends with the separator's cells.
        for (int m : c.members)
            if (evidence_[static_cast<size_t>(m)] < 0) {
                c.tableMembers.push_back(m);
                c.sizes.push_back(outcomes_[static_cast<size_t>(m)]);
            }
        c.tableSize = 1;
        for (int s : c.sizes) c.tableSize *= s;
        // Ones are neutral, since everything that enters a table later is multiplied in.
        c.table.assign(static_cast<size_t>(c.tableSize), 1.0);
    }
    for (TreeSeparator& s : separators_) {
        s.tableMembers.clear();
        s.tableSize = 1;
        for (int m : s.members)
            if (evidence_[static_cast<size_t>(m)] < 0) {
                s.tableMembers.push_back(m);
                s.tableSize *= outcomes_[static_cast<size_t>(m)];
            }
        s.table.assign(static_cast<size_t>(s.tableSize), 1.0);
        largestSeparator = std::max(largestSeparator, static_cast<size_t>(s.tableSize));
        const TreeClique& p = cliques_[static_cast<size_t>(s.parent)];
        // A parent dimension that the separator lacks keeps stride 0, so cells differing only
        // there share a separator cell. For a separator of sizes 2 and 3 the strides are 3 and 1;
        // a parent with an extra node between those two gets 3, 0, 1.
        s.parentStrides.assign(p.tableMembers.size(), 0);
        int stride = 1;
        for (size_t t = s.tableMembers.size(); t-- > 0;) {
            int m = s.tableMembers[t];
            for (size_t d = 0; d < p.tableMembers.size(); ++d)
                if (p.tableMembers[d] == m) s.parentStrides[d] = stride;
            stride *= outcomes_[static_cast<size_t>(m)];
        }
    }
    // One buffer, as long as the largest separator, serves all Distribute calls in turn.
    fresh_.assign(largestSeparator, 0.0);
    for (int v = 0; v < n_; ++v)
        if (familyHome_[static_cast<size_t>(v)] >= 0)
            AbsorbConditional(cliques_[static_cast<size_t>(familyHome_[static_cast<size_t>(v)])], v);
}

// Multiplies v's conditional table into the clique. A node without a potential leaves the table
// unchanged.
void CliqueTreeEngine::AbsorbConditional(TreeClique& c, int v) {
    RelevanceView view(component_);
    const KVR_Dmatrix* potential = view.GetPotential(v);
    if (!potential || potential->GetNumberOfItems() == 0) return;
    std::vector<int> stride(c.tableMembers.size(), 0);
    // Observed family members are not dimensions of the clique's table, so their states can only
    // enter through the offset into the potential. Clique members outside the family must not move
    // the index into the potential.
    int offset = FamilyStrides(parents_[static_cast<size_t>(v)], v, c.tableMembers.data(),
                               static_cast<int>(c.tableMembers.size()), outcomes_, evidence_,
                               stride.data());
    const double* from = potential->GetItems().Items();
    double* cell = c.table.data();
    WalkLastFastest(c.sizes, stride, offset, [cell, from](int i, int k) { cell[i] *= from[k]; });
}

// Sums the child's table onto the separator and multiplies the result into the parent. The child
// must already hold the messages from below it, which the backward walk in Propagate ensures.
void CliqueTreeEngine::Collect(TreeSeparator& s) {
    // A separator of fewer than two cells could only carry a constant factor.
    if (s.tableSize < 2) return;
    const TreeClique& child = cliques_[static_cast<size_t>(s.child)];
    double* sep = s.table.data();
    const int size = s.tableSize;
    std::fill(sep, sep + size, 0.0);
    // The separator's members are the child's last ones: cell i of the child adds into cell
    // i modulo the separator's size.
    const double* cell = child.table.data();
    // With 12 cells in the child and 3 in the separator, cells 0, 3, 6 and 9 add into cell 0. The
    // scaling that follows only changes a constant factor, which ComputeMarginals divides out
    // again.
    for (int base = 0; base < child.tableSize; base += size)
        for (int j = 0; j < size; ++j) sep[j] += cell[base + j];
    // Scaled to sum 1 so that many small likelihoods cannot underflow.
    Normalize(sep, size);
    TreeClique& parent = cliques_[static_cast<size_t>(s.parent)];
    double* target = parent.table.data();
    WalkLastFastest(parent.sizes, s.parentStrides, 0,
                    [target, sep](int i, int k) { target[i] *= sep[k]; });
}

// Sends the parent's view back down. The separator still holds what the child sent up, and
// dividing by it keeps the child's own information from being counted twice.
void CliqueTreeEngine::Distribute(TreeSeparator& s) {
    if (s.tableSize < 2) return;
    const TreeClique& parent = cliques_[static_cast<size_t>(s.parent)];
    double* fresh = fresh_.data();
    const int size = s.tableSize;
    std::fill(fresh, fresh + size, 0.0);
    const double* cell = parent.table.data();
    WalkLastFastest(parent.sizes, s.parentStrides, 0,
                    [fresh, cell](int i, int k) { fresh[k] += cell[i]; });
    Normalize(fresh, size);
    double* sep = s.table.data();
    for (int j = 0; j < size; ++j) {
        // An old cell of 0 or less (or no number) passes 0 and keeps 0.
        if (sep[j] > 0.0) {
            // With 0.2 sent up and 0.1 coming back, the child's cells for that separator state are
            // halved. The ratio must be taken before the old value is overwritten, and the
            // separator then keeps the new one as its marginal.
            double ratio = fresh[j] / sep[j];
            sep[j] = fresh[j];
            fresh[j] = ratio;
        } else {
            sep[j] = 0.0;
            fresh[j] = 0.0;
        }
    }
    TreeClique& child = cliques_[static_cast<size_t>(s.child)];
    double* target = child.table.data();
    // The same layout as in Collect: the message repeats once per block of the separator's size.
    for (int base = 0; base < child.tableSize; base += size)
        for (int j = 0; j < size; ++j) target[base + j] *= fresh[j];
}

void CliqueTreeEngine::Propagate() {
    // Collecting must be finished before anything is distributed: a parent can only send down a
    // full message once all its children have reported. Afterwards each table is proportional to
    // the joint distribution of its members given the evidence.
    for (size_t i = separators_.size(); i-- > 0;) Collect(separators_[i]);
    for (TreeSeparator& s : separators_) Distribute(s);
    ComputeMarginals();
}

void CliqueTreeEngine::ComputeMarginals() {
    // Each node's marginal comes from the smallest table that holds it; a separator wins a
    // tie against a clique. A one-cell separator passed nothing and holds no marginal.
    std::vector<long long> best(static_cast<size_t>(n_), 0x7fffffff);
    // One number names the table: 0 for none, s + 1 for separator s, and the complement for a
    // clique, so separator 0 is 1 and clique 0 is -1.
    std::vector<int> home(static_cast<size_t>(n_), 0);
    for (size_t s = 0; s < separators_.size(); ++s) {
        const TreeSeparator& sep = separators_[s];
        if (sep.tableSize < 2) continue;
        for (int m : sep.tableMembers)
            if (best[static_cast<size_t>(m)] > sep.tableSize) {
                best[static_cast<size_t>(m)] = sep.tableSize;
                home[static_cast<size_t>(m)] = static_cast<int>(s) + 1;
            }
    }
    for (const TreeClique& c : cliques_)
        for (int m : c.tableMembers)
            if (best[static_cast<size_t>(m)] > c.tableSize) {
                best[static_cast<size_t>(m)] = c.tableSize;
                home[static_cast<size_t>(m)] = ~c.index;
            }
    RelevanceView view(component_);
    std::vector<double> sums;
    for (int v = 0; v < n_; ++v) {
        int states = outcomes_[static_cast<size_t>(v)];
        if (evidence_[static_cast<size_t>(v)] >= 0) {
            RelevanceNode* record = component_->GetRecord(v);
            KVR_node* node = record->GetNode();
            if (!node || !node->GetValue()) continue;
            if (node->GetValue()->GetValueFlags() &
                (KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence))
                continue;
            if (double* items = view.PrepareValueItems(v)) {
                std::fill(items, items + states, 0.0);
                items[evidence_[static_cast<size_t>(v)]] = 1.0;
            }
            continue;
        }
        int h = home[static_cast<size_t>(v)];
        if (h == 0) continue;
        const std::vector<int>& members =
            h > 0 ? separators_[static_cast<size_t>(h - 1)].tableMembers : cliques_[static_cast<size_t>(~h)].tableMembers;
        const std::vector<double>& table =
            h > 0 ? separators_[static_cast<size_t>(h - 1)].table : cliques_[static_cast<size_t>(~h)].table;
        // The node's stride is the product of the sizes of the members after it.
        int inner = 1;
        size_t d = members.size();
        while (d-- > 0 && members[d] != v) inner *= outcomes_[static_cast<size_t>(members[d])];
        int outer = static_cast<int>(table.size()) / (inner * states);
        double total = SumOntoDimension(table.data(), outer, states, inner, sums);
        if (!(total > 0.0)) continue;  // impossible evidence: nothing written, not valid
        double* items = view.PrepareValueItems(v);
        if (!items) continue;
        // Dividing by the total removes the constant factors left by the scaling of messages.
        for (int x = 0; x < states; ++x) items[x] = sums[static_cast<size_t>(x)] / total;
        view.MarkValueValid(v);
    }
}

// Counts the cells really held, with observed nodes left out. It cannot be negative, which lets
// the caller of RunCliqueTreeEngine tell it from a failure status.
long long CliqueTreeEngine::GetResult() const {
    long long cells = 0;
    for (const TreeClique& c : cliques_) cells += c.tableSize;
    for (const TreeSeparator& s : separators_) cells += s.tableSize;
    return cells;
}

long long RunCliqueTreeEngine(RelevanceComponent* component) {
    CliqueTreeEngine engine(component);
    if (int status = engine.Build()) return status;
    engine.Propagate();
    return engine.GetResult();
}

// Runs a separate engine for each relevance component. If one fails, the components before it have
// already written their values.
int RelevanceSubnetworkUpdate(KVR_network& network) {
    int status = kNoError;
    std::unique_ptr<RelevanceComponentList> components =
        RelevanceDecompose(network, true, true, &status);
    // Without a list there is nothing to run, and the decomposition's own status is the answer.
    if (!components) return status;
    for (int c = 0; c < components->GetCount(); ++c) {
        RelevanceComponent* component = components->Get(c);
        // A lone node has no clique to be in, so its own potential is copied as its result.
        if (component->GetNumberOfRecords() == 1) {
            component->GetRecord(0)->CopyPotentialToValue();
            continue;
        }
        if (RunCliqueTreeEngine(component) < 0) return kOutOfMemory;
    }
    return kNoError;
}

}  // namespace vorne
