// Inspecting and attaching the member files of a set (key files, search index).
#include "runtime/storage/member_file.h"

#include <algorithm>

#include "runtime/storage/keys.h"

namespace rt::isam {

KeyFileState inspect_member(sqlite3* db, const std::string& schema, int member,
                            const std::string& definition, const std::string& probe_sql,
                            const DataMeta& meta, std::string& detail,
                            const std::vector<std::string>& former) {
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
    if (std::find(former.begin(), former.end(), st.text(0)) != former.end()) {
        detail = "made by an earlier version of the program: definition '" +
                 std::string(st.text(0)) + "'";
        return KeyFileState::Stale;
    }
    if (st.text(0) != definition) {
        detail = "definition '" + std::string(st.text(0)) + "' is not '" + definition + "'";
        return KeyFileState::Invalid;
    }
    Stmt probe(db, probe_sql);
    if (!probe.ok()) {
        detail = std::string("tables unreadable: ") + sqlite3_errmsg(db);
        return KeyFileState::Invalid;
    }
    if (st.int64(1) != meta.data_id) {
        detail = "belongs to another data file";
        return KeyFileState::Stale;
    }
    if (!meta.in_step(member, st.int64(2))) {
        const auto changed = meta.changed.find(member);
        detail = "reflects change " + std::to_string(st.int64(2)) + ", data file is at " +
                 std::to_string(meta.counter) +
                 (changed == meta.changed.end() || meta.written != meta.counter
                      ? std::string()
                      : " and changed it at " + std::to_string(changed->second));
        return KeyFileState::Stale;
    }
    return KeyFileState::Ok;
}

KeyFileState inspect_key_file(sqlite3* db, const std::string& schema, const FileLayout& layout,
                              int key, const DataMeta& meta, std::string& detail) {
    return inspect_member(db, schema, key, key_definition(layout, key),
                          "SELECT k, pos FROM " + sql_ident(schema) + ".entries LIMIT 0", meta,
                          detail);
}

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

}  // namespace rt::isam
