// The path of a model file that sits beside the tests in the source tree, from the tests/
// folder down (VORNE_TEST_DATA is the tests/ folder of the source tree).
#pragma once

#include <string>

inline std::string Fixture(const std::string& relative) {
    return std::string(VORNE_TEST_DATA) + "/" + relative;
}
