/*
 * Computes the marginals of one relevance component by passing messages in a join tree. Run takes
 * the cliques from the triangulation, gives each family to one clique, multiplies the family
 * tables in, sends messages up and then down the tree, and reads marginals from the finished
 * tables. The steps share cliques_ and the per-position arrays and depend on their order. Observed
 * members stay in a clique's member list but get no table dimension. Tables are released on both
 * ways out of Run.
 */
#include "inference/exact/join_tree.h"

#include <algorithm>

#include "core/tables/dmatrix.h"
#include "inference/exact/strided_walk.h"
#include "inference/exact/triangulation.h"
#include "inference/relevance/relevance_view.h"

namespace vorne {

// ---- JoinClique ----

JoinClique::JoinClique(uint32_t weight, int eliminated)
    : eliminated_(eliminated), weight_(weight) {
    members_[memberCount_++] = eliminated;
}

bool JoinClique::AddMember(int v) {
    if (memberCount_ >= kMaxMembers) return false;
    members_[memberCount_++] = v;
    return true;
}

bool JoinClique::AddSeparatorMember(int v) {
    if (separatorCount_ >= kMaxMembers) return false;
    separator_[separatorCount_++] = v;
    return true;
}

bool JoinClique::Contains(int v) const {
    for (int i = 0; i < memberCount_; ++i)
        if (members_[i] == v) return true;
    return false;
}

bool JoinClique::ContainsAll(const int* list, int count) const {
    if (count > memberCount_) return false;
    for (int i = 0; i < count; ++i)
        if (!Contains(list[i])) return false;
    return true;
}

// Keeps both directions of the link in step: the clique leaves its old parent's child list before
// it joins the new one, so it stands in at most one list. Null detaches it.
void JoinClique::SetParent(JoinClique* parent) {
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
}

void JoinClique::SortLists() {
    std::sort(members_, members_ + memberCount_);
    std::sort(separator_, separator_ + separatorCount_);
}

// ---- JoinTreeStore ----

JoinClique* JoinTreeStore::NewClique(uint32_t weight, int eliminated) {
    cliques_.emplace_back(weight, eliminated);
    return &cliques_.back();
}

void JoinTreeStore::Free() {
    cliques_.clear();
}

// ---- JoinTreeEngine ----

JoinTreeEngine::JoinTreeEngine(RelevanceView& view)
    : view_(view), n_(view.GetNumberOfNodes()) {}

bool JoinTreeEngine::Run(std::vector<unsigned char>* pending, unsigned budget) {
    EliminationGraph graph(view_, store_, cliques_);
    if (!graph.Triangulate(budget)) {
        ReleaseTables();
        return false;
    }
    outcomes_.resize(static_cast<size_t>(n_));
    evidence_.resize(static_cast<size_t>(n_));
    parents_.resize(static_cast<size_t>(n_));
    for (int v = 0; v < n_; ++v) {
        outcomes_[static_cast<size_t>(v)] = view_.GetNumberOfOutcomes(v);
        evidence_[static_cast<size_t>(v)] = view_.GetEvidence(v);
        view_.GetParents(v, parents_[static_cast<size_t>(v)]);
    }
    AssignFamilies();
    InitPotentials();
    OrderTree();
    Collect();
    Distribute();
    ComputeMarginals(pending);
    ReleaseTables();
    return true;
}

void JoinTreeEngine::AssignFamilies() {
    if (cliques_.empty()) return;
    // The last clique becomes the root and must be read before the sort moves it.
    root_ = cliques_.back();
    // Lightest cliques come first, so both the family search and ComputeMarginals stop at the
    // cheapest clique that fits. With weights 24, 6 and 12 and a family held by the first and
    // third, the sorted order is 6, 12, 24 and the family goes to 12.
    std::stable_sort(cliques_.begin(), cliques_.end(), [](const JoinClique* a, const JoinClique* b) {
        if (a->weight_ != b->weight_) return a->weight_ < b->weight_;
        return a->memberCount_ < b->memberCount_;
    });
    // The cliques that hold each position, in the sorted order.
    std::vector<std::vector<JoinClique*>> holding(static_cast<size_t>(n_));
    for (JoinClique* c : cliques_)
        for (int m = 0; m < c->memberCount_; ++m)
            holding[static_cast<size_t>(c->members_[m])].push_back(c);
    for (int v = 0; v < n_; ++v) {
        const std::vector<int>& parents = parents_[static_cast<size_t>(v)];
        bool inside = std::all_of(parents.begin(), parents.end(), [this](int p) {
            return p >= 0 && p < n_;
        });
        if (!inside) continue;
        for (JoinClique* c : holding[static_cast<size_t>(v)]) {
            if (!c->ContainsAll(parents.data(), static_cast<int>(parents.size()))) continue;
            // At most one clique takes the family; a second would multiply the same table in
            // twice.
            c->family_.push_back(v);
            break;
        }
    }
}

void JoinTreeEngine::InitPotentials() {
    int sizes[JoinClique::kMaxMembers];
    for (JoinClique* c : cliques_) {
        c->separatorTableCount_ = 0;
        if (c->parent_) {
            for (int i = 0; i < c->separatorCount_; ++i) {
                int v = c->separator_[i];
                if (evidence_[static_cast<size_t>(v)] >= 0) continue;
                sizes[c->separatorTableCount_] = outcomes_[static_cast<size_t>(v)];
                c->separatorTableMembers_[c->separatorTableCount_++] = v;
            }
            c->separatorTable_.SetDimensions(sizes, c->separatorTableCount_);
            // Same shape as separatorTable_, because Distribute swaps the two.
            c->oldSeparator_.SetDimensions(sizes, c->separatorTableCount_);
        }
        InitCliqueTable(*c);
    }
    // This is a second pass because PrepareWalkers reads the parent's dimensions, and the parent
    // may come later in cliques_.
    for (JoinClique* c : cliques_) PrepareWalkers(*c);
}

void JoinTreeEngine::InitCliqueTable(JoinClique& c) {
    int sizes[JoinClique::kMaxMembers];
    c.tableCount_ = 0;
    for (int i = 0; i < c.memberCount_; ++i) {
        int v = c.members_[i];
        if (evidence_[static_cast<size_t>(v)] >= 0) continue;
        sizes[c.tableCount_] = outcomes_[static_cast<size_t>(v)];
        c.tableMembers_[c.tableCount_++] = v;
    }
    c.table_.SetDimensions(sizes, c.tableCount_);
    // Without a family the cells hold nothing usable yet, and a false tableSet_ tells Collect to
    // copy the first message in or to fill with ones. The first family overwrites the cells and
    // later ones multiply, so three families make one copy and two products.
    c.tableSet_ = !c.family_.empty();
    for (size_t f = 0; f < c.family_.size(); ++f) MultiplyFamilyInto(c, c.family_[f], f == 0);
}

void JoinTreeEngine::MultiplyFamilyInto(JoinClique& c, int v, bool copy) {
    const KVR_Dmatrix* potential = view_.GetPotential(v);
    double* cell = c.table_.Data();
    if (!potential || potential->GetNumberOfItems() == 0) {
        // A family without a potential is a factor of one. As the first family it must still give
        // the cells a value, or the next one would multiply into unset cells.
        if (copy) c.table_.Fill(1.0);
        return;
    }
    int step[JoinClique::kMaxMembers];
    int dims = c.tableCount_;
    int offset = FamilyStrides(parents_[static_cast<size_t>(v)], v, c.tableMembers_, dims,
                               outcomes_, evidence_, step);
    const int* extent = c.table_.Dimensions();
    const double* from = potential->GetItems().Items();
    if (copy)
        WalkStrided(extent, step, dims, offset, [cell, from](int i, int k) { cell[i] = from[k]; });
    else
        WalkStrided(extent, step, dims, offset, [cell, from](int i, int k) { cell[i] *= from[k]; });
}

void JoinTreeEngine::PrepareWalkers(JoinClique& c) {
    // A count of 0 stands for no walker, so the early return below makes Collect and Distribute
    // skip this clique's link.
    c.toSeparator_.count = 0;
    c.parentToSeparator_.count = 0;
    // A separator of one cell could only carry a constant factor: it passes nothing.
    if (!c.parent_ || c.separatorTableCount_ == 0 || c.separatorTable_.Size() < 2) return;
    PotentialTable::BuildWalker(c.table_.Dimensions(), c.tableMembers_, c.tableCount_,
                                c.separatorTableMembers_, c.separatorTableCount_, c.toSeparator_);
    const JoinClique& p = *c.parent_;
    PotentialTable::BuildWalker(p.table_.Dimensions(), p.tableMembers_, p.tableCount_,
                                c.separatorTableMembers_, c.separatorTableCount_,
                                c.parentToSeparator_);
}

void JoinTreeEngine::OrderTree() {
    // Depth first from the root with an explicit stack: a chain of cliques is as deep as the
    // model file makes it.
    preorder_.clear();
    postorder_.clear();
    if (!root_) return;
    struct Frame {
        JoinClique* clique;
        size_t next;
    };
    std::vector<Frame> stack{{root_, 0}};
    preorder_.push_back(root_);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.clique->children_.size()) {
            JoinClique* child = f.clique->children_[f.next++];
            preorder_.push_back(child);
            stack.push_back({child, 0});  // f is not used after this
            continue;
        }
        // A clique is finished once all its children are: root R with children A and B, and C
        // under A, gives preorder R, A, C, B and postorder C, A, B, R.
        postorder_.push_back(f.clique);
        stack.pop_back();
    }
}

