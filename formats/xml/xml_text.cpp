/*
 * Turns Expat's UTF-8 into 8-bit characters in place and undoes the writer's backslash escapes.
 * The reader converts first and undoes escapes later, on a copy, so a collected text stays as it
 * is.
 */
#include "formats/xml/xml_text.h"

#include <cstddef>

namespace vorne {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point of the sequence at text[i], and its length in bytes; a sequence that is cut
// off, malformed or overlong gives '?' over one byte.
unsigned long DecodeUtf8(const std::string& text, size_t i, size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    length = 1;
    size_t need;
    unsigned long code;
    unsigned long smallest;
    if (lead < 0x80) return lead;
    if (lead >= 0xC0 && lead < 0xE0) {
        need = 1, code = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        need = 2, code = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        need = 3, code = lead & 0x07u, smallest = 0x10000;
    } else {
        return '?';
    }
    if (text.size() - i - 1 < need) return '?';
    for (size_t k = 1; k <= need; ++k) {
        unsigned char byte = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(byte)) return '?';
        // Each continuation byte adds 6 bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (byte & 0x3Fu);
    }
    // Refuses overlong forms: C0 80 gives 0, below 0x80. length is still 1, so decoding resumes at
    // the next byte.
    if (code < smallest) return '?';
    length = need + 1;
    return code;
}

}  // namespace

void ConvertUtf8To8Bit(std::string& text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    size_t out = i;
    while (i < text.size()) {
        size_t length;
        unsigned long code = DecodeUtf8(text, i, length);
        // Each sequence takes at least one byte and gives one, so out cannot overtake i.
        text[out++] = code <= 0xFF ? static_cast<char>(static_cast<unsigned char>(code)) : '?';
        i += length;
    }
    text.resize(out);
}

std::string UndoTextEscapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            // Skips the escaped character as well: two backslashes and an n give a backslash and
            // an n, not a line feed.
            char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vorne
