// Text rules of the XML reading layer: Expat hands over UTF-8, the engine works in 8-bit
// characters (ISO-8859-1), and the writer's backslash escapes of free text are undone on
// request.
#pragma once

#include <string>

namespace vorne {

// The white space that separates tokens of element text. Bytes of 128 and above never are.
inline bool IsXmlWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// In place: each UTF-8 sequence becomes the byte of its code point, or '?' above U+00FF (and
// for a malformed or overlong sequence). Pure ASCII text is left untouched. The result is
// never longer than the text, so converting twice is the only way to corrupt it: callers
// convert each collected text exactly once.
void ConvertUtf8To8Bit(std::string& text);

// A backslash followed by 'n' gives LF, by 't' TAB, by any other character that character; a
// backslash that ends the text stays.
std::string UndoTextEscapes(const std::string& text);

}  // namespace vorne
