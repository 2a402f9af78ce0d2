/*
 * Runs XML texts through the reader and compares whether the parse succeeded, which log entries it
 * added and which handler events the journal shows. Many tests are tables whose rows build a fresh
 * tree of bindings, write the text to a scratch file and parse it. Hooks on the recording handlers
 * call the reader from inside an event, as a loader would, to fetch values or raise errors. Later
 * tests turn to limits: block boundaries, warnings, entities, nesting and memory.
 */
#include "formats/xml/xml_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/status_codes.h"
#include "formats/text/number_text.h"
#include "tests/formats/xml/xml_fixture.h"

// Under the sanitizers the address space is reserved up front, so no limit on it can be set.
#if defined(__SANITIZE_ADDRESS__)
#define VORNE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNE_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using vorne_test::BindingTree;
using vorne_test::ParseOutcome;
using vorne_test::ParseText;
using Log = std::vector<std::string>;

constexpr int kOptional = IXmlBinding::kOptional;
constexpr int kOne = IXmlBinding::kExactlyOne;
constexpr int kAny = IXmlBinding::kAnyNumber;
constexpr int kOneOrMore = IXmlBinding::kOneOrMore;
constexpr int kInherit = IXmlBinding::kInherit;

// The position is line and column as Expat counts them, lines from 1 and columns from 0, so the
// first tag is at 1, 0. LogEntriesSince puts the code before the message.
std::string Err(const std::string& position, const std::string& message) {
    return "-103 Error at " + position + " while loading t.xml: " + message;
}

std::string Warn(const std::string& text) {
    return "-100 Warning: Ignored " + text + " while loading t.xml";
}

// The row text is printed with a failed check, since the rows of a table share these lines.
void ExpectOutcome(const ParseOutcome& got, bool ok, const Log& log, const std::string& journal,
                   const std::string& row) {
    EXPECT_EQ(got.ok, ok) << row;
    EXPECT_EQ(got.log, log) << row;
    EXPECT_EQ(got.journal, journal) << row;
}

// r (flags of the row) with child k (flags of the row), each declaring only "id".
TEST(XmlReader, StrictnessFlagsDecideBetweenWarningAndError) {
    // Flag 1 makes an unknown attribute fatal, flag 2 an unknown element; without them the reader
    // warns and goes on. A child with kInherit takes the root's choice, flags of its own override
    // it in both directions (rows 0/5 and kInherit/0), and a root with kInherit, having no parent
    // to ask, is strict.
    struct Case {
        int rootFlags, childFlags;
        const char* xml;
        bool ok;
        Log log;
        const char* journal;
    };
    // Unknown attributes are found before the element's OnStart, so a refusal leaves no "<k " in
    // the journal.
    const char* attribute = "<r><k x='1'/></r>";
    // u has an attribute, a child and text, yet the lenient rows expect one warning, for u itself:
    // the inside of a skipped element is passed over silently.
    const char* element = "<r><k><u a='1'><v/>text</u></k></r>";
    const Case cases[] = {
        {0,
         kInherit,
         attribute,
         true,
         {Warn("unknown attribute 'x' in 'k' at 1, 3")},
         "<r <k >k >r "},
        {1,
         kInherit,
         attribute,
         false,
         {Err("1, 3", "Unknown attribute 'x' in element 'k'")},
         "<r "},
        {2,
         kInherit,
         attribute,
         true,
         {Warn("unknown attribute 'x' in 'k' at 1, 3")},
         "<r <k >k >r "},
        {3,
         kInherit,
         attribute,
         false,
         {Err("1, 3", "Unknown attribute 'x' in element 'k'")},
         "<r "},
        {kInherit,
         kInherit,
         attribute,
         false,
         {Err("1, 3", "Unknown attribute 'x' in element 'k'")},
         "<r "},
        {0, 5, attribute, false, {Err("1, 3", "Unknown attribute 'x' in element 'k'")}, "<r "},
        {0, kInherit, element, true, {Warn("unknown element 'u' at 1, 6")}, "<r <k >k >r "},
        {1, kInherit, element, true, {Warn("unknown element 'u' at 1, 6")}, "<r <k >k >r "},
        {2, kInherit, element, false, {Err("1, 6", "Unknown element 'u' in 'k'")}, "<r <k "},
        {kInherit,
         0,
         "<r><k x='1'><u/></k></r>",
         true,
         {Warn("unknown attribute 'x' in 'k' at 1, 3"), Warn("unknown element 'u' at 1, 12")},
         "<r <k >k >r "},
        {kInherit,
         kInherit,
         "<r><u/></r>",
         false,
         {Err("1, 3", "Unknown element 'u' in 'r'")},
         "<r "},
        {0,
         kInherit,
         "<q><k/></q>",
         false,
         {Err("1, 0", "Unknown root element 'q', expected 'r'")},
         ""},
    };
    for (const Case& c : cases) {
        BindingTree tree;
        XmlBinding* r = tree.Add("r", c.rootFlags);
        tree.Add("k", c.childFlags);
        r->AddAttribute("id", false);
        tree["k"]->AddAttribute("id", false);
        r->AddChild(tree["k"], kAny);
        ExpectOutcome(
            ParseText(tree, r, c.xml), c.ok, c.log, c.journal,
            std::to_string(c.rootFlags) + "/" + std::to_string(c.childFlags) + " " + c.xml);
    }
}

