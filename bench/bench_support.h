// What the format benchmarks share: the size of the file they timed, and the fixed linear
// congruential sequence that makes every run generate the same network.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

    // The parents of node i of a generated network: up to maxParents distinct nodes before it
    // (a repeated draw is dropped, as a network refuses a second arc between the same nodes).
    std::vector<int> PickParents(int i, int maxParents) {
        std::vector<int> parents;
        const unsigned wanted = i == 0 ? 0 : Next(static_cast<unsigned>(maxParents) + 1);
        for (unsigned p = 0; p < wanted; ++p) {
            const int parent = static_cast<int>(Next(static_cast<unsigned>(i)));
            if (std::find(parents.begin(), parents.end(), parent) == parents.end())
                parents.push_back(parent);
        }
        return parents;
    }

  private:
    unsigned state_ = 12345;
};

}  // namespace vorne_bench
