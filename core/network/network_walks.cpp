// Graph walks of KVR_network: marks, ancestors and descendants, the directed cycle test, the
// undirected loop test, the topological order and the depths. Every walk keeps its own stack:
// a model file decides how deep a graph is, so no walk may recurse along it.
#include <algorithm>
#include <vector>

#include "core/network/network.h"

int KVR_network::SetMarks(int bits) {
    for (KVR_nodeEntry& e : entries_) e.flags |= bits;
    return 0;
}

int KVR_network::ClearMarks(int bits) {
    for (KVR_nodeEntry& e : entries_) e.flags &= ~bits;
    return 0;
}

namespace {

// Sets mark on every node reached from h along the lists that next picks (parents or
// children); h itself is marked only when a cycle leads back to it.
template <typename Next>
void MarkReachable(KVR_network& net, int h, int mark, Next next) {
    std::vector<int> stack{h};
    while (!stack.empty()) {
        int v = stack.back();
        stack.pop_back();
        const KVR_intArray& list = next(*net.GetEntry(v));
        for (int i = 0; i < list.NumItems(); ++i) {
            KVR_nodeEntry* e = net.GetEntry(list[i]);
            if (!e || (e->flags & mark)) continue;
            e->flags |= mark;
            stack.push_back(list[i]);
        }
    }
}

}  // namespace

int KVR_network::MarkAncestors(int h) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    MarkReachable(*this, h, KVR_nodeEntry::kAncestor,
                  [](const KVR_nodeEntry& e) -> const KVR_intArray& { return e.parents; });
    return 0;
}

int KVR_network::MarkDescendants(int h) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    MarkReachable(*this, h, KVR_nodeEntry::kDescendant,
                  [](const KVR_nodeEntry& e) -> const KVR_intArray& { return e.children; });
    return 0;
}

int KVR_network::GetDescendants(int h, KVR_intArray& out) {
    if (!IsValidNodeHandle(h)) return kOutOfRange;
    ClearMarks(KVR_nodeEntry::kDescendant);
    MarkDescendants(h);
    for (int i = 0; i < GetCapacity(); ++i) {
        if (Entry(i).IsFree() || !(Entry(i).flags & KVR_nodeEntry::kDescendant)) continue;
        int status = out.Add(i);
        if (status) return status;
    }
    return 0;
}

int KVR_network::IsAcyclic() {
    constexpr int kFinished = KVR_nodeEntry::kVisited;
    constexpr int kOnPath = KVR_nodeEntry::kOnPath;
    constexpr int kLeaf = KVR_nodeEntry::kLeaf;
    ClearMarks(kFinished | kOnPath | kLeaf);
    struct Frame {
        int node;
        int next;  // position in the node's children
    };
    std::vector<Frame> path;
    for (int root = 0; root < GetCapacity(); ++root) {
        KVR_nodeEntry& r = Entry(root);
        if (r.IsFree() || (r.flags & kFinished)) continue;
        // Every node on a cycle has a parent, so a node without one starts no walk.
        if (r.parents.NumItems() == 0) {
            r.flags |= kLeaf;
            continue;
        }
        r.flags |= kOnPath;
        path.push_back({root, 0});
        while (!path.empty()) {
            Frame& top = path.back();
            const KVR_intArray& children = Entry(top.node).children;
            if (top.next >= children.NumItems()) {
                // The root is finished like every other node, so that a later walk that
                // meets it skips it rather than taking it for a node on its own path.
                Entry(top.node).flags = (Entry(top.node).flags & ~kOnPath) | kFinished;
                path.pop_back();
                continue;
            }
            KVR_nodeEntry* c = GetEntry(children[top.next++]);
            if (!c || c->IsFree()) continue;
            if (c->flags & kOnPath) return 0;
            if (c->flags & kFinished) continue;
            if (c->children.NumItems() == 0) {
                c->flags |= kLeaf;
                continue;
            }
            c->flags = (c->flags & ~(kFinished | kLeaf)) | kOnPath;
            path.push_back({children[top.next - 1], 0});
        }
    }
    mayHoldCycle_ = false;
    return 1;
}

