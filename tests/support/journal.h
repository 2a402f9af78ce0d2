// The journal of the test doubles: the calls they saw, as "name(args)" lines in arrival
// order, so a test can check which calls arrived and in which order.
#pragma once

#include <string>
#include <vector>

namespace vorne_test {

// The calls seen by the doubles, as "name(args)" lines in arrival order.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

inline void Record(const std::string& line) {
    Journal().push_back(line);
}

inline std::string Args(int a) {
    return "(" + std::to_string(a) + ")";
}
inline std::string Args(int a, int b) {
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

}  // namespace vorne_test
