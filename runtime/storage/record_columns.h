// Records moved between their byte images and the data file's columns. Internal to the storage
// rooms.
//
// A record is the plain byte image of layout.h: texts in code page 850, padded with blanks;
// numbers little-endian. The data file holds one typed column per field, texts in UTF-8 with the
// trailing blanks dropped, so any SQLite tool reads it; loading pads and converts back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// A number field of a record image (2 or 4 bytes, little-endian, signed), read and written.
std::int64_t int_field(const unsigned char* p, std::size_t size);
void put_int_field(unsigned char* p, std::size_t size, std::int64_t v);

std::string insert_sql(const FileLayout& layout);  // binds fields as ?1..?n
std::string update_sql(const FileLayout& layout);  // fields ?1..?n, pos ?n+1
std::string select_sql(const FileLayout& layout);  // pos, fields...; append WHERE/ORDER
void bind_fields(Stmt& st, const FileLayout& layout, const unsigned char* record);
// Fills the record from columns first_col.. of the current row.
void load_fields(const Stmt& st, const FileLayout& layout, unsigned char* record, int first_col);
// One field of load_fields: a text column's UTF-8 (`scratch` holds a conversion) or an integer.
void load_text_field(const FieldDesc& f, std::string_view utf8, unsigned char* record,
                     std::string& scratch);
void load_int_field(const FieldDesc& f, std::int64_t value, unsigned char* record);
// The layout with only the fields `keep` chooses, each at its place in the record: a pass that
// reads through it loads those fields and leaves the rest of the record image as it was.
FileLayout part_layout(const FileLayout& layout,
                       const std::function<bool(std::size_t index, const FieldDesc&)>& keep);
// part_layout() of the fields some key is made of.
FileLayout key_fields_layout(const FileLayout& layout);

}  // namespace rt::isam
