/*
 * Checks the keyed block text format by running a small concrete speaker over scratch files. Its
 * ReadFile and WriteFile show how the protected pieces fit together: open the lexer, take the
 * block head, read statements until the block ends, and recover from a bad statement by skipping
 * to its semicolon. The round-trip test covers that whole path, while the reading and writing
 * tests call single readers and writers on short texts. Messages go to one error log shared by the
 * tests, so they compare against a count taken beforehand or look at the last message.
 */
#include "formats/file_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/array.h"
#include "core/base/double_array.h"
#include "core/base/error_log.h"
#include "core/base/int_array.h"
#include "core/base/status_codes.h"
#include "formats/text/lexical_analizer.h"
#include "formats/text/number_text.h"
#include "formats/text/text_file.h"
#include "formats/text/text_sections.h"
#include "tests/support/golden.h"
#include "tests/support/scratch_file.h"

namespace {

using Lex = KVR_lexicalAnalizer;

// What the test speaker reads and writes: one keyed block of fields and lists.
struct Record {
    int count = 0;
    int flag = 0;
    std::string name;
    KVR_idArray states;
    KVR_stringArray notes;
    KVR_doubleArray values;
    KVR_intArray sizes;
};

// A speaker over the keyed block form of the text formats (KEY = { ... };, with continuation
// marks inside escaped strings), reading and writing one record.
class TestSpeaker : public KVR_textSections {
  public:
    // No network stands behind this speaker; what it reads goes into record and what it writes
    // comes from there.
    TestSpeaker() : KVR_textSections(nullptr) {}

    // Lets a test stand at the first token of a text without going through ReadFile.
    int Open(const char* path) { return OpenLexer(path, 1); }

    // A bad statement does not fail the read. It is logged and skipped, the loop goes on, and the
    // answer can still be 0, so callers learn of such errors from the log. A skip that fails or a
    // missing ';' does end the read with kSyntaxError.
    int ReadFile(const char* path) override {
        if (int status = Open(path)) return status;
        if (int status = ReadBlockStart("NET")) return status;
        // IsBlockEnd also answers 1 when no tokens are left, so a truncated file leaves the loop
        // here and ReadBlockEnd is left to find the missing brace.
        while (!IsBlockEnd()) {
            if (int status = ReadStatement()) {
                // A field reader that recognised its key logs its own error. A key that fits
                // nothing has been passed over quietly, so it is reported here, before skipping
                // moves the line number on.
                if (status == kNotThisKeyword)
                    ReportError(kSyntaxError, "ERROR: Unknown statement");
                // SkipBlock stops on the ';' without using it up, so the Expect below takes the
                // semicolon after good and bad statements alike.
                if (SkipBlock()) return kSyntaxError;
            }
            if (Expect(Lex::kPunctuator, ";")) return kSyntaxError;
        }
        int status = ReadBlockEnd();
        // The ';' after the closing brace belongs to the block form. It is looked for only when
        // the brace was there, so the first failure is the one returned.
        if (!status) status = Expect(Lex::kPunctuator, ";");
        CloseLexer();
        return status;
    }

    int WriteFile(const char* path) override {
        if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
        WriteBlockStart("NET");
        // This order is fixed only by the text the round-trip test expects. ReadStatement tries
        // its keys afresh for each statement, so the reader takes the fields in any order.
        WriteIntField("COUNT", record.count);
        WriteBoolField("FLAG", record.flag);
        WriteQuotedStringField("NAME", record.name.c_str());
        // The 0 limits the list to the items added; 1 would write the unused slots too, as the
        // "(a, b, , )" case below shows.
        WriteIdentifierListField("STATES", record.states, 0);
        WriteStringListField("NOTES", record.notes, 0);
        WriteDoubleListField("VALUES", record.values, 0);
        WriteIntListField("SIZES", record.sizes, 0);
        WriteBlockEnd();
        output_.Close();
        return kNoError;
    }

    Record record;

