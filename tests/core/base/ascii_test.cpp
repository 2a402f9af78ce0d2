#include <gtest/gtest.h>

#include "core/base/ascii.h"

namespace {

// Only the 26 letters fold: the bytes 32 places from a letter's neighbours ('@' and '`',
// '[' and '{'), and the bytes of UTF-8 texts, stay themselves.
TEST(AsciiCase, OnlyTheLettersFold) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"NAMESTATES", "namestates", true},
        {"Zz_09", "zZ_09", true},
        {"", "", true},
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        {"\xc3\x89", "\xc3\xa9", false},
        {"net", "nets", false},
        {"nets", "net", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vorne::EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(vorne::EqualsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_EQ(vorne::ToLower('\xc9'), '\xc9');
    EXPECT_TRUE(vorne::StartsWithIgnoringCase("==", "="));
    EXPECT_TRUE(vorne::StartsWithIgnoringCase("Net", "nE"));
    EXPECT_FALSE(vorne::StartsWithIgnoringCase("=", "=="));
}

}  // namespace