// The order of children is free, only their number counts. One too many is found when the extra
// child starts, before its OnStart, but a missing one is known only at the parent's end. If
// several are missing, the first in AddChild order is reported alone: <r/> lacks one and many and
// names one, at column 4, just behind the tag.
TEST(XmlReader, OccurrenceCodesAreEnforced) {
    struct Case {
        const char* xml;
        bool ok;
        Log log;
        const char* journal;
    };
    const Case cases[] = {
        {"<r><one/><many/></r>", true, {}, "<r <one >one <many >many >r "},
        {"<r><many/><any/><many/><one/><any/><o/></r>",
         true,
         {},
         "<r <many >many <any >any <many >many <one >one <any >any <o >o >r "},
        {"<r><one/><one/><many/></r>",
         false,
         {Err("1, 9", "Multiple occurences of 'one' not allowed in 'r'")},
         "<r <one >one "},
        {"<r><o/><o/><one/><many/></r>",
         false,
         {Err("1, 7", "Multiple occurences of 'o' not allowed in 'r'")},
         "<r <o >o "},
        // Reported after the parent's end ran, at the parent's end tag.
        {"<r><many/></r>",
         false,
         {Err("1, 10", "Required element 'one' not present in element 'r'")},
         "<r <many >many >r "},
        {"<r><one/></r>",
         false,
         {Err("1, 9", "Required element 'many' not present in element 'r'")},
         "<r <one >one >r "},
        {"<r/>",
         false,
         {Err("1, 4", "Required element 'one' not present in element 'r'")},
         "<r >r "},
        // After the abort Expat scans the rest of the block without events, and its own
        // error there is reported too.
        {"<r><o/><o/></q></r>",
         false,
         {Err("1, 7", "Multiple occurences of 'o' not allowed in 'r'"),
          Err("1, 13", "mismatched tag")},
         "<r <o >o "},
    };
    for (const Case& c : cases) {
        BindingTree tree;
        XmlBinding* r = tree.Add("r", IXmlBinding::kStrict);
        r->AddChild(tree.Add("o", kInherit), kOptional);
        r->AddChild(tree.Add("one", kInherit), kOne);
        r->AddChild(tree.Add("any", kInherit), kAny);
        r->AddChild(tree.Add("many", kInherit), kOneOrMore);
        ExpectOutcome(ParseText(tree, r, c.xml), c.ok, c.log, c.journal, c.xml);
    }
}

