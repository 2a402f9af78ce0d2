/*
 * Copies a network into records that point at each other, shrinks that copy and groups what is
 * left into components. The constructor builds the records and checks their tables, so Status()
 * has to be read before any reduction is run. The reductions work through the parent and child
 * lists, the tables and the mark field, whose meaning changes by phase: reduction marks first,
 * then component numbers, then sort marks. Outcomes forced by evidence gather in forced_ and reach
 * the node values only in PartitionComponents, after its size check. The two sorts are static and
 * need nothing but an array of records.
 */
#include "inference/relevance/relevance_graph.h"

#include <algorithm>
#include <cstdint>

#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/values/node_value.h"
#include "definitions/ci/noisy_max.h"
#include "inference/inference_settings.h"

namespace {

// Either flag adds to evidenceCount_, but propagated evidence becomes a record's own evidence only
// when absorbEvidence is set.
constexpr int kObservedFlags = KVR_nodeValue::kEvidence | KVR_nodeValue::kPropagatedEvidence;
// Handles mapped to record positions without an allocation.
constexpr int kLocalHandleMap = 2048;

KVR_nodeDefinition* DefinitionOf(const RelevanceNode* r) {
    return r->GetNode() ? r->GetNode()->GetDefinition() : nullptr;
}

int LastDimensionSize(const KVR_Dmatrix& m) {
    int d = m.GetNumberOfDimensions();
    return d > 0 ? m.GetSizeOfDimension(d - 1) : 0;
}

}  // namespace

RelevanceGraph::RelevanceGraph(KVR_network& network, bool absorbEvidence) : network_(network) {
    allTargets_ = network.GetNumberOfTargets() == 0;
    status_ = Build(absorbEvidence);
}

bool RelevanceGraph::NoisyMaxRelevance() const {
    return vorne::ReadRelevanceSettings(network_).noisyMaxRelevance;
}

// Gives an upper bound on the records DecomposeNoisyMax adds: one per parent of each noisy-MAX
// node whose evidence is its last outcome. A node with 3 outcomes, evidence 2 and 4 parents
// reserves 4 places. Too many only wastes room, while too few would make the decomposition skip
// nodes.
int RelevanceGraph::CountAuxiliaryRecords() const {
    int count = 0;
    for (int h = network_.GetFirstNode(); h >= 0; h = network_.GetNextNode(h)) {
        KVR_node* node = network_.GetNode(h);
        KVR_nodeDefinition* definition = node->GetDefinition();
        KVR_nodeValue* value = node->GetValue();
        if (!definition || !value || definition->GetType() != kTypeNoisyMax) continue;
        int n = definition->GetNumberOfOutcomes();
        if (n > 0 && value->GetEvidence() == n - 1) count += network_.NumberOfParents(h);
    }
    return count;
}

RelevanceNode* RelevanceGraph::NewRecord(RelevanceNode&& record) {
    // The block never reallocates: records point at each other.
    if (block_->size() == block_->capacity()) return nullptr;
    block_->push_back(std::move(record));
    RelevanceNode* r = &block_->back();
    records_.AppendPointer(r);
    return r;
}

