// The discretised conversion of an equation network: every equation node with intervals
// becomes a CPT node of a private discrete network (one outcome per interval, the equation's
// discretised table as its CPT), which the Bayesian-network route updates; the beliefs come
// back as interval probabilities, or as the midpoint of an interval the update fixed.
#pragma once

#include <vector>

class KVR_network;

namespace vorne {

// Fills copy from source and map (one entry per source handle up to the last, the copy's
// handle or -1). 0, or the status of a discretisation that failed or still does not fit the
// copy node's parents; copy is then incomplete.
int BuildDiscretizedNetwork(KVR_network& source, KVR_network& copy, std::vector<int>& map);
// The whole conversion. The copy's failing update returns its status with nothing written.
int DiscretizedUpdate(KVR_network& network);

// The interval of a continuous evidence value x by the bounds of n intervals: the first of
// 0 ... n-2 whose bound is strictly greater, else (beyond, NaN) n-1.
int EvidenceInterval(const std::vector<double>& bounds, double x);

}  // namespace vorne
