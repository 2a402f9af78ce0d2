/*
 * Converts the two value syntaxes of the layout block, colours and rectangles, between engine form
 * and text. The colour functions swap the red and blue bytes in both directions. On the way out a
 * rectangle goes through EdgesOf and then EdgesText; on the way back RectangleFromEdges rebuilds
 * centre and size from four numbers, undoing the rounding of EdgesOf. The functions share no
 * state.
 */
#include "formats/xml/layout/layout_format.h"

#include <algorithm>
#include <limits>

#include "core/records/rectangle.h"

namespace vorne::layout {

namespace {

constexpr int kColorDigits = 6;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
}

// floor((a + b) / 2) without forming a + b, which may pass the 64-bit range for items read
// from a file. The shifts are arithmetic (floor) on every compiler the engine is built with.
std::int64_t FloorHalfSum(std::int64_t a, std::int64_t b) {
    // Each shift drops a half from an odd number, and two dropped halves make the one added at the
    // end: 3 and 5 give 1 + 2 + 1 = 4.
    return (a >> 1) + (b >> 1) + (a & b & 1);
}

// |a - b|, exact in 64 unsigned bits, clamped to the int range.
int Distance(std::int64_t a, std::int64_t b) {
    const std::uint64_t d = a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
                                  : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    return static_cast<int>(d > max ? max : d);
}

}  // namespace

std::string ColorText(int colorWord) {
    const unsigned word = static_cast<unsigned>(colorWord);
    // Swaps the outer bytes and keeps the middle one: 0xF7F6E5 becomes the text "e5f6f7".
    const unsigned rgb = (word & 0xFFu) << 16 | (word & 0xFF00u) | (word >> 16 & 0xFFu);
    static const char kDigits[] = "0123456789abcdef";
    std::string text(kColorDigits, '0');
    for (int i = kColorDigits - 1, shift = 0; i >= 0; --i, shift += 4)
        text[static_cast<size_t>(i)] = kDigits[rgb >> shift & 0xFu];
    return text;
}

// colorWord is written only after all six digits have passed, so a refused text leaves the
// caller's value as it was.
bool ParseColorText(const std::string& text, int& colorWord) {
    if (text.size() != static_cast<size_t>(kColorDigits)) return false;
    unsigned rgb = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        rgb = rgb << 4 | static_cast<unsigned>(digit);
    }
    colorWord = static_cast<int>((rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu));
    return true;
}

Edges EdgesOf(const KVR_rectangle& rect) {
    Edges e{};
    // Centre -3 with width 5 gives the edges -5 and 0, whose floored half sum is -3 again;
    // truncating there would give -2.
    e.x1 = static_cast<std::int64_t>(rect.GetCenterX()) - rect.GetWidth() / 2;
    e.y1 = static_cast<std::int64_t>(rect.GetCenterY()) - rect.GetHeight() / 2;
    e.x2 = e.x1 + rect.GetWidth();
    e.y2 = e.y1 + rect.GetHeight();
    return e;
}

std::string EdgesText(const Edges& edges) {
    return std::to_string(edges.x1) + ' ' + std::to_string(edges.y1) + ' ' +
           std::to_string(edges.x2) + ' ' + std::to_string(edges.y2);
}

void RectangleFromEdges(const Edges& edges, KVR_rectangle& rect) {
    rect.Set(ClampToInt(FloorHalfSum(edges.x1, edges.x2)),
             ClampToInt(FloorHalfSum(edges.y1, edges.y2)), Distance(edges.x1, edges.x2),
             Distance(edges.y1, edges.y2));
}

}  // namespace vorne::layout
