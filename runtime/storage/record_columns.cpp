// Records moved between their byte images and the typed columns of the data file.
#include "runtime/storage/record_columns.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"

namespace rt::isam {

std::int64_t int_field(const unsigned char* p, std::size_t size) {
    if (size == 2) return static_cast<std::int16_t>(p[0] | (p[1] << 8));
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

void put_int_field(unsigned char* p, std::size_t size, std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

std::string insert_sql(const FileLayout& layout) {
    std::string cols, vals;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (i > 0) cols += ",", vals += ",";
        cols += sql_ident(layout.fields[i].name);
        vals.append("?").append(std::to_string(i + 1));
    }
    return "INSERT INTO main.records(" + cols + ") VALUES(" + vals + ")";
}

std::string update_sql(const FileLayout& layout) {
    std::string sets;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (i > 0) sets += ",";
        sets += sql_ident(layout.fields[i].name) + "=?" + std::to_string(i + 1);
    }
    return "UPDATE main.records SET " + sets + " WHERE pos=?" +
           std::to_string(layout.fields.size() + 1);
}

std::string select_sql(const FileLayout& layout) {
    std::string cols = "pos";
    for (const FieldDesc& f : layout.fields) cols.append(",").append(sql_ident(f.name));
    return "SELECT " + cols + " FROM main.records";
}

void bind_fields(Stmt& st, const FileLayout& layout, const unsigned char* record) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldDesc& f = layout.fields[i];
        const unsigned char* p = record + f.offset;
        int col = static_cast<int>(i + 1);
        if (f.type == FieldType::Text) {
            std::string_view bytes(reinterpret_cast<const char*>(p), f.size);
            st.bind_text(col, utf8_from_cp850(trim_right(bytes)));
        } else {
            st.bind(col, int_field(p, f.size));
        }
    }
}

void load_text_field(const FieldDesc& f, std::string_view utf8, unsigned char* record,
                     std::string& scratch) {
    unsigned char* p = record + f.offset;
    std::string_view cp850 = utf8;
    // ASCII is the same in both; anything else is converted. Text written by another tool may
    // hold characters code page 850 lacks: '?' then.
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) != 0; })) {
        if (!try_cp850_from_utf8(utf8, scratch)) scratch = cp850_from_utf8(utf8);
        cp850 = scratch;
    }
    std::size_t n = std::min(cp850.size(), f.size);
    std::memcpy(p, cp850.data(), n);
    std::memset(p + n, ' ', f.size - n);
}

void load_int_field(const FieldDesc& f, std::int64_t value, unsigned char* record) {
    put_int_field(record + f.offset, f.size, value);
}

void load_fields(const Stmt& st, const FileLayout& layout, unsigned char* record, int first_col) {
    std::string bytes;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldDesc& f = layout.fields[i];
        int col = first_col + static_cast<int>(i);
        if (f.type == FieldType::Text)
            load_text_field(f, st.text(col), record, bytes);  // empty for NULL
        else
            load_int_field(f, st.int64(col), record);
    }
}

FileLayout part_layout(const FileLayout& layout,
                       const std::function<bool(std::size_t index, const FieldDesc&)>& keep) {
    FileLayout part;
    part.dos_name = layout.dos_name;
    part.record_size = layout.record_size;
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
        if (keep(i, layout.fields[i])) part.fields.push_back(layout.fields[i]);
    return part;
}

FileLayout key_fields_layout(const FileLayout& layout) {
    std::vector<bool> used(layout.fields.size(), false);
    for (const KeyDesc& k : layout.keys)
        for (int c : k.components) used[static_cast<std::size_t>(c)] = true;
    return part_layout(layout, [&](std::size_t i, const FieldDesc&) { return used[i]; });
}

}  // namespace rt::isam
