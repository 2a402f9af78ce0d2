// KVR_random: the engine's uniform generator, the linear congruential recurrence
// state * 214013 + 2531011 (mod 2^32) whose bits 16 to 30 give the draw. Instances are plain
// values; every stochastic part of the engine owns or shares one.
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
