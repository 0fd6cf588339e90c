#include "tools/record_csv.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/core/cp850.h"
#include "runtime/core/date.h"
#include "runtime/core/text.h"
#include "runtime/core/visible.h"

namespace tools {
namespace {

// Copies the bytes into the storage type instead of casting the pointer, since a field may start
// at any offset in the record. Anything but Int16 is read as four bytes, which is how dates come
// through here.
std::int64_t read_int(const rt::FieldDesc& f, const char* record) {
    const char* p = record + f.offset;
    if (f.type == rt::FieldType::Int16) {
        rt::Int16 v;
        std::memcpy(v.b.data(), p, 2);
        return v.get();
    }
    rt::Int32 v;
    std::memcpy(v.b.data(), p, 4);
    return v.get();
}

// The casts narrow without a check, so callers must have verified the range: 40000 given for an
// Int16 field would be stored as another number.
void write_int(const rt::FieldDesc& f, std::int64_t value, char* record) {
    char* p = record + f.offset;
    if (f.type == rt::FieldType::Int16) {
        rt::Int16 v(static_cast<std::int16_t>(value));
        std::memcpy(p, v.b.data(), 2);
    } else {
        rt::Int32 v(static_cast<std::int32_t>(value));
        std::memcpy(p, v.b.data(), 4);
    }
}

// Why a text cannot be stored: the character code page 850 lacks, or the bytes that are not
// UTF-8.
std::string bad_text_reason(const std::string& utf8) {
    // The bytes are decoded by hand to tell a real character from broken input. For E2 82 AC the
    // lead byte gives 2, the next makes 0x82 and the last 0x20AC, so the reason names U+20AC. C0
    // 80 decodes to 0, whose encoding is a single byte, so it does not match and is listed as
    // bytes.
    char32_t c = 0;
    if (utf8.size() >= 2 && utf8.size() <= 4) {
        const auto b0 = static_cast<unsigned char>(utf8[0]);
        c = utf8.size() == 2 ? (b0 & 0x1F) : utf8.size() == 3 ? (b0 & 0x0F) : (b0 & 0x07);
        for (std::size_t i = 1; i < utf8.size(); ++i)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // A character when its shortest encoding gives these very bytes (not overlong).
        std::string again;
        rt::append_utf8(again, c);
        if (again == utf8 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF)) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
            return "character '" + rt::visible(utf8) + "' (" + buf + ") is not in code page 850";
        }
    }
    // Reached by a single byte, by more than four, and by sequences that fail the round trip; they
    // are listed in hex, as in "bytes C0 80".
    std::string hex;
    for (unsigned char b : utf8) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%02X", hex.empty() ? "" : " ", b);
        hex += buf;
    }
    return "bytes " + hex + " are not valid UTF-8";
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool all_digits(std::string_view s) {
    // An empty text is not a number; this is what rejects a lone "-" in field_from_csv.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The components of a key as people read them: "SENAL", "ZONA+SUFIJO".
std::string key_fields(const rt::FileLayout& layout, const rt::KeyDesc& key) {
    std::string s;
    for (int c : key.components) {
        if (!s.empty()) s += '+';
        s += layout.fields[static_cast<std::size_t>(c)].name;
    }
    return s;
}

// The values of a key's components in a record, quoted: "\"3\"+\"ABC\"".
std::string key_values(const rt::FileLayout& layout, const rt::KeyDesc& key, const char* record) {
    std::string s;
    for (int c : key.components) {
        const auto& f = layout.fields[static_cast<std::size_t>(c)];
        std::string value, ignored;
        // A date that cannot be converted leaves value empty. Its reason is dropped because the
        // message being built is about the duplicate key.
        field_to_csv(f, record, value, ignored);
        if (!s.empty()) s += '+';
        s += '"' + rt::visible_value(value) + '"';
    }
    return s;
}

}  // namespace

bool field_to_csv(const rt::FieldDesc& f, const char* record, std::string& out,
                  std::string& error) {
    switch (f.type) {
        case rt::FieldType::Text:
            // The field is cut to its fixed width first, as it has no terminator, and the padding
            // blanks go before conversion.
            out = rt::utf8_from_cp850(rt::trim_right(std::string_view(record + f.offset, f.size)));
            return true;
        case rt::FieldType::Int16:
        case rt::FieldType::Int32:
            out = std::to_string(read_int(f, record));
            return true;
        case rt::FieldType::Date: {
            const auto day = static_cast<std::int32_t>(read_int(f, record));
            // Day number 0 stands for no date and must be caught before civil_date, so that it
            // becomes an empty field instead of an error.
            if (day == 0) {
                out.clear();
                return true;
            }
            const auto c = rt::civil_date(day);
            if (!c) {
                error = f.name + " holds day number " + std::to_string(day) +
                        ", which is no date between 1801-01-01 and 2099-12-31";
                return false;
            }
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c->year, c->month, c->day);
            out = buf;
            return true;
        }
    }
    return false;
}