int RelevanceGraph::Build(bool absorbEvidence) {
    int last = network_.GetLastNode();
    // The largest handle is tested, not the node count, because handles index the 16-bit map below
    // and may have gaps.
    if (last > kMaxRecords) return kOutOfMemory;
    noisyMaxRelevance_ = NoisyMaxRelevance();
    // The room is settled here for good, since NewRecord refuses to go past the capacity reserved
    // from this total.
    int total = network_.GetNumberOfNodes() + (noisyMaxRelevance_ ? CountAuxiliaryRecords() : 0);
    block_ = std::make_shared<vorne::RelevanceRecordBlock>();
    block_->reserve(static_cast<size_t>(total));
    records_.Reserve(total);

    int16_t local[kLocalHandleMap];
    std::vector<int16_t> heap;
    int16_t* map = local;
    // The map needs an entry for handle 0 up to last: a last handle of 2047 still fits the local
    // array, 2048 needs the heap.
    if (last + 1 > kLocalHandleMap) {
        heap.resize(static_cast<size_t>(last) + 1);
        map = heap.data();
    }
    for (int h = network_.GetFirstNode(); h >= 0; h = network_.GetNextNode(h)) {
        KVR_node* node = network_.GetNode(h);
        KVR_nodeValue* value = node->GetValue();
        int flags = value ? value->GetValueFlags() : 0;
        int evidence = -1;
        if ((flags & KVR_nodeValue::kEvidence) ||
            ((flags & KVR_nodeValue::kPropagatedEvidence) && absorbEvidence))
            evidence = std::max(-1, value->GetEvidence());
        if (flags & kObservedFlags) ++evidenceCount_;
        KVR_nodeDefinition* definition = node->GetDefinition();
        const KVR_Dmatrix* table = definition ? definition->GetDefinitionMatrixPointer() : nullptr;
        map[h] = static_cast<int16_t>(records_.Count());
        NewRecord(RelevanceNode(node, evidence, table));
    }
    // Links wait until every node has its record, because a neighbour may come later in handle
    // order. Parents are added in the network's order, which must match the order of the table's
    // dimensions.
    for (RelevanceNode* r : records_) {
        int h = r->GetNode()->GetHandle();
        const KVR_intArray& parents = *network_.GetParents(h);
        const KVR_intArray& children = *network_.GetChildren(h);
        for (int i = 0; i < parents.NumItems(); ++i) r->parents.Add(records_[map[parents[i]]]);
        for (int i = 0; i < children.NumItems(); ++i) r->children.Add(records_[map[children[i]]]);
    }
    if (int status = CheckTableShapes()) return status;
    if (noisyMaxRelevance_) {
        // The count is taken first because the loop appends records, and the added ones have no
        // node to decompose.
        int made = records_.Count();
        for (int i = 0; i < made; ++i) DecomposeNoisyMax(records_[i]);
    }
    return kNoError;
}

// Parents with 2 and 3 outcomes and a node with 4 need a table of sizes 2, 3, 4 in that order. A
// record without a table passes, so the reductions test for a null table themselves.
int RelevanceGraph::CheckTableShapes() const {
    // Every reduction indexes a table by parent position and outcome; a table out of step
    // with the graph would have them read outside it.
    for (const RelevanceNode* r : records_) {
        const KVR_Dmatrix* table = r->GetTable();
        if (!table) continue;
        int parents = r->parents.NumItems();
        if (table->GetNumberOfDimensions() != parents + 1) return kNotConsistent;
        for (int i = 0; i < parents; ++i)
            if (table->GetSizeOfDimension(i) != r->parents[i]->GetNumberOfOutcomes())
                return kNotConsistent;
        if (LastDimensionSize(*table) != r->GetNumberOfOutcomes()) return kNotConsistent;
    }
    return kNoError;
}

bool RelevanceGraph::IsTarget(const RelevanceNode* r) const {
    // Auxiliary records are not targets even when the network has none and all nodes count as
    // targets.
    if (!r->GetNode()) return false;
    return allTargets_ || network_.IsTarget(r->GetNode()->GetHandle()) == 1;
}

void RelevanceGraph::Force(RelevanceNode* r, int outcome) {
    // Callers skip records that already have evidence, so a record enters this list at most once.
    // It stays listed even if it is later removed from records_.
    if (r->SetEvidenceOutcome(outcome) == kNoError) forced_.push_back(r);
}

// ---- noisy-MAX decomposition ----

