#include "print/labels/label_sheet.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace labels {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPointsPerInch = 72.0;

Sheet mm_sheet(std::string name, double w, double h, int cols, int rows, double top, double left,
               double hgap, double vgap) {
    return Sheet{std::move(name),
                 print_formats::Paper::A4,
                 w * kPointsPerMm,
                 h * kPointsPerMm,
                 cols,
                 rows,
                 top * kPointsPerMm,
                 left * kPointsPerMm,
                 (w + hgap) * kPointsPerMm,
                 (h + vgap) * kPointsPerMm};
}

// Each A4 preset's labels are centred across the paper, as the makers cut them.
constexpr std::array kPresets = {
    Preset{"l7159", "A4, 3 x 8 labels of 63.5 x 33.9 mm",
           [] { return mm_sheet("l7159", 63.5, 33.9, 3, 8, 12.9, 7.21, 2.54, 0); }},
    Preset{"l7160", "A4, 3 x 7 labels of 63.5 x 38.1 mm",
           [] { return mm_sheet("l7160", 63.5, 38.1, 3, 7, 15.15, 7.21, 2.54, 0); }},
    Preset{"3664", "A4, 3 x 8 labels of 70 x 33.8 mm",
           [] { return mm_sheet("3664", 70, 33.8, 3, 8, 13.3, 0, 0, 0); }},
    Preset{"5160", "US Letter, 3 x 10 labels of 2 5/8 x 1 in",
           [] {
               constexpr double in = kPointsPerInch;
               return Sheet{"5160",     print_formats::Paper::Letter,
                            2.625 * in, 1.0 * in,
                            3,          10,
                            0.5 * in,   0.1875 * in,
                            2.75 * in,  1.0 * in};
           }},
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits `s` at every `sep`.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = s.find(sep, start);
        parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool number(std::string_view s, double& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && v >= 0;
}

bool count(std::string_view s, int& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc{} && end == s.data() + s.size() && v >= 1 && v <= 100;
}

}  // namespace

Rect Sheet::label(int position) const {
    const int col = position % columns, row = position / columns;
    return Rect{left + col * column_pitch, top + row * row_pitch, label_width, label_height};
}

std::span<const Preset> presets() {
    return kPresets;
}

std::optional<Sheet> sheet_named(std::string_view text, std::string& error) {
    const std::string name = lower(text);
    for (const Preset& p : kPresets)
        if (p.name == name) return p.make();
    error = "--sheet: '" + std::string(text) +
            "' is neither l7159, l7160, 3664, 5160 nor WxH:COLSxROWS:TOP,LEFT[,HGAP,VGAP] in mm";
    const auto parts = split(name, ':');
    if (parts.size() != 3) return std::nullopt;
    const auto size = split(parts[0], 'x'), grid = split(parts[1], 'x');
    const auto margins = split(parts[2], ',');
    double w = 0, h = 0, top = 0, left = 0, hgap = 0, vgap = 0;
    int cols = 0, rows = 0;
    if (size.size() != 2 || grid.size() != 2 || (margins.size() != 2 && margins.size() != 4) ||
        !number(size[0], w) || !number(size[1], h) || w <= 0 || h <= 0 || !count(grid[0], cols) ||
        !count(grid[1], rows) || !number(margins[0], top) || !number(margins[1], left) ||
        (margins.size() == 4 && (!number(margins[2], hgap) || !number(margins[3], vgap))))
        return std::nullopt;
    Sheet s = mm_sheet(std::string(text), w, h, cols, rows, top, left, hgap, vgap);
    const print_formats::PaperSize paper = print_formats::paper_size(s.paper);
    const Rect last = s.label(s.per_sheet() - 1);
    // A hundredth of a millimetre of slack for the rounding of decimal millimetres.
    constexpr double slack = 0.01 * kPointsPerMm;
    if (last.x + last.width > paper.width + slack || last.y + last.height > paper.height + slack) {
        error = "--sheet: the labels of '" + std::string(text) + "' do not fit on A4 paper";
        return std::nullopt;
    }
    error.clear();
    return s;
}

}  // namespace labels
