// The data file's schema, its meta values and opening it.
#include "runtime/storage/data_file.h"

#include <cstdlib>

#include "runtime/storage/keys.h"
#include "runtime/storage/record_columns.h"

namespace rt::isam {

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

Status add_triggers(sqlite3* db) {
    std::string sql;
    for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
        sql += std::string("CREATE TRIGGER count_") + op + " AFTER " + op +
               " ON records BEGIN UPDATE meta SET value=value+1 WHERE name='counter'; END;";
    }
    return sqlite_status(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

std::string changed_name(int m) {
    return "changed." + std::to_string(m);
}

bool DataMeta::in_step(int m, std::int64_t stamped) const {
    const auto it = changed.find(m);
    if (it == changed.end() || written != counter) return stamped == counter;
    return stamped >= it->second && stamped <= counter;
}

Status read_data_meta(sqlite3* db, const FileLayout& layout, DataMeta& meta) {
    Stmt st(db, "SELECT name, value FROM main.meta");
    if (!st.ok()) {
        if ((st.rc() & 0xFF) == SQLITE_ERROR)
            return make_status(err::kInvalidDataFile, "no meta table");
        return sqlite_status(st.rc(), db);
    }
    bool have_sig = false, have_id = false, have_counter = false;
    meta.changed.clear();
    meta.written = -1;
    constexpr std::string_view kChanged = "changed.";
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
        } else if (name == kWrittenName) {
            meta.written = st.int64(1);
        } else if (name.starts_with(kChanged)) {
            const int m = std::atoi(std::string(name.substr(kChanged.size())).c_str());
            if (m > 0) meta.changed[m] = st.int64(1);
        }
    }
    if (rc != SQLITE_DONE) return sqlite_status(rc, db);
    if (!have_sig || !have_id || !have_counter)
        return make_status(err::kInvalidDataFile, "meta values missing");
    Stmt cols(db, select_sql(layout) + " LIMIT 0");
    if (!cols.ok()) return make_status(err::kInvalidDataFile, "records table lacks a field");
    return {};
}

Status open_data_file(Db& db, const FileLayout& layout, const std::filesystem::path& path,
                      bool read_only, DataMeta& meta, int wait_ms) {
    if (Status s = check_openable(path); !s.ok()) return s;
    int rc = db.open(path.string(), read_only);
    if (rc != SQLITE_OK) return sqlite_status(rc, nullptr, path.filename().string());
    if (wait_ms != 0) sqlite3_busy_timeout(db.get(), wait_ms);
    Status s = read_data_meta(db.get(), layout, meta);
    if (s.ok()) s = set_durable(db.get(), "main");
    if (!s.ok() && s.number == err::kIoError &&
        s.detail.find("not a database") != std::string::npos)
        s = make_status(err::kInvalidDataFile, s.detail);
    if (!s.ok()) db.close();
    return s;
}

}  // namespace rt::isam
