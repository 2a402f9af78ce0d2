/*
 * Tests and repairs identifiers by ASCII range comparisons, with the character tests shared by the
 * validators and the repair.
 */
#include "core/base/identifier.h"

#include "core/base/status_codes.h"

bool IsIdentifierLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsIdentifierChar(char c) {
    return IsIdentifierLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool IsPlainIdentifier(const char* s) {
    if (!s || !IsIdentifierLetter(s[0])) return false;
    for (const char* p = s + 1; *p; ++p)
        if (!IsIdentifierChar(*p)) return false;
    return true;
}

int IsValidIdentifier(const char* s) {
    if (!s || !*s) return 0;
    if (s[0] == '@') return 1;  // auxiliary node: the rest is deliberately not examined
    return IsPlainIdentifier(s) ? 1 : 0;
}

int MakeValidIdentifier(char* s) {
    if (!s || !*s) return kOutOfRange;
    // "9a-b" becomes "xa_b". Different inputs can end up equal, so a caller that needs unique
    // identifiers must test again.
    if (!IsIdentifierLetter(s[0])) s[0] = 'x';
    for (char* p = s + 1; *p; ++p)
        if (!IsIdentifierChar(*p)) *p = '_';
    return kNoError;
}
