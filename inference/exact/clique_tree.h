// The clique tree of Bayesian-network code 10, a second exact method beside the join tree:
// per relevance component, cliques by minimum-fill elimination, a maximum spanning tree of
// separators (most shared members first), a breadth-first order, every record's table
// multiplied into one clique, one collect and one distribute wave, and each node's
// normalised marginal read from the smallest table that holds it. A component whose tables
// would pass kCliqueTreeBudget cells, or one clique kMaxCliqueCells, is refused before any
// table exists.
#pragma once

#include <cstdint>
#include <vector>

#include "inference/exact/adjacency_index.h"

class KVR_network;
class RelevanceComponent;
class RelevanceView;

namespace vorne {

// One node's entry in the minimum-fill order: the pairs of its current neighbours that are
// not adjacent (kNoNeighbours for a node without any) and the cells of the clique that its
// elimination would make.
struct FillInRecord {
    static constexpr int kNoNeighbours = 0x7fffffff;
    int node = 0;
    int heapPosition = 0;
    int fill = 0;
    uint64_t tableSize = 0;
};

struct TreeClique {
    std::vector<int> members;       // ascending, later the parent separator's members last
    std::vector<int> tableMembers;  // the members without evidence, in member order
    std::vector<int> sizes;         // outcome counts of tableMembers
    uint64_t fullSize = 1;          // cells over every member, evidence included
    int tableSize = 1;              // cells of the table (members without evidence)
    std::vector<double> table;      // last table member fastest
    std::vector<int> separators;    // indices of the separators that touch it
    int parentSeparator = -1;
    int index = 0;
    bool placed = false;
};

struct TreeSeparator {
    std::vector<int> members;       // shared members, ascending
    std::vector<int> tableMembers;  // without evidence
    uint64_t key = 0;               // the two cliques' summed sizes while the tree is built
    uint64_t fullSize = 1;
    int tableSize = 1;
    std::vector<double> table;
    // For each cell of the parent's table in order, the separator moves by these strides:
    // one per parent table member, 0 for a member outside the separator.
    std::vector<int> parentStrides;
    int parent = -1;
    int child = -1;
};

class CliqueTreeEngine {
  public:
    explicit CliqueTreeEngine(RelevanceComponent* component);
    CliqueTreeEngine(const CliqueTreeEngine&) = delete;
    CliqueTreeEngine& operator=(const CliqueTreeEngine&) = delete;

    // Cliques, spanning tree, families, order and tables: 0, or -42 with no table made when
    // the component passes the budget.
    int Build();
    void Propagate();
    // The cells of every clique and separator table.
    long long GetResult() const;
    // The cells of the cliques as the elimination made them, evidence counted.
    uint64_t TotalCliqueCells() const { return cliqueCells_; }
    int CliqueCount() const { return static_cast<int>(cliques_.size()); }
    const std::vector<TreeClique>& Cliques() const { return cliques_; }
    const std::vector<TreeSeparator>& Separators() const { return separators_; }

  private:
    int BuildCliques();
    void Join(int a, int b);
    void ComputeFill(FillInRecord& r);
    bool Before(int a, int b) const;
    void HeapUp(int i);
    void HeapDown(int i);
    void BuildSpanningTree();
    void AssignFamilies();
    void OrderTree();
    void InitPotentials();
    void AbsorbConditional(TreeClique& c, int v);
    void Collect(TreeSeparator& s);
    void Distribute(TreeSeparator& s);
    void ComputeMarginals();

    RelevanceComponent* component_;
    int n_ = 0;
    std::vector<int> outcomes_;
    std::vector<int> evidence_;
    std::vector<std::vector<int>> parents_;
    AdjacencyIndex adjacency_;
    std::vector<std::vector<int>> neighbours_;
    std::vector<FillInRecord> fill_;
    std::vector<int> heap_;
    std::vector<TreeClique> cliques_;
    std::vector<TreeSeparator> separators_;
    std::vector<int> cliqueOrder_;     // clique indices in tree order
    std::vector<int> separatorOrder_;  // separator indices in tree order
    std::vector<int> familyHome_;
    uint64_t cliqueCells_ = 0;
    std::vector<double> fresh_;  // a separator's new message, kept for every pass
};

// Code 10: 0, or -42 when a component is refused (the values of earlier components stay),
// or the status of a decomposition that could not be made.
int RelevanceSubnetworkUpdate(KVR_network& network);
// One component: the cells of its tables, or -42 when it is refused.
long long RunCliqueTreeEngine(RelevanceComponent* component);

}  // namespace vorne