std::string field_from_csv(const rt::FieldDesc& f, std::string_view value, char* record) {
    switch (f.type) {
        case rt::FieldType::Text: {
            std::string bytes, bad;
            if (!rt::try_cp850_from_utf8(value, bytes, &bad))
                return f.name + ": " + bad_text_reason(bad);
            if (std::string c = control_character(bytes); !c.empty())
                return f.name + ": " + c + " (a text may hold none)";
            const std::string_view kept = rt::trim_right(bytes);
            if (kept.size() > f.size) {
                return f.name + ": text of " + std::to_string(kept.size()) +
                       " characters is longer than the field (" + std::to_string(f.size) + ")";
            }
            std::memcpy(record + f.offset, rt::fit(kept, f.size).data(), f.size);
            return {};
        }
        case rt::FieldType::Int16:
        case rt::FieldType::Int32: {
            std::string_view v = trim_blanks(value);
            if (v.empty()) {
                write_int(f, 0, record);
                return {};
            }
            std::int64_t n = 0;
            const std::string_view digits = v.front() == '-' ? v.substr(1) : v;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            const std::int64_t lo = f.type == rt::FieldType::Int16
                                        ? std::numeric_limits<std::int16_t>::min()
                                        : std::numeric_limits<std::int32_t>::min();
            const std::int64_t hi = f.type == rt::FieldType::Int16
                                        ? std::numeric_limits<std::int16_t>::max()
                                        : std::numeric_limits<std::int32_t>::max();
            if (!all_digits(digits) ||
                (ec != std::errc{} && ec != std::errc::result_out_of_range) ||
                end != v.data() + v.size())
                return f.name + ": '" + rt::visible_value(value) + "' is not a whole number";
            // Digits too many even for 64 bits are as far out of the field's range as any.
            if (ec == std::errc::result_out_of_range || n < lo || n > hi) {
                return f.name + ": " + rt::visible_value(v) + " is outside " + std::to_string(lo) +
                       " .. " + std::to_string(hi);
            }
            write_int(f, n, record);
            return {};
        }
        case rt::FieldType::Date: {
            std::string_view v = trim_blanks(value);
            if (v.empty()) {
                write_int(f, 0, record);
                return {};
            }
            const bool shape = v.size() == 10 && v[4] == '-' && v[7] == '-' &&
                               all_digits(v.substr(0, 4)) && all_digits(v.substr(5, 2)) &&
                               all_digits(v.substr(8, 2));
            std::optional<std::int32_t> day;
            if (shape) {
                day = rt::day_number(std::stoi(std::string(v.substr(0, 4))),
                                     std::stoi(std::string(v.substr(5, 2))),
                                     std::stoi(std::string(v.substr(8, 2))));
            }
            if (!day) {
                return f.name + ": '" + rt::visible_value(value) +
                       "' is not a date YYYY-MM-DD between 1801-01-01 and 2099-12-31";
            }
            write_int(f, *day, record);
            return {};
        }
    }
    return f.name + ": unknown field type";
}

std::string control_character(std::string_view cp850) {
    const std::size_t at = rt::find_control(cp850);
    if (at == std::string_view::npos) return {};
    return "control character " + rt::visible(cp850.substr(at, 1)) + " at character " +
           std::to_string(at + 1);
}

std::string blank_record(const rt::FileLayout& layout) {
    // Zero bytes serve the number and date fields and any gap between fields; only texts need
    // blanks.
    std::string r(layout.record_size, '\0');
    for (const auto& f : layout.fields)
        if (f.type == rt::FieldType::Text) std::memset(r.data() + f.offset, ' ', f.size);
    return r;
}

TableReader::TableReader(const rt::FileLayout& layout, std::istream& in, std::size_t keep,
                         const ReadOptions& options)
    : layout_(layout),
      reader_(in, options.delimiter),
      blank_(blank_record(layout)),
      options_(options),
      carried_(layout.fields.size(), false),
      keep_(keep) {
    if (!reader_.next(row_)) {
        fail(1, "no header row");
        return;
    }
    if (!row_.error.empty()) {
        fail(row_.line, row_.error);
        return;
    }
    for (std::string& raw : row_.fields) raw = to_utf8(options_.encoding, raw);
    header_ok_ = true;
    if (options_.map != nullptr) {
        // The map names the fields; the header only says where their columns are.
        for (std::string& why : options_.map->bind(row_.fields)) {
            fail(row_.line, std::move(why));
            header_ok_ = false;
        }
        for (const upd::MapEntry& e : options_.map->entries()) carried_[e.field] = true;
        columns_.assign(row_.fields.size(), layout.fields.size());
        return;
    }
    for (const std::string& raw : row_.fields) {
        std::string name(trim_blanks(raw));
        for (char& ch : name)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        std::size_t idx = layout.fields.size();
        for (std::size_t i = 0; i < layout.fields.size(); ++i)
            if (layout.fields[i].name == name) idx = i;
        if (idx == layout.fields.size()) {
            fail(row_.line, "unknown column '" + rt::visible_value(raw) + "'");
            header_ok_ = false;
        } else if (carried_[idx]) {
            fail(row_.line, "column '" + rt::visible_value(raw) + "' appears twice");
            header_ok_ = false;
        } else {
            carried_[idx] = true;
        }
        columns_.push_back(idx);
    }
}