bool KVR_network::IsReachable(int from, int to) {
    if (from == to) return true;
    size_t size = entries_.size();
    if (forwardStamp_.size() < size) forwardStamp_.resize(size, 0);
    if (backwardStamp_.size() < size) backwardStamp_.resize(size, 0);
    if (++currentStamp_ == 0) {
        std::fill(forwardStamp_.begin(), forwardStamp_.end(), 0u);
        std::fill(backwardStamp_.begin(), backwardStamp_.end(), 0u);
        currentStamp_ = 1;
    }
    // The descendants of from and the ancestors of to are searched by turns, one node each;
    // a path exists exactly when the two searches meet. Whichever side runs out first ends
    // the search, so adding arcs top-down (children without children) and bottom-up (parents
    // without parents) both cost next to nothing.
    auto stamp = [](std::vector<unsigned>& marks, int h) -> unsigned& {
        return marks[static_cast<size_t>(h)];
    };
    std::vector<int> forward{from};
    std::vector<int> backward{to};
    stamp(forwardStamp_, from) = currentStamp_;
    stamp(backwardStamp_, to) = currentStamp_;
    while (!forward.empty() && !backward.empty()) {
        int v = forward.back();
        forward.pop_back();
        const KVR_intArray& children = Entry(v).children;
        for (int i = 0; i < children.NumItems(); ++i) {
            int c = children[i];
            if (!GetEntry(c)) continue;
            if (stamp(backwardStamp_, c) == currentStamp_) return true;
            if (stamp(forwardStamp_, c) == currentStamp_) continue;
            stamp(forwardStamp_, c) = currentStamp_;
            forward.push_back(c);
        }
        int u = backward.back();
        backward.pop_back();
        const KVR_intArray& parents = Entry(u).parents;
        for (int i = 0; i < parents.NumItems(); ++i) {
            int p = parents[i];
            if (!GetEntry(p)) continue;
            if (stamp(forwardStamp_, p) == currentStamp_) return true;
            if (stamp(backwardStamp_, p) == currentStamp_) continue;
            stamp(backwardStamp_, p) = currentStamp_;
            backward.push_back(p);
        }
    }
    return false;
}

int KVR_network::CreatesCycle(int parent, int child) {
    if (!IsValidNodeHandle(parent) || !IsValidNodeHandle(child) || parent == child ||
        IsAdjacent(parent, child))
        return kOutOfRange;
    // On a graph known to be acyclic the arc closes a cycle exactly when the parent can be
    // reached from the child; that search costs a few nodes, not the whole model.
    if (!mayHoldCycle_) return IsReachable(child, parent) ? 1 : 0;

    // The graph may already hold a cycle (arcs read without the test): the whole graph is
    // tested with the arc in place, and the arc is taken out again.
    int status = Entry(parent).children.Add(child);
    if (status) return status;
    status = Entry(child).parents.Add(parent);
    if (status) {
        Entry(parent).children.Delete(Entry(parent).children.NumItems() - 1);
        return status;
    }
    int acyclic = IsAcyclic();
    Entry(parent).children.Delete(Entry(parent).children.NumItems() - 1);
    Entry(child).parents.Delete(Entry(child).parents.NumItems() - 1);
    // A graph that is acyclic with the arc is acyclic without it too.
    if (acyclic) mayHoldCycle_ = false;
    return acyclic ? 0 : 1;
}