// The check goes through the declared attributes, so their order in the tag does not matter and
// only the first missing one is reported: <r b='1'/> lacks a and c and names a. It runs before
// OnStart, hence the empty journal.
TEST(XmlReader, RequiredAttributesAreCheckedInDeclarationOrder) {
    struct Case {
        const char* xml;
        Log log;
    };
    const Case cases[] = {
        {"<r c='2' a='1'/>", {}},
        {"<r c='2'/>", {Err("1, 0", "Required attribute 'a' not found in element 'r'")}},
        {"<r a='1'/>", {Err("1, 0", "Required attribute 'c' not found in element 'r'")}},
        {"<r b='1'/>", {Err("1, 0", "Required attribute 'a' not found in element 'r'")}},
    };
    for (const Case& c : cases) {
        BindingTree tree;
        XmlBinding* r = tree.Add("r", IXmlBinding::kStrict);
        r->AddAttribute("a", true);
        r->AddAttribute("b", false);
        r->AddAttribute("c", true);
        ParseOutcome got = ParseText(tree, r, c.xml);
        EXPECT_EQ(got.ok, c.log.empty()) << c.xml;
        EXPECT_EQ(got.log, c.log) << c.xml;
        EXPECT_EQ(got.journal, c.log.empty() ? "<r >r " : "") << c.xml;
    }
}

// Each getter is called in the root's OnStart on the attribute x, or on an absent one.
TEST(XmlReader, TypedGettersReadTheirValuesAndRefuseOthers) {
    enum Kind { kInt, kDouble, kBool, kString };
    struct Case {
        Kind kind;
        const char* value;  // null: the attribute is absent
        bool ok;
        const char* read;
    };
    const std::string intError = "Integer value expected for attribute 'x'";
    const std::string doubleError = "Floating point value expected for attribute 'x'";
    const std::string boolError = "'true' or 'false' expected as value of boolean attribute 'x'";
    // Numbers are read from the front and what follows is ignored, so 12abc gives 12. A value
    // without a leading number is refused, except that an empty one reads as 0; hexadecimal is
    // refused although it begins with a 0. Integers out of range stop at the 32-bit limits,
    // doubles become inf. Booleans must match exactly, so there an empty value is an error. An
    // absent attribute gives the caller's default: 42, 4.25 or true.
    const Case cases[] = {
        {kInt, "12", true, "12"},
        {kInt, "12abc", true, "12"},
        {kInt, "abc", false, "0"},
        {kInt, "", true, "0"},
        {kInt, " -7", true, "-7"},
        {kInt, "+3", true, "3"},
        {kInt, "0", true, "0"},
        {kInt, "0x10", false, "0"},
        {kInt, "99999999999", true, "2147483647"},
        {kInt, "-99999999999", true, "-2147483648"},
        {kInt, nullptr, true, "42"},
        {kDouble, "0.5", true, "0.5"},
        {kDouble, "12abc", true, "12"},
        {kDouble, "abc", false, "0"},
        {kDouble, "", true, "0"},
        {kDouble, " 2.5e-3", true, "0.0025"},
        {kDouble, "1,5", true, "1"},
        {kDouble, "0x1p3", false, "0"},
        {kDouble, "-inf", true, "-inf"},
        {kDouble, "nan", true, "nan"},
        {kDouble, "1e999", true, "inf"},
        {kDouble, nullptr, true, "4.25"},
        {kBool, "true", true, "1"},
        {kBool, "false", true, "0"},
        {kBool, "TRUE", false, "0"},
        {kBool, "", false, "0"},
        {kBool, nullptr, true, "1"},
        {kString, "a&amp;b", true, "a&b"},
        {kString, "caf\xC3\xA9", true, "caf\xE9"},
        {kString, nullptr, true, ""},
    };
    for (const Case& c : cases) {
        BindingTree tree;
        XmlBinding* r = tree.Add("r", IXmlBinding::kStrict);
        r->AddAttribute("x", false);
        std::string read;
        bool ok = true;
        tree.HandlerOf("r").onStart = [&](IXmlReader& reader) {
            // The -1 differs from the 0 expected after a refusal, so those rows also show that a
            // failing numeric getter writes 0.
            int i = -1;
            double d = -1;
            bool b = false;
            switch (c.kind) {
                case kInt:
                    ok = reader.GetIntAttribute("x", i, 42);
                    read = std::to_string(i);
                    break;
                case kDouble:
                    ok = reader.GetDoubleAttribute("x", d, 4.25);
                    read = vorne::FormatDoubleG(d, 16);
                    break;
                case kBool:
                    ok = reader.GetBoolAttribute("x", b, true);
                    read = b ? "1" : "0";
                    break;
                case kString:
                    reader.GetStringAttribute("x", read);
                    break;
            }
        };
        std::string xml = c.value ? std::string("<r x='") + c.value + "'/>" : "<r/>";
        ParseOutcome got = ParseText(tree, r, xml);
        EXPECT_EQ(ok, c.ok) << xml;
        EXPECT_EQ(got.ok, c.ok) << xml;
        EXPECT_EQ(read, c.read) << xml;
        // Strings fall to boolError, but their rows all succeed and so expect an empty log.
        const std::string& error = c.kind == kInt      ? intError
                                   : c.kind == kDouble ? doubleError
                                                       : boolError;
        EXPECT_EQ(got.log, c.ok ? Log{} : Log{Err("1, 0", error)}) << xml;
    }
}

