// Key bytes, record columns, data-file schema and the building and inspection of key files.
#include "runtime/isam/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "runtime/core/cp850.h"
#include "runtime/core/text.h"
#include "runtime/core/visible.h"
#include "runtime/isam/indexed_file.h"
#include "runtime/isam/key_build.h"
#include "runtime/isam/search_store.h"

namespace rt::isam {
namespace {

// Converts fixed-size record images to key bytes and table columns and back, and sets up, checks
// and opens the files that hold them. A FileLayout drives it all: its field offsets locate values
// in an image, and its signatures, stored in the files, show later whether a file still fits.
// Writes go from image through bind_fields to the records table, and reads return through
// load_fields. Triggers advance a change counter in the data file; a key file stores the data id
// and counter it was built from, and inspect_member compares them. build_key_files makes fresh key
// files under one read transaction.
std::int64_t read_int(const unsigned char* p, std::size_t size) {
    if (size == 2) return static_cast<std::int16_t>(p[0] | (p[1] << 8));
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Stores the low bytes, least significant first, and drops the rest: 65538 (0x10002) in a 2-byte
// field is written as 02 00 and reads back as 2.
void write_int(unsigned char* p, std::size_t size, std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

// These codes become part of the signatures stored in files. Changing one makes existing data
// files and key files fail their comparison.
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

// A text field NAME of 30 bytes at offset 4 gives NAME:T@4/30. Renaming, moving or resizing a
// field therefore changes the signature.
std::string field_signature(const FieldDesc& f) {
    return f.name + ":" + type_name(f.type) + "@" + std::to_string(f.offset) + "/" +
           std::to_string(f.size);
}

}  // namespace

// Keys are numbered from 1. The sum equals the number of bytes key_bytes produces: a 30-byte text
// and a 4-byte integer give 34.
std::size_t key_length(const FileLayout& layout, int key) {
    std::size_t n = 0;
    for (int c : layout.keys[key - 1].components) n += layout.fields[c].size;
    return n;
}

// Concatenates the components at full width, so comparing two keys byte by byte compares component
// after component. Returns false when the whole key is blank, meaning text of blanks and integers
// of zero; out is filled in that case too, and the caller decides what a blank key means.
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
                // Only a to z are raised, so keys ignore case for those letters. Other bytes,
                // accented letters among them, stay as they are in the record.
                if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
                out += static_cast<char>(b);
            }
        } else {
            std::int64_t v = read_int(p, f.size);
            if (v != 0) blank = false;
            // Big-endian with the sign bit flipped: unsigned byte order equals numeric order.
            std::uint64_t u = static_cast<std::uint64_t>(v) ^ (1ULL << (8 * f.size - 1));
            // For 2 bytes, -1 becomes 7F FF, 0 becomes 80 00 and 5 becomes 80 05, which sort in
            // that order as unsigned bytes.
            for (std::size_t i = f.size; i-- > 0;) out += static_cast<char>(u >> (8 * i));
        }
    }
    return !blank;
}

// Reverses key_bytes for messages, except that text appears in the capitals the key holds. A text
// and an integer component give, for example, 'SMITH'/5. Bytes that end early show the complete
// components and no more.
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
            // Flips the sign bit back before the narrowing cast restores the sign: 7F FF becomes
            // FF FF, which is -1 as a 16-bit value.
            u ^= 1ULL << (8 * f.size - 1);
            std::int64_t v =
                f.size == 2 ? static_cast<std::int16_t>(u) : static_cast<std::int32_t>(u);
            out += std::to_string(v);
        }
        at += f.size;
    }
    return out;
}

// inspect_member compares this text with the one stored in the key file, so a change of name,
// uniqueness, component order or component field makes that file Invalid.
std::string key_definition(const FileLayout& layout, int key) {
    const KeyDesc& k = layout.keys[key - 1];
    std::string s = k.name + (k.unique ? ";unique" : ";duplicates");
    for (int c : k.components) s.append(";").append(field_signature(layout.fields[c]));
    return s;
}

// Field order counts, as does the record size. create_data_schema stores this text and
// read_data_meta refuses a data file whose text differs.
std::string layout_signature(const FileLayout& layout) {
    std::string s = "record " + std::to_string(layout.record_size);
    for (const FieldDesc& f : layout.fields) s.append(";").append(field_signature(f));
    return s;
}