int KVR_network::IsSinglyConnected() {
    constexpr int kSeen = KVR_nodeEntry::kVisited;
    ClearMarks(kSeen);
    if (numNodes_ == 0) return 1;
    struct Frame {
        int node;
        int from;
        int phase;  // 0 walking the parents, 1 the children
        int next;
    };
    std::vector<Frame> stack;
    for (int root = 0; root < GetCapacity(); ++root) {
        if (Entry(root).IsFree() || (Entry(root).flags & kSeen)) continue;
        Entry(root).flags |= kSeen;
        stack.push_back({root, -1, 0, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const KVR_nodeEntry& e = Entry(f.node);
            const KVR_intArray& list = f.phase == 0 ? e.parents : e.children;
            if (f.next >= list.NumItems()) {
                if (f.phase == 0) {
                    f.phase = 1;
                    f.next = 0;
                } else {
                    stack.pop_back();
                }
                continue;
            }
            int n = list[f.next++];
            if (n == f.from) continue;
            KVR_nodeEntry* ne = GetEntry(n);
            if (!ne || ne->IsFree()) continue;
            if (ne->flags & kSeen) return 0;
            ne->flags |= kSeen;
            int from = f.node;
            stack.push_back({n, from, 0, 0});
        }
    }
    return 1;
}

namespace {

// Strongly connected components over the parent lists (iterative Tarjan). Nodes that share a
// component lie on a common directed cycle; on an acyclic graph every node is alone.
std::vector<int> FindComponents(KVR_network& net, int& count) {
    int capacity = net.GetCapacity();
    std::vector<int> component(static_cast<size_t>(capacity), -1);
    std::vector<int> index(static_cast<size_t>(capacity), -1);
    std::vector<int> low(static_cast<size_t>(capacity), 0);
    std::vector<char> onStack(static_cast<size_t>(capacity), 0);
    std::vector<int> open;
    struct Frame {
        int node;
        int next;
    };
    std::vector<Frame> calls;
    int counter = 0;
    count = 0;
    auto enter = [&](int v) {
        index[static_cast<size_t>(v)] = low[static_cast<size_t>(v)] = counter++;
        open.push_back(v);
        onStack[static_cast<size_t>(v)] = 1;
        calls.push_back({v, 0});
    };
    for (int root = 0; root < capacity; ++root) {
        if (!net.IsValidNodeHandle(root) || index[static_cast<size_t>(root)] >= 0) continue;
        enter(root);
        while (!calls.empty()) {
            int v = calls.back().node;
            const KVR_intArray& parents = net.GetEntry(v)->parents;
            if (calls.back().next < parents.NumItems()) {
                int w = parents[calls.back().next++];
                if (!net.IsValidNodeHandle(w)) continue;
                size_t wi = static_cast<size_t>(w);
                if (index[wi] < 0)
                    enter(w);
                else if (onStack[wi])
                    low[static_cast<size_t>(v)] = std::min(low[static_cast<size_t>(v)], index[wi]);
                continue;
            }
            if (low[static_cast<size_t>(v)] == index[static_cast<size_t>(v)]) {
                int w;
                do {
                    w = open.back();
                    open.pop_back();
                    onStack[static_cast<size_t>(w)] = 0;
                    component[static_cast<size_t>(w)] = count;
                } while (w != v);
                ++count;
            }
            calls.pop_back();
            if (!calls.empty()) {
                size_t u = static_cast<size_t>(calls.back().node);
                low[u] = std::min(low[u], low[static_cast<size_t>(v)]);
            }
        }
    }
    return component;
}

}  // namespace

KVR_intArray* KVR_network::GetTopologicalOrder() {
    topologicalOrder_.Flush();
    ClearMarks(KVR_nodeEntry::kPlaced);
    int capacity = GetCapacity();

    // Nodes are placed component by component. On an acyclic graph (the normal case) every
    // node is its own component and the order is the plain one: each node after the parents
    // not yet placed, these taken depth first in parent-list order. The nodes of a cycle
    // (read without the cycle test) are placed together, in ascending handle order.
    int count = 0;
    std::vector<int> component;
    if (mayHoldCycle_) {
        component = FindComponents(*this, count);
    } else {
        component.assign(static_cast<size_t>(capacity), -1);
        for (int h = 0; h < capacity; ++h)
            if (!Entry(h).IsFree()) component[static_cast<size_t>(h)] = count++;
    }
    std::vector<std::vector<int>> members(static_cast<size_t>(count));
    for (int h = 0; h < capacity; ++h)
        if (component[static_cast<size_t>(h)] >= 0)
            members[static_cast<size_t>(component[static_cast<size_t>(h)])].push_back(h);

    // 0 waiting, 1 on the walk, 2 placed.
    std::vector<char> state(static_cast<size_t>(count), 0);
    struct Frame {
        int component;
        size_t member;
        int next;  // position in that member's parents
    };
    std::vector<Frame> stack;
    for (int root = 0; root < capacity; ++root) {
        int rc = component[static_cast<size_t>(root)];
        if (rc < 0 || state[static_cast<size_t>(rc)]) continue;
        state[static_cast<size_t>(rc)] = 1;
        stack.push_back({rc, 0, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const std::vector<int>& nodes = members[static_cast<size_t>(f.component)];
            if (f.member >= nodes.size()) {
                for (int h : nodes) {
                    Entry(h).flags |= KVR_nodeEntry::kPlaced;
                    topologicalOrder_.Add(h);
                }
                state[static_cast<size_t>(f.component)] = 2;
                stack.pop_back();
                continue;
            }
            const KVR_intArray& parents = Entry(nodes[f.member]).parents;
            if (f.next >= parents.NumItems()) {
                ++f.member;
                f.next = 0;
                continue;
            }
            int p = parents[f.next++];
            int pc = IsValidNodeHandle(p) ? component[static_cast<size_t>(p)] : -1;
            // A component already on the walk can only be met again through a cycle that
            // the component search did not see; skipping it keeps the walk finite.
            if (pc < 0 || state[static_cast<size_t>(pc)]) continue;
            state[static_cast<size_t>(pc)] = 1;
            stack.push_back({pc, 0, 0});
        }
    }
    return &topologicalOrder_;
}

int KVR_network::ComputeDepths() {
    const KVR_intArray& order = *GetTopologicalOrder();
    for (KVR_nodeEntry& e : entries_) e.depth = 0;
    int deepest = 0;
    for (int i = order.NumItems() - 1; i >= 0; --i) {
        KVR_nodeEntry& e = Entry(order[i]);
        int depth = 0;
        for (int c = 0; c < e.children.NumItems(); ++c)
            if (const KVR_nodeEntry* child = GetEntry(e.children[c]))
                depth = std::max(depth, child->depth + 1);
        e.depth = depth;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}
