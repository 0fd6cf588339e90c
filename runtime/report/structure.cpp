// Report structures: the image is built once from the layout; fill() rewrites only the fields.
#include "runtime/report/structure.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "runtime/core/cp850.h"

namespace rt {

// Turns a layout of lines and items into one byte string and keeps its fields current. The free
// functions make the items and lines; the constructor joins them into the image, rejects items
// that do not fit, and notes the offset of each field. fill() then overwrites only those spans, so
// the image never changes size, and the view it returns shows the same buffer that the next fill()
// rewrites.
StructureItem at(int col, std::string_view utf8) {
    std::string b = cp850_from_utf8(utf8);
    int width = static_cast<int>(b.size());
    return {StructureItem::Kind::Fixed, col, width, std::move(b), nullptr, 0, {}};
}

// The width is counted after conversion, in code page bytes: "─" takes three bytes in UTF-8 but
// one in the image, so a count of 5 covers 5 columns.
StructureItem rule(int col, std::string_view utf8, int count) {
    std::string one = cp850_from_utf8(utf8), b;
    for (int i = 0; i < count; ++i) b += one;
    int width = static_cast<int>(b.size());
    return {StructureItem::Kind::Fixed, col, width, std::move(b), nullptr, 0, {}};
}

StructureItem picture(int col, int width, std::function<std::string()> format) {
    return {StructureItem::Kind::PictureField, col, width, {}, nullptr, 0, std::move(format)};
}

StructureLine line(int width, std::vector<StructureItem> items, std::string_view end) {
    return {width, std::move(items), std::string(end)};
}

StructureLine bytes(std::string_view raw) {
    return {0, {}, std::string(raw)};
}

Structure::Structure(int lines, std::vector<StructureLine> layout)
    : lines_(lines), layout_(std::move(layout)) {
    for (const StructureLine& l : layout_) {
        const std::size_t start = image_.size();
        image_.append(static_cast<std::size_t>(l.width), ' ');
        std::vector<bool> used(static_cast<std::size_t>(l.width), false);
        for (const StructureItem& item : l.items) {
            if (item.col < 1 || item.width < 0 || item.col - 1 + item.width > l.width) {
                throw std::logic_error("structure item outside its line at column " +
                                       std::to_string(item.col));
            }
            for (int c = item.col - 1; c < item.col - 1 + item.width; ++c) {
                if (used[static_cast<std::size_t>(c)]) {
                    throw std::logic_error("structure items overlap at column " +
                                           std::to_string(c + 1));
                }
                used[static_cast<std::size_t>(c)] = true;
            }
            // Columns are 1-based and offsets 0-based: if the earlier lines took 12 bytes, column
            // 5 of this line is at offset 16.
            const std::size_t offset = start + static_cast<std::size_t>(item.col - 1);
            if (item.kind == StructureItem::Kind::Fixed) {
                image_.replace(offset, item.bytes.size(), item.bytes);
            } else {
                // The pointer leads into layout_, so that vector must not be changed after
                // construction. Moving the structure is fine, since a moved vector hands over its
                // storage and the items keep their addresses.
                fields_.push_back({offset, &item});
            }
        }
        image_ += l.end;
    }
}

std::string_view Structure::fill() {
    for (const Placed& p : fields_) {
        const StructureItem& item = *p.item;
        const std::size_t width = static_cast<std::size_t>(item.width);
        char* dest = image_.data() + p.offset;
        if (item.kind == StructureItem::Kind::TextField) {
            const std::size_t n = std::min(width, item.source_size);
            std::memcpy(dest, item.source, n);
            std::memset(dest + n, ' ', width - n);
        } else {
            const std::string value = item.picture();
            const std::size_t n = std::min(width, value.size());
            std::memcpy(dest, value.data(), n);
            // The blanks also wipe what a longer earlier value left behind: "42" in a field of
            // width 5 becomes "42" and three blanks.
            std::memset(dest + n, ' ', width - n);
        }
    }
    return image_;
}

}  // namespace rt
