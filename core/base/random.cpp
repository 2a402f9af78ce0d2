#include "core/base/random.h"

#include <ctime>

KVR_random::KVR_random(uint32_t seed) : state_(seed) {
    if (seed != 0) return;
    // The clock counts milliseconds where the engine was first built; scale it to them here.
    const auto milliseconds = static_cast<unsigned long long>(std::clock()) * 1000ull /
                              static_cast<unsigned long long>(CLOCKS_PER_SEC);
    state_ = static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(milliseconds);
}