void RelevanceGraph::DecomposeNoisyMax(RelevanceNode* r) {
    // Splits a noisy-MAX record observed at its last outcome into one two-dimensional record per
    // parent, each observed at that same outcome. The parents are then no longer joined through r,
    // so they can end up in different components. When a condition fails before the graph is
    // changed, r keeps its full table and its parents.
    KVR_nodeDefinition* definition = DefinitionOf(r);
    if (!definition || definition->GetType() != kTypeNoisyMax) return;
    auto* noisyMax = dynamic_cast<KVR_noisyMAX*>(definition);
    int n = r->GetNumberOfOutcomes();
    int parents = r->parents.NumItems();
    if (!noisyMax || n < 1 || r->GetEvidence() != n - 1 || parents < 2) return;
    KVR_Dmatrix net;
    if (noisyMax->GetNetParameters(net) != kNoError || net.GetNumberOfDimensions() != 2 ||
        net.GetSizeOfDimension(1) != n)
        return;
    int leakRow = net.GetSizeOfDimension(0) - 1;
    // Room for all the shares is checked at once, since NewRecord returns null on a full block and
    // its result is used below without a test.
    if (block_->size() + static_cast<size_t>(parents) > block_->capacity()) return;

    // Every share is made before the graph changes, so a parameter table out of step with
    // the parents leaves the record as it was.
    std::vector<std::unique_ptr<KVR_Dmatrix>> shares;
    // Built shares wait here, so an early return simply frees them.
    shares.reserve(static_cast<size_t>(parents));
    for (int i = 0; i < parents; ++i) {
        int m = r->parents[i]->GetNumberOfOutcomes();
        const KVR_intArray* strengths = noisyMax->GetParentOutcomeStrengths(i);
        int offset = noisyMax->GetParentRowOffset(i);
        if (m < 1 || !strengths || strengths->NumItems() != m || offset < 0 || offset + m > leakRow)
            return;
        int sizes[2] = {m, n};
        std::unique_ptr<KVR_Dmatrix> share(new KVR_Dmatrix());
        if (share->Setup(sizes, 2)) return;
        for (int position = 0; position < m; ++position) {
            // Strengths list the parent's outcomes in order of strength, while the share is
            // indexed by the outcome itself. With strengths 2, 0, 1 and offset 3, net row 3 goes
            // to share row 2 and net row 4 to share row 0.
            int j = (*strengths)[position];
            if (j < 0 || j >= m) return;
            // The distinguished outcome (last in the order) contributes the leak alone.
            int row = position == m - 1 ? leakRow : offset + position;
            for (int k = 0; k < n; ++k) (*share)[j * n + k] = net[row * n + k];
        }
        shares.push_back(std::move(share));
    }
    for (int i = 0; i < parents; ++i) {
        RelevanceNode* parent = r->parents[i];
        RelevanceNode* share =
            NewRecord(RelevanceNode(n - 1, std::move(shares[static_cast<size_t>(i)])));
        share->parents.Add(parent);
        // The share takes r's place in the parent's child list, so the parent's number of children
        // does not change and later tests on it still hold.
        for (int c = 0; c < parent->children.NumItems(); ++c)
            if (parent->children[c] == r) parent->children[c] = share;
        ++evidenceCount_;
    }
    // With its parents gone, r needs a table of one dimension to keep the rule of one dimension
    // per parent plus its own.
    r->parents.Flush();
    std::unique_ptr<KVR_Dmatrix> leak(new KVR_Dmatrix());
    if (leak->Setup(&n, 1) == kNoError) {
        for (int k = 0; k < n; ++k) (*leak)[k] = net[leakRow * n + k];
        r->TakeTable(std::move(leak));
    }
}

// ---- pruning and absorption ----

void RelevanceGraph::PruneBarrenNodes(RelevanceNode* start) {
    // Removing a record can leave its parents childless, so they are tried next. In a chain A to B
    // to C where only A is a target, C goes, then B, and A stays.
    std::vector<RelevanceNode*> stack{start};
    while (!stack.empty()) {
        RelevanceNode* r = stack.back();
        stack.pop_back();
        if (r->HasEvidence() || IsTarget(r)) continue;
        // A parent can be pushed more than once; the mark makes a repeated visit do nothing.
        if (r->mark == RelevanceNode::kBarren || r->children.NumItems() > 0) continue;
        r->mark = RelevanceNode::kBarren;
        for (int i = r->parents.NumItems() - 1; i >= 0; --i) {
            // The child is unlinked before its parent is pushed, so the parent's child count is up
            // to date when it is popped.
            r->parents[i]->RemoveChild(r);
            stack.push_back(r->parents[i]);
        }
        r->parents.Flush();
    }
}

void RelevanceGraph::AbsorbAllEvidence() {
    for (int i = 0; i < records_.Count(); ++i) {
        RelevanceNode* r = records_[i];
        // Records forced during an earlier call are already marked by it and are passed over here.
        if (r->HasEvidence() && r->mark == RelevanceNode::kUnmarked) AbsorbEvidence(r);
    }
}