// pos is left out so that SQLite assigns it. Parameter i + 1 belongs to field i, the numbering
// bind_fields uses.
std::string insert_sql(const FileLayout& layout) {
    std::string cols, vals;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (i > 0) cols += ",", vals += ",";
        cols += sql_ident(layout.fields[i].name);
        vals.append("?").append(std::to_string(i + 1));
    }
    return "INSERT INTO main.records(" + cols + ") VALUES(" + vals + ")";
}

// The position takes the parameter after the fields: with three fields it is ?4. bind_fields does
// not set it, so the caller binds it separately.
std::string update_sql(const FileLayout& layout) {
    std::string sets;
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        if (i > 0) sets += ",";
        sets += sql_ident(layout.fields[i].name) + "=?" + std::to_string(i + 1);
    }
    return "UPDATE main.records SET " + sets + " WHERE pos=?" +
           std::to_string(layout.fields.size() + 1);
}

// Column 0 is pos and the fields start at column 1, which is the first_col to give load_fields for
// this query. There is no ORDER BY, so a caller that depends on order appends one.
std::string select_sql(const FileLayout& layout) {
    std::string cols = "pos";
    for (const FieldDesc& f : layout.fields) cols.append(",").append(sql_ident(f.name));
    return "SELECT " + cols + " FROM main.records";
}

// Sets the field parameters of insert_sql or update_sql. Text goes in as UTF-8 without its
// trailing blanks, which load_text_field puts back on reading.
void bind_fields(Stmt& st, const FileLayout& layout, const unsigned char* record) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
        const FieldDesc& f = layout.fields[i];
        const unsigned char* p = record + f.offset;
        int col = static_cast<int>(i + 1);
        if (f.type == FieldType::Text) {
            std::string_view bytes(reinterpret_cast<const char*>(p), f.size);
            st.bind_text(col, utf8_from_cp850(trim_right(bytes)));
        } else {
            st.bind(col, read_int(p, f.size));
        }
    }
}

// Fills the field exactly: longer text is cut at f.size and shorter text padded, so AB in a 5-byte
// field is followed by three blanks. The caller owns scratch and can pass it again for further
// fields, which saves allocations.
void load_text_field(const FieldDesc& f, std::string_view utf8, unsigned char* record,
                     std::string& scratch) {
    unsigned char* p = record + f.offset;
    std::string_view cp850 = utf8;
    // ASCII is the same in both; anything else is converted. Text written by another tool may
    // hold characters code page 850 lacks: '?' then.
    if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) != 0; })) {
        // The strict conversion is tried first; the lossy one runs when some character has no
        // equivalent.
        if (!try_cp850_from_utf8(utf8, scratch)) scratch = cp850_from_utf8(utf8);
        cp850 = scratch;
    }
    // Measured after conversion, because an accented letter takes two bytes in UTF-8 but one in
    // the record.
    std::size_t n = std::min(cp850.size(), f.size);
    std::memcpy(p, cp850.data(), n);
    std::memset(p + n, ' ', f.size - n);
}

// A stored value too large for the field loses its high bytes, as in write_int.
void load_int_field(const FieldDesc& f, std::int64_t value, unsigned char* record) {
    write_int(record + f.offset, f.size, value);
}

// Writes the bytes of the layout's fields and nothing else. Gaps between fields, and fields left
// out by part_layout, keep what the buffer held, so the caller prepares the buffer first.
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

// Offsets and record size stay those of the full layout, so a partial row loads into a full-size
// image that functions given the original layout can read. The keys are not copied: their
// components index the original field list, and those numbers would point at other fields here.
FileLayout part_layout(const FileLayout& layout,
                       const std::function<bool(std::size_t index, const FieldDesc&)>& keep) {
    FileLayout part;
    part.dos_name = layout.dos_name;
    part.record_size = layout.record_size;
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
        if (keep(i, layout.fields[i])) part.fields.push_back(layout.fields[i]);
    return part;
}

// A field used by several keys is kept once, in layout order. Loading with this layout reads just
// the columns that key_bytes needs.
FileLayout key_fields_layout(const FileLayout& layout) {
    std::vector<bool> used(layout.fields.size(), false);
    for (const KeyDesc& k : layout.keys)
        for (int c : k.components) used[static_cast<std::size_t>(c)] = true;
    return part_layout(layout, [&](std::size_t i, const FieldDesc&) { return used[i]; });
}

