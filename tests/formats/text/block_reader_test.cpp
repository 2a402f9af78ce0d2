/*
 * Checks that a reader working in fixed-size blocks gives the same lines and characters wherever
 * the blocks happen to end. The texts are run through many small block sizes and compared with a
 * plain loop over the characters. The delicate points are a CR LF pair cut by a block end, a lone
 * CR, and the length limit.
 */
#include "formats/text/block_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scratch_file.h"

namespace {

using vorne::BlockReader;

// The lines of text as a reader of the given block size hands them out.
std::vector<std::string> LinesOf(const std::string& text, size_t blockSize, size_t maxLength,
                                 int& last) {
    // Binary mode keeps the C library from translating CR LF before the reader sees it.
    std::FILE* file = std::fopen(WriteScratch("blocks", text).c_str(), "rb");
    EXPECT_NE(file, nullptr);
    BlockReader reader(blockSize);
    reader.Attach(file);
    std::vector<std::string> lines;
    std::string line;
    while ((last = reader.ReadLine(line, maxLength)) == BlockReader::kLine) lines.push_back(line);
    // A line that was too long is kept as well, cut at the limit. The caller can tell it from a
    // whole line by last.
    if (last == BlockReader::kTooLong) lines.push_back(line);
    std::fclose(file);
    return lines;
}

// What the reader must give: the characters of text one at a time, CR LF joined, split after
// each newline.
std::vector<std::string> ExpectedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the CR directly before a newline is dropped, so "\r\r\n" becomes "\r\n" and a CR at
        // the very end stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        line += text[i];
        if (text[i] == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    // Text after the last newline is a line too, but nothing is added when the text ends with one.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(BlockReader, LinesAreTheSameWhereverTheBlocksEnd) {
    const std::string texts[] = {
        "ab\r\ncd\re\r\n0123456789",
        "\r\r\n\r\n\n\r",
        "one line without an end",
        std::string(40, 'x') + "\r\n" + std::string(17, 'y') + "\r" + "\n\n",
    };
    for (const std::string& text : texts) {
        // With blocks of one character every CR LF is split between two blocks; the larger sizes
        // move the cut along the text.
        for (size_t block = 1; block <= 9; ++block) {
            int last = 0;
            EXPECT_EQ(LinesOf(text, block, 1000, last), ExpectedLines(text)) << "block " << block;
            EXPECT_EQ(last, BlockReader::kEnd);
        }
    }
}

TEST(BlockReader, ALineOverTheLimitIsCutAtIt) {
    struct Case {
        std::string text;
        size_t maxLength;
        int answer;
        std::string lastLine;
    };
    // The limit of 5 applies after CR LF is joined: "abcd\r\n" counts as five characters and fits,
    // while in "abcd\rx\n" the lone CR is the fifth and x is one too many.
    const Case cases[] = {
        {"abcd\n", 5, BlockReader::kEnd, "abcd\n"},
        {"abcde\n", 5, BlockReader::kTooLong, "abcde"},  // the newline counts
        {"abcde", 5, BlockReader::kEnd, "abcde"},
        {"abcd\r\n", 5, BlockReader::kEnd, "abcd\n"},  // CR LF counts once
        {"abcd\rx\n", 5, BlockReader::kTooLong, "abcd\r"},
    };
    for (const Case& c : cases) {
        for (size_t block = 1; block <= 7; ++block) {
            int last = 0;
            std::vector<std::string> lines = LinesOf(c.text, block, c.maxLength, last);
            EXPECT_EQ(last, c.answer) << c.text << " block " << block;
            // Fatal, because back() on an empty vector is undefined.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), c.lastLine) << c.text << " block " << block;
        }
    }
}

TEST(BlockReader, CharactersJoinCrLfAcrossBlocks) {
    std::FILE* file = std::fopen(WriteScratch("chars", "a\r\nb\rc\r").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Blocks of two cut the text as "a\r", "\nb", "\rc", "\r", so the pair is split and the last
    // CR has nothing after it.
    BlockReader reader(2);
    reader.Attach(file);
    std::string got;
    // Kept as an int until it has been compared, so that EOF stays distinct from any character.
    for (int c; (c = reader.GetChar()) != EOF;) got += static_cast<char>(c);
    EXPECT_EQ(got, "a\nb\rc\r");
    std::fclose(file);
}

}  // namespace
