// Report structures: fixed byte images with a line count and fields at fixed columns.
//
// A structure is written as one image. It is laid out as lines; each line has a width in
// columns (blank-filled), items placed at 1-based columns inside it, and the bytes that end it
// (line feeds, carriage returns). A structure with no columns is just its end bytes.
// Fixed texts are UTF-8 in the tables and become code page 850 when the structure is built.
// Fields are moved into the image by fill(): a text source is copied left-aligned and
// blank-padded or cut to the field's width; a picture source gives the formatted text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/text.h"

namespace rt {

struct StructureItem {
    enum class Kind { Fixed, TextField, PictureField };
    Kind kind;
    int col;                               // 1-based column in its line
    int width;                             // columns the item covers
    std::string bytes;                     // Fixed: code page 850 bytes
    const char* source = nullptr;          // TextField: the variable's bytes
    std::size_t source_size = 0;           //   and their number
    std::function<std::string()> picture;  // PictureField: the formatted value
};

// `utf8` at column `col`.
StructureItem at(int col, std::string_view utf8);
// `utf8` repeated `count` times from column `col` (a rule).
StructureItem rule(int col, std::string_view utf8, int count);
// A text variable's bytes in `width` columns from `col`; by default as wide as the variable.
template <std::size_t N>
StructureItem field(int col, const Text<N>& var, int width = static_cast<int>(N)) {
    return {StructureItem::Kind::TextField, col, width, {}, var.bytes.data(), N, {}};
}
// A value formatted by a picture, in `width` columns from `col`.
StructureItem picture(int col, int width, std::function<std::string()> format);

struct StructureLine {
    int width;                         // columns before the end bytes
    std::vector<StructureItem> items;  // inside 1..width, not overlapping
    std::string end;                   // bytes after the columns ("\x0A\x0D")
};

StructureLine line(int width, std::vector<StructureItem> items, std::string_view end);
// A line of control bytes only.
StructureLine bytes(std::string_view raw);

class Structure {
  public:
    // `lines` is the number of line feeds the structure advances the paper by. Items outside
    // their line or overlapping are a programming error (std::logic_error).
    Structure(int lines, std::vector<StructureLine> layout);
    // Fields point into the layout, so a copy would write the original's image.
    Structure(const Structure&) = delete;
    Structure& operator=(const Structure&) = delete;
    Structure(Structure&&) = default;

    int lines() const { return lines_; }
    std::size_t size() const { return image_.size(); }
    // Moves every field's value into the image and returns the whole image.
    std::string_view fill();

  private:
    struct Placed {
        std::size_t offset;
        const StructureItem* item;
    };
    int lines_;
    std::vector<StructureLine> layout_;
    std::string image_;
    std::vector<Placed> fields_;
};

}  // namespace rt
