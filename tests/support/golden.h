// Golden comparison: a file read whole, and the first line where two texts part, so that a
// byte-for-byte comparison that fails says where.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// "" when equal, else the first line where the texts part, numbered from 1.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        bool moreA = static_cast<bool>(std::getline(a, la));
        bool moreE = static_cast<bool>(std::getline(e, le));
        if (!moreA && !moreE) return actual == expected ? "" : "line ends differ";
        if (la != le || moreA != moreE)
            return "line " + std::to_string(line) + ": got [" + (moreA ? la : "<end>") +
                   "], expected [" + (moreE ? le : "<end>") + "]";
    }
}
