/*
 * Searches linearly for the first match; a miss must be negative, since callers test the sign.
 */
#include "core/base/int_array.h"

int KVR_intArray::FindPosition(int v) const {
    for (int i = 0; i < NumItems(); ++i)
        if ((*this)[i] == v) return i;
    return kOutOfRange;
}

int KVR_intArray::DeleteByContent(int v) {
    int pos = FindPosition(v);
    return pos < 0 ? kOutOfRange : Delete(pos);
}
