// The join tree of one relevance component: JoinClique (one clique the triangulation
// recorded, with its tables and the walkers to its parent), JoinTreeStore (the room for a
// component's cliques) and JoinTreeEngine, which assigns every record's table to a clique,
// enters evidence by slicing, passes one collect and one distribute wave of separator
// messages and writes the normalised marginals it is asked for into the node values.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/base/limits.h"
#include "inference/exact/potential_table.h"

class RelevanceView;

namespace vorne {

class JoinClique {
  public:
    static constexpr int kMaxMembers = kMaxCliqueMembers;

    // The eliminated node becomes the first member.
    JoinClique(uint32_t weight, int eliminated);
    JoinClique(const JoinClique&) = delete;
    JoinClique& operator=(const JoinClique&) = delete;

    // False once the clique is full.
    bool AddMember(int v);
    bool AddSeparatorMember(int v);
    bool Contains(int v) const;
    // Every position of the list is a member; false at once for a list longer than the
    // members.
    bool ContainsAll(const int* list, int count) const;
    // Leaves the old parent's children and joins the new parent's.
    void SetParent(JoinClique* parent);
    // Members and separator in ascending position order.
    void SortLists();

    int MemberCount() const { return memberCount_; }
    const int* Members() const { return members_; }
    int SeparatorCount() const { return separatorCount_; }
    const int* Separator() const { return separator_; }
    int Eliminated() const { return eliminated_; }
    uint32_t Weight() const { return weight_; }
    JoinClique* Parent() const { return parent_; }
    const std::vector<JoinClique*>& Children() const { return children_; }

  private:
    friend class JoinTreeEngine;

    int eliminated_;
    uint32_t weight_;
    int memberCount_ = 0;
    int members_[kMaxMembers];
    int separatorCount_ = 0;
    int separator_[kMaxMembers];
    JoinClique* parent_ = nullptr;
    std::vector<JoinClique*> children_;
    std::vector<int> family_;

    // The members and separator members without evidence: the dimensions of the tables.
    int tableCount_ = 0;
    int tableMembers_[kMaxMembers];
    int separatorTableCount_ = 0;
    int separatorTableMembers_[kMaxMembers];
    PotentialTable table_;
    PotentialTable separatorTable_;
    PotentialTable oldSeparator_;
    Walker toSeparator_;
    Walker parentToSeparator_;
    bool tableSet_ = false;
};

// Room for the cliques of a component of n positions, which has at most n of them; the
// records never move, so the clique list and the tree point into it.
class JoinTreeStore {
  public:
    JoinClique* NewClique(uint32_t weight, int eliminated);
    int Count() const { return static_cast<int>(cliques_.size()); }
    void Free();

  private:
    std::deque<JoinClique> cliques_;
};

class JoinTreeEngine {
  public:
    explicit JoinTreeEngine(RelevanceView& view);
    JoinTreeEngine(const JoinTreeEngine&) = delete;
    JoinTreeEngine& operator=(const JoinTreeEngine&) = delete;

    // pending (by network handle) may be null. False, with no value written, when the
    // triangulation refuses within budget (0: the default).
    bool Run(std::vector<unsigned char>* pending, unsigned budget);

    JoinTreeStore& Store() { return store_; }
    const std::vector<JoinClique*>& Cliques() const { return cliques_; }

  private:
    void AssignFamilies();
    void InitPotentials();
    void InitCliqueTable(JoinClique& c);
    void MultiplyFamilyInto(JoinClique& c, int v, bool copy);
    void PrepareWalkers(JoinClique& c);
    void OrderTree();
    void Collect();
    void Distribute();
    void ComputeMarginals(std::vector<unsigned char>* pending);
    void ReleaseTables();

    RelevanceView& view_;
    int n_;
    JoinTreeStore store_;
    JoinClique* root_ = nullptr;
    std::vector<JoinClique*> cliques_;
    // Per position: outcome count, evidence (-1 none), parents in the component.
    std::vector<int> outcomes_;
    std::vector<int> evidence_;
    std::vector<std::vector<int>> parents_;
    // The cliques in depth-first order from the root, each after its parent.
    std::vector<JoinClique*> preorder_;
    std::vector<JoinClique*> postorder_;
};

}  // namespace vorne
