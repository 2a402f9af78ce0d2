/*
 * Reduces the parent lists of a relevance view to linked cliques by shrinking an undirected graph
 * until no node is left. Neighbour lists, the adjacency index and a cached table weight per node
 * describe that graph; joins multiply the weights and eliminations divide them, so all three must
 * change together. Each recorded clique consumes one simplicial node, made so by fill-in if need
 * be, plus the neighbours that have nothing outside it. Linking comes last because it looks for
 * parents among later cliques.
 */
#include "inference/exact/triangulation.h"

#include <algorithm>

#include "core/base/limits.h"
#include "inference/exact/join_tree.h"
#include "inference/relevance/relevance_view.h"

namespace vorne {
namespace {

// A cached weight times a state count; 0 (unknown or too large) stays 0, and a product past
// kMaxCliqueCells becomes 0 so that it is computed again, and refused, when asked for.
uint32_t Times(uint32_t weight, uint32_t states) {
    if (weight == 0) return 0;
    uint64_t product = static_cast<uint64_t>(weight) * states;
    return product > kMaxCliqueCells ? 0 : static_cast<uint32_t>(product);
}

}  // namespace

// Only references are kept, so the view, the store and the clique list must outlive this object.
EliminationGraph::EliminationGraph(RelevanceView& view, JoinTreeStore& store,
                                   std::vector<JoinClique*>& cliques)
    : view_(view), store_(store), cliques_(cliques) {}

bool EliminationGraph::Triangulate(uint32_t budget) {
    budget_ = budget == 0 ? kDefaultJoinTreeBudget : budget;
    n_ = view_.GetNumberOfNodes();
    total_ = 0;
    eliminatedCount_ = 0;
    nodes_.assign(static_cast<size_t>(n_), Node());
    cliques_.clear();
    order_.clear();
    BuildNeighbourhoods();
    // After a refusal the caller's list still holds the cliques recorded so far, without parents.
    if (!EliminateAll()) return false;
    LinkCliques();
    return true;
}

// States and weights are set for all nodes before the first edge, because Join multiplies each
// end's weight by the other's states. A node i with parents p and q then gets the edges i-p, i-q
// and p-q.
void EliminationGraph::BuildNeighbourhoods() {
    adjacency_.Reset(n_);
    for (int i = 0; i < n_; ++i) {
        Node& node = nodes_[static_cast<size_t>(i)];
        int outcomes = view_.GetNumberOfOutcomes(i);
        node.states = view_.GetEvidence(i) >= 0 || outcomes < 1 ? 1u : static_cast<uint32_t>(outcomes);
        node.weight = node.states;
    }
    std::vector<int> parents;
    for (int i = 0; i < n_; ++i) {
        view_.GetParents(i, parents);
        // Parents outside the component (none after the decomposition) are left out.
        parents.erase(std::remove_if(parents.begin(), parents.end(), [this](int p) {
                          return p < 0 || p >= n_;
                      }),
                      parents.end());
        for (int p : parents) Join(i, p);
        int k = static_cast<int>(parents.size());
        for (int a = k - 2; a >= 0; --a)
            for (int b = a + 1; b < k; ++b) Join(parents[static_cast<size_t>(a)], parents[static_cast<size_t>(b)]);
    }
}

// An edge already present must be skipped, or the neighbour's states would be multiplied into the
// weight twice.
void EliminationGraph::Join(int a, int b) {
    if (a == b || adjacency_.Get(a, b) != 0) return;
    Node& na = nodes_[static_cast<size_t>(a)];
    Node& nb = nodes_[static_cast<size_t>(b)];
    // A common neighbour of a and b may have become simplicial.
    const Node& shorter = na.neighbours.size() <= nb.neighbours.size() ? na : nb;
    int other = &shorter == &na ? b : a;
    for (int c : shorter.neighbours)
        if (adjacency_.Get(c, other) != 0) nodes_[static_cast<size_t>(c)].checked = false;
    adjacency_.AddToList(na.neighbours, a, b);
    adjacency_.AddToList(nb.neighbours, b, a);
    na.weight = Times(na.weight, nb.states);
    nb.weight = Times(nb.weight, na.states);
    na.checked = nb.checked = false;
}

// Testing after each factor keeps the 64-bit product from overflowing. A result that is too large
// is not cached, so a later call can succeed once neighbours have gone.
uint32_t EliminationGraph::CliqueWeight(int v) {
    Node& node = nodes_[static_cast<size_t>(v)];
    if (node.weight != 0) return node.weight;
    uint64_t product = node.states;
    for (int u : node.neighbours) {
        product *= nodes_[static_cast<size_t>(u)].states;
        if (product > kMaxCliqueCells) return 0;
    }
    node.weight = static_cast<uint32_t>(product);
    return node.weight;
}

// Only a negative answer is cached. With fewer than two neighbours there is no pair to test, and
// the node is simplicial at once.
bool EliminationGraph::IsSimplicial(int v) {
    Node& node = nodes_[static_cast<size_t>(v)];
    if (node.checked) return false;
    const std::vector<int>& list = node.neighbours;
    for (size_t a = 0; a + 1 < list.size(); ++a)
        for (size_t b = a + 1; b < list.size(); ++b)
            if (adjacency_.Get(list[a], list[b]) == 0) {
                node.checked = true;
                return false;
            }
    return true;
}

// Makes v simplicial; its own neighbours do not change, so a weight computed for it beforehand
// still holds.
void EliminationGraph::AddFillIn(int v) {
    // Joining neighbours grows their lists, never v's.
    const std::vector<int>& list = nodes_[static_cast<size_t>(v)].neighbours;
    int k = static_cast<int>(list.size());
    for (int a = k - 2; a >= 0; --a)
        for (int b = a + 1; b < k; ++b) Join(list[static_cast<size_t>(a)], list[static_cast<size_t>(b)]);
}

void EliminationGraph::EliminateNode(int v) {
    Node& node = nodes_[static_cast<size_t>(v)];
    for (int u : node.neighbours) {
        Node& nu = nodes_[static_cast<size_t>(u)];
        adjacency_.RemoveFromList(nu.neighbours, u, v);
        adjacency_.Set(v, u, 0);
        // The division is exact, since a nonzero weight has these states as a factor: 3 states
        // with neighbours of 2 and 4 give 24, and 12 once the 2-state node goes.
        if (nu.weight != 0) nu.weight /= node.states;
        if (node.weight != 0) node.weight /= nu.states;
        // v may have been part of every unjoined pair around u, so u has to be tested again.
        nu.checked = false;
    }
    node.neighbours.clear();
    node.neighbours.shrink_to_fit();
    node.eliminated = true;
    ++eliminatedCount_;
}

// Needs v to be simplicial, as the count test below relies on its neighbours being joined to each
// other. Only v enters the order, not the neighbours taken along.
bool EliminationGraph::RecordClique(int v, uint32_t weight) {
    order_.push_back(v);
    JoinClique* clique = store_.NewClique(weight, v);
    // A copy, because EliminateNode empties the list.
    scratch_ = nodes_[static_cast<size_t>(v)].neighbours;
    // The number of neighbours each remaining member has inside the clique once v is gone. With
    // neighbours a, b and c it starts at 2; if c has just a and b, c goes too and r drops to 1.
    int r = static_cast<int>(scratch_.size()) - 1;
    EliminateNode(v);
    bool complete = true;
    for (size_t i = scratch_.size(); i-- > 0;) {
        int u = scratch_[i];
        if (!clique->AddMember(u)) {
            complete = false;
            break;
        }
        if (static_cast<int>(nodes_[static_cast<size_t>(u)].neighbours.size()) == r) {
            // u has no neighbour outside the clique: it goes with v.
            EliminateNode(u);
            --r;
        } else {
            clique->AddSeparatorMember(u);
        }
    }
    cliques_.push_back(clique);
    total_ += weight;
    return complete;
}

// Passes repeat until one records nothing, since an elimination can make a node already passed
// over simplicial. False means a limit was hit, not that no simplicial node was found.
bool EliminationGraph::EliminateSimplicial() {
    bool recorded = true;
    while (recorded && n_ > 0) {
        recorded = false;
        for (int v = 0; v < n_; ++v) {
            if (nodes_[static_cast<size_t>(v)].eliminated || !IsSimplicial(v)) continue;
            uint32_t weight = CliqueWeight(v);
            if (weight == 0 || !RecordClique(v, weight) || OverBudget()) return false;
            recorded = true;
        }
    }
    return true;
}

bool EliminationGraph::EliminateAll() {
    if (eliminatedCount_ == n_) return true;
    for (;;) {
        if (!EliminateSimplicial()) return false;
        if (eliminatedCount_ == n_) return !OverBudget();
        int best = -1;
        uint32_t bestWeight = 0;
        for (int v = 0; v < n_; ++v) {
            if (nodes_[static_cast<size_t>(v)].eliminated) continue;
            uint32_t w = CliqueWeight(v);
            // The strict comparison gives ties to the lowest position; weight 0 marks a table too
            // large to choose.
            if (w != 0 && (best < 0 || w < bestWeight)) {
                best = v;
                bestWeight = w;
            }
        }
        // Every remaining node would need a table past the cell limit.
        if (best < 0) return false;
        AddFillIn(best);
        if (!RecordClique(best, bestWeight) || OverBudget()) return false;
        if (eliminatedCount_ == n_) return true;
    }
}

void EliminationGraph::LinkCliques() {
    int k = static_cast<int>(cliques_.size());
    if (k == 0) return;
    // The cliques that hold each position, in recording order: a parent holds the whole
    // separator, so it is among the cliques of any one separator member.
    std::vector<std::vector<int>> holding(static_cast<size_t>(n_));
    for (int c = 0; c < k; ++c) {
        const JoinClique* clique = cliques_[static_cast<size_t>(c)];
        for (int m = 0; m < clique->MemberCount(); ++m)
            holding[static_cast<size_t>(clique->Members()[m])].push_back(c);
    }
    for (int i = 0; i + 1 < k; ++i) {
        JoinClique* clique = cliques_[static_cast<size_t>(i)];
        int parent = i + 1;
        // An empty separator links to the next clique, which joins separate parts of the graph
        // into one tree.
        if (clique->SeparatorCount() > 0) {
            parent = -1;
            const std::vector<int>& list =
                holding[static_cast<size_t>(clique->Separator()[0])];
            // The list ascends, so the search starts at the first clique after i: for i = 2 and a
            // list of 0, 2, 5 it tests 5. Parents thus always come later than their children.
            for (auto it = std::upper_bound(list.begin(), list.end(), i); it != list.end(); ++it)
                if (cliques_[static_cast<size_t>(*it)]->ContainsAll(clique->Separator(),
                                                                    clique->SeparatorCount())) {
                    parent = *it;
                    break;
                }
            // Cannot happen after an elimination: the separator stays a clique until its
            // first member goes, and that step's clique holds it all.
            if (parent < 0) parent = k - 1;
        }
        clique->SetParent(cliques_[static_cast<size_t>(parent)]);
        clique->SortLists();
    }
    // The root has no parent and is not reached by the loop, so its lists are sorted here.
    cliques_[static_cast<size_t>(k - 1)]->SortLists();
}

}  // namespace vorne
