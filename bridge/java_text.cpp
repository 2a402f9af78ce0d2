#include "bridge/java_text.h"

namespace {

constexpr char kUnrepresentable = '?';

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes the three-byte form at s (both continuation bytes already checked).
unsigned ThreeByteCode(const unsigned char* s) {
    return ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
}

bool IsThreeByteForm(const unsigned char* s) {
    return (s[0] & 0xF0) == 0xE0 && IsContinuation(s[1]) && IsContinuation(s[2]);
}

}  // namespace

std::string Latin1ToModifiedUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        auto b = static_cast<unsigned char>(c);
        if (b != 0 && b < 0x80) {
            out += c;
        } else {
            // Modified UTF-8 writes U+0000 in the two-byte form as well.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string ModifiedUtf8ToLatin1(const char* utf8) {
    std::string out;
    if (!utf8) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        unsigned char b = *s;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++s;
        } else if ((b & 0xE0) == 0xC0 && IsContinuation(s[1])) {
            unsigned code = ((b & 0x1Fu) << 6) | (s[1] & 0x3Fu);
            out += (code != 0 && code <= 0xFF) ? static_cast<char>(code) : kUnrepresentable;
            s += 2;
        } else if (IsThreeByteForm(s)) {
            unsigned code = ThreeByteCode(s);
            s += 3;
            // A character beyond the BMP arrives as a surrogate pair: one character, one '?'.
            if (code >= 0xD800 && code <= 0xDBFF && IsThreeByteForm(s)) {
                unsigned low = ThreeByteCode(s);
                if (low >= 0xDC00 && low <= 0xDFFF) s += 3;
            }
            out += (code != 0 && code <= 0xFF) ? static_cast<char>(code) : kUnrepresentable;
        } else if ((b & 0xF8) == 0xF0 && IsContinuation(s[1]) && IsContinuation(s[2]) &&
                   IsContinuation(s[3])) {
            // Standard UTF-8's four-byte form: never made by JNI, but tolerated.
            out += kUnrepresentable;
            s += 4;
        } else {
            out += kUnrepresentable;
            ++s;
        }
    }
    return out;
}
