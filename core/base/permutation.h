// The one test of a reorder: every list, table dimension and definition that takes an order
// (new position k holds old item order[k]) asks it here, so that they all refuse the same lists.
#pragma once

#include <memory>
#include <new>

#include "core/base/status_codes.h"

namespace vorne {

// kNoError when values[0] .. values[n - 1] hold each of 0 .. n - 1 exactly once (n <= 0: none
// to hold); kOutOfRange when not; kOutOfMemory when the n marks of the check cannot be had.
// values is anything indexed by int: a pointer, a KVR_intArray.
template <class Values>
int CheckPermutation(const Values& values, int n) {
    if (n <= 0) return kNoError;
    std::unique_ptr<char[]> seen(new (std::nothrow) char[static_cast<size_t>(n)]());
    if (!seen) return kOutOfMemory;
    for (int i = 0; i < n; ++i) {
        const int v = values[i];
        if (v < 0 || v >= n || seen[static_cast<size_t>(v)]) return kOutOfRange;
        seen[static_cast<size_t>(v)] = 1;
    }
    return kNoError;
}

// The same for a whole list, which must hold exactly n items.
template <class IntList>
int CheckPermutationList(const IntList& list, int n) {
    return list.NumItems() == n ? CheckPermutation(list, n) : kOutOfRange;
}

}  // namespace vorne