// Expat's attribute array is valid only during the start callback, so at the end the getters must
// treat a declared and given attribute as absent. number starts at 0, so the 7 shows that the
// default was written.
TEST(XmlReader, AttributesServeOnlyWhileTheElementStarts) {
    BindingTree tree;
    XmlBinding* r = tree.Add("r", 0);
    r->AddAttribute("id", false);
    std::string during, after;
    int number = 0;
    tree.HandlerOf("r").onStart = [&](IXmlReader& reader) {
        reader.GetStringAttribute("id", during);
    };
    tree.HandlerOf("r").onEnd = [&](IXmlReader& reader) {
        reader.GetStringAttribute("id", after);
        reader.GetIntAttribute("id", number, 7);
    };
    EXPECT_TRUE(ParseText(tree, r, "<r id='5'/>").ok);
    EXPECT_EQ(during, "5");
    EXPECT_EQ(after, "");
    EXPECT_EQ(number, 7);
}

// The table follows a comparison by number: 1.01 is above 1.0, 2abc counts as 2, and a text
// without a leading number is not above and passes. A refusal is also a fatal error, so the result
// of Parse must agree with that of the check.
TEST(XmlReader, FileVersionsAboveTheExpectedOneAreRefused) {
    struct Case {
        const char* version;
        bool accepted;
    };
    const Case cases[] = {{"1.0", true}, {"0.9", true},  {"abc", true},   {"1", true},
                          {"", true},    {"1.1", false}, {"1.01", false}, {"2abc", false}};
    for (const Case& c : cases) {
        BindingTree tree;
        XmlBinding* r = tree.Add("r", 0);
        r->AddAttribute("version", true);
        bool accepted = false;
        tree.HandlerOf("r").onStart = [&](IXmlReader& reader) {
            std::string version;
            reader.GetStringAttribute("version", version);
            accepted = CheckFileVersion(reader, version.c_str(), "1.0");
        };
        ParseOutcome got = ParseText(tree, r, std::string("<r version='") + c.version + "'/>");
        EXPECT_EQ(accepted, c.accepted) << c.version;
        EXPECT_EQ(got.ok, c.accepted) << c.version;
        if (c.accepted) {
            EXPECT_TRUE(got.log.empty()) << c.version;
        } else {
            ASSERT_EQ(got.log.size(), 1u) << c.version;
            std::string start = Err(
                "1, 0", std::string("Invalid version number '") + c.version + "', expected 1.0\n");
            EXPECT_EQ(got.log[0].substr(0, start.size()), start);
            EXPECT_GT(got.log[0].size(), start.size());  // and a notice after the line feed
        }
    }
}

