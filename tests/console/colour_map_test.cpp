#include "runtime/console/colour_map.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

TEST(ColourMap, PcColoursToAnsi) {
    // PC order blue, green, cyan, red, magenta, brown, grey; ANSI order red, green, yellow...
    const int want[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_colour(c), want[c]) << "colour " << c;
}

TEST(ColourMap, NearestPaletteEntries) {
    struct Case {
        int pc;
        int want;
    };
    const Case cases[] = {
        {0, 16},    // black
        {1, 19},    // blue 0000AA -> 0000af
        {6, 130},   // brown AA5500 -> af5f00, brown and not dark yellow
        {7, 248},   // light grey AAAAAA -> the grey ramp's a8a8a8
        {8, 240},   // dark grey 555555 -> 585858
        {11, 87},   // light cyan 55FFFF -> 5fffff
        {14, 227},  // yellow FFFF55 -> ffff5f
        {15, 231},  // white
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearest_palette_colour(vga_rgb(c.pc)), c.want) << "colour " << c.pc;
}

TEST(ColourMap, DepthOfColourCount) {
    EXPECT_EQ(colour_depth(0), ColourDepth::None);
    EXPECT_EQ(colour_depth(2), ColourDepth::None);
    EXPECT_EQ(colour_depth(8), ColourDepth::Eight);
    EXPECT_EQ(colour_depth(16), ColourDepth::Sixteen);
    EXPECT_EQ(colour_depth(88), ColourDepth::Sixteen);
    EXPECT_EQ(colour_depth(256), ColourDepth::Palette256);
    EXPECT_EQ(colour_depth(1 << 24), ColourDepth::Palette256);
}

TEST(ColourMap, AttributesAtEachDepth) {
    struct Case {
        unsigned char attr;
        ColourDepth depth;
        TerminalStyle want;
    };
    const Case cases[] = {
        {0x06, ColourDepth::Palette256, {130, 16, false, false, false, false, false}},
        {0x07, ColourDepth::Palette256, {248, 16, false, false, false, false, false}},
        {0x1E, ColourDepth::Sixteen, {11, 4, false, false, false, false, false}},
        {0x1E, ColourDepth::Eight, {3, 4, true, false, false, false, false}},  // bright -> bold
        {0x06, ColourDepth::Eight, {3, 0, false, false, false, false, false}},
        {0x4F, ColourDepth::Eight, {7, 1, true, false, false, false, false}},
        {0x9B,
         ColourDepth::Sixteen,
         {14, 4, false, true, false, false, false}},  // blink bit, not background
        {0x9B, ColourDepth::Palette256, {87, 19, false, true, false, false, false}},
        {0x71, ColourDepth::None, {-1, -1, false, false, true, false, false}},
        {0x0F, ColourDepth::None, {-1, -1, true, false, false, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal_style(c.attr, c.depth), c.want)
            << "attr " << int(c.attr) << " depth " << int(c.depth);
}

// The monochrome palette on the colours the screens use.
TEST(MonochromePalette, ColoursOfTheScreens) {
    struct Case {
        unsigned char attr;
        const char* what;
        bool bold, blink, reverse, underline, invisible;
    };
    const Case cases[] = {
        {0x1B, "main menu item, light cyan on blue", true, false, false, true, false},
        {0x1F, "TERMINAR, white on blue", true, false, false, false, false},
        {0x71, "its highlight, blue on grey; the call-sign list's rows", false, false, true, false,
         false},
        {0x61, "ESTADISTICAS highlighted, blue on brown", false, false, true, false, false},
        {0x17, "the call-sign list's bar, grey on blue", false, false, false, false, false},
        {0x7E, "yellow on grey", true, false, true, true, false},
        {0x4F, "the form's sheet, white on red", true, false, false, false, false},
        {0x4B, "the form's values, light cyan on red", true, false, false, true, false},
        {0x44, "the form's confirm stop, red on red", false, false, false, false, true},
        {0x77, "a confirm stop on grey", false, false, true, false, true},
        {0x7F, "white on grey", true, false, true, false, false},
        {0x9B, "a blinking menu item", true, true, false, true, false},
        {0x01, "a shadow, blue on black", false, false, false, false, false},
        {0x07, "grey on black", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TerminalStyle want;
        want.bold = c.bold;
        want.blink = c.blink;
        want.reverse = c.reverse;
        want.underline = c.underline;
        want.invisible = c.invisible;
        EXPECT_EQ(mono_style(c.attr), want) << c.what;
    }
}

// A highlight or bar exchanges foreground and background (blink kept, intensity dropped from
// the new background), so it must always be drawn the other way round from what it covers; a
// cell is invisible exactly where its colours are the same; and no colour number leaks out.
TEST(MonochromePalette, HighlightsStayVisibleAndHiddenCellsHidden) {
    for (int a = 0; a < 256; ++a) {
        const auto attr = static_cast<unsigned char>(a);
        const int fg = a & 0x0F, bg = (a >> 4) & 0x07;
        const auto highlight = static_cast<unsigned char>((a & 0x80) | (fg & 7) << 4 | bg);
        const TerminalStyle s = mono_style(attr);
        SCOPED_TRACE(testing::Message() << "attr 0x" << std::hex << a);
        EXPECT_EQ(s.fg, -1);
        EXPECT_EQ(s.bg, -1);
        EXPECT_EQ(s.invisible, fg == bg);
        if ((fg & 7) != bg) {
            EXPECT_NE(mono_style(highlight).reverse, s.reverse);
        }
        EXPECT_EQ(s.blink, (a & 0x80) != 0);
    }
}

// Terminals with fewer than eight colours draw with the same table.
TEST(MonochromePalette, ServesTerminalsWithoutEnoughColours) {
    for (int colours : {0, 1, 2, 4, 7}) {
        const StyleTable& table = style_table(colour_depth(colours));
        for (int a = 0; a < 256; ++a)
            EXPECT_EQ(table[static_cast<unsigned char>(a)],
                      mono_style(static_cast<unsigned char>(a)))
                << colours << " colours, attr " << a;
    }
}

}  // namespace
}  // namespace rt
