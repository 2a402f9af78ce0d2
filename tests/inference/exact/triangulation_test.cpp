// The triangulation on small components: cliques of a tree, the budget edge, the member
// limit, and the table walkers against plain index arithmetic.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "inference/exact/join_tree.h"
#include "inference/exact/triangulation.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_view.h"
#include "vorne.h"

namespace vorne_test {
namespace {

// Runs the elimination-graph triangulation on small components and checks the cliques and the
// total weight it reports. A component comes either from HandComponent or from RelevanceDecompose
// on a real network; a RelevanceView wraps it, and the EliminationGraph built on that view fills a
// clique list alongside a JoinTreeStore. Triangulate packs that sequence for tests that need only
// the outcome, while the tree test keeps the graph to look into the cliques. The walker test at
// the end needs no component and compares table operations with indices computed by hand.
struct Triangulated {
    bool ok;
    uint64_t total;
    int cliques;
};

// The store and the clique list end with this call, so the result carries plain numbers and no
// clique pointers. The weight and the clique count are read after the run because the run produces
// them.
Triangulated Triangulate(RelevanceComponent* component, uint32_t budget) {
    RelevanceView view(component);
    vorne::JoinTreeStore store;
    std::vector<vorne::JoinClique*> cliques;
    vorne::EliminationGraph graph(view, store, cliques);
    bool ok = graph.Triangulate(budget);
    return {ok, graph.TotalWeight(), static_cast<int>(cliques.size())};
}

// A component built by hand from records without nodes: their outcome counts are the sizes
// of their one-dimensional tables (only the triangulation reads them), and evidence makes a
// record count one cell.
class HandComponent {
  public:
    explicit HandComponent(int room) : block_(std::make_shared<vorne::RelevanceRecordBlock>()) {
        // Add hands out addresses of records inside the block, and parents, children and the
        // component keep them. The block must therefore not reallocate, so room has to cover all
        // later calls of Add.
        block_->reserve(static_cast<size_t>(room));
        component_.reset(new RelevanceComponent(&net_, block_, room));
    }
    // An evidence of -1 leaves the record unobserved; 0 or more is the observed outcome. Parents
    // must have been added earlier, since each link is entered on both sides: in the new record's
    // parents and in the parent's children.
    RelevanceNode* Add(int outcomes, int evidence, const std::vector<RelevanceNode*>& parents) {
        std::unique_ptr<KVR_Dmatrix> table(new KVR_Dmatrix());
        table->Setup(&outcomes, 1);
        block_->emplace_back(evidence, std::move(table));
        RelevanceNode* r = &block_->back();
        for (RelevanceNode* p : parents) {
            r->parents.Add(p);
            p->children.Add(r);
        }
        component_->Add(r);
        return r;
    }
    RelevanceComponent* Get() { return component_.get(); }

