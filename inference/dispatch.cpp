/*
 * Chooses and starts the inference for a belief update. UpdateBeliefsEntry passes the network to
 * RouteBeliefUpdate, which scans the node types and calls one entry of the route table. The
 * Bayesian-network entry comes back through KVR_network::UpdateBayesNet to UpdateBayesNetWith,
 * which uses the network's default algorithm code as the index into the algorithm table. Running
 * out of memory on the way becomes a logged status rather than an exception.
 */
#include "inference/dispatch.h"

#include <new>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "inference/exact/clique_tree.h"
#include "inference/exact/drivers.h"
#include "inference/exact/polytree.h"
#include "inference/relevance_flag_off.h"
#include "inference/sampling/adaptive.h"
#include "inference/sampling/epis.h"
#include "inference/sampling/forward.h"
#include "inference/sampling/loopy.h"
#include "inference/virtual_evidence.h"

namespace vorne {
namespace {

// A network without its extension answers kOutOfMemory, with no log entry made here.
int TemporalRoute(KVR_network& network) {
    KVR_dynamicExtension* extension = network.GetDynamicExtension();
    return extension ? extension->UpdateBeliefs() : kOutOfMemory;
}

int InfluenceDiagramRoute(KVR_network& network) {
    return network.UpdateInfluenceDiagram();
}

int EquationRoute(KVR_network& network) {
    return network.UpdateEquationNetwork();
}

int ContinuousRoute(KVR_network& network) {
    return network.RunContinuousAlgorithm();
}

int BayesNetRoute(KVR_network& network) {
    return network.UpdateBayesNet();
}

int ReportOutOfMemory() {
    return KVR_errorLog::Instance()->ReportError(kOutOfMemory);
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const BeliefUpdateRoutes& EngineRoutes() {
    static const BeliefUpdateRoutes routes{&TemporalRoute, &InfluenceDiagramRoute, &EquationRoute,
                                           &ContinuousRoute, &BayesNetRoute};
    return routes;
}

// The code is the row's index, so a row moved or inserted changes the meaning of every code after
// it.
const BayesNetAlgorithms& EngineAlgorithms() {
    // Code: method. The join-tree drivers (0, 11, 12) answer bool.
    static const BayesNetAlgorithms algorithms{{
        {nullptr, &ClusteringWithFallbackEntry},  // 0 join tree, fallback to 11
        {&RunLogicSampling, nullptr},  // 1 logic sampling with rejection
        {&PolytreeUpdate, nullptr},  // 2 polytree propagation
        {&RunLikelihoodWeighting, nullptr},  // 3 likelihood weighting
        {&RunSelfImportanceSampling, nullptr},  // 4 self-importance sampling
        {&RunLikelihoodWeighting, nullptr},  // 5 likelihood weighting, as 3
        {&RunBackwardSampling, nullptr},  // 6 backward sampling
        {&RunSampling7, nullptr},  // 7 adaptive importance sampling
        {&RunSampling8, nullptr},  // 8 EPIS sampling
        {&RunSampling9, nullptr},  // 9 loopy propagation
        {&RelevanceSubnetworkUpdate, nullptr},  // 10 clique tree per relevance component
        {nullptr, &RelevanceDecompositionEntry},   // 11 join tree over target groups
        {nullptr, &RelevanceDecomposition2Entry},  // 12 join tree over halved target sets
    }};
    return algorithms;
}

int RouteBeliefUpdate(KVR_network& network, const BeliefUpdateRoutes& routes) {
    if (network.GetNumberOfNodes() == 0) return routes.bayesNet(network);
    // continuous is the union of hybrid and equation, kept for the one test against influence
    // diagrams.
    bool influenceDiagram = false, hybrid = false, equation = false, continuous = false;
    for (int h = network.GetFirstNode(); h >= 0; h = network.GetNextNode(h)) {
        KVR_nodeDefinition* definition = network.GetNode(h)->GetDefinition();
        int type = definition ? definition->GetType() : kTypeNone;
        if (IsDecisionOrUtility(type)) influenceDiagram = true;
        if (IsHybridType(type)) hybrid = continuous = true;
        if (IsEquationType(type)) equation = continuous = true;
        // One plate node sends the whole network through its unrolling.
        if (network.GetDynamicType(h) == kTemporalPlate) {
            // The temporal update runs the belief update of an unrolled copy; the owner's
            // auto-update stays off meanwhile.
            RelevanceFlagOff suspended(network, KVR_network::kAutoUpdate);
            // The first plate node ends the scan, so a temporal network is never refused here for
            // mixing decisions with continuous nodes, whatever types were seen before it.
            return routes.temporal(network);
        }
    }
    if (influenceDiagram && continuous)
        return KVR_errorLog::Instance()->ReportError(
            kOutOfRange, "Unable to handle hybrid networks in influence diagrams.");
    if (influenceDiagram) return routes.influenceDiagram(network);
    // Equations are tested before hybrid types: a network with both takes the equation route.
    if (equation) return routes.equation(network);
    if (hybrid) return routes.continuous(network);
    return routes.bayesNet(network);
}

int UpdateBayesNetWith(KVR_network& network, int code, const BayesNetAlgorithms& algorithms) {
    try {
        // The object lives until the return value has been computed, so the algorithm runs with
        // the temporary nodes in place and they are removed on every exit, a refused code
        // included.
        KVR_virtualEvidence evidence(&network);
        if (code < 0 || code >= kBayesNetAlgorithms) return kOutOfRange;
        const BayesNetAlgorithm& algorithm = algorithms[static_cast<size_t>(code)];
        // False from a join-tree driver means a tree over its budget and is passed on as
        // kOutOfMemory. A row with neither function falls through to kWrongNodeType.
        if (algorithm.succeeded) return algorithm.succeeded(network) ? kNoError : kOutOfMemory;
        return algorithm.status ? algorithm.status(network) : kWrongNodeType;
    } catch (const std::bad_alloc&) {
        // The temporary nodes are gone already: the object went with the unwinding.
        return ReportOutOfMemory();
    }
}

// Covers the other routes and the scan itself. UpdateBayesNetWith already turns its own bad_alloc
// into a status, so that one is not logged twice.
int UpdateBeliefsEntry(KVR_network& network) {
    try {
        return RouteBeliefUpdate(network, EngineRoutes());
    } catch (const std::bad_alloc&) {
        return ReportOutOfMemory();
    }
}

}  // namespace vorne

int KVR_network::UpdateBayesNet() {
    return vorne::UpdateBayesNetWith(*this, GetDefaultAlgorithm(), vorne::EngineAlgorithms());
}

