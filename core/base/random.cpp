#include "core/base/random.h"

#include <ctime>

namespace {

// The seconds since 1970 combined with the milliseconds of process time.
uint32_t ClockSeed() {
    // The clock counts milliseconds where the engine was first built; scale it to them here.
    const auto milliseconds = static_cast<unsigned long long>(std::clock()) * 1000ull /
                              static_cast<unsigned long long>(CLOCKS_PER_SEC);
    return static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(milliseconds);
}

thread_local uint32_t t_forwardSamplingState = 1;

// 0: start from the clock.
unsigned g_fixedSamplingSeed = 0;

}  // namespace

KVR_random::KVR_random(uint32_t seed) : state_(seed) {
    if (seed == 0) state_ = ClockSeed();
}

void KVR_SetForwardSamplingState(unsigned state) {
    t_forwardSamplingState = state;
}

unsigned KVR_GetForwardSamplingState() {
    return t_forwardSamplingState;
}

double KVR_ForwardSamplingUniform() {
    uint32_t& state = t_forwardSamplingState;
    state = state * 214013u + 2531011u;
    return static_cast<double>((state >> 16) & 0x7fffu) / 32767.0;
}

uint32_t g_samplingSeed = 0;

void KVR_SetSamplingSeed(unsigned seed) {
    g_fixedSamplingSeed = seed;
}

void KVR_StartSamplingSeed() {
    g_samplingSeed = (g_fixedSamplingSeed != 0 ? g_fixedSamplingSeed : ClockSeed()) & 0x7fffu;
}
