// Sheets of address labels: the paper, the grid of labels on it and where each label lies.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "print/formats/pdf_pages.h"

namespace labels {

struct Rect {
    double x, y, width, height;  // points, from the paper's top left corner
};

struct Sheet {
    std::string name;  // the preset's name, or the custom geometry as given
    print_formats::Paper paper;
    double label_width, label_height;  // points
    int columns, rows;
    double top, left;                // from the paper's edge to the first label, points
    double column_pitch, row_pitch;  // from one label's left (top) edge to the next one's

    int per_sheet() const { return columns * rows; }
    // Label `position` (0 = top left, along the row first) of its sheet.
    Rect label(int position) const;
};

struct Preset {
    std::string_view name;
    std::string_view description;  // for the help text
    Sheet (*make)();
};

// The sheets one buys, by name (l7159, l7160, 3664, 5160).
std::span<const Preset> presets();

// A preset by name (any case), or a custom geometry WxH:COLSxROWS:TOP,LEFT[,HGAP,VGAP] in
// millimetres on A4 paper. Nothing, with `error` set, when the text is neither or the labels
// would not fit the paper.
std::optional<Sheet> sheet_named(std::string_view text, std::string& error);

}  // namespace labels