  private:
    // The component is built from the network and the block, so it is declared last and destroyed
    // first.
    KVR_network net_;
    std::shared_ptr<vorne::RelevanceRecordBlock> block_;
    std::unique_ptr<RelevanceComponent> component_;
};

TEST(Triangulation, BudgetHoldsToTheLastCell) {
    // A node of k outcomes with an observed child: one clique of k cells.
    struct Case {
        // The budget is inclusive: 65536 cells fit a budget of 65536 and 65537 do not. A budget of
        // 0 means no limit, so the same 65537 cells pass.
        int outcomes;
        uint32_t budget;
        bool ok;
    } cases[] = {{65536, 65536, true}, {65537, 65536, false}, {65537, 0, true},
                 {65537, 65537, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.outcomes);
        HandComponent hand(2);
        RelevanceNode* a = hand.Add(k.outcomes, -1, {});
        hand.Add(2, 1, {a});
        Triangulated t = Triangulate(hand.Get(), k.budget);
        EXPECT_EQ(k.ok, t.ok);
        // The total is checked for the refused case too: it is then 65537 * 1, the weight that
        // broke the budget.
        EXPECT_EQ(static_cast<uint64_t>(k.outcomes), t.total) << "the evidence counts 1";
    }
}

TEST(Triangulation, ATreeNeedsNoFillInAndFewerCliquesThanNodes) {
    KVR_network net;
    std::vector<int> chain;
    for (int i = 0; i < 4; ++i) chain.push_back(net.AddNode(kTypeCpt, nullptr));
    for (int i = 0; i + 1 < 4; ++i) ASSERT_EQ(0, net.AddArc(chain[static_cast<size_t>(i)], chain[static_cast<size_t>(i) + 1]));
    std::unique_ptr<RelevanceComponentList> components = RelevanceDecompose(net, true, true);
    ASSERT_TRUE(components);
    RelevanceView view(components->Get(0));
    vorne::JoinTreeStore store;
    std::vector<vorne::JoinClique*> cliques;
    vorne::EliminationGraph graph(view, store, cliques);
    // The same graph is triangulated twice, without a limit and with a wide one, and must give the
    // same cliques. The list is not cleared here, so a count of 3 in the second round also shows
    // that the run starts it afresh.
    for (uint32_t budget : {0u, 268435456u}) {
        ASSERT_TRUE(graph.Triangulate(budget));
        EXPECT_EQ(3u, cliques.size()) << "the last node goes with the clique before it";
        // Three cliques of two neighbouring nodes with two outcomes each: 3 * (2 * 2) = 12.
        EXPECT_EQ(12u, graph.TotalWeight());
        for (const vorne::JoinClique* c : cliques) EXPECT_EQ(2, c->MemberCount());
        // The last clique is the root. Each other clique must find its whole separator among its
        // parent's members, or messages between the two would have no common table.
        EXPECT_EQ(nullptr, cliques.back()->Parent());
        for (size_t i = 0; i + 1 < cliques.size(); ++i) {
            const vorne::JoinClique* c = cliques[i];
            ASSERT_NE(nullptr, c->Parent());
            EXPECT_TRUE(c->Parent()->ContainsAll(c->Separator(), c->SeparatorCount()));
        }
        // The cliques are released before the next round, so none of the pointers may be used
        // after this.
        store.Free();
    }
}

// Observed parents count one cell each, so only the member limit can refuse the family.
TEST(Triangulation, AThirtyFirstMemberIsRefusedWhateverTheBudget) {
    // With the child, 29 parents make 30 members, which is accepted, and 30 make 31. The weight is
    // 2 in both cases, as the observed parents count 1 each.
    for (int parents : {29, 30}) {
        SCOPED_TRACE(parents);
        HandComponent hand(parents + 1);
        std::vector<RelevanceNode*> observed;
        for (int i = 0; i < parents; ++i) observed.push_back(hand.Add(2, 0, {}));
        hand.Add(2, -1, observed);
        EXPECT_EQ(parents == 29, Triangulate(hand.Get(), 0xffffffffu).ok);
    }
}

// ---- walkers ----

TEST(PotentialTableWalkers, MarginalizeAndMultiplyAsIndexArithmeticSays) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        int count = 1 + static_cast<int>(random() % 6);
        std::vector<int> vars, sizes, small;
        for (int k = 0; k < count; ++k) {
            // Steps of 3 plus an offset of 0 to 2 keep the variables strictly ascending, with gaps
            // between them.
            vars.push_back(3 * k + static_cast<int>(random() % 3));
            sizes.push_back(1 + static_cast<int>(random() % 3));
            // The subset may stay empty; the small table then has no dimensions and the whole
            // large table sums into one cell.
            if (random() % 2) small.push_back(k);
        }
        std::vector<int> smallVars, smallSizes;
        for (int k : small) {
            smallVars.push_back(vars[static_cast<size_t>(k)]);
            smallSizes.push_back(sizes[static_cast<size_t>(k)]);
        }
        vorne::PotentialTable large, part;
        ASSERT_EQ(0, large.SetDimensions(sizes.data(), count));
        ASSERT_EQ(0, part.SetDimensions(smallSizes.data(), static_cast<int>(smallSizes.size())));
        // Whole numbers keep sums and products exact in a double, so the checks below can compare
        // with EXPECT_EQ. At most 3^6 = 729 cells occur.
        for (int i = 0; i < large.Size(); ++i) large.Data()[i] = 1.0 + i;
        for (int i = 0; i < part.Size(); ++i) part.Data()[i] = 2.0 + i;
        // The small cell of each large cell, first dimension fastest in both.
        std::vector<int> expectedIndex(static_cast<size_t>(large.Size()));
        for (int i = 0; i < large.Size(); ++i) {
            // Peels off one coordinate per dimension and adds up only those the small table has.
            // With sizes {2, 3} and the second dimension kept, cell 5 has coordinates 1 and 2, so
            // its small index is 2.
            int rest = i, index = 0, stride = 1;
            size_t s = 0;
            for (int k = 0; k < count; ++k) {
                int x = rest % sizes[static_cast<size_t>(k)];
                rest /= sizes[static_cast<size_t>(k)];
                if (s < small.size() && small[s] == k) {
                    index += x * stride;
                    stride *= sizes[static_cast<size_t>(k)];
                    ++s;
                }
            }
            expectedIndex[static_cast<size_t>(i)] = index;
        }
        vorne::Walker walker;
        vorne::PotentialTable::BuildWalker(sizes.data(), vars.data(), count, smallVars.data(),
                                           static_cast<int>(smallVars.size()), walker);
        vorne::PotentialTable sum;
        ASSERT_EQ(0, sum.SetDimensions(smallSizes.data(), static_cast<int>(smallSizes.size())));
        // Summing comes first because the multiplication below overwrites the large table in
        // place. One walker serves both directions.
        large.MarginalizeThroughWalker(walker, sum);
        std::vector<double> expectedSum(static_cast<size_t>(part.Size()), 0.0);
        for (int i = 0; i < large.Size(); ++i)
            expectedSum[static_cast<size_t>(expectedIndex[static_cast<size_t>(i)])] += 1.0 + i;
        for (int s = 0; s < part.Size(); ++s) EXPECT_EQ(expectedSum[static_cast<size_t>(s)], sum.Data()[s]);
        large.MultiplyThroughWalker(walker, part);
        for (int i = 0; i < large.Size(); ++i)
            EXPECT_EQ((1.0 + i) * (2.0 + expectedIndex[static_cast<size_t>(i)]), large.Data()[i]);
    }
}

}  // namespace
}  // namespace vorne_test
