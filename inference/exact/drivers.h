// The exact drivers of Bayesian-network codes 0, 11 and 12: one relevance decomposition and
// one join tree per component, and what each code does when a join tree passes its budget.
// Code 0 runs every target at once under the default budget and falls back to code 11; code
// 11 takes the targets in groups of a fixed size in reverse topological order and halves a
// group that fails; code 12 halves the whole target set until each part fits. Each answers
// false when some join tree could not be built, which the dispatch turns into -42.
#pragma once

#include <vector>

class KVR_network;

namespace vorne {

// One byte per node handle: 1 while the node's belief is still to be computed.
using PendingMask = std::vector<unsigned char>;

// The decomposition of the network's current targets and a join tree per component, each
// under budget (0: the default). pending may be null. The values of components solved before
// a failure stay written.
bool RunOnRelevantParts(KVR_network& network, PendingMask* pending, unsigned budget);

// What the drivers run for each target set; a program can watch or replace it.
using PartsRunner = bool (*)(KVR_network& network, PendingMask* pending, unsigned budget);

bool ClusteringWithFallbackUpdate(KVR_network& network, PartsRunner run = &RunOnRelevantParts);
bool RelevanceDecompositionUpdate(KVR_network& network, PartsRunner run = &RunOnRelevantParts);
bool RelevanceDecomposition2Update(KVR_network& network, PartsRunner run = &RunOnRelevantParts);
// The engine's entries of codes 0, 11 and 12.
bool ClusteringWithFallbackEntry(KVR_network& network);
bool RelevanceDecompositionEntry(KVR_network& network);
bool RelevanceDecomposition2Entry(KVR_network& network);

bool RunGroup(KVR_network& network, PendingMask& pending, const int* group, int n,
              unsigned groupBudget, unsigned splitBudget, PartsRunner run = &RunOnRelevantParts);
bool RunHalves(KVR_network& network, PendingMask& pending, const int* list, int n,
               unsigned budget, PartsRunner run = &RunOnRelevantParts);
// The pending mask for the targets (every node when there are none); saved holds the targets
// as they were (empty when there were none), and the network has none afterwards.
void SaveAndClearTargets(KVR_network& network, PendingMask& pending, PendingMask& saved);

}  // namespace vorne
