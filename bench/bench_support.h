// What the format benchmarks share: the size of the file they timed, and the fixed linear
// congruential sequence that makes every run generate the same network.
#pragma once

#include <cstdio>
#include <string>

namespace vorne_bench {

inline long long FileSize(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Next(n) answers a number below n; the same seed gives the same numbers on every run.
class FixedSequence {
  public:
    unsigned Next(unsigned n) {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) % n;
    }

  private:
    unsigned state_ = 12345;
};

}  // namespace vorne_bench