  private:
    // One statement without its ';'; kNotThisKeyword when no key fits.
    int ReadStatement() {
        // A reader whose key does not match leaves the token where it is, which is what lets the
        // next key be tried on it. Any other status, 0 included, means the key was this one and
        // settles the statement.
        int status = ReadIntField("COUNT", record.count);
        if (status != kNotThisKeyword) return status;
        if ((status = ReadBoolField("FLAG", record.flag)) != kNotThisKeyword) return status;
        if ((status = ReadFieldName("NAME", Lex::kString)) != kNotThisKeyword) {
            // ReadFieldName leaves the value as the current token, so its text is copied before
            // another token is read.
            if (!status) record.name = token_.text;
            return status;
        }
        // Once the key has matched, a nonzero status means the '=' was missing, and it is returned
        // instead of trying the list.
        if ((status = ListStart("STATES")) != kNotThisKeyword)
            return status ? status : ReadIdentifierList(record.states);
        if ((status = ListStart("NOTES")) != kNotThisKeyword)
            return status ? status : ReadStringList(record.notes);
        if ((status = ListStart("VALUES")) != kNotThisKeyword)
            return status ? status : ReadDoubleList(record.values);
        if ((status = ListStart("SIZES")) != kNotThisKeyword)
            return status ? status : ReadIntList(record.sizes);
        return kNotThisKeyword;
    }
    // Takes the key and the '=' in front of a list. The key is tested with ExpectToken, which logs
    // nothing, because a mismatch is normal here; the '=' is tested with Expect, which logs,
    // because after a matching key its absence is an error.
    int ListStart(const char* key) {
        if (ExpectToken(Lex::kIdentifier, key)) return kNotThisKeyword;
        return Expect(Lex::kPunctuator, "=");
    }
};

// Returns exactly the text that write produces, with no NET block around it, because the output is
// opened directly and not through WriteFile. The speaker is new for each call, so indentation set
// by one case does not reach the next.
std::string Written(const std::function<void(TestSpeaker&)>& write) {
    std::string path = ScratchPath("out.txt");
    TestSpeaker speaker;
    EXPECT_EQ(speaker.GetOutput().Open(path.c_str(), KVR_textFile::kWriteMode), 0);
    write(speaker);
    // The file must be closed before it is read back, or text still buffered could be missing.
    speaker.GetOutput().Close();
    return ReadWhole(path);
}

// The log is shared, so this has to be asked before anything else logs a message.
const char* LastMessage() {
    return KVR_errorLog::Instance()->GetLastMessage();
}

TEST(SpeakerRoundTrip, FieldsListsAndBlocksAreWrittenAndReadBack) {
    TestSpeaker writer;
    writer.record.count = 1000;
    writer.record.flag = 1;
    // The quotes and the tab need escapes, and the length forces a continuation mark. Reading must
    // undo both: the mark, the line end and the indentation before "its" vanish, and the name
    // comes back unchanged.
    writer.record.name = "A \"quoted\"\tname that is long enough to be broken at one of its blanks";
    for (const char* s : {"low", "medium", "high"}) writer.record.states.Add(s);
    writer.record.notes.Add("first note");
    writer.record.notes.Add("line\nbreak");
    // Three ways of writing a number: 0.25 is padded to eight decimals, the undefined value
    // becomes the marker 0.0E-2, and -1/3 gets the sixteen digits it needs to come back as the
    // same double.
    for (double x : {0.25, kUndefinedDouble, -1.0 / 3}) writer.record.values.Add(x);
    for (int n : {2, -7}) writer.record.sizes.Add(n);
    std::string path = ScratchPath("net.txt");
    ASSERT_EQ(writer.WriteFile(path.c_str()), 0);

    // The whole text is compared, so blanks count too, such as the one after "NET =" and the one
    // after the continuation mark.
    EXPECT_EQ(ReadWhole(path),
              "NET = \n"
              " {\n"
              "  COUNT = 1000;\n"
              "  FLAG = TRUE;\n"
              "  NAME = \"A \\\"quoted\\\"\\tname that is long enough to be broken at one of \\ \n"
              "  its blanks\";\n"
              "  STATES = (low, medium, high);\n"
              "  NOTES = (\"first note\", \"line\\nbreak\");\n"
              "  VALUES = (0.25000000, 0.0E-2, -0.3333333333333333);\n"
              "  SIZES = (2, -7);\n"
              " };\n");

    // A second speaker starts with an empty record, so the values checked below can only come from
    // the file.
    TestSpeaker reader;
    ASSERT_EQ(reader.ReadFile(path.c_str()), 0);
    const Record& r = reader.record;
    EXPECT_EQ(r.count, 1000);
    EXPECT_EQ(r.flag, 1);
    EXPECT_EQ(r.name, writer.record.name);
    ASSERT_EQ(r.states.NumItems(), 3);
    EXPECT_STREQ(r.states[2], "high");
    ASSERT_EQ(r.notes.NumItems(), 2);
    EXPECT_STREQ(r.notes[1], "line\nbreak");
    ASSERT_EQ(r.values.NumItems(), 3);
    // The marker 0.0E-2 is turned back into the constant it was written for.
    EXPECT_EQ(r.values[1], kUndefinedDouble);
    EXPECT_EQ(r.values[2], -1.0 / 3);  // the same double back
    ASSERT_EQ(r.sizes.NumItems(), 2);
    EXPECT_EQ(r.sizes[1], -7);
}

// Three bad statements sit between two good ones. BOGUS is the hard one: the semicolons inside its
// braces must be passed over, and the skip must run on past c to the ';' that ends the statement.
TEST(SpeakerRecovery, BadStatementsAreLoggedWithTheirLineAndSkipped) {
    std::string path = WriteScratch("net.txt",
                                    "NET = {\n"
                                    "  COUNT = 3;\n"
                                    "  BOGUS = { a; b; } c;\n"
                                    "  FLAG = maybe;\n"
                                    "  SIZES = (1 2);\n"
                                    "  NAME = \"kept\";\n"
                                    "};\n");
    TestSpeaker reader;
    // Earlier tests may have logged already, so messages are counted from here.
    int first = KVR_errorLog::Instance()->GetNumberOfMessages();
    ASSERT_EQ(reader.ReadFile(path.c_str()), 0);
    EXPECT_EQ(reader.record.count, 3);
    EXPECT_EQ(reader.record.name, "kept");
    // In "(1 2)" the 1 is stored before the missing comma is noticed, and a failed list keeps what
    // it has.
    EXPECT_EQ(reader.record.sizes.NumItems(), 1);
    const KVR_errorLog* log = KVR_errorLog::Instance();
    // Exactly three: skipping the rest of a bad statement adds no message of its own.
    ASSERT_EQ(log->GetNumberOfMessages(), first + 3);
    EXPECT_STREQ(log->GetMessage(first), "(line 3) : ERROR: Unknown statement");
    EXPECT_STREQ(log->GetMessage(first + 1), "(line 4) : ERROR: (\"maybe\") : Boolean Expected");
    EXPECT_STREQ(log->GetMessage(first + 2), "(line 5) : ERROR: '2' : ')' expected");
}

TEST(SpeakerRecovery, EndOfInputAndLexicalErrorsStopEveryLoop) {
    // The texts end inside a skipped block, hold a character the lexer refuses, end right after a
    // key, and leave a string open. A loop that waited only for '}' or ';' would never finish on
    // them.
    const char* texts[] = {"NET = { COUNT = 3; BOGUS = { x", "NET = { COUNT = 3 \x01 ;};",
                           "NET = { COUNT", "NET = { \"open"};
    for (const char* text : texts) {
        TestSpeaker reader;
        // Only a negative answer is asked for, since the texts fail at different points.
        EXPECT_LT(reader.ReadFile(WriteScratch("net.txt", text).c_str()), 0) << text;
    }
}

// A speaker on a text, ready to read it.
struct Reading {
    explicit Reading(const std::string& text) {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(speaker.Open(WriteScratch("in.txt", text).c_str()), 0);
    }
    TestSpeaker speaker;
};

TEST(SpeakerReading, ExpectMatchesKindAndTextAndReportsWhatWasWrong) {
    struct Case {
        const char* text;
        int kind;
        // With null the kind alone decides.
        const char* expected;
        int status;
        const char* logged;  // null: nothing logged
    };
    const Case cases[] = {
        {"=", Lex::kPunctuator, "=", 0, nullptr},
        {"/", Lex::kPunctuator, "/", 0, nullptr},
        {"=", Lex::kPunctuator, "==", 0, nullptr},
        {"HeAdEr", Lex::kIdentifier, "header", 0, nullptr},
        {"\"\"", Lex::kPunctuator, ";", kSyntaxError, "(line 1) : ERROR: '' : ';' expected"},
        {"x", Lex::kPunctuator, ";", kSyntaxError, "(line 1) : ERROR: 'x' : ';' expected"},
        {"x", Lex::kInteger, nullptr, kSyntaxError, "(line 1) : ERROR: 'x' : Integer expected"},
        {"x", Lex::kSign, nullptr, kSyntaxError, "(line 1) : ERROR: 'x' : Unexpected"},
        {" ", Lex::kString, nullptr, kSyntaxError,
         "(line 1) : ERROR: End of File : Expecting String"},
        {"\n\n", Lex::kPunctuator, "}", kSyntaxError,
         "(line 2) : ERROR: End of File : Expecting '}'"},
        {"\n", Lex::kEquals, nullptr, kSyntaxError, "(line 1) : ERROR: Unexpected End of File"},
    };
    for (const Case& c : cases) {
        Reading r(c.text);
        int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
        EXPECT_EQ(r.speaker.Expect(c.kind, c.expected), c.status) << c.text;
        if (c.logged)
            EXPECT_STREQ(LastMessage(), c.logged) << c.text;
        else
            EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), logged) << c.text;
    }
    // Without a lexer there is no line to report, so the message has no "(line n)" prefix.
    TestSpeaker noLexer;
    EXPECT_EQ(noLexer.Expect(Lex::kPunctuator, ";"), kSyntaxError);
    EXPECT_STREQ(LastMessage(), "ERROR: Unable to parse file");
    std::string s;
    EXPECT_EQ(noLexer.ReadString(s), kOutOfRange);
    // Answering 1 here lets a loop over statements end even when nothing was opened.
    EXPECT_EQ(noLexer.IsBlockEnd(), 1);
}

