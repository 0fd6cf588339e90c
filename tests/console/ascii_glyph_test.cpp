/*
 * Checks how code page 850 screen bytes fall back to plain ASCII: a byte goes through screen_glyph
 * and the result through ascii_glyph, first for chosen pairs, then for all 256 values.
 */
#include "runtime/console/ascii_glyph.h"

#include <gtest/gtest.h>

#include "runtime/core/cp850.h"

namespace rt {
namespace {

TEST(AsciiGlyph, ScreenBytesWithoutUnicode) {
    struct Case {
        unsigned char byte;
        char want;
    };
    const Case cases[] = {
        {'A', 'A'},  {0x00, ' '}, {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
        {0xC9, '+'}, {0xBC, '+'}, {0xC5, '+'}, {0xB0, '#'}, {0xB1, '#'}, {0xB2, '#'},
        {0xDB, '#'}, {0xDF, '#'}, {0xA4, 'n'}, {0xA5, 'N'}, {0x82, 'e'}, {0xA8, '?'},
        {0xAD, '!'}, {0x10, '>'}, {0x11, '<'}, {0x18, '^'}, {0x19, 'v'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ascii_glyph(screen_glyph(c.byte)), c.want) << "byte " << int(c.byte);
}

TEST(AsciiGlyph, EveryByteGivesPrintableAscii) {
    for (int b = 0; b < 256; ++b) {
        const char g = ascii_glyph(screen_glyph(static_cast<unsigned char>(b)));
        // A space counts as printable because blank cells such as byte 0x00 become one; 0x7F is
        // DEL and must not reach a terminal.
        EXPECT_TRUE(g >= 0x20 && g < 0x7F) << "byte " << b;
    }
}

}  // namespace
}  // namespace rt
