#include "formats/text/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/base/status_codes.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks as the C library's isspace knows them in the C locale.
bool IsLeadingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipLeadingBlanks(const char* s) {
    while (IsLeadingBlank(*s)) ++s;
    return s;
}

// The longest prefix of s (after an optional sign) that is a decimal floating-point number:
// digits with an optional fraction, or a fraction alone, then an optional exponent that has
// digits. Its length is 0 when there is none.
struct DecimalForm {
    size_t length = 0;  // characters used, sign included
    bool negative = false;
    long significantExponent = 0;  // decimal exponent of the first non-zero digit
    bool allZero = true;
};

DecimalForm ScanDecimal(const char* s) {
    DecimalForm form;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') {
        form.negative = s[i] == '-';
        ++i;
    }
    long firstNonZero = LONG_MIN;  // position of the first non-zero digit, relative to the point
    long integerDigits = 0;
    while (IsDigit(s[i])) {
        if (s[i] != '0' && form.allZero) {
            form.allZero = false;
            firstNonZero = integerDigits;
        }
        ++integerDigits;
        ++i;
    }
    long fractionDigits = 0;
    if (s[i] == '.') {
        size_t point = i++;
        while (IsDigit(s[i])) {
            if (s[i] != '0' && form.allZero) {
                form.allZero = false;
                firstNonZero = integerDigits + fractionDigits;
            }
            ++fractionDigits;
            ++i;
        }
        if (integerDigits == 0 && fractionDigits == 0) i = point;  // a lone point is no number
    }
    if (integerDigits == 0 && fractionDigits == 0) return DecimalForm{};
    long exponent = 0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        bool negativeExponent = false;
        if (s[j] == '+' || s[j] == '-') negativeExponent = s[j++] == '-';
        if (IsDigit(s[j])) {
            while (IsDigit(s[j])) {
                // Far beyond the double range either way; stop growing before long overflows.
                if (exponent < 100000000) exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (negativeExponent) exponent = -exponent;
            i = j;
        }
    }
    form.length = i;
    if (!form.allZero) form.significantExponent = integerDigits - 1 - firstNonZero + exponent;
    return form;
}

// The value of the number ScanDecimal found at s (form.length > 0), its sign applied. A
// magnitude beyond the double range gives infinity, one below it zero.
double DecimalValue(const char* s, const DecimalForm& form) {
    // from_chars takes no '+' and no '-' here: the sign is applied afterwards.
    const char* first = s + ((s[0] == '+' || s[0] == '-') ? 1 : 0);
    double value = 0.0;
    std::from_chars_result r = std::from_chars(first, s + form.length, value);
    if (r.ec == std::errc::result_out_of_range)
        value = form.significantExponent > 0 ? HUGE_VAL : 0.0;
    return form.negative ? -value : value;
}

}  // namespace

int KVR_ParseDouble(const char* text, double& out) {
    out = 0.0;
    if (!text) return kOutOfRange;
    if (!std::strcmp(text, "0.0E-2") || !std::strcmp(text, "UNDEF.")) {
        out = kUndefinedDouble;
        return kNoError;
    }
    if (!std::strcmp(text, "0.0E-3") || !std::strcmp(text, "ILLEGAL")) {
        out = kIllegalDouble;
        return kNoError;
    }
    if (!std::strcmp(text, "0.0E-4") || !std::strcmp(text, "NA")) {
        out = kNotApplicableDouble;
        return kNoError;
    }
    const char* s = SkipLeadingBlanks(text);
    DecimalForm form = ScanDecimal(s);
    if (form.length == 0) return kOutOfRange;
    out = DecimalValue(s, form);
    return kNoError;
}

namespace {

std::string FixedEight(double x) {
    // "%.8f" of the largest double needs 318 characters.
    char buffer[400];
    std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 8);
    return std::string(buffer, r.ptr);
}

std::string Shortest(double x) {
    char buffer[64];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, r.ptr);
}

}  // namespace