void JoinTreeEngine::Collect() {
    // Children come before their parent, so a clique's table already holds every message from
    // below when it sends its own.
    for (JoinClique* c : postorder_) {
        // A table never set stands for all ones.
        if (!c->tableSet_) {
            c->table_.Fill(1.0);
            c->tableSet_ = true;
        }
        if (!c->toSeparator_.Exists()) continue;
        c->table_.MarginalizeThroughWalker(c->toSeparator_, c->separatorTable_);
        // Scaled to sum 1, so that a long chain of small likelihoods cannot underflow; the
        // marginals are normalised at the end and do not change.
        c->separatorTable_.Normalize();
        JoinClique& p = *c->parent_;
        if (p.tableSet_) {
            p.table_.MultiplyThroughWalker(c->parentToSeparator_, c->separatorTable_);
        } else {
            p.table_.CopyThroughWalker(c->parentToSeparator_, c->separatorTable_);
            p.tableSet_ = true;
        }
    }
}

void JoinTreeEngine::Distribute() {
    for (JoinClique* c : preorder_) {
        if (!c->parentToSeparator_.Exists()) continue;
        // The old message is kept in oldSeparator_, the new one computed into separator_.
        c->separatorTable_.Swap(c->oldSeparator_);
        c->parent_->table_.MarginalizeThroughWalker(c->parentToSeparator_, c->separatorTable_);
        c->separatorTable_.Normalize();
        // The parent's table already contains the message this clique sent in Collect, so the new
        // message is divided by the old one to keep it from counting twice. Old 0.25, 0.75 and new
        // 0.5, 0.5 scale the matching cells by 2 and 2/3.
        c->table_.DivideThroughWalker(c->toSeparator_, c->separatorTable_, c->oldSeparator_);
    }
}

