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