// AUTOINCREMENT keeps the position of a deleted record from being given out again. The counter
// starts at 0 and does not move until add_triggers has run, so rows loaded before that are not
// counted.
Status create_data_schema(sqlite3* db, const FileLayout& layout, std::int64_t data_id) {
    std::string cols;
    for (const FieldDesc& f : layout.fields) {
        cols.append(",").append(sql_ident(f.name)) +=
            (f.type == FieldType::Text ? " TEXT DEFAULT ''" : " INTEGER DEFAULT 0");
    }
    std::string sql = "CREATE TABLE records(pos INTEGER PRIMARY KEY AUTOINCREMENT" + cols +
                      ");"
                      "CREATE TABLE meta(name TEXT PRIMARY KEY, value);"
                      "INSERT INTO meta VALUES('signature'," +
                      sql_quote(layout_signature(layout)) +
                      "),"
                      "('data_id'," +
                      std::to_string(data_id) + "),('counter',0);";
    return sqlite_status(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// The triggers fire per row: an UPDATE that touches three records adds 3, even if the values stay
// the same. They run inside the writing transaction, so a rollback takes the count back as well.
Status add_triggers(sqlite3* db) {
    std::string sql;
    for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
        sql += std::string("CREATE TRIGGER count_") + op + " AFTER " + op +
               " ON records BEGIN UPDATE meta SET value=value+1 WHERE name='counter'; END;";
    }
    return sqlite_status(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// Names other than the three known ones are passed over. On failure meta may be partly filled and
// must not be used.
Status read_data_meta(sqlite3* db, const FileLayout& layout, DataMeta& meta) {
    Stmt st(db, "SELECT name, value FROM main.meta");
    if (!st.ok()) {
        // SQLITE_ERROR from preparing this query means the table or its columns are missing, so
        // the file is not one of these data files. Other codes, a lock for instance, keep their
        // own meaning.
        if ((st.rc() & 0xFF) == SQLITE_ERROR)
            return make_status(err::kInvalidDataFile, "no meta table");
        return sqlite_status(st.rc(), db);
    }
    bool have_sig = false, have_id = false, have_counter = false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        std::string_view name = st.text(0);
        if (name == "signature") {
            if (st.text(1) != layout_signature(layout))
                return make_status(err::kInvalidDataFile, "record layout differs");
            have_sig = true;
        } else if (name == "data_id") {
            meta.data_id = st.int64(1);
            have_id = true;
        } else if (name == "counter") {
            meta.counter = st.int64(1);
            have_counter = true;
        }
    }
    if (rc != SQLITE_DONE) return sqlite_status(rc, db);
    if (!have_sig || !have_id || !have_counter)
        return make_status(err::kInvalidDataFile, "meta values missing");
    Stmt cols(db, select_sql(layout) + " LIMIT 0");
    if (!cols.ok()) return make_status(err::kInvalidDataFile, "records table lacks a field");
    return {};
}

// On failure db is closed again. A wait_ms of 0 keeps the wait that Db::open has set.
Status open_data_file(Db& db, const FileLayout& layout, const std::filesystem::path& path,
                      bool read_only, DataMeta& meta, int wait_ms) {
    if (Status s = check_openable(path); !s.ok()) return s;
    int rc = db.open(path.string(), read_only);
    if (rc != SQLITE_OK) return sqlite_status(rc, nullptr, path.filename().string());
    if (wait_ms != 0) sqlite3_busy_timeout(db.get(), wait_ms);
    // The layout is checked before set_durable, which may rewrite the journal mode stored in the
    // file; a file with another layout is refused before that happens.
    Status s = read_data_meta(db.get(), layout, meta);
    if (s.ok()) s = set_durable(db.get(), "main");
    if (!s.ok() && s.number == err::kIoError &&
        s.detail.find("not a database") != std::string::npos)
        s = make_status(err::kInvalidDataFile, s.detail);
    if (!s.ok()) db.close();
    return s;
}

// Tells a file of the wrong form (Invalid) from a well-formed one that lags behind or belongs
// elsewhere (Stale). The form is tested first, so Stale implies a matching definition. detail is
// set for both and left alone for Ok.
KeyFileState inspect_member(sqlite3* db, const std::string& schema, const std::string& definition,
                            const std::string& probe_sql, const DataMeta& meta,
                            std::string& detail) {
    Stmt st(db, "SELECT definition, data_id, counter FROM " + sql_ident(schema) + ".keymeta");
    if (!st.ok()) {
        detail = sqlite3_errmsg(db);
        return KeyFileState::Invalid;
    }
    int rc = st.step();
    if (rc != SQLITE_ROW) {
        detail = rc == SQLITE_DONE ? "no key definition" : sqlite3_errmsg(db);
        return KeyFileState::Invalid;
    }
    if (st.text(0) != definition) {
        detail = "definition '" + std::string(st.text(0)) + "' is not '" + definition + "'";
        return KeyFileState::Invalid;
    }
    // Preparing the probe is enough to show that its tables and columns exist; it is never
    // stepped.
    Stmt probe(db, probe_sql);
    if (!probe.ok()) {
        detail = std::string("tables unreadable: ") + sqlite3_errmsg(db);
        return KeyFileState::Invalid;
    }
    // Compared before the counter, because two data files can have reached the same count.
    if (st.int64(1) != meta.data_id) {
        detail = "belongs to another data file";
        return KeyFileState::Stale;
    }
    // The match must be exact. A key file at 41 beside a data file at 42 has missed one row change
    // and is Stale.
    if (st.int64(2) != meta.counter) {
        detail = "reflects change " + std::to_string(st.int64(2)) + ", data file is at " +
                 std::to_string(meta.counter);
        return KeyFileState::Stale;
    }
    return KeyFileState::Ok;
}

KeyFileState inspect_key_file(sqlite3* db, const std::string& schema, const FileLayout& layout,
                              int key, const DataMeta& meta, std::string& detail) {
    return inspect_member(db, schema, key_definition(layout, key),
                          "SELECT k, pos FROM " + sql_ident(schema) + ".entries LIMIT 0", meta,
                          detail);
}

// The file name is bound as a URI because its mode, ro or rw, stops ATTACH from creating an empty
// database where the file is missing. Names in the URI are read this way since Db::open sets
// SQLITE_OPEN_URI.
Status attach_key_file(sqlite3* db, const std::filesystem::path& path, const std::string& schema,
                       bool read_only) {
    if (Status s = check_openable(path); !s.ok()) return s;
    Stmt st(db, "ATTACH ?1 AS " + sql_ident(schema));
    if (!st.ok()) return sqlite_status(st.rc(), db, schema);
    st.bind_text(1, file_uri(path.string(), read_only ? "ro" : "rw"));
    int rc = st.step();
    if (rc != SQLITE_DONE) return sqlite_status(rc, db, path.filename().string());
    return set_durable(db, schema);
}

// A read-only descriptor is enough for fsync and can be opened on a folder too, where the sync
// makes a rename in it durable.
Status sync_path(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_status(err::kIoError, path.string() + ": " + std::strerror(errno));
    int rc = ::fsync(fd);
    // Saved now because close may overwrite errno.
    int e = errno;
    ::close(fd);
    if (rc != 0) return make_status(err::kIoError, path.string() + ": " + std::strerror(e));
    return {};
}

Status build_key_files(sqlite3* db, const FileLayout& layout, const std::filesystem::path& dir,
                       const std::string& name_suffix) {
    // This connection holds a read transaction throughout, so no other program can change the
    // data file while the keys are read: every key file reflects the same state.
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_status(rc, db);
    DataMeta meta;
    // BEGIN alone takes no lock. This first read takes the shared lock, which then lasts until
    // COMMIT.
    Status s = read_data_meta(db, layout, meta);
    // Each key is built through a connection of its own, reading the data file read-only.
    const std::filesystem::path data_path = sqlite3_db_filename(db, "main");
    KeyFileSet files(layout, dir, name_suffix);
    files.index_from(data_path, meta);
    if (s.ok()) s = files.create();
    if (s.ok()) {
        s = files.finish(
            [&](KeyFileBuilder& b) { return b.finish_from_data(data_path, meta, nullptr); });
    }
    // Runs after a failure as well, so the lock is released on that path too. The transaction has
    // only read, so there is nothing to write.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Reached when creating and finishing both succeeded; after a failure nothing is installed.
    if (s.ok()) s = files.install();
    return s;
}

}  // namespace rt::isam
