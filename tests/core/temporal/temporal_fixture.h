// The network the temporal tests share: Z normal, Q anchor, N, A and B plate, T terminal; Z, Q
// and A are parents of N, N of T; A is a temporal parent of N at order 1, B at order 2. The
// definitions are the test doubles.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/base/int_array.h"
#include "core/network/network.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "tests/support/test_types.h"

namespace vorne_test {

using Layout = std::vector<std::pair<int, int>>;  // (origin, order) per parent

class TemporalFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        z = Add("Z", kTemporalNormal);
        q = Add("Q", kTemporalAnchor);
        n = Add("N", kTemporalPlate);
        a = Add("A", kTemporalPlate);
        b = Add("B", kTemporalPlate);
        t = Add("T", kTemporalTerminal);
        ASSERT_EQ(0, net.AddArc(z, n));
        ASSERT_EQ(0, net.AddArc(q, n));
        ASSERT_EQ(0, net.AddArc(a, n));
        ASSERT_EQ(0, net.AddArc(n, t));
        ASSERT_EQ(0, net.AddTemporalArc(a, n, 1));
        ASSERT_EQ(0, net.AddTemporalArc(b, n, 2));
    }

    int Add(const char* id, int temporalType) {
        int h = net.AddNode(18, id);
        EXPECT_EQ(0, net.SetDynamicType(h, temporalType)) << id;
        return h;
    }

    KVR_dynamicExtension& Ext() { return *net.GetDynamicExtension(); }

    // The parents of the definition a copy of node uses in slice, with their orders.
    Layout SliceLayout(int node, int slice) {
        std::vector<KVR_sliceParent> parents;
        int handle = -1;
        EXPECT_EQ(0, Ext().GetSliceDefinition(node, slice, parents, handle));
        Layout out;
        for (const KVR_sliceParent& p : parents) out.emplace_back(p.node, p.order);
        return out;
    }

    std::vector<int> Orders(int node) {
        KVR_intArray orders;
        EXPECT_EQ(0, net.GetTemporalOrders(node, orders));
        return Items(orders);
    }

    std::vector<int> TemporalParents(int node, int order) {
        KVR_intArray parents;
        EXPECT_EQ(0, net.GetTemporalParents(node, order, parents));
        return Items(parents);
    }

    ScopedTestTypes types;
    KVR_network net;
    int z = -1, q = -1, n = -1, a = -1, b = -1, t = -1;
};

}  // namespace vorne_test
