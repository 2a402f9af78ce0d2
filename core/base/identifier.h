// The identifier rule of the engine: a non-empty text whose first character is an ASCII letter
// and whose other characters are ASCII letters, digits or '_'. Node identifiers may also start
// with '@', which marks an auxiliary node; the free functions here apply that wider rule.
#pragma once

// True for 'A'-'Z' and 'a'-'z' only; no locale is consulted.
bool IsIdentifierLetter(char c);
// True for a letter, a digit or '_'.
bool IsIdentifierChar(char c);
// The plain rule, without the '@' exception; null and "" are not identifiers.
bool IsPlainIdentifier(const char* s);

// 1 for an acceptable node identifier: the plain rule, or any text starting with '@'.
int IsValidIdentifier(const char* s);
// Repairs s in place without changing its length: a first character that is not a letter
// becomes 'x' (an '@' too), every other character outside the rule becomes '_'.
// kOutOfRange for null or empty.
int MakeValidIdentifier(char* s);
