// The frame the guide windows share (the six look-ups and the search window): a 20-row window
// at screen row 5 with a double border, single dividers under the header and over the footer,
// and a one-cell shadow on the right and at the bottom. The cell right of the top-right corner
// and the cell left of the bottom shadow keep what the screen beneath showed.
#pragma once

#include <string>
#include <vector>

#include "runtime/screen/window.h"

namespace guide {

struct GuideFrame {
    int col;                   // screen column of the left edge
    int width;                 // window width, the shadow column included
    int color;                 // window colour
    bool cleared = true;       // false: the frame paints over the screen beneath
    const char* shade = "▒";   // shadow character (UTF-8)
    int shadow_right = 0x10;   // shadow colour, right column
    int shadow_bottom = 0x10;  // shadow colour, bottom row
};

// The window of a guide look-up with the frame and shadow; `elements` (header, footer) follow.
rt::WindowSpec guide_window(const GuideFrame& f, std::vector<rt::Element> elements);

// Footer row 18 from column 3: "MAS DATOS = ENTER", `gap` blanks, "ESC = MENU", as one text.
rt::Element guide_footer(int gap, int color = rt::kInherit);

}  // namespace guide
