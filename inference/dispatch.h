// The belief update's routing: which of the five routes a network takes (temporal, influence
// diagram, equation, hybrid, Bayesian network) and, on the Bayesian-network route, which of
// the thirteen algorithms its code names. The engine installs UpdateBeliefsEntry; the route
// and algorithm tables are passed in so that a program can run the rules over entries of its
// own.
#pragma once

#include <array>

class KVR_network;

namespace vorne {

using RouteEntry = int (*)(KVR_network&);

struct BeliefUpdateRoutes {
    RouteEntry temporal;
    RouteEntry influenceDiagram;
    RouteEntry equation;
    RouteEntry continuous;
    RouteEntry bayesNet;
};

// An algorithm answers an int status, or (the join-tree drivers) a bool: false is a join tree
// over its budget. A row holds exactly one of the two.
struct BayesNetAlgorithm {
    int (*status)(KVR_network&);
    bool (*succeeded)(KVR_network&);
};

constexpr int kBayesNetAlgorithms = 13;  // codes 0 to 12
using BayesNetAlgorithms = std::array<BayesNetAlgorithm, kBayesNetAlgorithms>;

const BeliefUpdateRoutes& EngineRoutes();
const BayesNetAlgorithms& EngineAlgorithms();

// The route of the network by the types of its nodes, and its status.
int RouteBeliefUpdate(KVR_network& network, const BeliefUpdateRoutes& routes);
// The Bayesian-network route with algorithm code: virtual evidence on temporary nodes around
// the run; -2 for a code outside 0 to 12.
int UpdateBayesNetWith(KVR_network& network, int code, const BayesNetAlgorithms& algorithms);

// What the engine installs as the network's belief update.
int UpdateBeliefsEntry(KVR_network& network);

}  // namespace vorne
