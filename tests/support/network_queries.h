// What a format test asks of a network it read: a node's table cells, outcome identifiers and
// parent identifiers by the node's identifier, each empty when there is no such node or part.
#pragma once

#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/tables/dmatrix.h"
#include "tests/support/table_builders.h"

namespace vorne_test {

inline std::vector<double> TableOf(KVR_network& net, const char* id) {
    KVR_node* node = net.GetNode(net.FindNode(id));
    KVR_Dmatrix* m = nullptr;
    if (!node || !node->GetDefinition() || node->GetDefinition()->GetDefinitionMatrix(&m) || !m)
        return {};
    return Cells(*m);
}

inline std::vector<std::string> OutcomesOf(KVR_network& net, const char* id) {
    std::vector<std::string> names;
    KVR_node* node = net.GetNode(net.FindNode(id));
    const KVR_idArray* ids =
        node && node->GetDefinition() ? node->GetDefinition()->GetOutcomesNames() : nullptr;
    for (int i = 0; ids && i < ids->NumItems(); ++i) names.push_back((*ids)[i]);
    return names;
}

inline std::vector<std::string> ParentsOf(KVR_network& net, const char* id) {
    std::vector<std::string> names;
    const int h = net.FindNode(id);
    if (h < 0) return names;
    const KVR_intArray& parents = *net.GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i)
        names.push_back(net.GetNode(parents[i])->GetId());
    return names;
}

}  // namespace vorne_test
