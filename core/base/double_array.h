// KVR_doubleArray: the engine's list of doubles: probabilities, parameters, samples.
// Up to 4 items live inside the object.
#pragma once

#include "core/base/int_array.h"
#include "core/base/small_array.h"

class KVR_doubleArray : public KVR_smallArray<double, 4> {
  public:
    using KVR_smallArray::KVR_smallArray;

    int ChangeOrder(const KVR_intArray& perm) { return KVR_smallArray::ChangeOrder(perm); }
    void Swap(KVR_doubleArray& other) { KVR_smallArray::Swap(other); }
};
