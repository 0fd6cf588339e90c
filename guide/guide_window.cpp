#include "guide/guide_window.h"

namespace guide {

rt::WindowSpec guide_window(const GuideFrame& f, std::vector<rt::Element> elements) {
    constexpr int kRows = 20, kFrameBottom = 19;
    const int right = f.width - 1;  // frame's right column
    std::vector<rt::Element> all;
    // The windows open over the screen beneath; the cleared ones blank their frame area
    // themselves so the two cells outside frame and shadow keep what was there.
    if (f.cleared) all.push_back(rt::area(1, 1, kFrameBottom, right, f.color));
    for (rt::Element& e : rt::frame(1, 1, kFrameBottom, right, true)) all.push_back(std::move(e));
    all.push_back(rt::repeat(3, 3, "─", right - 4));
    all.push_back(rt::repeat(17, 3, "─", right - 4));
    all.push_back(rt::repeat(2, f.width, f.shade, kRows - 2, f.shadow_right, true));
    all.push_back(rt::repeat(kRows, 2, f.shade, f.width - 1, f.shadow_bottom));
    for (rt::Element& e : elements) all.push_back(std::move(e));
    return rt::WindowSpec{.row = 5,
                          .col = f.col,
                          .rows = kRows,
                          .cols = f.width,
                          .color = f.color,
                          .from_beneath = true,
                          .elements = std::move(all)};
}

rt::Element guide_footer(int gap, int color) {
    return rt::text(
        18, 3, "MAS DATOS = ENTER" + std::string(static_cast<std::size_t>(gap), ' ') + "ESC = MENU",
        color);
}

}  // namespace guide
