/*
 * Writes small documents through an XmlWriter into scratch files and compares every byte of the
 * result. A case hands its writes to Written as a lambda; Written opens the writer, runs the
 * lambda, closes the writer and returns the file's content, which ExpectBytes checks against a
 * literal. The number test switches the locale of the whole process, so it has to set "C" again
 * before it leaves. The test of failed writes works without Written, because there the results of
 * Open and Close are themselves the subject.
 */
#include "formats/xml/xml_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>

#include "formats/text/number_text.h"
#include "tests/support/golden.h"
#include "tests/support/scratch_file.h"

namespace {

// Every expected file begins with this line, its line feed included. The encoding it names has one
// byte per character, which is why bytes such as 0xE9 are expected unchanged.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// The bytes a writer leaves in its file after the given writes and Close.
std::string Written(const std::function<void(XmlWriter&)>& write) {
    std::string path = ScratchPath("out.xml");
    XmlWriter writer;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // a string cannot do.
    EXPECT_TRUE(writer.Open(path.c_str()));
    write(writer);
    // Close must come before the reading. The return value is built while the writer is still
    // alive, so its destructor would run too late to complete the file.
    EXPECT_TRUE(writer.Close());
    return ReadWhole(path);
}

// The first check reports where the two strings part, the second prints both in full.
void ExpectBytes(const std::string& got, const std::string& expected) {
    EXPECT_EQ(FirstDifference(got, expected), "");
    EXPECT_EQ(got, expected);
}

// The first document shows the bare layout, the second how attributes find their element: they are
// collected first and go to the next start tag written.
TEST(XmlWriter, WritesOneElementPerLineIndentedByTabs) {
    ExpectBytes(Written([](XmlWriter& w) {
                    w.OpenElement("r");
                    w.WriteElement("c", nullptr, false);
                    w.CloseElement("r");
                }),
                kDeclaration + "<r>\n\t<c />\n</r>\n");
    ExpectBytes(Written([](XmlWriter& w) {
                    w.AddAttribute("id", "net");
                    w.AddAttribute("n", 3);
                    w.OpenElement("a");
                    w.OpenElement("b");
                    // b's start tag is already out, so x and on go to c.
                    w.AddAttribute("x", 0.25);
                    w.AddAttribute("on", true);
                    // A null text gives the short form "<c />", while the empty string on the next
                    // line gives "<d></d>".
                    w.WriteElement("c", nullptr, false);
                    w.WriteElement("d", "", false);
                    w.WriteElement("e", "text", false);
                    w.CloseElement("b");
                    {
                        // The scope opens s here and closes it at the end of the block, which
                        // therefore has to end before a is closed. The attribute added inside goes
                        // to f, since s is already written.
                        XmlElementScope scope(w, "s");
                        w.AddAttribute("off", false);
                        w.WriteElement("f", nullptr, false);
                    }
                    w.CloseElement("a");
                    EXPECT_EQ(w.GetIndentLevel(), 0);
                }),
                kDeclaration +
                    "<a id=\"net\" n=\"3\">\n"
                    "\t<b>\n"
                    "\t\t<c x=\"0.25\" on=\"true\" />\n"
                    "\t\t<d></d>\n"
                    "\t\t<e>text</e>\n"
                    "\t</b>\n"
                    "\t<s>\n"
                    "\t\t<f off=\"false\" />\n"
                    "\t</s>\n"
                    "</a>\n");
}

// Text with and without escape controls, and attribute values, which never take the
// backslash forms: the control characters that XML cannot carry are dropped everywhere, and
// TAB, LF and CR in attribute values become character references, which survive the reader's
// normalisation of attribute values.
TEST(XmlWriter, EscapesTextAndAttributeValues) {
    // One value and its three expected forms: as element text with the last argument of
    // WriteElement false, then true, and as an attribute value.
    struct Case {
        const char* value;
        const char* text;
        const char* textWithControls;
        const char* attribute;
    };
    // With controls on, CR LF shrinks to a backslash and n, the CR being dropped, and a literal
    // backslash is doubled so that it cannot be taken for an escape. In the last row the bar is
    // the border: the six control bytes before it vanish, the three bytes after it stay.
    const Case cases[] = {
        {"<a & 'b' \"c\">", "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;",
         "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;",
         "&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;"},
        {"a\tb", "a\tb", "a\\tb", "a&#9;b"},
        {"x\r\ny", "x\r\ny", "x\\ny", "x&#13;&#10;y"},
        {"c:\\d", "c:\\d", "c:\\\\d", "c:\\d"},
        {"\x01\x08\x0B\x0C\x0E\x1F|\x7F\xE9\xFF", "|\x7F\xE9\xFF", "|\x7F\xE9\xFF",
         "|\x7F\xE9\xFF"},
    };
    for (const Case& c : cases) {
        std::string got = Written([&](XmlWriter& w) {
            w.WriteElement("t", c.value, false);
            w.WriteElement("t", c.value, true);
            w.AddAttribute("v", c.value);
            // True asks for the backslash forms, yet the pending attribute must still come out
            // with character references.
            w.WriteElement("a", nullptr, true);
        });
        ExpectBytes(got, kDeclaration + "<t>" + c.text + "</t>\n<t>" + c.textWithControls +
                             "</t>\n<a v=\"" + c.attribute + "\" />\n");
    }
}

// Doubles as "%.16g" would print them in the C locale, also when the process's locale writes
// a decimal comma.
TEST(XmlWriter, WritesNumbersWithoutTheLocale) {
    struct Case {
        double value;
        const char* text;
    };
    // The pairs around 1e16 and 0.0001 sit on the two edges of "%g": 1e15 has 16 digits and stays
    // plain, 1e16 needs 17 and takes an exponent; 0.0001 stays plain, 0.00001 becomes 1e-05.
    const Case cases[] = {
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-2.0, "-2"},
        {-0.0, "-0"},
        {1e15, "1000000000000000"},
        {1e16, "1e+16"},
        {123456789012345678.0, "1.234567890123457e+17"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {4 * DBL_MIN, "8.900295434028806e-308"},
        {1.797693134862315e308, "1.797693134862315e+308"},
        // 16 digits would round past the largest double and read back as infinite.
        {DBL_MAX, "1.7976931348623157e+308"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {HUGE_VAL, "inf"},
        {-HUGE_VAL, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "-nan"},
    };
    // The German locale goes by different names on different systems. setlocale returns null for
    // an unknown one and changes nothing; "C" exists everywhere, so the cases run at least once.
    const char* locales[] = {"C", "de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    bool commaTried = false;
    for (const char* locale : locales) {
        if (!std::setlocale(LC_ALL, locale)) continue;
        // The active decimal point is asked, not the name, so the flag tells whether a comma was
        // really in force.
        commaTried = commaTried || std::string(std::localeconv()->decimal_point) == ",";
        for (const Case& c : cases) {
            std::string got = Written([&](XmlWriter& w) {
                w.AddAttribute("v", c.value);
                w.WriteElement("n", nullptr, false);
            });
            ExpectBytes(got, kDeclaration + "<n v=\"" + c.text + "\" />\n");
        }
        std::string got = Written([](XmlWriter& w) {
            // The smallest int, which has no positive counterpart in int; its literal cannot be
            // written directly, as 2147483648 does not fit.
            w.AddAttribute("i", -2147483647 - 1);
            w.WriteElement("n", nullptr, false);
        });
        ExpectBytes(got, kDeclaration + "<n i=\"-2147483648\" />\n");
    }
    // This precedes the skip, which returns from the test and would leave the other locale to
    // later tests.
    std::setlocale(LC_ALL, "C");
    if (!commaTried) GTEST_SKIP() << "no comma-decimal locale (de_DE) on this machine";
}

TEST(XmlWriter, WritesListsSeparatedByBlanks) {
    const double values[] = {0.5, 4 * DBL_MIN, 2};
    const char* const ids[] = {"a", "b_1", "c"};
    ExpectBytes(Written([&](XmlWriter& w) {
                    // The last argument equals the second value, so that value is replaced by
                    // "n/a". In the next list the replacement is null and the number itself is
                    // written.
                    w.WriteDoubleList("cost", values, 3, "n/a", 4 * DBL_MIN);
                    w.WriteDoubleList("p", values, 3, nullptr, 4 * DBL_MIN);
                    // A count of 0 still writes the element, with both tags.
                    w.WriteDoubleList("e", values, 0, "n/a", 0.0);
                    w.WriteStringList("parents", ids, 3);
                    w.WriteStringList("none", ids, 0);
                }),
                kDeclaration +
                    "<cost>0.5 n/a 2</cost>\n"
                    "<p>0.5 8.900295434028806e-308 2</p>\n"
                    "<e></e>\n"
                    "<parents>a b_1 c</parents>\n"
                    "<none></none>\n");
}

TEST(XmlWriter, CloseReportsEveryFailedWrite) {
    XmlWriter writer;
    EXPECT_FALSE(writer.Close());  // nothing open
    EXPECT_FALSE(writer.Open(ScratchPath("no/such/dir.xml").c_str()));
    // A failed Open leaves nothing to close, and the same writer can be opened again below.
    EXPECT_FALSE(writer.Close());
    // /dev/full takes the file open but refuses every byte; the writes go on silently and
    // only Close tells.
    if (!writer.Open("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string text(100000, 'x');
    writer.WriteElement("t", text.c_str(), false);
    EXPECT_FALSE(writer.Close());
}

}  // namespace
