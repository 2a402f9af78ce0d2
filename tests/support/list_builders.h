// The engine's lists built from literals, for the tests: Ints({1, 2}), Doubles({0.5}),
// Strings({"a", "b"}); each item goes in through Add, so the item count is the list's length.
#pragma once

#include <vector>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/int_array.h"

namespace vorne_test {

inline KVR_stringArray Strings(const std::vector<const char*>& items) {
    KVR_stringArray out;
    for (const char* s : items) out.Add(s);
    return out;
}

inline KVR_intArray Ints(const std::vector<int>& items) {
    KVR_intArray out;
    for (int i : items) out.Add(i);
    return out;
}

inline KVR_doubleArray Doubles(const std::vector<double>& items) {
    KVR_doubleArray out;
    for (double d : items) out.Add(d);
    return out;
}

}  // namespace vorne_test
