#include "formats/text/statement_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "formats/text/lexical_analizer.h"
#include "tests/support/log_watch.h"
#include "tests/support/scratch_file.h"

namespace {

using Lex = KVR_lexicalAnalizer;
using vorne::KeywordMatch;

struct Record {
    int count = 0;
    std::string label;
};

// A speaker of one block, { count = n; label = "text"; }, read through a statement table.
class BlockSpeaker : public vorne::StatementReader {
  public:
    using Table = vorne::StatementTable<BlockSpeaker, Record&>;

    BlockSpeaker() : vorne::StatementReader(nullptr) {}

    // Each text gets a file of its own: a lexer still open on the last one never sees it change.
    int Open(const std::string& text) {
        const std::string name = "block" + std::to_string(++opened_) + ".txt";
        return OpenLexer(WriteScratch(name, text).c_str(), 1);
    }
    int ReadFile(const char*) override { return kNoError; }
    int WriteFile(const char*) override { return kNoError; }
    int SkipBlock() override { return SkipStatement(); }

    int ReadBlock(KeywordMatch match) {
        static const Table::Row kRows[] = {{"count", &BlockSpeaker::ReadCount},
                                           {"label", &BlockSpeaker::ReadLabel}};
        const Table table(kRows, match, "Unknown Statement", "Unknown Field");
        if (int status = Expect(Lex::kPunctuator, "{")) return status;
        return table.ReadBlock(*this, record);
    }

    int ReadCount(Record& r) { return ReadIntField("count", r.count); }
    int ReadLabel(Record& r) {
        if (int status = ReadFieldName("label", Lex::kString)) return status;
        r.label = TokenText();
        return kNoError;
    }

    Record record;

  private:
    int opened_ = 0;
};

TEST(StatementReaderKey, AnIdentifierOfTheSameLettersInAnyCase) {
    BlockSpeaker s;
    ASSERT_EQ(s.Open("NameStates \"namestates\" names"), kNoError);
    EXPECT_TRUE(s.NextIsKey("NAMESTATES"));
    EXPECT_TRUE(s.NextIsKey("namestates"));
    EXPECT_FALSE(s.NextIsKey("NAMESTATE"));
    EXPECT_FALSE(s.NextIsKey("NAMESTATESX"));
    EXPECT_EQ(s.TokenText(), "NameStates");  // peeked, not consumed
    s.ExpectToken(Lex::kIdentifier, nullptr);
    EXPECT_FALSE(s.NextIsKey("namestates"));  // a string is no key
    s.ExpectToken(Lex::kString, nullptr);
    EXPECT_TRUE(s.NextIsKey("NAMES"));
    s.ExpectToken(Lex::kIdentifier, nullptr);
    EXPECT_FALSE(s.NextIsKey("names"));  // at the end
}

TEST(StatementReaderSkip, NestedBracesAreCountedAndAnUnopenedOneStays) {
    struct Case {
        const char* text;
        const char* stopsAt;  // the token current after the skip
    };
    const Case cases[] = {
        {"a = { b { c ; } ; d ; } ; next", ";"},
        {"a = 1 } next", "}"},  // closes the enclosing block: left to its loop
        {"; next", ";"},
    };
    for (const Case& c : cases) {
        BlockSpeaker s;
        ASSERT_EQ(s.Open(c.text), kNoError);
        EXPECT_EQ(s.SkipStatement(), kNoError) << c.text;
        EXPECT_EQ(s.TokenText(), c.stopsAt) << c.text;
        s.ExpectToken(Lex::kPunctuator, nullptr);
        EXPECT_TRUE(s.NextIsKey("next")) << c.text;
    }

    BlockSpeaker inside;  // a failure inside a brace the statement opened
    ASSERT_EQ(inside.Open("x { y } ; } after"), kNoError);
    EXPECT_EQ(inside.SkipPastClosingBrace(), kNoError);
    EXPECT_TRUE(inside.NextIsKey("after"));

    BlockSpeaker open;
    ASSERT_EQ(open.Open("a = { b ;"), kNoError);
    EXPECT_EQ(open.SkipStatement(), kNoMoreTokens);
}

TEST(StatementTableBlock, UnknownKeywordsAreReportedAtTheirLineAndSkipped) {
    const std::string text =
        "{\n"
        "  count = 3;\n"
        "  bogus = { a = { b; }; c; };\n"
        "  \"count\" = 4;\n"
        "  label = \"x\";\n"
        "}\n"
        "after";
    struct Case {
        KeywordMatch match;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        // A keyword compared as a word: the quoted "count" opens the count row, whose
        // reader does not take it.
        {KeywordMatch::kAsWord,
         {"-127 (line 3) : ERROR: 'bogus' : Unknown Statement",
          "-127 (line 4) : ERROR: 'count' : Unknown Field"}},
        // A key: only an identifier opens a row.
        {KeywordMatch::kAnyCase,
         {"-127 (line 3) : ERROR: 'bogus' : Unknown Statement",
          "-127 (line 4) : ERROR: 'count' : Unknown Statement"}},
    };
    for (const Case& c : cases) {
        BlockSpeaker s;
        ASSERT_EQ(s.Open(text), kNoError);
        LogWatch watch;
        EXPECT_EQ(s.ReadBlock(c.match), kNoError);
        EXPECT_EQ(watch.Lines(), c.logged);
        EXPECT_EQ(s.record.count, 3);
        EXPECT_EQ(s.record.label, "x");
        EXPECT_TRUE(s.NextIsKey("after"));  // the block's "}" was taken
    }

    BlockSpeaker upper;  // a key matches in any case; a word only as it is written
    ASSERT_EQ(upper.Open("{ COUNT = 5; }"), kNoError);
    EXPECT_EQ(upper.ReadBlock(KeywordMatch::kAnyCase), kNoError);
    EXPECT_EQ(upper.record.count, 5);
    ASSERT_EQ(upper.Open("{ COUNT = 6; }"), kNoError);
    LogWatch watch;
    EXPECT_EQ(upper.ReadBlock(KeywordMatch::kAsWord), kNoError);
    EXPECT_EQ(upper.record.count, 5);
    EXPECT_EQ(watch.Lines(),
              std::vector<std::string>{"-127 (line 1) : ERROR: 'COUNT' : Unknown Statement"});
}

}  // namespace
