// Case folding for the engine's keywords, extensions and attribute words. Only the ASCII
// letters fold; every other byte (UTF-8 included) compares as it is, and no locale is
// consulted, so a reader answers the same on every machine.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorne {

constexpr char ToLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLower(a[i]) != ToLower(b[i])) return false;
    return true;
}

// text begins with prefix, without regard to case.
constexpr bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace vorne