int KVR_FormatDouble(double x, std::string& text) {
    if (x == kUndefinedDouble) {
        text = "0.0E-2";
    } else if (x == kIllegalDouble) {
        text = "0.0E-3";
    } else if (x == kNotApplicableDouble) {
        text = "0.0E-4";
    } else if (!std::isfinite(x)) {
        text = std::isnan(x) ? "nan" : (x > 0 ? "inf" : "-inf");
    } else {
        // Eight decimals where they read back as this very double; otherwise (small
        // probabilities, computed ones) the shortest text that does, so a model written and
        // read again holds the same numbers.
        // The fixed text has no exponent and no special form: from_chars reads it back as
        // KVR_ParseDouble would.
        text = FixedEight(x);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (back != x) text = Shortest(x);
    }
    return kNoError;
}

int KVR_ParseInt(const char* text, int& out) {
    out = 0;
    if (!text) return kNoError;
    const char* s = SkipLeadingBlanks(text);
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; IsDigit(*s); ++s) {
        value = value * 10 + (*s - '0');
        if (value > limit) value = limit;
    }
    out = static_cast<int>(negative ? -value : value);
    return kNoError;
}

int KVR_FormatInt(int n, std::string& text) {
    char buffer[16];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, n);
    text.assign(buffer, r.ptr);
    return kNoError;
}

double KVR_RoundToDecimals(double x, int n) {
    double p = 1.0;
    double base = 10.0;
    for (long long e = n < 0 ? -static_cast<long long>(n) : n; e > 0; e >>= 1) {
        if (e & 1) p *= base;
        base *= base;
    }
    if (n < 0) p = 1.0 / p;
    double scaled = x * p + 0.5;
    // Truncating a value outside the int range is undefined; such a value is left alone.
    if (!(scaled > static_cast<double>(INT_MIN) - 1.0 &&
          scaled < static_cast<double>(INT_MAX) + 1.0))
        return x;
    return static_cast<int>(scaled) / p;
}

namespace vorne {

namespace {

// "inf" or "nan" after an optional sign: the texts printf writes for non-finite values.
size_t ReadNonFinite(const char* s, double& out) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool negative = s[0] == '-';
    if (!std::strncmp(s + i, "inf", 3)) {
        out = negative ? -HUGE_VAL : HUGE_VAL;
    } else if (!std::strncmp(s + i, "nan", 3)) {
        out = negative ? -std::nan("") : std::nan("");
    } else {
        return 0;
    }
    return i + 3;
}

}  // namespace

size_t ReadDoublePrefix(const char* text, double& out) {
    out = 0.0;
    if (!text) return 0;
    const char* s = SkipLeadingBlanks(text);
    size_t blanks = static_cast<size_t>(s - text);
    DecimalForm form = ScanDecimal(s);
    if (form.length == 0) {
        size_t used = ReadNonFinite(s, out);
        return used ? blanks + used : 0;
    }
    out = DecimalValue(s, form);
    return blanks + form.length;
}

size_t ReadIntPrefix(const char* text, int& out) {
    out = 0;
    if (!text) return 0;
    const char* s = SkipLeadingBlanks(text);
    const char* digits = s + ((*s == '+' || *s == '-') ? 1 : 0);
    if (!IsDigit(*digits)) return 0;
    KVR_ParseInt(s, out);
    while (IsDigit(*digits)) ++digits;
    return static_cast<size_t>(digits - text);
}

std::string FormatDoubleG(double x, int significantDigits) {
    if (std::isnan(x)) return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // 17 significant digits and an exponent of three digits fit easily; more digits than a
    // double carries are asked for nowhere.
    char buffer[64];
    if (significantDigits < 1) significantDigits = 1;
    if (significantDigits > 40) significantDigits = 40;
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, x,
                                           std::chars_format::general, significantDigits);
    return std::string(buffer, r.ptr);
}

int TruncateToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}

}  // namespace vorne
