#include "bridge/java_text.h"

#include "core/base/utf8.h"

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

// Appends the character in JNI's modified UTF-8: U+0000 in two bytes, characters beyond the
// BMP as a surrogate pair of three bytes each.
void AppendModifiedUtf8(std::string& out, unsigned code) {
    if (code == 0) {
        out += "\xC0\x80";
    } else if (code < 0x10000) {
        vorne::AppendUtf8(out, code);
    } else {
        code -= 0x10000;
        vorne::AppendUtf8(out, 0xD800 | (code >> 10));
        vorne::AppendUtf8(out, 0xDC00 | (code & 0x3FF));
    }
}

}  // namespace

std::string Latin1ToModifiedUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) AppendModifiedUtf8(out, static_cast<unsigned char>(c));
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

namespace {

// The length of the well-formed UTF-8 sequence of two or more bytes at s (code set), or 0.
size_t Utf8Sequence(std::string_view s, size_t i, unsigned& code) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    unsigned min = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, code = b & 0x1Fu, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, code = b & 0x0Fu, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, code = b & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(c)) return 0;
        code = (code << 6) | (c & 0x3Fu);
    }
    // Overlong forms, surrogates and codes beyond U+10FFFF are no UTF-8.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        unsigned code = units[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kUnrepresentable;
        }
        vorne::AppendUtf8(out, code);
    }
    return out;
}

std::string MessageToModifiedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned code = static_cast<unsigned char>(text[i]);
        unsigned decoded = 0;
        size_t n = code >= 0x80 ? Utf8Sequence(text, i, decoded) : 0;
        AppendModifiedUtf8(out, n ? decoded : code);
        i += n ? n : 1;
    }
    return out;
}
