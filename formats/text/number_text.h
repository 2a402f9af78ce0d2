// Number texts of the text formats: how every speaker reads and writes doubles and ints.
// They never consult the process locale (the library runs inside a Java process whose locale
// comes from the user), and they carry the engine's three special doubles.
#pragma once

#include <cfloat>
#include <cstddef>
#include <string>

// The special doubles: 2, 3 and 4 times the smallest normal double. The first marks an
// undefined number (and an unset cell of a value table), the second an illegal one, the third
// a number that does not apply.
constexpr double kUndefinedDouble = 2 * DBL_MIN;
constexpr double kIllegalDouble = 3 * DBL_MIN;
constexpr double kNotApplicableDouble = 4 * DBL_MIN;

// "0.0E-2"/"UNDEF.", "0.0E-3"/"ILLEGAL" and "0.0E-4"/"NA" give the special doubles; any other
// text the longest leading decimal number (leading blanks skipped; no hexadecimal, "inf" or
// "nan"). 0, or kOutOfRange with out = 0 when no character could be used.
int KVR_ParseDouble(const char* text, double& out);

// The special doubles as "0.0E-2", "0.0E-3", "0.0E-4"; any other value as "%.8f" would print
// it when that text reads back as the same double, else in the shortest form that does
// ("1.543138e-05", "0.30000000000000004"). Non-finite values, which no reader accepts back,
// are written "inf", "-inf" or "nan".
int KVR_FormatDouble(double x, std::string& text);

// The decimal integer at the start of the text (leading blanks and a sign accepted), 0 when
// there is none; a value beyond the int range saturates. Always 0.
int KVR_ParseInt(const char* text, int& out);

// "%d".
int KVR_FormatInt(int n, std::string& text);

// x rounded to n decimals (n < 0: to tens, hundreds, ...): (x * 10^n + 0.5) truncated to a
// 32-bit integer, divided back. A value whose scaled form leaves the int range comes back as
// it is.
double KVR_RoundToDecimals(double x, int n);

namespace vorne {

// The XML formats' number texts. They read what their writer can produce, the non-finite texts
// included, so that every number written reads back; never a hexadecimal form.

// The number at the start of text: leading blanks, then a decimal form (sign, digits, optional
// fraction, optional exponent) or "inf" / "nan" with an optional sign. Answers the characters
// used, blanks included, and 0 (with out = 0) when no number starts there.
size_t ReadDoublePrefix(const char* text, double& out);

// The same for a decimal integer (leading blanks and a sign accepted); a value beyond the int
// range saturates at its end of the range.
size_t ReadIntPrefix(const char* text, int& out);

// x truncated toward zero as a file's coordinate or size: beyond the int range it saturates,
// and NaN gives 0, where a plain conversion would be undefined.
int TruncateToInt(double x);

// x as printf's "%.*g" prints it in the C locale; non-finite values as "inf", "-inf", "nan" or
// "-nan".
std::string FormatDoubleG(double x, int significantDigits);

}  // namespace vorne