// t wants text and journals each token; p keeps its text whole for GetElementText.
struct TextTree {
    // The hook keeps this, and the handlers keep a reference to the tree's journal, so a TextTree
    // must stay where it was built; moving it would leave both pointing at the old object.
    TextTree() {
        r = tree.Add("r", 0);
        r->AddChild(tree.Add("t", kInherit, true), kAny);
        r->AddChild(tree.Add("p", kInherit), kAny);
        tree.HandlerOf("p").onEnd = [this](IXmlReader& reader) {
            std::string text;
            reader.GetElementText(text);
            texts.push_back(text);
            frames.push_back(reader.GetCurrentFrame());
        };
    }
    BindingTree tree;
    XmlBinding* r;
    std::vector<std::string> texts, frames;
};

TEST(XmlReader, TextArrivesTokenByToken) {
    struct Case {
        const char* xml;
        const char* journal;
    };
    // A token ends at white space, not at the end of a chunk, so the pieces around an entity, a
    // character reference or a comment are joined: ab, & and cd arrive as one. Blanks alone give
    // no event. The accented e fits in 8 bits and becomes byte E9, the euro sign does not and
    // becomes a question mark.
    const Case cases[] = {
        {"<r><t>1 2\n3</t></r>", "<r <t [1] [2] [3] >t >r "},
        {"<r><t>  \n\t </t></r>", "<r <t >t >r "},
        // Expat hands the entity and the character reference over as chunks of their own.
        {"<r><t> ab&amp;cd x&#65;y </t></r>", "<r <t [ab&cd] [xAy] >t >r "},
        {"<r><t>a<!-- c -->b\r\nc</t></r>", "<r <t [ab] [c] >t >r "},
        {"<r><t>caf\xC3\xA9 \xE2\x82\xAC</t></r>", "<r <t [caf\xE9] [?] >t >r "},
    };
    for (const Case& c : cases) {
        TextTree t;
        ExpectOutcome(ParseText(t.tree, t.r, c.xml), true, {}, c.journal, c.xml);
    }
}

