// Key bytes, their words for messages, and the definitions stored in the files.
#include "runtime/storage/keys.h"

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/core/visible.h"
#include "runtime/storage/record_columns.h"

namespace rt::isam {
namespace {

const char* type_name(FieldType t) {
    switch (t) {
        case FieldType::Text:
            return "T";
        case FieldType::Int16:
            return "I2";
        case FieldType::Int32:
            return "I4";
        case FieldType::Date:
            return "D";
    }
    return "?";
}

std::string field_signature(const FieldDesc& f) {
    return f.name + ":" + type_name(f.type) + "@" + std::to_string(f.offset) + "/" +
           std::to_string(f.size);
}

}  // namespace

std::size_t key_length(const FileLayout& layout, int key) {
    std::size_t n = 0;
    for (int c : layout.keys[key - 1].components) n += layout.fields[c].size;
    return n;
}

bool key_bytes(const FileLayout& layout, int key, const unsigned char* record, std::string& out) {
    out.clear();
    bool blank = true;
    for (int c : layout.keys[key - 1].components) {
        const FieldDesc& f = layout.fields[c];
        const unsigned char* p = record + f.offset;
        if (f.type == FieldType::Text) {
            for (std::size_t i = 0; i < f.size; ++i) {
                unsigned char b = p[i];
                if (b != ' ') blank = false;
                if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
                out += static_cast<char>(b);
            }
        } else {
            std::int64_t v = int_field(p, f.size);
            if (v != 0) blank = false;
            // Big-endian with the sign bit flipped: unsigned byte order equals numeric order.
            std::uint64_t u = static_cast<std::uint64_t>(v) ^ (1ULL << (8 * f.size - 1));
            for (std::size_t i = f.size; i-- > 0;) out += static_cast<char>(u >> (8 * i));
        }
    }
    return !blank;
}

std::string describe_key(const FileLayout& layout, int key, std::string_view bytes) {
    std::string out;
    std::size_t at = 0;
    for (int c : layout.keys[key - 1].components) {
        const FieldDesc& f = layout.fields[c];
        if (at + f.size > bytes.size()) break;
        if (!out.empty()) out += "/";
        std::string_view part = bytes.substr(at, f.size);
        if (f.type == FieldType::Text) {
            out.append("'").append(visible(utf8_from_cp850(trim_right(part)))).append("'");
        } else {
            std::uint64_t u = 0;
            for (unsigned char b : part) u = (u << 8) | b;
            u ^= 1ULL << (8 * f.size - 1);
            std::int64_t v =
                f.size == 2 ? static_cast<std::int16_t>(u) : static_cast<std::int32_t>(u);
            out += std::to_string(v);
        }
        at += f.size;
    }
    return out;
}

std::string key_definition(const FileLayout& layout, int key) {
    const KeyDesc& k = layout.keys[key - 1];
    std::string s = k.name + (k.unique ? ";unique" : ";duplicates");
    for (int c : k.components) s.append(";").append(field_signature(layout.fields[c]));
    return s;
}

std::string layout_signature(const FileLayout& layout) {
    std::string s = "record " + std::to_string(layout.record_size);
    for (const FieldDesc& f : layout.fields) s.append(";").append(field_signature(f));
    return s;
}

}  // namespace rt::isam
