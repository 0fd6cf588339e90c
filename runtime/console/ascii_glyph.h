// Stand-ins for screen glyphs on a terminal that cannot show Unicode: line drawing as + - |,
// shades and blocks as #, accented letters as their base letter.
#pragma once

namespace rt {

// The printable ASCII character that stands for a glyph ('?' when nothing fits).
char ascii_glyph(char32_t glyph);

}  // namespace rt
