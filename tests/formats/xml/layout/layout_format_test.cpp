/*
 * Pins down the two text forms the layout code exchanges, colours and rectangle edges, in both
 * directions. A colour goes through ColorText and ParseColorText, a rectangle through EdgesOf and
 * RectangleFromEdges, and the result must equal what went in, apart from colour bits above the
 * lower 24.
 */
#include "formats/xml/layout/layout_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/records/rectangle.h"
#include "core/records/screen_info.h"

namespace {

namespace layout = vorne::layout;

TEST(LayoutFormat, ColourWordsGoOutAsRrggbbAndComeBack) {
    struct Case {
        int word;
        const char* text;
    };
    // The lowest byte of the word is red and comes first in the text, so 0x123456 is written as
    // 563412. Bits above the lower 24 are lost: kUnset goes out as 010000 and comes back as 1, no
    // longer as kUnset.
    const Case cases[] = {{0xFF, "ff0000"},
                          {0xFF0000, "0000ff"},
                          {0x123456, "563412"},
                          {KVR_screenInfo::kUnset, "010000"},
                          {0x7F000000 | 0xABCDEF, "efcdab"}};
    for (const Case& c : cases) {
        EXPECT_EQ(layout::ColorText(c.word), c.text) << c.word;
        // Starts at a value that no colour text can give, so a parser that leaves it untouched is
        // noticed.
        int back = -1;
        ASSERT_TRUE(layout::ParseColorText(c.text, back)) << c.text;
        EXPECT_EQ(back, c.word & 0xFFFFFF) << c.text;
    }
    int word = 0;
    EXPECT_TRUE(layout::ParseColorText("FF00aB", word));
    EXPECT_EQ(word, 0xAB00FF);
    // Exactly six hex digits are accepted. Signs, leading blanks and 0x need cases of their own
    // because the usual C number functions let them pass.
    for (const char* bad : {"", "ff00", "ff00001", "0x00ff", "+0ff00", "-0ff00", " 0ff00",
                            "0ff00 ", "gg0000"})
        EXPECT_FALSE(layout::ParseColorText(bad, word)) << bad;
}

TEST(LayoutFormat, EdgesOfARectangleReadBackToTheSameRectangle) {
    struct Case {
        KVR_rectangle rect;
        const char* text;
    };
    // The near edge is the centre minus half the size, rounded down, and the far edge is the near
    // one plus the size. Centre 2 and width 3 give 2 - 1 = 1 and 1 + 3 = 4. The last case shows
    // that edges need a wider type than int.
    const Case cases[] = {{KVR_rectangle(60, 40, 100, 40), "10 20 110 60"},
                          {KVR_rectangle(2, 5, 3, 6), "1 2 4 8"},
                          {KVR_rectangle(-3, -5, 3, 7), "-4 -8 -1 -1"},
                          {KVR_rectangle(INT_MAX, INT_MIN, 1, 3), "2147483647 -2147483649 "
                                                                  "2147483648 -2147483646"}};
    for (const Case& c : cases) {
        const layout::Edges edges = layout::EdgesOf(c.rect);
        EXPECT_EQ(layout::EdgesText(edges), c.text);
        KVR_rectangle back;
        layout::RectangleFromEdges(edges, back);
        EXPECT_EQ(back, c.rect) << c.text;
    }
    // Edges in reversed order describe the same rectangle and are sorted, so no negative size
    // results.
    KVR_rectangle swapped;
    layout::RectangleFromEdges({110, 60, 10, 20}, swapped);
    EXPECT_EQ(swapped, KVR_rectangle(60, 40, 100, 40));
}

}  // namespace
