#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/java_text.h"

namespace {

TEST(JavaText, EngineTextsBecomeModifiedUtf8) {
    struct Case {
        std::string latin1;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"Node_1 ok", "Node_1 ok"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80\xff", "\xc2\x80\xc3\xbf"},
        {std::string("a\0b", 3),
         "a\xc0\x80"
         "b"},
    };
    for (const Case& c : cases) EXPECT_EQ(Latin1ToModifiedUtf8(c.latin1), c.utf8) << c.latin1;
}

TEST(JavaText, JavaTextsBecomeEngineTextsWithQuestionMarksForTheRest) {
    struct Case {
        const char* utf8;
        std::string latin1;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"caf\xc3\xa9 \xc3\xbf", "caf\xe9 \xff"},
        {"\xe2\x82\xac", "?"},                  // U+20AC, beyond 8 bits
        {"x\xed\xa0\xbd\xed\xb8\x80y", "x?y"},  // one supplementary character, one '?'
        {"\xed\xb8\x80", "?"},                  // a lone low surrogate
        {"a\xc0\x80"
         "b",
         "a?b"},                      // U+0000 would end the engine's text
        {"\xc3", "?"},                // cut off before its continuation byte
        {"\xe2\x82", "??"},           // a cut three-byte form never reads past
        {"\x80z", "?z"},              // a stray continuation byte
        {"\xf0\x9f\x98\x80!", "?!"},  // standard four-byte UTF-8
        {"\xe0\x81\x81", "A"},        // an over-long form keeps its code
    };
    for (const Case& c : cases) EXPECT_EQ(ModifiedUtf8ToLatin1(c.utf8), c.latin1) << c.utf8;
    EXPECT_EQ(ModifiedUtf8ToLatin1(nullptr), "");
}

TEST(JavaText, EveryEngineByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(ModifiedUtf8ToLatin1(Latin1ToModifiedUtf8(all).c_str()), all);
}

}  // namespace

namespace {

// Arbitrary bytes from a hostile peer: decoding stops at the terminator and never reads past
// it (the sanitizer build catches an overrun), and each input byte yields at most one char.
TEST(JavaText, ArbitraryBytesDecodeWithinTheirBuffer) {
    unsigned state = 12345;
    for (int round = 0; round < 2000; ++round) {
        size_t length = round % 17;
        std::string bytes;
        for (size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            char c = static_cast<char>((state >> 16) & 0xFF);
            bytes += c == 0 ? '\xc0' : c;
        }
        // An exact-size heap buffer, so that reading one byte past the terminator is caught.
        std::vector<char> buffer(bytes.begin(), bytes.end());
        buffer.push_back('\0');
        std::string latin1 = ModifiedUtf8ToLatin1(buffer.data());
        EXPECT_LE(latin1.size(), bytes.size());
        EXPECT_EQ(latin1.find('\0'), std::string::npos);
    }
}

}  // namespace