void RelevanceGraph::AbsorbEvidence(RelevanceNode* start) {
    // One frame per record whose absorption is under way: first its children, then its
    // parents, each list as it stood when the stage began. A neighbour leaves a list only by
    // taking evidence, which the checks below skip, so the copies see what the lists would.
    struct Frame {
        RelevanceNode* record;
        int stage;
        size_t next;
        std::vector<RelevanceNode*> neighbours;
    };
    std::vector<Frame> stack;
    auto begin = [&stack](RelevanceNode* r) {
        // The mark is set as the record is pushed, which keeps AbsorbAllEvidence from starting on
        // it again.
        r->mark = RelevanceNode::kEvidenceAbsorbed;
        stack.push_back(
            Frame{r, 0, 0,
                  std::vector<RelevanceNode*>(r->children.Items(),
                                              r->children.Items() + r->children.NumItems())});
    };
    begin(start);
    while (!stack.empty()) {
        Frame& f = stack.back();
        RelevanceNode* e = f.record;
        if (f.next >= f.neighbours.size()) {
            if (f.stage == 1) {
                stack.pop_back();
                continue;
            }
            f.stage = 1;
            f.next = 0;
            f.neighbours.assign(e->parents.Items(), e->parents.Items() + e->parents.NumItems());
            continue;
        }
        // The index moves on before the neighbour is handled, because begin() may reallocate the
        // stack and leave f dangling.
        RelevanceNode* other = f.neighbours[f.next++];
        if (other->mark == RelevanceNode::kBarren || other->HasEvidence()) continue;
        if (f.stage == 0) {
            // A child certain to take one outcome given e's evidence.
            int dim = other->ParentPosition(e);
            if (dim < 0) continue;
            int outcomes = other->GetNumberOfOutcomes();
            // Looks for an outcome k with probability 1.0 in every cell where e has its evidence,
            // whatever the other parents are. If k reaches outcomes, the child is still uncertain
            // and is left alone.
            int k = 0;
            while (k < outcomes && !other->IsSliceConstant(dim, e->GetEvidence(), k, 1.0)) ++k;
            if (k == outcomes) continue;
            // The child's outcome follows from e alone, so it tells nothing about its other
            // parents and is cut from all of them. Evidence comes first because BuildPotential
            // reads it, and the one-dimensional table it makes matches the emptied parent list.
            Force(other, k);
            for (int i = 0; i < other->parents.NumItems(); ++i)
                other->parents[i]->RemoveChild(other);
            other->parents.Flush();
            other->BuildPotential();
            begin(other);  // f is not used after this
        } else {
            // A parent of which only one outcome allows e's evidence.
            int dim = e->ParentPosition(other);
            const KVR_Dmatrix* table = e->GetTable();
            if (dim < 0 || !table) continue;
            int own = table->GetNumberOfDimensions() - 1;
            int possible = 0;
            int last = -1;
            // Counts the parent outcomes with some cell other than zero at e's evidence and stops
            // at two. Cells of 0, 0.4, 0 for three outcomes leave possible at 1 and last at 1, so
            // outcome 1 is forced. If all are zero nothing is forced.
            for (int j = 0; j < other->GetNumberOfOutcomes() && possible < 2; ++j) {
                if (table->IsAllEqual(0.0, dim, j, own, e->GetEvidence()) == 0) {
                    ++possible;
                    last = j;
                }
            }
            if (possible != 1) continue;
            Force(other, last);
            other->RemoveChild(e);
            // The table is reduced before the parent leaves e's list, because the list position
            // gives the dimension to drop. The forced parent keeps its own table and parents, as
            // its outcome still says something about them.
            e->AbsorbParentEvidence(other);
            e->RemoveParent(other);
            begin(other);  // f is not used after this
        }
    }
}

// An observed parent has one known outcome, so each child can carry that slice in its own table
// and the arc can go. This is what lets parts joined only through an observed record become
// separate components.
void RelevanceGraph::CutEvidenceParents() {
    for (RelevanceNode* e : records_) {
        if (!e->HasEvidence()) continue;
        for (int i = 0; i < e->children.NumItems(); ++i) {
            RelevanceNode* child = e->children[i];
            // This must precede RemoveParent, which would lose the dimension's position. For a
            // table of sizes 2, 3, 4 and a middle parent observed at 1, the slice at 1 leaves
            // sizes 2, 4.
            child->AbsorbParentEvidence(e);
            child->RemoveParent(e);
        }
        // Emptied only after the loop, which walks this same list.
        e->children.Flush();
    }
}

