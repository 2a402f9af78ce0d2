/*
 * Checks the text file class in both directions: writing with indentation, column tracking and
 * line wrapping, and reading lines into a fixed buffer or a string. The writing tests hand a
 * callback to Written, which opens a scratch file, runs the callback, closes the file and returns
 * its bytes. The other tests work on a file object directly and cover the limits of its settings,
 * the status codes of a file that is not open, and the pieces in which long lines arrive.
 */
#include "formats/text/text_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "tests/support/golden.h"
#include "tests/support/scratch_file.h"

namespace {

// Writes through a fresh text file and answers the bytes that reached the file.
std::string Written(const std::function<void(KVR_textFile&)>& write) {
    std::string path = ScratchPath("out.txt");
    {
        // The file is closed before it is read back, so that buffered output has reached the disk.
        KVR_textFile file;
        EXPECT_EQ(file.Open(path.c_str(), KVR_textFile::kWriteMode), 0);
        write(file);
        EXPECT_EQ(file.Close(), 0);
    }
    return ReadWhole(path);
}

// One wrapping case: the settings, the text and the exact bytes expected. A line holds width + 1
// characters, so at width 5 "abcdef" still fits.
struct WrapCase {
    const char* name;
    int width;
    int indentLevel;
    int indentWidth;
    const char* continuation;
    const char* before;  // written plainly first
    std::string text;
    std::string expected;
};

TEST(TextFileWrapping, BreaksAtBlanksCutsLongWordsAndIndents) {
    const std::string a80(80, 'a');
    const std::string a70(70, 'a');
    // At width 70 the 72nd character is the first that does not fit, and a word without a break
    // point is cut behind it, which leaves 72 and 8 of the 80 letters. At width 10 "one two thr"
    // fills the 11 places, so the break goes back to the blank after "two". The continuation is
    // added after that blank and is not counted: "three four " plus its two characters is 13 long.
    const WrapCase cases[] = {
        {"a word longer than a line is cut after the character that did not fit", 70, 0, 1, "", "",
         a80 + " bc", std::string(72, 'a') + "\n" + std::string(8, 'a') + " bc"},
        {"a word that does not fit moves whole to the next line", 70, 0, 1, "", "x = ", a70,
         "x = \n" + a70},
        {"newlines in mode 2 are followed by the indentation", 70, 1, 4, "", "", "ab\ncd",
         "ab\n    cd"},
        {"a trailing newline gets no indentation", 70, 1, 4, "", "", "ab\n", "ab\n"},
        {"the break is the last blank; the continuation ends the line", 10, 0, 1, "\\ ", "",
         "one two three four five", "one two \\ \nthree four \\ \nfive"},
        {"a broken line at indentation 8 goes on indented", 12, 2, 4, "", "        ", "ab cd ef gh",
         "        ab cd \n        ef gh"},
        {"a blank that does not fit is the break point and stays on the line", 5, 0, 1, "", "",
         "abcdef gh", "abcdef \ngh"},
        {"the first character taken is never a break point", 5, 0, 1, "", "abc", " defghij",
         "abc\n defghi\nj"},
        {"a text that exactly fills the line is not broken", 5, 0, 1, "", "", "abcdef", "abcdef"},
        {"tabs break like blanks", 6, 0, 1, "", "", "abc\tdefgh", "abc\t\ndefgh"},
    };
    for (const WrapCase& c : cases) {
        std::string out = Written([&](KVR_textFile& file) {
            file.SetWidth(c.width);
            file.SetIndentWidth(c.indentWidth);
            for (int i = 0; i < c.indentLevel; ++i) file.IndentMore();
            file.SetContinuation(c.continuation);
            // Mode 0 adds no indentation, but the text moves the column, so the wrapped text
            // starts with less room on its first line.
            file.Write(c.before, 0);
            EXPECT_EQ(file.WriteWrapped(c.text.c_str(), KVR_textFile::kIndentedMode), 0);
        });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(TextFileWrapping, ColumnFollowsWhatWasWritten) {
    // Only the checks inside the callback matter here; the returned text is ignored.
    Written([](KVR_textFile& file) {
        file.SetIndentWidth(4);
        file.IndentMore();
        file.IndentMore();
        EXPECT_EQ(file.WriteLine("x", KVR_textFile::kIndentedMode), 0);
        // Two levels of 4 plus the "x" make 9, so WriteLine leaves the position right behind its
        // text.
        EXPECT_EQ(file.GetColumn(), 9);
        file.Write("a\nbc", KVR_textFile::kIndentedMode);
        // The newline starts the count again: 8 for the indentation and 2 for "bc".
        EXPECT_EQ(file.GetColumn(), 10);
        file.Write("\n", 0);
        EXPECT_EQ(file.GetColumn(), 0);
    });
}

TEST(TextFileBounds, IndentationAndWidthStayInRange) {
    KVR_textFile file;
    EXPECT_EQ(file.IndentLess(), kOutOfRange);
    EXPECT_EQ(file.SetIndentWidth(4), 0);
    // Counts the successful steps up to the first refusal, which shows that 255 is the deepest
    // level.
    int levels = 0;
    while (file.IndentMore() == 0) ++levels;
    EXPECT_EQ(levels, 255);
    // A width that is too large is accepted and cut to 1019, whereas one that is too small is
    // refused and leaves the old width in place.
    EXPECT_EQ(file.SetWidth(5000), 0);
    EXPECT_EQ(file.GetWidth(), 1019);
    // Width and indent width limit each other: 4 is refused as a width while the indent width is
    // 4, and 1019 as an indent width while the width is 1019.
    EXPECT_EQ(file.SetWidth(4), kOutOfRange);
    EXPECT_EQ(file.SetIndentWidth(1019), kOutOfRange);
    EXPECT_EQ(file.SetIndentWidth(1), 0);
    EXPECT_EQ(file.SetWidth(0), kOutOfRange);
    EXPECT_EQ(file.SetWidth(-1), kOutOfRange);
    EXPECT_EQ(file.GetWidth(), 1019);
    // An overlong continuation is cut to 1020 characters without an error, and null clears it.
    file.SetContinuation(std::string(2000, 'c').c_str());
    EXPECT_EQ(file.GetContinuation().size(), 1020u);
    file.SetContinuation(nullptr);
    EXPECT_EQ(file.GetContinuation(), "");
}

TEST(TextFileStatus, ClosedFilesRefuseAndBadOpensAreLogged) {
    KVR_textFile file;
    EXPECT_EQ(file.GetStatus(), kFileIoFailed);
    EXPECT_EQ(file.Write("x", 0), kFileIoFailed);
    EXPECT_EQ(file.WriteWrapped("x", 0), kFileIoFailed);
    EXPECT_EQ(file.WriteChecked("x", 0), kFileIoFailed);
    EXPECT_EQ(file.WriteLine("x", 0), kFileIoFailed);
    EXPECT_EQ(file.WriteIndent(), kFileIoFailed);
    char buffer[8];
    EXPECT_EQ(file.ReadLine(buffer, 8), kFileIoFailed);

    // Messages are numbered from 0, so the count taken now is the index of the next one, which
    // GetCode uses below. The unknown mode 7 fails without adding a message.
    int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
    EXPECT_EQ(file.Open(ScratchPath("x").c_str(), 7), kFileIoFailed);
    EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), logged);
    EXPECT_EQ(file.Open("/nonexistent/dir/x", KVR_textFile::kReadMode), kFileIoFailed);
    EXPECT_STREQ(KVR_errorLog::Instance()->GetLastMessage(),
                 "OPEN FILE FAILED: '/nonexistent/dir/x': No such file or directory");
    EXPECT_EQ(KVR_errorLog::Instance()->GetCode(logged), kFileIoFailed);
}

TEST(TextFileReading, LinesArriveWithCrLfJoinedAndInPieces) {
    KVR_textFile file;
    ASSERT_EQ(file.Open(WriteScratch("empty", "").c_str(), KVR_textFile::kReadMode), 0);
    char buffer[8];
    EXPECT_EQ(file.ReadLine(buffer, 8), kEndOfFileWhileReading);

    // The same object is opened again after reaching the end of another file. "\r\n" becomes "\n"
    // while a lone "\r" stays, and a buffer of 8 takes 7 characters and the final null, so the ten
    // digits arrive as 7 and 3.
    ASSERT_EQ(
        file.Open(WriteScratch("in", "ab\r\ncd\re\r\n0123456789").c_str(), KVR_textFile::kReadMode),
        0);
    const char* expected[] = {"ab\n", "cd\re\n", "0123456", "789"};
    for (const char* e : expected) {
        ASSERT_EQ(file.ReadLine(buffer, 8), 0);
        EXPECT_STREQ(buffer, e);
    }
    // The text has three lines, but the count is 4 because both pieces of the last one are
    // counted.
    EXPECT_EQ(file.GetLine(), 4);
    EXPECT_EQ(file.ReadLine(buffer, 8), kEndOfFileWhileReading);

    std::string line;
    ASSERT_EQ(file.Open(WriteScratch("long", std::string(50, 'x') + "\ny").c_str(),
                        KVR_textFile::kReadMode),
              0);
    // With a string the limit is strict: a line of 50 characters against a limit of 10 is an
    // error, not a first piece, and the file's status stays failed afterwards.
    EXPECT_EQ(file.ReadLine(line, 10), kFileIoFailed);
    EXPECT_EQ(file.GetStatus(), kFileIoFailed);
}

}  // namespace
