// Shared by the XML model format's writer and round-trip tests: networks built node by node,
// each step checked where it happens.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "tests/support/list_builders.h"

namespace vorne_test {

inline KVR_nodeDefinition* Def(KVR_network& net, const char* id) {
    return net.GetNode(net.FindNode(id))->GetDefinition();
}

// A node of the type with arcs from the named parents and, when given, the outcomes.
inline int Add(KVR_network& net, int type, const char* id,
               std::initializer_list<const char*> parents,
               std::initializer_list<const char*> outcomes = {}) {
    const int h = net.AddNode(type, id);
    EXPECT_GE(h, 0) << id;
    for (const char* p : parents) EXPECT_EQ(net.AddArc(net.FindNode(p), h), kNoError) << id;
    if (outcomes.size() > 0) {
        EXPECT_EQ(net.GetNode(h)->GetDefinition()->SetNumberOfOutcomes(Strings(outcomes)),
                  kNoError)
            << id;
    }
    return h;
}

}  // namespace vorne_test
