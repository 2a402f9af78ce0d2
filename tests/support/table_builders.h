// Tables written out cell by cell, and their cells and sizes read back and compared.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/int_array.h"
#include "core/tables/dmatrix.h"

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

inline std::vector<double> Cells(const KVR_Dmatrix& m) {
    return std::vector<double>(m.GetItems().Items(), m.GetItems().Items() + m.GetNumberOfItems());
}

inline std::vector<int> Dims(const KVR_Dmatrix& m) {
    const KVR_intArray& d = m.GetDimensions();
    return std::vector<int>(d.Items(), d.Items() + d.GetSize());
}

inline void ExpectCells(const std::vector<double>& expected, const KVR_Dmatrix& m,
                        double tolerance = 1e-12) {
    ExpectCells(expected, Cells(m), tolerance);
}

}  // namespace vorne_test
