/*
 * Stores the network link only after null and readiness checks pass.
 */
#include "core/node_part.h"

#include "core/network.h"

int KVR_nodePart::SetNetwork(KVR_network* net) {
    if (!net) return kOutOfRange;
    if (!net->IsReady()) return kNotReady;
    network_ = net;
    return 0;
}