void JoinTreeEngine::ComputeMarginals(std::vector<unsigned char>* pending) {
    std::vector<unsigned char> done(static_cast<size_t>(n_), 0);
    int count = 0;
    std::vector<double> sums;
    for (JoinClique* c : cliques_) {
        for (int d = 0; d < c->tableCount_ && count < n_; ++d) {
            int v = c->tableMembers_[d];
            if (done[static_cast<size_t>(v)]) continue;
            done[static_cast<size_t>(v)] = 1;
            ++count;
            bool wasPending = false;
            int h = view_.GetNodeHandle(v);
            // A node pending in the mask is computed even when it is not a target of this run,
            // which spares the caller a later run. Its byte is cleared before the total is tested,
            // so a node without a positive total is not tried again.
            if (pending && h >= 0 && static_cast<size_t>(h) < pending->size() &&
                (*pending)[static_cast<size_t>(h)]) {
                (*pending)[static_cast<size_t>(h)] = 0;
                wasPending = true;
            }
            if (!wasPending && !view_.IsTarget(v)) continue;
            // Sum the table onto dimension d: blocks of inner cells, n of them, outer times.
            int inner = 1;
            // The first table member varies fastest. With dimensions 2, 3, 4 and d = 1, inner is
            // 2, states is 3 and outer is 24 / 6 = 4, so each of the three sums takes 8 cells.
            for (int k = 0; k < d; ++k) inner *= c->table_.Dimensions()[k];
            int states = c->table_.Dimensions()[d];
            int outer = c->table_.Size() / (inner * states);
            double total = SumOntoDimension(c->table_.Data(), outer, states, inner, sums);
            if (!(total > 0.0)) continue;  // evidence of probability 0: nothing is written
            double* items = view_.PrepareValueItems(v);
            if (!items) continue;
            for (int x = 0; x < states; ++x) items[x] = sums[static_cast<size_t>(x)] / total;
            view_.MarkValueValid(v);
        }
    }
}

void JoinTreeEngine::ReleaseTables() {
    for (JoinClique* c : cliques_) {
        c->table_.Release();
        c->separatorTable_.Release();
        c->oldSeparator_.Release();
        // Swapping with an empty vector gives the memory back, which clear would not. The child
        // links are gone afterwards, so the tree cannot be walked again.
        std::vector<JoinClique*>().swap(c->children_);
    }
}

}  // namespace vorne