TEST(XmlReader, ElementTextIsConvertedTo8BitAndUnescaped) {
    struct Case {
        const char* xml;  // the content of p
        const char* text;
        const char* frame;
    };
    // The frame is the content in 8 bits with backslashes and blanks kept; GetElementText also
    // resolves the escapes. An unknown escape such as \q loses its backslash, while a lone
    // backslash at the end stays. A character above FF becomes one question mark, even when it
    // takes four bytes in UTF-8.
    const Case cases[] = {
        {" 1  2\n", " 1  2\n", " 1  2\n"},
        {"a\\\\b", "a\\b", "a\\\\b"},
        {"\\q", "q", "\\q"},
        {"x\\", "x\\", "x\\"},
        {"a\\nb\\tc", "a\nb\tc", "a\\nb\\tc"},
        {"\xC3\xA9", "\xE9", "\xE9"},
        {"&#233;&#x100;", "\xE9?", "\xE9?"},
        {"\xF0\x9F\x98\x80!", "?!", "?!"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        TextTree t;
        EXPECT_TRUE(ParseText(t.tree, t.r, std::string("<r><p>") + c.xml + "</p></r>").ok) << c.xml;
        ASSERT_EQ(t.texts.size(), 1u);
        EXPECT_EQ(t.texts[0], c.text) << c.xml;
        EXPECT_EQ(t.frames[0], c.frame) << c.xml;
    }
    // A document in ISO-8859-1 reads back byte for byte.
    TextTree t;
    // Read as UTF-8 these bytes would be malformed, so the encoding declaration has to be
    // honoured.
    EXPECT_TRUE(ParseText(t.tree, t.r,
                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                          "<r><p>\xE9\xFF\x80</p></r>")
                    .ok);
    ASSERT_EQ(t.texts.size(), 1u);
    EXPECT_EQ(t.texts[0], "\xE9\xFF\x80");
}

// The file goes to Expat in blocks of 4096 bytes: a token that the block boundary cuts, in a
// file that ends exactly on a boundary (and so with an empty final block), and a character
// whose UTF-8 bytes the boundary parts.
TEST(XmlReader, TokensSurviveBlockBoundaries) {
    const std::string head = "<r><t>";
    const std::string tail = "</t></r>";
    struct Case {
        std::string before;  // ends the first block
        std::string after;
        const char* journal;
    };
    const Case cases[] = {
        {"12", "345 6", "<r <t [12345] [6] >t >r "},
        {"x\xC3", "\xA9y", "<r <t [x\xE9y] >t >r "},
    };
    for (const Case& c : cases) {
        // Puts the cut right behind the first part of the token: 6 bytes of head, 4088 blanks and
        // 2 bytes of token make 4096. The blanks leave nothing in the journal.
        std::string xml = head + std::string(4096 - head.size() - c.before.size(), ' ') + c.before;
        ASSERT_EQ(xml.size(), 4096u);
        xml += c.after;
        xml += std::string(8192 - xml.size() - tail.size(), ' ') + tail;
        ASSERT_EQ(xml.size(), 8192u);
        TextTree t;
        ExpectOutcome(ParseText(t.tree, t.r, xml), true, {}, c.journal, c.journal);
    }
}

// The journal entry is written before the hook runs, so [2] appears although its hook raised the
// error. The position is that of the text chunk, not of the token: 1 2 3 starts at column 6, so
// the error is placed there and not at column 8.
TEST(XmlReader, AHandlersErrorEndsTheParse) {
    BindingTree tree;
    XmlBinding* r = tree.Add("r", 0);
    r->AddChild(tree.Add("k", kInherit, true), kAny);
    tree.HandlerOf("k").onText = [](IXmlReader& reader) {
        if (reader.GetCurrentFrame() == "2") reader.Error("two is too many");
    };
    // No handler runs after the error: neither the next token, nor k's end, nor anything after.
    ExpectOutcome(ParseText(tree, r, "<r><k>1 2 3</k><k>4</k></r>"), false,
                  {Err("1, 6", "two is too many")}, "<r <k [1] [2] ", "error in OnText");

    tree.HandlerOf("k").onText = nullptr;
    tree.HandlerOf("k").onStart = [](IXmlReader& reader) { reader.Error("no k"); };
    ExpectOutcome(ParseText(tree, r, "<r><k>1</k></r>"), false, {Err("1, 3", "no k")}, "<r <k ",
                  "error in OnStart");
    // Without an error handler the outcome is the same, without messages.
    ExpectOutcome(ParseText(tree, r, "<r><k>1</k></r>", false), false, {}, "<r <k ",
                  "no error handler");
}

// Expat is C code, and an exception must not unwind through its frames, so the reader has to turn
// whatever a handler throws into a fatal error. A standard exception gives its own message,
// bad_alloc a fixed one, and the thrown int, which has no message, a general one. Nothing runs
// afterwards, neither for the token 2 nor for the second k.
TEST(XmlReader, NoExceptionLeavesACallback) {
    struct Case {
        std::function<void()> fail;
        const char* message;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "OUT OF MEMORY"},
        {[] { throw std::runtime_error("boom"); }, "boom"},
        {[] { throw 7; }, "Unexpected failure while reading XML"},
    };
    for (const Case& c : cases) {
        BindingTree tree;
        XmlBinding* r = tree.Add("r", 0);
        r->AddChild(tree.Add("k", kInherit, true), kAny);
        tree.HandlerOf("k").onText = [&](IXmlReader&) { c.fail(); };
        ExpectOutcome(ParseText(tree, r, "<r><k>1 2</k><k/></r>"), false, {Err("1, 6", c.message)},
                      "<r <k [1] ", c.message);
        tree.HandlerOf("k").onText = nullptr;
        tree.HandlerOf("k").onStart = [&](IXmlReader&) { c.fail(); };
        ExpectOutcome(ParseText(tree, r, "<r><k>1 2</k><k/></r>"), false, {Err("1, 3", c.message)},
                      "<r <k ", c.message);
    }
}

