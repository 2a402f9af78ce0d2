// The nodes a text writer writes, shared by the writers of every text format: the network's
// topological order, so that each node follows its parents, without the nodes that have no
// definition (a type without a class, until the next readiness check), which have no type to
// write and would not read back.
#pragma once

#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"

namespace vorne {

// An identifier or name as a writer puts it out: the placeholder where there is none.
inline const char* IdOr(const char* id, const char* placeholder) {
    return id ? id : placeholder;
}

// write (handle) -> status for each such node; the first non-zero status ends the walk.
template <class WriteOne>
int ForEachWrittenNode(KVR_network& network, WriteOne write) {
    // A copy: the order is the network's scratch list, which a write may rebuild.
    const KVR_intArray order = *network.GetTopologicalOrder();
    for (int i = 0; i < order.NumItems(); ++i) {
        KVR_node* node = network.GetNode(order[i]);
        if (!node || !node->GetDefinition()) continue;
        if (int status = write(order[i])) return status;
    }
    return kNoError;
}

}  // namespace vorne
