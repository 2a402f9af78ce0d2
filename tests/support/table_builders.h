// What the tests of the noisy and gate definitions add to the shared definition fixtures:
// tables written out cell by cell, comparisons of cell lists and evidence on a parent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/definitions/fixture.h"

namespace vorne_test {

// A table of the given sizes holding the given cells in table order.
inline KVR_Dmatrix Table(std::vector<int> dims, std::vector<double> cells) {
    KVR_Dmatrix m;
    EXPECT_EQ(0, m.Setup(dims.data(), static_cast<int>(dims.size())));
    EXPECT_EQ(static_cast<int>(cells.size()), m.GetNumberOfItems());
    for (size_t i = 0; i < cells.size() && static_cast<int>(i) < m.GetNumberOfItems(); ++i)
        m[static_cast<int>(i)] = cells[i];
    return m;
}

inline void ExpectCells(const std::vector<double>& expected, const std::vector<double>& actual,
                        double tolerance = 1e-9) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "cell " << i;
}

inline void SetEvidence(KVR_network& net, int h, int outcome) {
    auto* value = static_cast<TestValue<3>*>(net.GetNode(h)->GetValue());
    value->evidence = outcome;
    value->SetValueFlags(value->GetValueFlags() | KVR_nodeValue::kEvidence);
}

}  // namespace vorne_test
