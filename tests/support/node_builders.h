// The nodes of a writer test, built through the public calls: a node of a type with its
// outcomes (none given: the type's own) and its centre, and a definition's items.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/records/rectangle.h"
#include "core/records/screen_info.h"
#include "tests/support/list_builders.h"

namespace vorne_test {

inline int AddNode(KVR_network& net, int type, const char* id, std::vector<const char*> outcomes,
                   int x = 0, int y = 0) {
    const int h = net.AddNode(type, id);
    KVR_node* node = net.GetNode(h);
    if (!outcomes.empty()) {
        EXPECT_EQ(node->GetDefinition()->SetNumberOfOutcomes(Strings(outcomes)), 0) << id;
    }
    KVR_rectangle& position = node->GetInfo()->GetScreenInfo().GetPosition();
    position.SetCenterX(x);
    position.SetCenterY(y);
    return h;
}

inline void SetItems(KVR_network& net, int h, std::vector<double> items) {
    ASSERT_EQ(net.GetNode(h)->GetDefinition()->SetDefinitionItems(Doubles(items)), 0);
}

}  // namespace vorne_test
