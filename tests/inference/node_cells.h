// What the inference tests read and write of one node by handle: its definition's cells set in
// table order, its value's cells and valid flag read back, and two cell lists compared.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "vorne.h"

namespace vorne_test {

inline void SetCells(KVR_network& net, int h, const std::vector<double>& cells) {
    KVR_Dmatrix& m = *net.GetNode(h)->GetDefinition()->GetDefinitionMatrixPointer();
    ASSERT_EQ(static_cast<int>(cells.size()), m.GetNumberOfItems());
    for (size_t i = 0; i < cells.size(); ++i) m[static_cast<int>(i)] = cells[i];
}

inline bool IsValid(KVR_network& net, int h) {
    return (net.GetNode(h)->GetValue()->GetValueFlags() & KVR_nodeValue::kValid) != 0;
}

inline std::vector<double> Beliefs(KVR_network& net, int h) {
    const KVR_Dmatrix& m = *net.GetNode(h)->GetValue()->GetValueMatrixPointer();
    return std::vector<double>(m.GetItems().Items(), m.GetItems().Items() + m.GetNumberOfItems());
}

inline void ExpectNear(const std::vector<double>& expected, const std::vector<double>& actual,
                       double tolerance = 1e-9) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << i;
}

}  // namespace vorne_test
