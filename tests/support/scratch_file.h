// Scratch files for the format tests: each test writes the model text it needs, byte for
// byte, into a file of its own under the build tree's temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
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