void RelevanceGraph::AbsorbRoots(RelevanceNode* r) {
    // A chain of roots, each the only parent of the next, is summed in one pass down it.
    while (r && !r->HasEvidence() && !IsTarget(r) && r->mark != RelevanceNode::kAbsorbedIntoChild &&
           r->parents.NumItems() == 0 && r->children.NumItems() == 1) {
        // The root must have exactly one child: summing it into one of two children would lose the
        // dependence it creates between them.
        r->mark = RelevanceNode::kAbsorbedIntoChild;
        RelevanceNode* child = r->children[0];
        // MarginalizeParent finds the dimension by r's place in the parent list, so the arc is
        // removed afterwards.
        child->MarginalizeParent(r);
        child->RemoveParent(r);
        r->children.Flush();
        // Having lost a parent, the child may now be a root itself, and its table already holds
        // the sum over r.
        r = child;
    }
}

// ---- components ----

void RelevanceGraph::FloodFill(RelevanceNode* start, int number) {
    // Marks must be 0 for records not yet reached. A record is numbered when it is pushed, so it
    // enters the stack once, and arcs are followed both ways because either direction joins a
    // component.
    std::vector<RelevanceNode*> stack{start};
    start->mark = number;
    while (!stack.empty()) {
        RelevanceNode* r = stack.back();
        stack.pop_back();
        auto reach = [&](RelevanceNode* other) {
            if (other->mark != 0) return;
            other->mark = number;
            stack.push_back(other);
        };
        for (int i = 0; i < r->parents.NumItems(); ++i) reach(r->parents[i]);
        for (int i = 0; i < r->children.NumItems(); ++i) reach(r->children[i]);
    }
}

int RelevanceGraph::NumberComponents() {
    // Marks left by the reductions would read as component numbers: kEvidenceAbsorbed is 2, the
    // same as the second component.
    for (RelevanceNode* r : records_) r->mark = RelevanceNode::kUnmarked;
    int n = 0;
    for (RelevanceNode* r : records_)
        if (r->mark == RelevanceNode::kUnmarked && IsTarget(r)) FloodFill(r, ++n);
    // Records still at 0 are connected to no target. With A to B, C to D and only B a target, A
    // and B get number 1, C and D are dropped and 1 is returned.
    RemoveRecordsWithMark(RelevanceNode::kUnmarked);
    return n;
}

// Survivors move forward in place and keep their order. Removed records stay in the block, so
// pointers to them in forced_ remain valid, but their lists and owned tables are emptied.
void RelevanceGraph::RemoveRecordsWithMark(int mark) {
    int kept = 0;
    for (int i = 0; i < records_.Count(); ++i) {
        RelevanceNode* r = records_[i];
        if (r->mark != mark) {
            records_[kept++] = r;
            continue;
        }
        // Only survivors need unlinking, since a removed neighbour clears its own lists.
        for (int k = 0; k < r->parents.NumItems(); ++k)
            if (r->parents[k]->mark != mark) r->parents[k]->RemoveChild(r);
        for (int k = 0; k < r->children.NumItems(); ++k)
            if (r->children[k]->mark != mark) r->children[k]->RemoveParent(r);
        r->parents.CleanUp();
        r->children.CleanUp();
        r->TakeTable(nullptr);
    }
    records_.Truncate(kept);
}

int RelevanceGraph::PartitionComponents(int n, RelevanceComponentList& out) {
    // Marks must run from 1 to n, as NumberComponents leaves them, so entry 0 stays unused. Marks
    // 1, 2, 1 give counts 0, 2, 1.
    std::vector<int> counts(static_cast<size_t>(n) + 1, 0);
    for (RelevanceNode* r : records_) ++counts[static_cast<size_t>(r->mark)];
    for (int c = 1; c <= n; ++c)
        if (counts[static_cast<size_t>(c)] > kMaxRecords) return kOutOfMemory;

    // Nothing is refused from here on: the outcomes that evidence forced reach the values.
    for (RelevanceNode* r : forced_) r->WriteOneHotValue(r->GetEvidence());

    std::vector<std::unique_ptr<RelevanceComponent>> components;
    components.reserve(static_cast<size_t>(n));
    for (int c = 1; c <= n; ++c)
        components.emplace_back(
            new RelevanceComponent(&network_, block_, counts[static_cast<size_t>(c)]));
    for (RelevanceNode* r : records_) components[static_cast<size_t>(r->mark - 1)]->Add(r);
    // The components share block_, so their records outlive this graph.
    records_.Clear();

    out.Reserve(n);
    for (auto& component : components) {
        if (component->GetNumberOfRecords() == 1 && component->GetRecord(0)->HasEvidence()) {
            RelevanceNode* r = component->GetRecord(0);
            r->WriteOneHotValue(r->GetEvidence());
            // The list can therefore end up shorter than n, or empty.
            continue;  // solved: the component goes
        }
        out.Add(std::move(component));
    }
    return kNoError;
}

