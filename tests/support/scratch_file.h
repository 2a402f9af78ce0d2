// Scratch files for the format tests: each test writes the model text it needs, byte for
// byte, into a file of its own under the system's temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ScratchPath(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path =
        ::testing::TempDir() + "vorne_" + info->test_suite_name() + "_" + info->name();
    for (char& c : path)
        if (c == '/' && &c > path.c_str() + ::testing::TempDir().size()) c = '_';
    return path + "_" + name;
}

inline std::string WriteScratch(const std::string& name, const std::string& bytes) {
    std::string path = ScratchPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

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
