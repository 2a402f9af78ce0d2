// KVR_intArray: the engine's list of ints: node handles, outcome indices, permutations and
// dimension sizes. Up to 8 items live inside the object.
#pragma once

#include "core/base/small_array.h"

class KVR_intArray : public KVR_smallArray<int, 8> {
  public:
    using KVR_smallArray::KVR_smallArray;

    int FindPosition(int v) const;
    int IsInList(int v) const { return FindPosition(v) >= 0; }
    int AddExclusive(int v) { return IsInList(v) ? kOutOfRange : Add(v); }
    int DeleteByContent(int v);
    int ChangeOrder(const KVR_intArray& perm) { return KVR_smallArray::ChangeOrder(perm); }
    void Swap(KVR_intArray& other) { KVR_smallArray::Swap(other); }
};