// ---- orderings ----

namespace {

// The position is only a hint that the pointer comparison confirms, so a record from outside the
// array is rejected even if its position falls in range.
bool InArray(const vorne::PointerArray<RelevanceNode>& records, const RelevanceNode* r) {
    return r->position >= 0 && r->position < records.Count() && records[r->position] == r;
}

// Places start after its unplaced parents (depth first, in parent order).
void Place(const vorne::PointerArray<RelevanceNode>& records, RelevanceNode* start,
           vorne::PointerArray<RelevanceNode>& placed) {
    if (start->mark != RelevanceNode::kUnmarked) return;
    struct Frame {
        RelevanceNode* record;
        int next;
    };
    std::vector<Frame> stack{{start, 0}};
    start->mark = RelevanceNode::kOnSortPath;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.record->parents.NumItems()) {
            // The frame's next index remembers where to resume once this parent is placed. For a
            // record with unplaced parents A and B, the result is A, B, then the record.
            RelevanceNode* p = f.record->parents[f.next++];
            if (p->mark != RelevanceNode::kUnmarked || !InArray(records, p)) continue;
            p->mark = RelevanceNode::kOnSortPath;
            stack.push_back({p, 0});  // f is not used after this
            continue;
        }
        // Reached only when the parents have all been looked at, which puts them ahead of the
        // record.
        f.record->mark = RelevanceNode::kPlaced;
        placed.AppendPointer(f.record);
        stack.pop_back();
    }
}

void PlaceInOrder(vorne::PointerArray<RelevanceNode>& records,
                  const std::vector<RelevanceNode*>& order) {
    // InArray depends on these fresh positions. Resetting the marks also wipes the component
    // numbers.
    for (int i = 0; i < records.Count(); ++i) {
        records[i]->position = i;
        records[i]->mark = RelevanceNode::kUnmarked;
    }
    vorne::PointerArray<RelevanceNode> placed;
    placed.Reserve(records.Count());
    for (RelevanceNode* r : order) Place(records, r, placed);
    // The array is rewritten only now, because the walk looks records up in it. The order passed
    // in must hold each record once, or some would be missing here.
    for (int i = 0; i < placed.Count(); ++i) {
        records[i] = placed[i];
        records[i]->position = i;
    }
}

// Two zeros among 8 cells give 0.25. A missing or empty table counts as 0.0, which also avoids
// dividing by zero.
double ZeroShare(const RelevanceNode* r) {
    const KVR_Dmatrix* table = r->GetTable();
    if (!table || table->GetNumberOfItems() == 0) return 0.0;
    int zeros = 0;
    for (int i = 0; i < table->GetNumberOfItems(); ++i)
        if ((*table)[i] == 0.0) ++zeros;
    return static_cast<double>(zeros) / table->GetNumberOfItems();
}

}  // namespace

void RelevanceGraph::SortTopologically(vorne::PointerArray<RelevanceNode>& records) {
    // A copy is needed because PlaceInOrder overwrites records.
    std::vector<RelevanceNode*> order(records.begin(), records.end());
    PlaceInOrder(records, order);
}

void RelevanceGraph::SortWithCounts(vorne::PointerArray<RelevanceNode>& records) {
    std::vector<RelevanceNode*> observed;
    std::vector<RelevanceNode*> others;
    for (RelevanceNode* r : records) {
        if (r->HasEvidence()) {
            r->zeroShare = ZeroShare(r);
            observed.push_back(r);
        } else {
            others.push_back(r);
        }
    }
    // Shares of 0.5, 0 and 0.5 for three records put the second first and keep the other two in
    // order.
    std::stable_sort(
        observed.begin(), observed.end(),
        [](const RelevanceNode* a, const RelevanceNode* b) { return a->zeroShare < b->zeroShare; });
    observed.insert(observed.end(), others.begin(), others.end());
    // This order only picks the starting points: Place still puts an observed record's unplaced
    // parents before it.
    PlaceInOrder(records, observed);
}