// Readers append to the list they are given, so "kept" stays and the expected size is one more
// than the items read. In "(a,)" the a is stored first; then the ')' is refused because a comma
// promises another item, and no message is logged.
TEST(SpeakerReading, ListsAppendAndRefuseQuietlyAfterAComma) {
    struct Case {
        const char* text;
        int status;
        int items;
    };
    const Case cases[] = {{"()", 0, 0},
                          {"(a)", 0, 1},
                          {"(a, b , c)", 0, 3},
                          {"(a,)", kSyntaxError, 1},
                          {"(a b)", kSyntaxError, 1},
                          {"a", kSyntaxError, 0}};
    for (const Case& c : cases) {
        Reading r(c.text);
        KVR_stringArray list;
        list.Add("kept");
        int logged = KVR_errorLog::Instance()->GetNumberOfMessages();
        EXPECT_EQ(r.speaker.ReadIdentifierList(list), c.status) << c.text;
        EXPECT_EQ(list.NumItems(), 1 + c.items) << c.text;
        if (std::string(c.text) == "(a,)") {
            EXPECT_EQ(KVR_errorLog::Instance()->GetNumberOfMessages(), logged);
        }
    }
    // Successive reads share one lexer, so the second list begins where the first ended.
    Reading numbers("(1e5, 0.0E-3, -2) (1e5, 2.5) (3,)");
    KVR_doubleArray values;
    EXPECT_EQ(numbers.speaker.ReadDoubleList(values), 0);
    ASSERT_EQ(values.NumItems(), 3);
    EXPECT_EQ(values[0], 100000.0);
    // 0.0E-3 is a marker as well, for the illegal value, and differs from the undefined one only
    // in its last digit.
    EXPECT_EQ(values[1], kIllegalDouble);
    KVR_intArray ints;
    EXPECT_EQ(numbers.speaker.ReadIntList(ints), kSyntaxError);  // 2.5 is no integer
    EXPECT_EQ(ints.NumItems(), 1);
    EXPECT_EQ(ints[0], 1);  // 1e5 as an integer: its leading digits

    Reading strings("(\"a\", \"\") (\"c\",)");
    KVR_stringArray texts;
    EXPECT_EQ(strings.speaker.ReadStringList(texts), 0);
    // An empty string is a real item and is counted.
    ASSERT_EQ(texts.NumItems(), 2);
    EXPECT_STREQ(texts[1], "");
    EXPECT_EQ(strings.speaker.ReadStringList(texts), kSyntaxError);
}

