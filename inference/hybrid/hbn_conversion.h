// The HBN conversion of an equation network with evidence on a node that has parents: a
// hybrid copy of the network updated by the hybrid sampler.
#pragma once

class KVR_network;

namespace vorne {

// Not available yet: -51, nothing written.
int HbnUpdate(KVR_network& network);

}  // namespace vorne
