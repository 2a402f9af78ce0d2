/*
 * Checks the conversion between numbers and text: parsing takes the longest valid start of a
 * string, and formatting picks a text that gives the same double when parsed. Most tests run a
 * table of cases, and the output variable is first set to a value that no case expects, so a
 * result that was not stored would show. Three special values have texts of their own, and the
 * last test repeats a few conversions under a locale with a decimal comma.
 */
#include "formats/text/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/status_codes.h"

namespace {

// Copies the bytes with memcpy, because reading a double through an integer pointer would break
// the aliasing rules.
std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

TEST(NumberText, SpecialValuesHaveTheirBitsAndTexts) {
    // The three values are tiny ordinary doubles, not NaNs: 2^-1021, 1.5 x 2^-1021 and 2^-1020.
    // They compare equal to themselves, and arithmetic on them does not carry a mark along as a
    // NaN would.
    EXPECT_EQ(Bits(kUndefinedDouble), 0x0020000000000000u);
    EXPECT_EQ(Bits(kIllegalDouble), 0x0028000000000000u);
    EXPECT_EQ(Bits(kNotApplicableDouble), 0x0030000000000000u);
    struct Case {
        const char* text;
        double value;
        const char* written;
    };
    // Each value can be read from two spellings but is written in one: "UNDEF." comes back as
    // "0.0E-2". Read as plain decimals, the numeric spellings would all be zero.
    const Case cases[] = {
        {"0.0E-2", kUndefinedDouble, "0.0E-2"},     {"UNDEF.", kUndefinedDouble, "0.0E-2"},
        {"0.0E-3", kIllegalDouble, "0.0E-3"},       {"ILLEGAL", kIllegalDouble, "0.0E-3"},
        {"0.0E-4", kNotApplicableDouble, "0.0E-4"}, {"NA", kNotApplicableDouble, "0.0E-4"},
    };
    for (const Case& c : cases) {
        double x = 0;
        EXPECT_EQ(KVR_ParseDouble(c.text, x), 0);
        EXPECT_EQ(Bits(x), Bits(c.value)) << c.text;
        std::string text;
        KVR_FormatDouble(x, text);
        EXPECT_EQ(text, c.written);
    }
    // Starts at 1 so that the zero below proves that a refused text still sets the result.
    double x = 1;
    EXPECT_EQ(KVR_ParseDouble("na", x), kOutOfRange);  // the special texts match exactly
    EXPECT_EQ(x, 0.0);
}

TEST(NumberText, ParseTakesTheLongestLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int status;
        double value;
    };
    // An exponent without digits is left unread, so "1e+" gives 1, and "0x1A" stops at the x and
    // gives 0. Overflow and underflow count as success, with infinity or zero as the value; only a
    // text that does not start with a number is refused.
    const Case cases[] = {
        {"0.5", 0, 0.5},
        {"  -12.25xyz", 0, -12.25},
        {"+3", 0, 3},
        {"1e5", 0, 100000},
        {"2.5E-3", 0, 0.0025},
        {"12.", 0, 12},
        {".5", 0, 0.5},
        {"1e", 0, 1},
        {"1e+", 0, 1},
        {"7.e2", 0, 700},
        {"0x1A", 0, 0},
        {"inf", kOutOfRange, 0},
        {"nan", kOutOfRange, 0},
        {"-", kOutOfRange, 0},
        {".", kOutOfRange, 0},
        {"", kOutOfRange, 0},
        {"1e999", 0, HUGE_VAL},
        {"-1e999", 0, -HUGE_VAL},
        {"1e-999", 0, 0},
        {"0.000e99999999999999", 0, 0},
    };
    for (const Case& c : cases) {
        double x = -1;
        EXPECT_EQ(KVR_ParseDouble(c.text, x), c.status) << c.text;
        EXPECT_EQ(x, c.value) << c.text;
    }
}

TEST(NumberText, FormatWritesEightDecimalsWhereTheyReadBackElseTheShortestExactText) {
    struct Case {
        double value;
        const char* text;
    };
    // With eight decimals 1.0 / 3 would read back as 0.33333333 and 1e-9 as 0, so both get the
    // shortest exact text. 1e20 survives the fixed form and keeps it.
    const Case cases[] = {
        {0.5, "0.50000000"},
        {-0.125, "-0.12500000"},
        {0.25, "0.25000000"},
        {123456789.0, "123456789.00000000"},
        {0.0, "0.00000000"},
        {1e20, "100000000000000000000.00000000"},
        {1.0 / 3, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.543138e-05, "1.543138e-05"},
        {1e-9, "1e-09"},
        {4.9e-324, "5e-324"},
        {HUGE_VAL, "inf"},
        {std::nan(""), "nan"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(KVR_FormatDouble(c.value, text), 0);
        EXPECT_EQ(text, c.text);
        double back = 0;
        KVR_ParseDouble(text.c_str(), back);
        // The texts "inf" and "nan" are left out because KVR_ParseDouble refuses them.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(back, c.value) << text;
        }
    }
    std::string text;
    KVR_FormatInt(-42, text);
    EXPECT_EQ(text, "-42");
}

TEST(NumberText, ParseIntReadsLeadingDigitsAndSaturates) {
    struct Case {
        const char* text;
        int value;
    };
    // Unlike KVR_ParseDouble, a text without digits gives 0 with status 0, and "1e5" stops at the
    // e. The smallest int is spelled as a difference because 2147483648 does not fit an int.
    const Case cases[] = {{"1e5", 1},
                          {"  -17x", -17},
                          {"+4", 4},
                          {"abc", 0},
                          {"", 0},
                          {"99999999999", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) {
        int n = -5;
        EXPECT_EQ(KVR_ParseInt(c.text, n), 0);
        EXPECT_EQ(n, c.value) << c.text;
    }
}

TEST(NumberText, RoundToDecimals) {
    EXPECT_DOUBLE_EQ(KVR_RoundToDecimals(0.123456, 3), 0.123);
    EXPECT_DOUBLE_EQ(KVR_RoundToDecimals(0.1235, 3), 0.124);
    // Negative decimals round to the left of the point: -2 means to the nearest hundred.
    EXPECT_DOUBLE_EQ(KVR_RoundToDecimals(1234.0, -2), 1200.0);
    EXPECT_DOUBLE_EQ(KVR_RoundToDecimals(7.6, 0), 8.0);
    EXPECT_DOUBLE_EQ(KVR_RoundToDecimals(3e9, 2), 3e9);  // beyond the 32-bit scale: unchanged
    EXPECT_TRUE(std::isnan(KVR_RoundToDecimals(std::nan(""), 2)));
}

// The library runs in a Java process whose locale comes from the user's environment.
TEST(NumberText, IgnoresACommaDecimalLocale) {
    // The same locale goes by different names on different systems; the first one that can be set
    // is used.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    const char* set = nullptr;
    for (const char* name : names)
        if ((set = std::setlocale(LC_NUMERIC, name))) break;
    if (!set) GTEST_SKIP() << "no comma-decimal locale (de_DE) on this machine";
    // Without this check the test could pass under a decimal point and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    double x = 0;
    EXPECT_EQ(KVR_ParseDouble("0.25", x), 0);
    EXPECT_EQ(x, 0.25);
    // The comma ends the number even in this locale, which leaves 1 and not 1.5.
    EXPECT_EQ(KVR_ParseDouble("1,5", x), 0);
    EXPECT_EQ(x, 1.0);
    std::string text;
    KVR_FormatDouble(1.5, text);
    EXPECT_EQ(text, "1.50000000");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