TEST(SpeakerReading, KeysBooleansAndTokenTests) {
    Reading r("header = 4; flag = true; other");
    int n = 0;
    // The wrong key uses up nothing, so the next call still finds "header" and matches it despite
    // the capitals.
    EXPECT_EQ(r.speaker.ReadIntField("FLAG", n), kNotThisKeyword);
    EXPECT_EQ(r.speaker.ReadIntField("HEADER", n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(r.speaker.ExpectToken(Lex::kPunctuator, ";"), 0);
    EXPECT_EQ(r.speaker.ReadBoolField("flag", n), kSyntaxError);  // TokenIs is exact
    EXPECT_STREQ(LastMessage(), "(line 1) : ERROR: (\"true\") : Boolean Expected");

    Reading k("flag = true; x");
    // The same value that failed above is accepted now, because this setting also governs how
    // TokenIs compares TRUE.
    k.speaker.SetCaseSensitive(0);
    n = 0;
    EXPECT_EQ(k.speaker.ReadBoolField("FLAG", n), 0);
    EXPECT_EQ(n, 1);
    // A null name is refused before any input is taken, so the ';' is still next.
    EXPECT_EQ(k.speaker.ReadFieldName(nullptr, Lex::kIdentifier), kOutOfRange);
    EXPECT_EQ(k.speaker.PeekIs(";"), 1);
    // The null ends the word list; no length is passed.
    const char* words[] = {"a", ";", nullptr};
    EXPECT_EQ(k.speaker.PeekIsOneOf(words), 1);
    EXPECT_EQ(k.speaker.PeekIsComma(), 0);
    k.speaker.ExpectToken(Lex::kPunctuator, ";");
    EXPECT_EQ(k.speaker.NextIsIdentifier(), 1);
    k.speaker.ExpectToken(Lex::kIdentifier, nullptr);
    // At the end of input the answer is kNoMoreTokens and not 0, so callers can tell "something
    // else" from "nothing left".
    EXPECT_EQ(k.speaker.NextIsIdentifier(), kNoMoreTokens);
    EXPECT_EQ(k.speaker.PeekIs("x"), kNoMoreTokens);
    EXPECT_EQ(k.speaker.IsBlockEnd(), 1);

    // The same spelling is read twice on purpose: as a number 1e5 is 100000, as an integer it
    // stops at the e and gives 1.
    Reading nums("1e5 1e5 0.0E-2 NA");
    double x = 0;
    EXPECT_EQ(nums.speaker.ReadNumber(x), 0);
    EXPECT_EQ(x, 100000.0);
    EXPECT_EQ(nums.speaker.ReadInteger(n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(nums.speaker.ReadNumber(x), 0);
    EXPECT_EQ(x, kUndefinedDouble);
    EXPECT_EQ(nums.speaker.ReadNumber(x), kSyntaxError);  // NA is an identifier
}

TEST(SpeakerReading, SkipBlockStopsAtTheSemicolonOutsideBraces) {
    Reading r("x = { a; b; }; next");
    // The semicolons after a and b lie inside the braces and are passed over; the one after '}'
    // ends the skip.
    EXPECT_EQ(r.speaker.SkipBlock(), 0);
    EXPECT_TRUE(r.speaker.TokenIs(";"));
    EXPECT_EQ(r.speaker.SkipBlock(), 0);  // already on the ';': stays there
    r.speaker.ExpectToken(Lex::kPunctuator, ";");
    std::string id;
    EXPECT_EQ(r.speaker.ReadIdentifier(id), 0);
    EXPECT_EQ(id, "next");
    // No ';' follows "next", so the skip runs out of input and says so.
    EXPECT_EQ(r.speaker.SkipBlock(), kNoMoreTokens);
    EXPECT_STREQ(LastMessage(), "NO MORE TOKENS");

    Reading bad("a \x01 ;");
    // A character the lexer refuses ends the skip with its own code, even though a ';' follows.
    EXPECT_EQ(bad.speaker.SkipBlock(), kLexicalError);
}

TEST(SpeakerWriting, FieldsFollowTheIndentationAndEndTheirLine) {
    struct Case {
        const char* name;
        std::function<void(TestSpeaker&)> write;
        std::string expected;
    };
    // Four slots of which two are filled, to tell writing the items from writing all slots.
    KVR_stringArray four(4, 10);
    four.Add("a");
    four.Add("b");
    KVR_doubleArray undefined;
    undefined.Add(kUndefinedDouble);
    KVR_stringArray three;
    // With 58 letters the first line, from the '(' to the comma after the second item, is 69
    // characters long, and "c" no longer goes on it.
    const std::string b58(58, 'b');
    for (const char* s : {"aaa", b58.c_str(), "c"}) three.Add(s);
    // There is no blank in it to break at, so it has to come out in one piece however narrow the
    // line.
    const std::string longValue(20000, 'v');
    const Case cases[] = {
        {"int field at level 1 of width 4",
         [](TestSpeaker& s) {
             s.GetOutput().SetIndentWidth(4);
             s.GetOutput().IndentMore();
             s.WriteIntField("NUMSAMPLES", 1000);
         },
         "    NUMSAMPLES = 1000;\n"},
        {"bool field", [](TestSpeaker& s) { s.WriteBoolField("SHOW", 0); }, "SHOW = FALSE;\n"},
        {"quoted escaped field", [](TestSpeaker& s) { s.WriteStringField("N", "a\"\tb\\", 1, 1); },
         "N = \"a\\\"\\tb\\\\\";\n"},
        {"unquoted unescaped field", [](TestSpeaker& s) { s.WriteStringField("ID", "x\"y", 0, 0); },
         "ID = x\"y;\n"},
        {"missing name or value writes nothing",
         [](TestSpeaker& s) {
             // A missing name or value drops the whole field, so no half-written line such as "N =
             // ;" appears.
             s.WriteStringField(nullptr, "v", 1, 1);
             s.WriteQuotedStringField("N", nullptr);
             s.WriteIntField(nullptr, 3);
         },
         ""},
        {"identifier list over all slots", [&](TestSpeaker& s) { s.WriteIdentifierList(four, 1); },
         "(a, b, , )"},
        {"undefined number", [&](TestSpeaker& s) { s.WriteDoubleList(undefined, 0); }, "(0.0E-2)"},
        {"empty lists", [&](TestSpeaker& s) { s.WriteIntList(KVR_intArray(), 0); }, "()"},
        {"string list item at the line end moves to the next line",
         [&](TestSpeaker& s) { s.WriteStringList(three, 0); },
         "(\"aaa\", \"" + std::string(58, 'b') + "\",\n\"c\")"},
        {"long value is written whole",
         [&](TestSpeaker& s) { s.WriteStringField("V", longValue.c_str(), 0, 0); },
         // Past the width, the wrapped ";" finds no character to break at and starts a line.
         "V = " + longValue + "\n;\n"},
        {"block end closes two levels",
         [](TestSpeaker& s) {
             // The start goes in by two levels, one for the brace and one for the fields. The end
             // must undo both, or Y would not begin at the margin.
             s.WriteBlockStart("B");
             s.WriteIntField("X", 1);
             s.WriteBlockEnd();
             s.WriteIntField("Y", 2);
         },
         "B = \n {\n  X = 1;\n };\nY = 2;\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST(SpeakerWriting, WidthAndEscapes) {
    TestSpeaker s;
    EXPECT_EQ(s.SetLineWidth(-1), kOutOfRange);
    s.GetOutput().SetIndentWidth(4);
    // A width equal to the indent would leave no room for text and is refused.
    EXPECT_EQ(s.SetLineWidth(4), kOutOfRange);
    // Too large a width is not an error: 2000 is accepted and cut to 1019.
    EXPECT_EQ(s.SetLineWidth(2000), 0);
    EXPECT_EQ(s.GetOutput().GetWidth(), 1019);
    std::string out = "unchanged";
    KVR_fileFormat::EscapeString(nullptr, out);
    EXPECT_EQ(out, "unchanged");
    // The backspace has no escape here and passes through as it is.
    KVR_fileFormat::EscapeString("\t\n\r\"\\\b", out);
    EXPECT_EQ(out, "\\t\\n\\r\\\"\\\\\b");
    // A closed output: nothing written, and the writers still answer 0.
    EXPECT_EQ(s.WriteIntField("X", 1), 0);
    // The failure shows only in the status of the output, so a caller who needs to know must ask
    // for it.
    EXPECT_EQ(s.GetOutput().GetStatus(), kFileIoFailed);
}

}  // namespace
