// EliminationGraph: the triangulation of one relevance component into the cliques of a join
// tree. It moralises the component's graph, eliminates simplicial nodes first and otherwise
// the node whose clique table would be smallest, records one clique per step (taking along
// the neighbours that fall wholly inside it) and links each clique to a later one that holds
// its separator. It refuses when a clique would pass kMaxCliqueCells cells or
// kMaxCliqueMembers members, or the clique tables together the budget: that refusal is what
// the exact drivers react to.
#pragma once

#include <cstdint>
#include <vector>

#include "inference/exact/adjacency_index.h"

class RelevanceView;

namespace vorne {

class JoinClique;
class JoinTreeStore;

class EliminationGraph {
  public:
    EliminationGraph(RelevanceView& view, JoinTreeStore& store, std::vector<JoinClique*>& cliques);

    // budget: the largest sum of clique table cells, 0 for kDefaultJoinTreeBudget. True when
    // every node was eliminated within the limits; the clique list then holds the cliques in
    // recording order, linked into a tree whose root is the last.
    bool Triangulate(uint32_t budget);

    uint64_t TotalWeight() const { return total_; }
    const std::vector<int>& EliminationOrder() const { return order_; }

  private:
    struct Node {
        uint32_t weight = 0;  // cached clique weight; 0: unknown or too large
        uint32_t states = 1;  // 1 for a node with evidence
        bool eliminated = false;
        bool checked = false;  // known not to be simplicial since its neighbourhood last changed
        std::vector<int> neighbours;
    };

    void BuildNeighbourhoods();
    void Join(int a, int b);
    uint32_t CliqueWeight(int v);
    bool IsSimplicial(int v);
    void AddFillIn(int v);
    void EliminateNode(int v);
    bool RecordClique(int v, uint32_t weight);
    bool EliminateSimplicial();
    bool EliminateAll();
    void LinkCliques();
    bool OverBudget() const { return total_ > budget_; }

    RelevanceView& view_;
    JoinTreeStore& store_;
    std::vector<JoinClique*>& cliques_;
    uint64_t total_ = 0;
    uint64_t budget_ = 0;
    int n_ = 0;
    int eliminatedCount_ = 0;
    std::vector<Node> nodes_;
    AdjacencyIndex adjacency_;
    std::vector<int> order_;
    std::vector<int> scratch_;
};

}  // namespace vorne
