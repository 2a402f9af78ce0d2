// Text at the Java boundary. The engine keeps 8-bit ISO-8859-1 texts; JNI hands out and takes
// modified UTF-8. Every text that crosses in either direction goes through these conversions.
#pragma once

#include <string>
#include <string_view>

// Each byte becomes the character of the same code, encoded as JNI's modified UTF-8.
std::string Latin1ToModifiedUtf8(std::string_view latin1);

// The reverse, up to the terminating zero byte. A character the engine cannot hold (above
// U+00FF, or U+0000, which would end the engine's text early) becomes one '?'; so does every
// malformed byte, so hostile input never reads past the terminator.
std::string ModifiedUtf8ToLatin1(const char* utf8);

// A Java string's UTF-16 units as UTF-8, the encoding of file names on this platform: a file
// name reaches the file system byte for byte as Java spells it, never through the 8-bit
// conversion of model texts. An unpaired surrogate, which no file name can hold, becomes '?'.
std::string Utf16ToUtf8(std::u16string_view units);

// A message for Java that may mix engine texts (8-bit ISO-8859-1) with file names (UTF-8): each
// well-formed UTF-8 sequence of two to four bytes counts as its character, any other byte as
// the ISO-8859-1 character of its code. Encoded as JNI's modified UTF-8.
std::string MessageToModifiedUtf8(std::string_view text);
