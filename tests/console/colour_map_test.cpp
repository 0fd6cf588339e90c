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
        {0x06, ColourDepth::Palette256, {130, 16, false, false, false}},
        {0x07, ColourDepth::Palette256, {248, 16, false, false, false}},
        {0x1E, ColourDepth::Sixteen, {11, 4, false, false, false}},
        {0x1E, ColourDepth::Eight, {3, 4, true, false, false}},  // bright -> bold
        {0x06, ColourDepth::Eight, {3, 0, false, false, false}},
        {0x4F, ColourDepth::Eight, {7, 1, true, false, false}},
        {0x9B, ColourDepth::Sixteen, {14, 4, false, true, false}},  // blink bit, not background
        {0x9B, ColourDepth::Palette256, {87, 19, false, true, false}},
        {0x71, ColourDepth::None, {-1, -1, false, false, true}},
        {0x0F, ColourDepth::None, {-1, -1, true, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal_style(c.attr, c.depth), c.want)
            << "attr " << int(c.attr) << " depth " << int(c.depth);
}

}  // namespace
}  // namespace rt