// One tree can serve all rows because ParseFile clears the journal before each parse. A file that
// can't be opened has no position and reports 0, 0, while an empty one fails at 1, 0.
TEST(XmlReader, MissingEmptyAndCutFilesAreErrors) {
    BindingTree tree;
    XmlBinding* r = tree.Add("r", 0);
    r->AddChild(tree.Add("k", kInherit, true), kAny);
    std::string missing = ScratchPath("absent.xml");
    ParseOutcome got = vorne_test::ParseFile(tree, r, missing);
    ExpectOutcome(got, false, {Err("0, 0", "Can't open file " + missing)}, "", "missing file");

    struct Case {
        const char* xml;
        Log log;
        const char* journal;
    };
    // The 12 at the end of a cut file is not delivered, since the token was never finished. In the
    // row with the open quote, > is legal inside an attribute value but < is not, so Expat stops
    // at the <, column 11.
    const Case cases[] = {
        {"", {Err("1, 0", "no element found")}, ""},
        {"<r><k>12", {Err("1, 8", "no element found")}, "<r <k "},
        {"<r>\n<k", {Err("2, 0", "unclosed token")}, "<r "},
        {"<r><k a='1></r>", {Err("1, 11", "not well-formed (invalid token)")}, "<r "},
        {"<r></k></r>", {Err("1, 5", "mismatched tag")}, "<r "},
    };
    for (const Case& c : cases)
        ExpectOutcome(ParseText(tree, r, c.xml), false, c.log, c.journal, c.xml);
}

// The file has 150 unknown attributes, a0 to a149, so the hundredth and last entry names a99.
// Dropping the other warnings does not fail the parse.
TEST(XmlReader, AtMostAHundredWarningsAreLoggedPerFile) {
    BindingTree tree;
    XmlBinding* r = tree.Add("r", 0);
    std::string xml = "<r";
    for (int i = 0; i < 150; ++i) xml += " a" + std::to_string(i) + "='1'";
    xml += "/>";
    std::string path = WriteScratch("warnings.xml", xml);
    XmlErrorHandler errors;
    for (int round = 0; round < 2; ++round) {
        // Setting the name starts a new count and clears WasIgnored; otherwise the second round,
        // with the same error handler, would find the flag still set.
        errors.SetFileName("t.xml");
        EXPECT_FALSE(errors.WasIgnored());
        int before = KVR_errorLog::Instance()->GetNumberOfMessages();
        XmlReader reader;
        EXPECT_TRUE(reader.Parse(path.c_str(), r, &errors));
        Log log = vorne_test::LogEntriesSince(before);
        ASSERT_EQ(log.size(), 100u);
        EXPECT_EQ(log.back(), Warn("unknown attribute 'a99' in 'r' at 1, 0"));
        EXPECT_TRUE(errors.WasIgnored());
    }
}

// Hostile files: each ends with a fatal error or reads harmlessly, never a crash, a hang or
// memory that grows with the attack.
TEST(XmlReader, EntityAmplificationIsRefused) {
    // l0 is three bytes and each further level repeats the one before ten times, so l9 stands for
    // 10^9 copies, about 3 GB, from a file of less than 1 KB. Expat's limit on amplification ends
    // the parse; only its message is looked for, not the position.
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">\n";
    }
    xml += "]>\n<r><t>&l9;</t></r>\n";
    TextTree t;
    ParseOutcome got = ParseText(t.tree, t.r, xml);
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.log.size(), 1u);
    EXPECT_NE(got.log[0].find("limit on input amplification factor"), std::string::npos)
        << got.log[0];
}

TEST(XmlReader, ExternalEntitiesAndDtdsAreNeverOpened) {
    // Both files exist and hold a marker, so opening one would show in the text. The expected ab
    // means that the reference vanished, whether it came by a general entity, an external DTD or a
    // parameter entity.
    std::string secret = WriteScratch("secret.txt", "SECRET");
    std::string dtd = WriteScratch("secret.dtd", "<!ENTITY s \"SECRET\">");
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r><p>a&x;b</p></r>",
        "<!DOCTYPE r SYSTEM \"" + dtd + "\"><r><p>a&s;b</p></r>",
        "<!DOCTYPE r [<!ENTITY % e SYSTEM \"" + dtd + "\"> %e;]><r><p>a&s;b</p></r>",
    };
    for (const std::string& xml : cases) {
        TextTree t;
        ParseOutcome got = ParseText(t.tree, t.r, xml);
        // Expat skips a reference it is given no means to resolve.
        EXPECT_TRUE(got.ok) << xml;
        EXPECT_EQ(t.texts, std::vector<std::string>{"ab"}) << xml;
    }
    // In an attribute value an external entity is a well-formedness error.
    TextTree t;
    ParseOutcome got =
        ParseText(t.tree, t.r, "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r a='&x;'/>");
    EXPECT_FALSE(got.ok);
    // The reference fails before the start event, so the undeclared attribute a adds no warning of
    // its own.
    ASSERT_EQ(got.log.size(), 1u);
    EXPECT_NE(got.log[0].find("reference to external entity in attribute"), std::string::npos);
}

