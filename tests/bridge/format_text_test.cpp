#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_context.h"

namespace {

// Exception texts quote identifiers and paths of any length; nothing is cut or overrun.
TEST(FormatText, HoldsArgumentsOfAnyLength) {
    std::string id(100000, 'n');
    std::string path = "/tmp/" + std::string(5000, 'p') + ".kvr";
    std::string text = FormatText("node '%s' in '%s'", id.c_str(), path.c_str());
    EXPECT_EQ(text, "node '" + id + "' in '" + path + "'");
    EXPECT_EQ(FormatText("%s", ""), "");
    EXPECT_EQ(FormatText("%d.", -7), "-7.");
}

}  // namespace
