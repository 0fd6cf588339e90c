// The colour tables: VGA's palette and the xterm 256-colour cube and grey ramp.
#include "runtime/console/colour_map.h"

#include <array>
#include <climits>

namespace rt {

namespace {

constexpr std::array<std::uint32_t, 16> kVga{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The steps are uneven, 95 first and then 40 each, so a level has to be looked up rather than
// multiplied out.
constexpr std::array<int, 6> kCubeLevels{0, 95, 135, 175, 215, 255};

int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// The squared distance in RGB space; no root is taken because callers only compare results. The
// largest value, 3 * 255 * 255 = 195075, fits an int.
int distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) {
        const int x = channel(a, shift) - channel(b, shift);
        d += x * x;
    }
    return d;
}

// Needs n in 16-255, as a lower n gives a negative cube index. For n = 130, i is 114, its base-6
// digits are 3, 1, 0, and the colour is 0xAF5F00.
std::uint32_t palette_rgb(int n) {
    if (n >= 232) {
        const auto v = static_cast<std::uint32_t>(8 + 10 * (n - 232));
        return v << 16 | v << 8 | v;
    }
    const int i = n - 16;
    const auto r = static_cast<std::uint32_t>(kCubeLevels[i / 36]);
    const auto g = static_cast<std::uint32_t>(kCubeLevels[i / 6 % 6]);
    const auto b = static_cast<std::uint32_t>(kCubeLevels[i % 6]);
    return r << 16 | g << 8 | b;
}

}  // namespace

ColourDepth colour_depth(int colours) {
    // Tested from the largest down, so a count between two steps takes the lower one: 88 colours
    // give Sixteen, and zero or a negative count gives None.
    if (colours >= 256) return ColourDepth::Palette256;
    if (colours >= 16) return ColourDepth::Sixteen;
    if (colours >= 8) return ColourDepth::Eight;
    return ColourDepth::None;
}

std::uint32_t vga_rgb(int pc_colour) {
    return kVga[static_cast<std::size_t>(pc_colour & 15)];
}

int ansi_colour(int pc_colour) {
    const int c = pc_colour & 15;
    // Swaps bits 0 and 2 and keeps bits 1 and 3: blue 1 becomes 4, brown 6 becomes 3, bright blue
    // 9 becomes 12.
    return (c & 8) | (c & 1) << 2 | (c & 2) | (c & 4) >> 2;
}

int nearest_palette_colour(std::uint32_t rgb) {
    // The search skips entries 0-15, which terminals commonly let the user redefine.
    int best = 16;
    int best_d = INT_MAX;
    for (int n = 16; n < 256; ++n) {
        const int d = distance(rgb, palette_rgb(n));
        // The strict comparison gives a tie to the lower number.
        if (d < best_d) {
            best = n;
            best_d = d;
        }
    }
    return best;
}

namespace {

// The style of one attribute, worked out from the colour tables; `palette` holds the nearest
// 256-colour entry of each PC colour.
TerminalStyle style_of(unsigned char attr, ColourDepth depth, const std::array<int, 16>& palette) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    TerminalStyle s;
    s.blink = (attr & 0x80) != 0;
    switch (depth) {
        case ColourDepth::Palette256:
            s.fg = palette[static_cast<std::size_t>(fg)];
            s.bg = palette[static_cast<std::size_t>(bg)];
            break;
        case ColourDepth::Sixteen:
            s.fg = ansi_colour(fg);
            s.bg = ansi_colour(bg);
            break;
        case ColourDepth::Eight:
            // Yellow 14 loses its intensity bit here, becomes ANSI 3, and gets that bit back as
            // bold.
            s.fg = ansi_colour(fg & 7);
            s.bg = ansi_colour(bg);
            s.bold = (fg & 8) != 0;
            break;
        case ColourDepth::None:
            return mono_style(attr);
    }
    return s;
}

// The eight base colours by brightness, from black to light grey: black, blue, red, magenta,
// green, brown, cyan, grey (their VGA luminance 0, 19, 51, 70, 100, 101, 119, 170).
constexpr std::array<int, 8> kBrightnessRank{0, 1, 4, 6, 2, 3, 5, 7};

}  // namespace

TerminalStyle mono_style(unsigned char attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const int fg_rank = kBrightnessRank[static_cast<std::size_t>(fg & 7)];
    const int bg_rank = kBrightnessRank[static_cast<std::size_t>(bg)];
    TerminalStyle s;
    s.blink = (attr & 0x80) != 0;
    // Compares all four foreground bits, so bright blue on blue (0x19) stays visible.
    s.invisible = fg == bg;
    // Attribute 0x70 has ranks 0 and 7 and is reversed; 0x1F has 7 and 1 and is not. Bright green
    // on green (0x2A) ties at rank 4, the lowest rank at which a tie reverses.
    s.reverse = fg_rank != bg_rank ? bg_rank > fg_rank : bg_rank >= kBrightnessRank[2];
    if (s.invisible) return s;
    s.bold = fg >= 8;
    s.underline = fg >= 9 && fg <= 14;
    return s;
}

StyleTable::StyleTable(ColourDepth depth) : depth_(depth) {
    // Searched once per PC colour rather than for each attribute; at other depths it stays zero
    // and style_of() does not read it.
    std::array<int, 16> palette{};
    if (depth == ColourDepth::Palette256)
        for (int c = 0; c < 16; ++c)
            palette[static_cast<std::size_t>(c)] = nearest_palette_colour(vga_rgb(c));
    for (int a = 0; a < 256; ++a)
        styles_[static_cast<std::size_t>(a)] =
            style_of(static_cast<unsigned char>(a), depth, palette);
}

const StyleTable& style_table(ColourDepth depth) {
    // The first call builds all four tables, whichever depth it asks for; later calls only pick
    // one.
    static const StyleTable none(ColourDepth::None);
    static const StyleTable eight(ColourDepth::Eight);
    static const StyleTable sixteen(ColourDepth::Sixteen);
    static const StyleTable palette(ColourDepth::Palette256);
    switch (depth) {
        case ColourDepth::Eight:
            return eight;
        case ColourDepth::Sixteen:
            return sixteen;
        case ColourDepth::Palette256:
            return palette;
        case ColourDepth::None:
            break;
    }
    return none;
}

TerminalStyle terminal_style(unsigned char attr, ColourDepth depth) {
    return style_table(depth)[attr];
}

}  // namespace rt
