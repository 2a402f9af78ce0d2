/*
 * Checks the lexical analyser from single tokens up to raw text. The basic cycle is NextToken,
 * which shows the current token without moving on, and then Consume, which lets the next call
 * advance; Unget steps back through a short history. The tests write small texts to scratch files,
 * run this cycle in a chosen dialect and compare tokens, statuses, line numbers and logged
 * messages. Raw reads share the input with the tokens and start after the last consumed one, so
 * the order of the calls matters.
 */
#include "formats/text/lexical_analizer.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "tests/support/scratch_file.h"

namespace {

// The tokens of a text as "kind:text" items, then the status that ended the scan in <>.
std::string Tokenize(int dialect, const std::string& text) {
    std::string path = WriteScratch("in.txt", text);
    KVR_lexicalAnalizer lexer(dialect);
    // A failure to open skips the loop and lands in the same <> as a failure while scanning.
    int status = lexer.OpenFile(path.c_str());
    std::string out;
    KVR_token token{};
    // The guard stops a scan that does not advance: after 1000 tokens the result ends in <0> and
    // the comparison fails instead of the test hanging.
    for (int guard = 0; status == 0 && guard < 1000; ++guard) {
        status = lexer.NextToken(token);
        if (status) break;
        out += std::to_string(token.kind) + ":" + std::string(token.text, token.length) + " ";
        lexer.Consume();
    }
    return out + "<" + std::to_string(status) + ">";
}

// The texts of the tokens left, each followed by "@" and its line number when asked.
std::string RemainingTexts(KVR_lexicalAnalizer& lexer, bool withLines = false) {
    KVR_token token{};
    std::string seen;
    // Any nonzero status ends the loop, an error as much as the end of the input, so callers
    // compare the whole string to notice a scan that stopped early.
    while (lexer.NextToken(token) == 0) {
        seen += token.text;
        // A token that spans lines gets the number of the line it ends on.
        if (withLines) seen += "@" + std::to_string(lexer.GetLineNumber());
        seen += " ";
        lexer.Consume();
    }
    return seen;
}

struct TokenCase {
    int dialect;
    // A std::string, because one case has a zero byte inside its text and needs an explicit
    // length.
    std::string text;
    const char* tokens;
};

TEST(LexerTokens, FollowTheDialectTables) {
    // In the expected texts, kind 1 is a word, 2 a number without a point (1e5 included), 3 a
    // number with digits after the point, 7 digits ending in a point, and 70 a quoted text.
    // Dialects differ in where a token ends: 1e23-4 is two tokens in dialect 1, one in dialects 2
    // to 4, and three in dialect 5, which does not take the minus as a sign.
    const TokenCase cases[] = {
        {1, "a_b1=12.5e-3,\"x\\ty\"\n", "1:a_b1 5:= 3:12.5e-3 8:, 70:x\ty <-111>"},
        {1, "12. .5 -.5 - _x\n", "7:12. 3:.5 3:-.5 9:- 8:_ 1:x <-111>"},
        {1, "-12 +3 1e5 1E+5 2.5E-3x", "2:-12 2:+3 2:1e5 2:1E+5 3:2.5E-3 1:x <-111>"},
        {1, "1e23-4", "2:1e23 2:-4 <-111>"},
        {2, "1e23-4", "2:1e23-4 <-111>"},
        {3, "1e23-4", "2:1e23-4 <-111>"},
        {4, "1e23-4", "2:1e23-4 <-111>"},
        {5, "1e23-4", "2:1e23 8:- 2:4 <-111>"},
        {1, "a/b / =", "1:a 4:/ 1:b 4:/ 5:= <-111>"},
        {1, "a == b", "1:a 6:== 1:b <-111>"},
        {1, "0.0E-2 0.0E-3 0.0E-4", "3:0.0E-2 3:0.0E-3 3:0.0E-4 <-111>"},
        {1, "{x;}[@]", "8:{ 1:x 8:; 8:} 8:[ 8:@ 8:] <-111>"},
        {1, "% a", "8:% 1:a <-111>"},
        {3, "% a\nb", "1:b <-111>"},
        {4, "(0, 1) | 2", "8:( 2:0 2:1 8:) 2:2 <-111>"},
        {1, "(0, 1) | 2", "8:( 2:0 8:, 2:1 8:) 8:| 2:2 <-111>"},
        {5, "-3", "8:- 2:3 <-111>"},
        {2, "\"word\" /* 12abc", "1:\"word\" 8:/ 8:* 1:12abc <-111>"},
        {2, "x=y 3.5", "1:x=y 3:3.5 <-111>"},
        {1, "", "<-102>"},
        {1, "  \n\t\n", "<-111>"},
        {1, std::string("a\0b", 3), "1:a 1:b <-111>"},
        // Comments.
        {1, "a // b c\nd", "1:a 1:d <-111>"},
        {1, "a /* b\n c */ d", "1:a 1:d <-111>"},
        {1, "a /*/ d", "1:a 1:d <-111>"},
        {1, "/# a /# b #/ c #/ z", "1:z <-111>"},
        {1, "/# a #/ #/", "8:# 4:/ <-111>"},
        {1, "/# a\n/# b\n#/ c #/z", "1:z <-111>"},
        {1, "a // last", "1:a <-111>"},
        // Strings: escapes, continuation marks and line ends.
        {1, "\"q\\\"b\\\\s\\bn\\nr\\rx\\y\"", "70:q\"b\\s\bn\nr\rx\\y <-111>"},
        {1, "\"ab \\ \n    cd\"", "70:ab cd <-111>"},
        {1, "\"ab\\\n    cd\"", "70:abcd <-111>"},
        {1, "\"ab\\ \n  \\|  cd\"", "70:ab  cd <-111>"},
        {1, "\"a\nb\"", "70:ab <-111>"},
        {1, "\"\"", "70: <-111>"},
        {1, "\"a\\ \n  \\n  b\"", "70:a\nb <-111>"},
    };
    for (const TokenCase& c : cases) {
        EXPECT_EQ(Tokenize(c.dialect, c.text), c.tokens)
            << "dialect " << c.dialect << ": " << c.text;
    }
}

struct ErrorCase {
    int dialect;
    const char* text;
    const char* tokens;
    const char* message;
};

TEST(LexerErrors, AreLoggedWithTheirCodes) {
    // An illegal character is reported with its line, an unfinished comment or string without one.
    // A word that runs into an illegal character is not given out, so abc is missing in the second
    // case, while the number 12 in the third is.
    const ErrorCase cases[] = {
        {1, "a ===", "1:a <-126>", "ERROR: Line 1 : UNKNOWN CHARACTER"},
        {1, "x\nabc\r\r", "1:x <-126>", "ERROR: Line 2 : UNKNOWN CHARACTER"},
        {1, "12\r", "2:12 <-126>", "ERROR: Line 1 : UNKNOWN CHARACTER"},
        {1, "\xe9", "<-126>", "ERROR: Line 1 : UNKNOWN CHARACTER"},
        {1, "a /* b\n", "1:a <-128>", "ERROR: UNEXPECTED END OF FILE. UNMATCHED '/*'"},
        {1, "/# a /# b #/\n", "<-128>", "ERROR: UNEXPECTED END OF FILE. UNMATCHED '/#'"},
        {1, "\"abc", "<-128>", "ERROR: UNEXPECTED END OF FILE. UNTERMINATED STRING"},
        {1, "\"abc\n", "<-128>", "ERROR: UNEXPECTED END OF FILE. UNTERMINATED STRING"},
        {1, "\"abc\\ \n", "<-128>", "ERROR: UNEXPECTED END OF FILE. UNTERMINATED STRING"},
        {1, "\"abc\\", "<-128>", "ERROR: UNEXPECTED END OF FILE. UNTERMINATED STRING"},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(Tokenize(c.dialect, c.text), c.tokens) << c.text;
        // The log is shared by all lexers and outlives the one inside Tokenize, so the message can
        // still be read here.
        EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(), c.message) << c.text;
    }
}