TEST(XmlReader, NestingDeeperThanTenThousandElementsIsRefused) {
    BindingTree tree;
    XmlBinding* r = tree.Add("r", 0);
    XmlBinding* a = tree.Add("a", kInherit);
    r->AddChild(a, kAny);
    a->AddChild(a, kAny);  // a binding may be its own child
    int starts = 0;
    tree.HandlerOf("a").onStart = [&](IXmlReader&) { ++starts; };
    std::string xml = "<r>";
    xml.reserve(8000000);
    for (int i = 0; i < 1000000; ++i) xml += "<a>";
    for (int i = 0; i < 1000000; ++i) xml += "</a>";
    xml += "</r>";
    ParseOutcome got = ParseText(tree, r, xml);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(starts, 9999);  // r and 9999 elements a are open when the next one comes
    // The root takes 3 columns and each a takes 3 more, so the refused one starts at 3 + 9999 * 3
    // = 30000.
    EXPECT_EQ(got.log, Log{Err("1, 30000", "Element nesting exceeds 10000 levels")});

    // Here u does not know r, so everything from r on is skipped, yet skipped elements count
    // towards the depth too: u, r and 9998 a make 10000, and 3 + 3 + 9998 * 3 is again column
    // 30000.
    XmlBinding* unknownOnly = tree.Add("u", 0);
    got = ParseText(tree, unknownOnly, "<u>" + xml + "</u>");
    EXPECT_FALSE(got.ok);
    ASSERT_EQ(got.log.size(), 2u);  // the warning for r, then the refusal
    EXPECT_EQ(got.log[1], Err("1, 30000", "Element nesting exceeds 10000 levels"));
}

// A single token of 50 MB in an element that wants text, read with little memory to spare:
// the failing allocation becomes a fatal error, not an exception through Expat's frames.
TEST(XmlReader, RunningOutOfMemoryIsAFatalError) {
#ifdef VORNE_ADDRESS_SANITIZER
    GTEST_SKIP() << "no address-space limit under the sanitizers";
#else
    // Written before the limit is set, since building the 50 MB string takes the very memory the
    // parse is to lack.
    std::string path =
        WriteScratch("token.xml", "<r><t>" + std::string(50u << 20, '7') + "</t></r>");
    GTEST_FLAG_SET(death_test_style, "fast");
    // A lowered hard limit can't normally be raised again, so it is set in the child process of a
    // death test and ends with it. The limit is the size in use, counted in pages of 4096 bytes,
    // plus 32 MB, less than the token needs. The child exits with 2 if the limit could not be set,
    // 1 for a wrong outcome and 0 for the expected one. The column is left open, as it depends on
    // where the allocation fails.
    EXPECT_EXIT(
        {
            TextTree t;
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                // An unreadable page count becomes 0, which leads to exit code 2 below.
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (32u << 20);
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
            ParseOutcome got = vorne_test::ParseFile(t.tree, t.r, path);
            const std::string end = ": OUT OF MEMORY";
            bool ok = !got.ok && got.log.size() == 1 &&
                      got.log[0].rfind("-103 Error at 1, ", 0) == 0 &&
                      got.log[0].size() > end.size() &&
                      got.log[0].compare(got.log[0].size() - end.size(), end.size(), end) == 0 &&
                      got.journal == "<r <t ";
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::remove(path.c_str());
#endif
}

}  // namespace
