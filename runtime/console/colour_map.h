// PC text attributes to terminal styles.
//
// An attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
// The sixteen PC colours are drawn as the nearest entries of the 256-colour palette where the
// terminal has it, as the ANSI sixteen otherwise; on eight colours the bright half of the
// foreground becomes bold. Without colour (fewer than eight colours, NO_COLOR, --mono) the
// monochrome palette draws them (see mono_style()). Every depth's styles are worked out once, for
// all 256 attributes, into a StyleTable; drawing a cell is then one look-up.
#pragma once

#include <array>
#include <cstdint>

namespace rt {

// None: no colours, the monochrome palette.
enum class ColourDepth { None, Eight, Sixteen, Palette256 };

struct TerminalStyle {
    int fg = -1;  // a terminal colour number, -1 without colour
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
    bool invisible = false;  // nothing of the character shows, only its background
    bool operator==(const TerminalStyle&) const = default;
};

// The colour depth a terminal with `colours` colours offers.
ColourDepth colour_depth(int colours);
// The standard VGA colour (0xRRGGBB) of a PC colour 0-15.
std::uint32_t vga_rgb(int pc_colour);
// The ANSI colour number (0-15) of a PC colour: the PC counts blue as bit 0, ANSI red.
int ansi_colour(int pc_colour);
// The entry of the 256-colour palette (16-255, the fixed cube and grey ramp) nearest an RGB value.
int nearest_palette_colour(std::uint32_t rgb);

// The style of every attribute at one depth.
class StyleTable {
  public:
    explicit StyleTable(ColourDepth depth);
    const TerminalStyle& operator[](unsigned char attr) const { return styles_[attr]; }
    ColourDepth depth() const { return depth_; }

  private:
    ColourDepth depth_;
    std::array<TerminalStyle, 256> styles_{};
};

// The table of a depth, made on first use and kept for the life of the process.
const StyleTable& style_table(ColourDepth depth);
// The monochrome palette: the attribute's colours told apart by video attributes alone.
//  - Reverse video where the background is the lighter of the two colours (their brightness
//    with the intensity bit dropped; between equal colours, on the four lighter backgrounds).
//    A menu highlight or a list bar exchanges foreground and background, so it is always drawn
//    the other way from the item or row it highlights.
//  - Bold for the bright foregrounds (8-15).
//  - Underline for the bright colours other than white and dark grey, which bold alone would
//    show as white.
//  - Invisible where foreground and background are the same colour, as in colour.
//  - Blink for the blink bit.
TerminalStyle mono_style(unsigned char attr);
// How a terminal of the given depth draws a PC attribute (a look-up in style_table(depth)).
TerminalStyle terminal_style(unsigned char attr, ColourDepth depth);

}  // namespace rt
