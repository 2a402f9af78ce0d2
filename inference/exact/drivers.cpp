/*
 * Solves a network's targets exactly by running a PartsRunner on chosen target sets and shrinking
 * a set when its run fails. The targets set on the network select what a run computes, while the
 * pending mask records across runs which beliefs are still missing. A driver that splits first
 * calls SaveAndClearTargets, then lets RunGroup or RunHalves set, run and clear targets, and
 * finally calls RestoreTargets, after a failure too. Runs clear mask bytes as they solve nodes, so
 * later target sets shrink by themselves.
 */
#include "inference/exact/drivers.h"

#include <memory>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "inference/exact/join_tree.h"
#include "inference/inference_settings.h"
#include "inference/relevance/relevance_decompose.h"
#include "inference/relevance/relevance_view.h"

namespace vorne {
namespace {

// A negative setting would wrap to a huge unsigned budget, so it becomes 0, which selects the
// default.
unsigned AsBudget(int value) {
    return value > 0 ? static_cast<unsigned>(value) : 0u;
}

// An empty saved mask leaves the network without targets, which SaveAndClearTargets reads as every
// node being wanted.
void RestoreTargets(KVR_network& network, const PendingMask& saved) {
    network.ClearAllTargets();
    for (size_t h = 0; h < saved.size(); ++h)
        if (saved[h]) network.SetTarget(static_cast<int>(h));
}

bool IsPending(const PendingMask& pending, int h) {
    return h >= 0 && static_cast<size_t>(h) < pending.size() && pending[static_cast<size_t>(h)];
}

// A copy: the network's own list is rebuilt by every later call.
std::vector<int> TopologicalOrder(KVR_network& network) {
    const KVR_intArray& order = *network.GetTopologicalOrder();
    return std::vector<int>(order.Items(), order.Items() + order.NumItems());
}

// The pending nodes in reverse topological order.
std::vector<int> PendingFromLast(KVR_network& network, const PendingMask& pending) {
    std::vector<int> order = TopologicalOrder(network);
    std::vector<int> list;
    list.reserve(32);
    for (size_t i = order.size(); i-- > 0;)
        if (IsPending(pending, order[i])) list.push_back(order[i]);
    return list;
}

}  // namespace

bool RunOnRelevantParts(KVR_network& network, PendingMask* pending, unsigned budget) {
    int status = kNoError;
    std::unique_ptr<RelevanceComponentList> components =
        RelevanceDecompose(network, true, true, &status);
    // No nodes is success; a network that cannot be decomposed (a component past the
    // position limit, a table out of step with its parents) is refused like a join tree.
    if (!components) return status == kNoError;
    for (int c = 0; c < components->GetCount(); ++c) {
        RelevanceComponent* component = components->Get(c);
        if (component->GetNumberOfRecords() == 1) {
            RelevanceNode* record = component->GetRecord(0);
            record->CopyPotentialToValue();
            if (pending && record->GetNode()) {
                int h = record->GetNode()->GetHandle();
                if (IsPending(*pending, h)) (*pending)[static_cast<size_t>(h)] = 0;
            }
            continue;
        }
        RelevanceView view(component);
        JoinTreeEngine engine(view);
        // The first failure ends the run and leaves later components untouched. Mask bytes cleared
        // so far stay cleared, so a retry with smaller sets skips those nodes.
        if (!engine.Run(pending, budget)) return false;
    }
    return true;
}

bool ClusteringWithFallbackUpdate(KVR_network& network, PartsRunner run) {
    if (run(network, nullptr, 0)) return true;
    // Splitting cannot help a single target.
    if (network.GetNumberOfTargets() == 1 || ReadRelevanceSettings(network).disableFallback)
        return false;
    return RelevanceDecompositionUpdate(network, run);
}

void SaveAndClearTargets(KVR_network& network, PendingMask& pending, PendingMask& saved) {
    int last = network.GetLastNode();
    // The mask is indexed by handle, so it needs one byte more than the last handle: a last handle
    // of 6 gives 7 bytes, and a negative one gives an empty mask.
    pending.assign(last >= 0 ? static_cast<size_t>(last) + 1 : 0, 0);
    saved.clear();
    bool targets = network.GetNumberOfTargets() > 0;
    for (int h = network.GetFirstNode(); h >= 0; h = network.GetNextNode(h))
        pending[static_cast<size_t>(h)] = !targets || network.IsTarget(h) == 1 ? 1 : 0;
    if (targets) {
        saved = pending;
        network.ClearAllTargets();
    }
}

bool RunGroup(KVR_network& network, PendingMask& pending, const int* group, int n,
              unsigned groupBudget, unsigned splitBudget, PartsRunner run) {
    for (int i = 0; i < n; ++i) network.SetTarget(group[i]);
    // A single node cannot be split further, so it runs under the default budget instead of the
    // group's.
    bool ok = run(network, &pending, n == 1 ? 0 : groupBudget);
    for (int i = 0; i < n; ++i) network.UnsetTarget(group[i]);
    if (ok) return true;
    if (n == 1) return false;
    int half = n / 2;
    // The back half goes first: the list is filled in reverse topological order, so that half
    // holds the nodes earlier in topological order. Beliefs solved by the failed run are no longer
    // pending and RunHalves leaves them out. For n = 5, half is 2: the three nodes from index 2
    // run, then the first two.
    if (!RunHalves(network, pending, group + half, n - half, splitBudget, run)) return false;
    return RunHalves(network, pending, group, half, splitBudget, run);
}

bool RunHalves(KVR_network& network, PendingMask& pending, const int* list, int n,
               unsigned budget, PartsRunner run) {
    // Each level halves the list, so the recursion is at most 16 deep for the 32,768 handles
    // a decomposable network has.
    if (n < 1) return true;
    if (n == 1) budget = 0;
    bool any = false;
    // Nodes solved since the list was made are passed over, and a list with none left counts as
    // success without a run.
    for (int i = 0; i < n; ++i)
        if (IsPending(pending, list[i])) {
            network.SetTarget(list[i]);
            any = true;
        }
    if (!any) return true;
    bool ok = run(network, &pending, budget);
    // This must come before the recursion; otherwise the targets of this level would be added to
    // those of each half and the sets would not get smaller.
    network.ClearAllTargets();
    if (ok || n < 2) return ok;
    int half = n / 2;
    if (!RunHalves(network, pending, list + half, n - half, budget, run)) return false;
    return RunHalves(network, pending, list, half, budget, run);
}

bool RelevanceDecompositionUpdate(KVR_network& network, PartsRunner run) {
    RelevanceSettings settings = ReadRelevanceSettings(network);
    unsigned groupBudget = AsBudget(settings.groupBudget);
    unsigned splitBudget = AsBudget(settings.splitBudget);
    PendingMask pending, saved;
    SaveAndClearTargets(network, pending, saved);
    std::vector<int> order = TopologicalOrder(network);
    std::vector<int> group;
    group.reserve(32);
    bool ok = true;
    // The mask is tested when a node's turn comes, not beforehand, because an earlier group's run
    // may have solved it along the way. With groupSize 3 and pending nodes visited from 9 down to
    // 1, if the run for 9, 8, 7 also solves 6, the next group is 5, 4, 3.
    for (size_t i = order.size(); i-- > 0 && ok;) {
        if (!IsPending(pending, order[i])) continue;
        group.push_back(order[i]);
        if (static_cast<int>(group.size()) < settings.groupSize) continue;
        ok = RunGroup(network, pending, group.data(), static_cast<int>(group.size()),
                      groupBudget, splitBudget, run);
        group.clear();
    }
    if (ok && !group.empty())
        ok = RunGroup(network, pending, group.data(), static_cast<int>(group.size()), groupBudget,
                      splitBudget, run);
    RestoreTargets(network, saved);
    return ok;
}

bool RelevanceDecomposition2Update(KVR_network& network, PartsRunner run) {
    // Only the split budget counts here: KVR_REL_DECOMP_THRESHOLD3 is not read.
    int budget = 0;
    if (!FindNetworkProperty(network, "KVR_REL_DECOMP_THRESHOLD2", &budget) || budget <= 0)
        budget = kDefaultSplitBudget;
    unsigned splitBudget = static_cast<unsigned>(budget);
    PendingMask pending, saved;
    SaveAndClearTargets(network, pending, saved);
    std::vector<int> list = PendingFromLast(network, pending);
    bool ok =
        RunHalves(network, pending, list.data(), static_cast<int>(list.size()), splitBudget, run);
    RestoreTargets(network, saved);
    return ok;
}

bool ClusteringWithFallbackEntry(KVR_network& network) {
    return ClusteringWithFallbackUpdate(network);
}

bool RelevanceDecompositionEntry(KVR_network& network) {
    return RelevanceDecompositionUpdate(network);
}

bool RelevanceDecomposition2Entry(KVR_network& network) {
    return RelevanceDecomposition2Update(network);
}

}  // namespace vorne