TEST(LexerErrors, IllegalCharacterIsMetAgainWhileCutOffInputStaysEnded) {
    std::string path = WriteScratch("in.txt", "ab\x01 \"open");
    KVR_lexicalAnalizer lexer(1);
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    KVR_token token{};
    // Asking twice gives the same answer: the illegal character is not skipped, and the token text
    // holds the word together with the character that spoiled it.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lexer.NextToken(token), kLexicalError);
        EXPECT_EQ(token.kind, KVR_lexicalAnalizer::kIllegal);
        EXPECT_EQ(std::string(token.text), "ab\x01");
    }
    EXPECT_EQ(KVR_lexicalAnalizer(1).OpenFile("/nonexistent/dir/x.kvr"), kFileIoFailed);
    EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(),
                 "OPEN FILE FAILED: '/nonexistent/dir/x.kvr': No such file or directory");

    path = WriteScratch("open.txt", "x \"open\n");
    // Opening another file on the same lexer drops the earlier input along with its error.
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    EXPECT_EQ(lexer.NextToken(token), 0);
    lexer.Consume();
    int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
    EXPECT_EQ(lexer.NextToken(token), kUnexpectedEndOfFile);
    EXPECT_EQ(lexer.NextToken(token), kUnexpectedEndOfFile);
    // The second call repeats the status but adds no message, so a caller that keeps asking does
    // not fill the log.
    EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), logged + 1);
}

