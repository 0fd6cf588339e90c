// A TrueType font cut down to the glyphs a document draws, for embedding in a PDF: the glyphs
// keep their numbers, the others are left empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace labels {

// The font program `font` (a whole TrueType file) with only the outlines of `glyphs` and of the
// glyphs they are made of, and the tables a PDF's TrueType font needs; throws
// std::runtime_error when `font` is no TrueType font it can read.
std::string truetype_subset(std::string_view font, const std::vector<unsigned>& glyphs);

}  // namespace labels
