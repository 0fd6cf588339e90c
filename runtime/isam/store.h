// Storage shared by IndexedFile and the whole-file operations: key bytes, the columns of a
// record, the data file's schema and meta values, and building and inspecting key files.
//
// Invariants kept here: a key file holds exactly the non-blank entries (key bytes, position) of
// its data file, carries its key's definition, the data file's identity and the change counter
// it reflects; key files are only ever written aside and renamed into place when complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/isam/bulk.h"
#include "runtime/isam/layout.h"
#include "runtime/isam/sqlite_db.h"

namespace rt::isam {

// --- Key bytes ---
std::size_t key_length(const FileLayout& layout, int key);
// The key bytes of a record image (texts with a-z upper-cased; numbers big-endian with the sign
// bit flipped, so byte order is numeric order). Returns false when every component is blank.
bool key_bytes(const FileLayout& layout, int key, const unsigned char* record, std::string& out);
// Key bytes in words, for messages: texts trimmed, numbers in decimal, joined by "/".
std::string describe_key(const FileLayout& layout, int key, std::string_view bytes);
// The definition stored in a key file: name, uniqueness, each component's type, offset, size.
std::string key_definition(const FileLayout& layout, int key);
// The signature stored in a data file: record size and every field's name, type, offset, size.
std::string layout_signature(const FileLayout& layout);

// --- Records <-> columns ---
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

// --- The data file ---
struct DataMeta {
    std::int64_t data_id = 0;  // chosen at creation; tells this data file from any other
    std::int64_t counter = 0;  // raised by the triggers on every insert, update and delete
};
// Creates the tables in an empty database (no triggers yet: see add_triggers).
Status create_data_schema(sqlite3* db, const FileLayout& layout, std::int64_t data_id);
Status add_triggers(sqlite3* db);
// Reads schema `schema`'s meta values and checks the layout signature (39 on a mismatch).
Status read_data_meta(sqlite3* db, const FileLayout& layout, DataMeta& meta);
// Opens an existing data file and checks it is one of this layout; journal settings verified.
// `wait_ms` other than 0 replaces the usual wait for another program's lock.
Status open_data_file(Db& db, const FileLayout& layout, const std::filesystem::path& path,
                      bool read_only, DataMeta& meta, int wait_ms = 0);

// --- Key files (and the other members of the file set) ---
enum class KeyFileState { Ok, Missing, Stale, Invalid };
// Inspects a member file attached as `schema`: its keymeta table must hold `definition`, and
// `probe_sql` (which reads the member's tables) must prepare; then Stale when it reflects another
// data file or another change counter.
KeyFileState inspect_member(sqlite3* db, const std::string& schema, const std::string& definition,
                            const std::string& probe_sql, const DataMeta& meta,
                            std::string& detail);
// Inspects key file `key` attached as schema `schema`: Invalid when it is not a key file of
// this key, Stale when it reflects another data file or another change counter.
KeyFileState inspect_key_file(sqlite3* db, const std::string& schema, const FileLayout& layout,
                              int key, const DataMeta& meta, std::string& detail);
// ATTACHes an existing key file as `schema` (never creating it) and sets its journal settings.
Status attach_key_file(sqlite3* db, const std::filesystem::path& path, const std::string& schema,
                       bool read_only);

// Re-creates every member file (key files and search index) of the data file open on `db`
// (schema main, nothing attached): files are named as member_file_paths gives them + name_suffix,
// each written aside under a temporary name of its own (temp_path_for) and renamed into place once
// all are complete; 40 (nothing renamed) on a duplicate in a unique key. Memory stays bounded: the
// entries are sorted by SQLite's sorter, which spills to temporary files.
Status build_key_files(sqlite3* db, const FileLayout& layout, const std::filesystem::path& dir,
                       const std::string& name_suffix);

// fsync of a file or folder that no connection has open.
Status sync_path(const std::filesystem::path& path);

}  // namespace rt::isam