TEST(LexerHistory, PeekConsumeAndUngetReplayTokensInOrder) {
    std::string path = WriteScratch("in.txt", "A B C D E F G");
    KVR_lexicalAnalizer lexer(1);
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    KVR_token token{};
    ASSERT_EQ(lexer.NextToken(token), 0);
    // The token has been shown but not consumed, and the failed step leaves it in place: A comes
    // again below.
    EXPECT_EQ(lexer.Unget(), kOutOfRange);  // nothing before the first token
    ASSERT_EQ(lexer.NextToken(token), 0);
    EXPECT_STREQ(token.text, "A");
    lexer.Consume();
    ASSERT_EQ(lexer.NextToken(token), 0);
    EXPECT_STREQ(token.text, "B");
    // B is only peeked here, so one step back from it reaches A. Both are then replayed from the
    // history in their old order.
    ASSERT_EQ(lexer.Unget(), 0);
    ASSERT_EQ(lexer.NextToken(token), 0);
    EXPECT_STREQ(token.text, "A");
    lexer.Consume();
    ASSERT_EQ(lexer.NextToken(token), 0);
    EXPECT_STREQ(token.text, "B");
    lexer.Consume();

    // Five tokens are kept: at most four steps back.
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(lexer.NextToken(token), 0);
        seen += token.text;
        lexer.Consume();
    }
    EXPECT_EQ(seen, "CDEFG");
    int steps = 0;
    while (lexer.Unget() == 0) ++steps;
    EXPECT_EQ(steps, 4);
    // The consumed G was the current token, so four steps back reach C.
    EXPECT_EQ(RemainingTexts(lexer), "C D E F G ");
}

TEST(LexerInput, CrLfLineEndsArriveAsNewlinesAndLinesAreCounted) {
    std::string path = WriteScratch("in.txt", "a\r\n\"s\\ \r\n  t\"\r\nb // c\r\n\r\nlast\r\n");
    KVR_lexicalAnalizer lexer(1);
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    EXPECT_EQ(RemainingTexts(lexer, true), "a@1 st@3 b@4 last@6 ");
}

TEST(LexerInput, BlanksCanBeAppendedAndOverlongTokensAreRefused) {
    std::string path = WriteScratch("in.txt", "a,b|c ,d");
    KVR_lexicalAnalizer lexer(1);
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    // From here on the comma and the bar separate tokens like a blank and are not given out. The
    // refused call after it leaves these two in force.
    EXPECT_EQ(lexer.AppendBlanks(",|"), 0);
    EXPECT_EQ(lexer.AppendBlanks(std::string(300, ';').c_str()), kOutOfRange);
    EXPECT_EQ(RemainingTexts(lexer), "a b c d ");

    // A long number is read whole, never split at a buffer boundary.
    std::string digits(40000, '7');
    EXPECT_EQ(Tokenize(1, digits + " x"), "2:" + digits + " 1:x <-111>");

    // One character over the limit. The status is the same as for an illegal character, so the
    // message is what tells the two apart.
    std::string huge(KVR_lexicalAnalizer::kMaxTokenLength + 1, 'w');
    EXPECT_EQ(Tokenize(1, "\"" + huge + "\""), "<-126>");
    EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(), "ERROR: Line 1 : TOKEN TOO LONG");
}

// The classification the tables were written for, by ranges and a list of punctuation; the
// analyser's table must give every byte the same class.
int ClassByRanges(unsigned char c) {
    // Tested before the other letters, which would otherwise claim it as class 0: e can also open
    // the exponent of a number, as in 1e5.
    if (c == 'e' || c == 'E') return 16;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 0;
    if (c >= '0' && c <= '9') return 1;
    const char* punctuation = "_/=*#.+-\"%,|";
    // Matched with the characters above by position, so both lists must change together. Plus and
    // minus share class 8.
    const int classes[] = {2, 3, 4, 5, 6, 7, 8, 8, 9, 13, 14, 15};
    for (int i = 0; punctuation[i]; ++i)
        if (c == static_cast<unsigned char>(punctuation[i])) return classes[i];
    // The carriage return is missing here and falls through to class 12, the class of illegal
    // bytes; a zero byte counts as a blank.
    if (c == ' ' || c == '\t' || c == '\n' || c == '\0') return 11;
    if (c > ' ' && c < 127) return 10;
    return 12;
}

