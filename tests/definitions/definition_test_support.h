// Shared set-up of the definition tests: a network whose nodes get a test value (type 3, with
// settable evidence), helpers to build nodes and arcs, and comparisons of tables with numbers
// worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../core/network_test_support.h"
#include "vorne.h"

namespace vorne_test {

// Gives the chance definitions a value class while the test runs.
class ScopedChanceValue {
  public:
    ScopedChanceValue() {
        KVR_typeFactory::RegisterValue(3, &MakeValueOf<TestValue<3>>, &CopyValueOf<TestValue<3>>,
                                       &make_, &copy_);
    }
    ~ScopedChanceValue() { KVR_typeFactory::RegisterValue(3, make_, copy_); }
    ScopedChanceValue(const ScopedChanceValue&) = delete;
    ScopedChanceValue& operator=(const ScopedChanceValue&) = delete;

  private:
    KVR_valueMaker make_ = nullptr;
    KVR_valueCopier copy_ = nullptr;
};

inline KVR_intArray IntList(std::vector<int> items) {
    KVR_intArray out;
    for (int i : items) out.Add(i);
    return out;
}

inline KVR_doubleArray DoubleList(std::vector<double> items) {
    KVR_doubleArray out;
    for (double d : items) out.Add(d);
    return out;
}

inline KVR_stringArray StringList(std::vector<const char*> items) {
    KVR_stringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

inline std::vector<double> Cells(const KVR_Dmatrix& m) {
    const KVR_doubleArray& items = m.GetItems();
    return std::vector<double>(items.Items(), items.Items() + m.GetNumberOfItems());
}

inline std::vector<int> Dims(const KVR_Dmatrix& m) {
    const KVR_intArray& dims = m.GetDimensions();
    return std::vector<int>(dims.Items(), dims.Items() + m.GetNumberOfDimensions());
}

// A rows x columns table holding the given cells in row order.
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