void TableReader::fail(long line, std::string reason) {
    // Every fault is counted but only the first keep_ are stored: with a keep of 2, the third
    // raises error_count_ to 3 and its text is dropped.
    if (++error_count_ <= keep_) errors_.emplace_back(line, std::move(reason));
}

// Stores one field's text as the file has it: in its encoding, cut when it is too long and
// cutting is asked for. False when it cannot be stored (the reason kept).
bool TableReader::store(const rt::FieldDesc& field, const std::string& raw, char* record,
                        bool converted) {
    const std::string* text = &raw;
    if (options_.encoding != Encoding::Utf8 && !converted) {
        value_ = to_utf8(options_.encoding, raw);
        text = &value_;
    }
    std::string why = field_from_csv(field, *text, record);
    if (!why.empty() && options_.cut_long && field.type == rt::FieldType::Text &&
        why.find("is longer than the field") != std::string::npos) {
        // Whole characters up to the field's length, trailing blanks not counted.
        std::string cut;
        std::size_t chars = 0, i = 0;
        const std::string_view all = rt::trim_right(*text);
        while (i < all.size() && chars < field.size) {
            char32_t c = 0;
            const std::size_t n = std::max<std::size_t>(rt::decode_utf8(all, i, c), 1);
            cut.append(all.substr(i, n));
            i += n;
            ++chars;
        }
        why = field_from_csv(field, cut, record);
        if (why.empty() && ++cut_count_ <= keep_)
            cuts_.emplace_back(row_.line, field.name + ": cut to " + std::to_string(field.size) +
                                              " characters: '" + rt::visible_value(cut) + "'");
    }
    if (why.empty()) return true;
    if (options_.encoding == Encoding::Utf8 && why.ends_with("are not valid UTF-8") &&
        reads_as_windows1252(raw))
        why += " (the file reads as Windows-1252: give --encoding windows-1252)";
    fail(row_.line, std::move(why));
    return false;
}

bool TableReader::next(char* record, long& line) {
    if (!header_ok_) return false;
    while (reader_.next(row_)) {
        if (!row_.error.empty()) {
            fail(row_.line, row_.error);
            continue;
        }
        if (row_.fields.size() != columns_.size()) {
            fail(row_.line, std::to_string(row_.fields.size()) + " fields, but the header names " +
                                std::to_string(columns_.size()));
            continue;
        }
        std::memcpy(record, blank_.data(), blank_.size());
        bool ok = true;
        if (options_.map != nullptr) {
            // Every column once into UTF-8: a map may take one column into several fields.
            if (options_.encoding != Encoding::Utf8)
                for (std::string& raw : row_.fields) raw = to_utf8(options_.encoding, raw);
            std::string value, error;
            for (const upd::MapEntry& e : options_.map->entries()) {
                const rt::FieldDesc& f = layout_.fields[e.field];
                if (!upd::ColumnMap::value(e, row_.fields, value, error)) {
                    fail(row_.line, f.name + ": " + error);
                    ok = false;
                    continue;
                }
                ok = store(f, value, record, true) && ok;
            }
        } else {
            for (std::size_t i = 0; i < columns_.size(); ++i)
                ok = store(layout_.fields[columns_[i]], row_.fields[i], record, false) && ok;
        }
        if (!ok) continue;
        line = row_.line;
        return true;
    }
    return false;
}

std::string key_text(const rt::FileLayout& layout, std::size_t key, const char* record) {
    return key_fields(layout, layout.keys[key]) + " " +
           key_values(layout, layout.keys[key], record);
}

std::string duplicate_reason(const rt::FileLayout& layout, std::size_t key, const char* record,
                             long first_line) {
    return "duplicate " + key_text(layout, key, record) + " (first on line " +
           std::to_string(first_line) + ")";
}

void write_header(const rt::FileLayout& layout, std::ostream& out) {
    std::vector<std::string> names;
    for (const auto& f : layout.fields) names.push_back(f.name);
    write_csv_row(out, names);
}

bool write_record(const rt::FileLayout& layout, const char* record, std::ostream& out,
                  std::string& error, Controls controls) {
    std::vector<std::string> values(layout.fields.size());
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (!field_to_csv(layout.fields[i], record, values[i], error)) return false;
        if (controls == Controls::Escaped) values[i] = rt::visible(values[i]);
    }
    write_csv_row(out, values);
    return true;
}

}  // namespace tools