TEST(LexerInput, EveryByteHasTheClassOfTheRanges) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(KVR_lexicalAnalizer::CharClass(static_cast<unsigned char>(c)),
                  ClassByRanges(static_cast<unsigned char>(c)))
            << "byte " << c;
}

TEST(LexerInput, UnknownDialectBuildsNoTable) {
    KVR_lexicalAnalizer lexer(6);
    std::string path = WriteScratch("in.txt", "a");
    // The file exists, so the status comes from the dialect number alone, and later calls for
    // tokens answer the same.
    EXPECT_EQ(lexer.OpenFile(path.c_str()), kOutOfRange);
    KVR_token token{};
    EXPECT_EQ(lexer.NextToken(token), kOutOfRange);
}

}  // namespace

namespace {

// A file written on Windows: every line ends in CR LF, a quoted value broken by the writer.
TEST(LexerInput, CrLfFixtureReadsLikeAnLfFile) {
    KVR_lexicalAnalizer lexer(1);
    // The path is joined from two adjacent string literals, so VORNE_TEST_DATA has to be a literal
    // itself.
    ASSERT_EQ(lexer.OpenFile(VORNE_TEST_DATA "/formats/text/crlf_statements.txt"), 0);
    EXPECT_EQ(RemainingTexts(lexer, true),
              "NET@1 =@1 {@2 NAME@3 =@3 a long name broken at a blank@4 ;@4 VALUES@5 =@5 (@5 "
              "0.5@5 ,@5 0.0E-2@5 )@5 ;@5 }@6 ;@6 ");
}

}  // namespace

namespace {

// Raw reads take the characters no token has consumed: a token only peeked goes back to the
// input, characters no token may hold are taken like any other, and lines are crossed.
TEST(LexerRaw, RawReadsStartWhereTheTokensStopped) {
    std::string path = WriteScratch("in.txt", "<NAME>dog \x01out</NAME>\n<a>x\ny</a> tail");
    KVR_lexicalAnalizer lexer(1);
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    KVR_token token{};
    for (const char* expected : {"<", "NAME", ">"}) {
        ASSERT_EQ(lexer.NextToken(token), 0);
        EXPECT_STREQ(token.text, expected);
        lexer.Consume();
    }
    ASSERT_EQ(lexer.NextToken(token), 0);  // "dog", peeked and given back
    std::string text;
    // Reads up to the character given and leaves it in the input, which is why the look ahead
    // below begins with it. The blank after dog is kept, as no token rules apply.
    ASSERT_EQ(lexer.ReadRawText('<', text, 100), 0);
    EXPECT_EQ(text, "dog \x01out");
    std::string ahead;
    ASSERT_EQ(lexer.RawLookahead(4, ahead), 0);
    EXPECT_EQ(ahead, "</NA");
    // Skips over everything up to and including the mark, here the rest of the closing tag, the
    // line end and <a> itself.
    ASSERT_EQ(lexer.SkipRawPast("<a>"), 0);
    // Over the limit the text is cut but the input still moves to the stop character: y is gone,
    // and the tokens go on with the < of the closing tag.
    EXPECT_EQ(lexer.ReadRawText('<', text, 2), kOutOfRange);  // "x\ny" kept to its first two
    EXPECT_EQ(text, "x\n");
    EXPECT_EQ(RemainingTexts(lexer), "< / a > tail ");
    // With the input used up, both kinds of skip report that nothing is left.
    EXPECT_EQ(lexer.SkipRawTo('<'), kNoMoreTokens);
    EXPECT_EQ(lexer.SkipRawPast("-->"), kNoMoreTokens);
}

// Tokens stepped back over with Unget have their characters behind the input already.
TEST(LexerRaw, RawReadsAreRefusedAfterUnget) {
    std::string path = WriteScratch("in.txt", "a b c");
    KVR_lexicalAnalizer lexer(1);
    ASSERT_EQ(lexer.OpenFile(path.c_str()), 0);
    KVR_token token{};
    lexer.NextToken(token);
    lexer.Consume();
    lexer.NextToken(token);
    lexer.Consume();
    // The current token is b even though it has been consumed, so a single step back lands on a.
    ASSERT_EQ(lexer.Unget(), 0);
    std::string text;
    // The refusal protects the order of the input: a and b would be replayed from the history
    // after raw text that follows them in the file.
    EXPECT_EQ(lexer.ReadRawText('c', text, 10), kOutOfRange);
    EXPECT_EQ(RemainingTexts(lexer), "a b c ");  // nothing moved
}

}  // namespace
