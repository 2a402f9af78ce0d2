/*
 * Answers questions about a node reached through its network and handle. The lookups pass each
 * missing link on as null, so a missing network, node, definition or identifier gives 0 or an
 * empty text instead of a failure.
 */
#include "core/node/node_part.h"

#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"

int KVR_nodePart::SetNetwork(KVR_network* net) {
    if (!net) return kOutOfRange;
    if (!net->IsReady()) return kNotReady;
    network_ = net;
    return 0;
}

int KVR_nodePart::DefinitionTypeOf(const KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    return node ? node->GetType() : 0;
}

const char* KVR_nodePart::NodeIdOf(const KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    const char* id = node ? node->GetId() : nullptr;
    return id ? id : "";
}

int KVR_nodePart::OutcomeCountOf(const KVR_network* net, int h) {
    KVR_node* node = net ? net->GetNode(h) : nullptr;
    KVR_nodeDefinition* definition = node ? node->GetDefinition() : nullptr;
    int n = definition ? definition->GetNumberOfOutcomes() : 0;
    // A definition type without outcome support answers a negative status here; it becomes 0 so
    // that callers can use the result as a size.
    return n > 0 ? n : 0;
}

