// KVR_random: the engine's uniform generator, the linear congruential recurrence
// state * 214013 + 2531011 (mod 2^32) whose bits 16 to 30 give the draw. Instances are plain
// values; every stochastic part of the engine owns or shares one.
// Beside the instances live the two states that the discrete samplers draw from: one per
// thread for the forward samplers, and the sampling network's process-wide word.
#pragma once

#include <cstdint>

class KVR_random {
  public:
    // Seed 0 takes the seconds since 1970 combined with the milliseconds of process time, so
    // two generators made within the same millisecond start alike.
    explicit KVR_random(uint32_t seed);

    // One of the 32768 values k / 32767.0: both 0.0 and 1.0 can come out, and callers that
    // must not see an end clamp or nudge the draw themselves.
    double Uniform() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<double>((state_ >> 16) & 0x7fffu) / 32767.0;
    }

  private:
    uint32_t state_;
};

// ---- the forward samplers' state ----
// One state per thread, 1 when the thread starts and never reseeded by the engine, so the
// first run on a fresh thread repeats bit for bit from process to process. A program (or a
// test on a reused thread) that wants a given sequence sets the state first.
void KVR_SetForwardSamplingState(unsigned state);
unsigned KVR_GetForwardSamplingState();
// One draw from the calling thread's state: k / 32767.0, both ends included.
double KVR_ForwardSamplingUniform();

// ---- the sampling network's word ----
// Drawn by the adaptive and propagated importance samplers only, and restarted at the start
// of each of their runs with KVR_StartSamplingSeed. Process-wide and unlocked: runs must not
// overlap.
extern uint32_t g_samplingSeed;

// Fixes the start of every later run at seed & 0x7fff; seed 0 (the default) goes back to the
// start from the time and the process clock, cut to 15 bits like a fixed one.
void KVR_SetSamplingSeed(unsigned seed);
// The start of a run: g_samplingSeed becomes the fixed start, or the time-and-clock one.
void KVR_StartSamplingSeed();

// One step of g_samplingSeed, never exactly 0 or 1: the ends move inward by 1e-11, so a
// draw always falls inside a row with positive mass.
inline double KVR_SamplingSeedUniform() {
    g_samplingSeed = g_samplingSeed * 214013u + 2531011u;
    double u = static_cast<double>((g_samplingSeed >> 16) & 0x7fffu) / 32767.0;
    if (u == 0.0) return 1e-11;
    if (u == 1.0) return 1.0 - 1e-11;
    return u;
}
