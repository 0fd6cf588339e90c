// Columns into record images: ASCII eight bytes at a time, two-byte characters by a table.
#include "runtime/bulk/column_loading.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "runtime/core/cp850.h"
#include "runtime/storage/record_columns.h"

namespace rt::isam {

namespace {

// Code page 850 bytes of the two-byte UTF-8 characters (U+0080..U+07FF); -1 where it has none.
const std::array<std::int16_t, 0x800>& two_byte_table() {
    static const std::array<std::int16_t, 0x800> table = [] {
        std::array<std::int16_t, 0x800> t{};
        for (char32_t c = 0; c < 0x800; ++c)
            t[c] = static_cast<std::int16_t>(c < 0x80 ? -1 : unicode_to_cp850(c));
        return t;
    }();
    return table;
}

// load_text_field's result, by the short way for ASCII (eight bytes at a time) and two-byte
// characters; anything else (three-byte characters, bad sequences) goes the long way, which
// gives the same bytes.
void load_text(const FieldDesc& f, std::string_view utf8, unsigned char* record,
               std::string& scratch) {
    unsigned char* out = record + f.offset;
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    // ASCII comes over byte for byte: copied as a whole, then looked at eight bytes at a time.
    std::size_t n = std::min(size, f.size);
    std::memcpy(out, in, n);
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, in + i, 8);
        if ((word & 0x8080808080808080ull) != 0) break;
    }
    while (i < n && in[i] < 0x80) ++i;
    if (i < n) {
        // From the first other character on, one character at a time.
        const auto& table = two_byte_table();
        n = i;
        while (i < size && n < f.size) {
            const unsigned char b0 = in[i];
            if (b0 < 0x80) {
                // A run of ASCII: as far as it goes, eight bytes at a time where both have room.
                std::size_t run = 1;
                for (std::uint64_t word; i + run + 8 <= size && n + run + 8 <= f.size; run += 8) {
                    std::memcpy(&word, in + i + run, 8);
                    if ((word & 0x8080808080808080ull) != 0) break;
                }
                while (i + run < size && n + run < f.size && in[i + run] < 0x80) ++run;
                std::memcpy(out + n, in + i, run);
                n += run;
                i += run;
                continue;
            }
            const unsigned char b1 = i + 1 < size ? in[i + 1] : 0;
            const int code = ((b0 & 0xE0) == 0xC0 && (b1 & 0xC0) == 0x80)
                                 ? table[((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu)]
                                 : -1;
            if (code < 0) return load_text_field(f, utf8, record, scratch);
            out[n++] = static_cast<unsigned char>(code);
            i += 2;
        }
    }
    std::memset(out + n, ' ', f.size - n);
}

}  // namespace

void load_columns(const FileLayout& layout, const std::vector<int>& fields, const Stmt& st,
                  int first_col, unsigned char* record, std::string& scratch) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDesc& f = layout.fields[static_cast<std::size_t>(fields[i])];
        const int col = static_cast<int>(i) + first_col;
        if (f.type == FieldType::Text) {
            load_text(f, st.text(col), record, scratch);
        } else {
            load_int_field(f, st.int64(col), record);
        }
    }
}

}  // namespace rt::isam
