/*
 * Reduces one code point to one printable ASCII character through a chain of tests in which the
 * first match wins. Printable ASCII passes unchanged, accented letters go through an indexed
 * table, and lines, blocks and symbols are matched by value or range. No state is kept, and every
 * path returns a character, with '?' as the last resort.
 */
#include "runtime/console/ascii_glyph.h"

#include <string_view>

namespace rt {

namespace {

// Base letters of U+00C0-U+00FF ('?' where there is none).
constexpr std::string_view kLatin1Base =
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYPs"
    "aaaaaaaceeeeiiii"
    "dnooooo/ouuuuypy";

}  // namespace

char ascii_glyph(char32_t g) {
    if (g >= 0x20 && g < 0x7F) return static_cast<char>(g);
    if (g == 0 || g == 0xA0) return ' ';
    // The range test keeps the index within 0-63, the table's four rows of sixteen: U+00E9 gives
    // 41, which is 'e'.
    if (g >= 0xC0 && g <= 0xFF) return kLatin1Base[g - 0xC0];
    // Box drawing: straight horizontal and vertical lines, everything else a corner or joint.
    switch (g) {
        case 0x2500:
        case 0x2501:
        case 0x2550:
            return '-';
        case 0x2502:
        case 0x2503:
        case 0x2551:
            return '|';
        default:
            break;
    }
    // Must follow the switch, since the straight lines lie in this range too and would otherwise
    // become '+'.
    if (g >= 0x2500 && g <= 0x257F) return '+';
    if (g >= 0x2580 && g <= 0x259F) return '#';  // blocks and shades
    switch (g) {
        case 0x25BA:
        case 0x25B6:
        case 0x2192:
            return '>';
        case 0x25C4:
        case 0x25C0:
        case 0x2190:
            return '<';
        case 0x25B2:
        case 0x2191:
            return '^';
        case 0x25BC:
        case 0x2193:
            return 'v';
        case 0x2194:
            return '-';
        case 0x2195:
        case 0x21A8:
            return '|';
        case 0x00A1:
            return '!';
        case 0x00BF:
            return '?';
        case 0x00B0:
        case 0x00BA:
            return 'o';
        case 0x00AA:
            return 'a';
        case 0x00B7:
        case 0x2219:
        case 0x2022:
            return '.';
        case 0x25A0:
        case 0x25D8:
        case 0x25D9:
        case 0x25CB:
            return '#';
        default:
            return '?';
    }
}

}  // namespace rt
