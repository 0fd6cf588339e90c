// A record's write with its key entries, its search row and the members' counters.
#include "runtime/isam/record_writer.h"

#include <limits>

#include "runtime/storage/data_file.h"
#include "runtime/storage/keys.h"
#include "runtime/storage/record_columns.h"

namespace rt::isam {

namespace {

// Prepares `st` on first use.
Status prepared(Stmt& st, sqlite3* db, const std::string& sql) {
    if (st.ok()) return {};
    st = Stmt(db, sql);
    return st.ok() ? Status{} : sqlite_status(st.rc(), db);
}

Status run(Stmt& st, sqlite3* db) {
    const int rc = st.step();
    st.reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? Status{} : sqlite_status(rc, db);
}

std::string entries(int key) {
    return member_schema(key) + ".entries";
}

// The data file's change counter, as a subquery.
constexpr const char* kCounter = "(SELECT value FROM main.meta WHERE name='counter')";

}  // namespace

std::string member_schema(int m) {
    return std::string("k").append(std::to_string(m));
}

int RecordWriter::nmembers() const {
    return nkeys() + (layout_.search != nullptr ? 1 : 0);
}

RecordWriter::Keys RecordWriter::keys_of(const unsigned char* record) const {
    Keys out;
    out.bytes.resize(nkeys());
    out.present.resize(nkeys());
    for (int k = 1; k <= nkeys(); ++k)
        out.present[k - 1] = key_bytes(layout_, k, record, out.bytes[k - 1]);
    return out;
}

Status RecordWriter::unique_ok(sqlite3* db, const Keys& nk, std::int32_t pos, const Keys* old) {
    keys_.resize(static_cast<std::size_t>(nkeys()));
    for (int k = 1; k <= nkeys(); ++k) {
        if (!layout_.keys[k - 1].unique || !nk.present[k - 1]) continue;
        if (old != nullptr && old->present[k - 1] && old->bytes[k - 1] == nk.bytes[k - 1]) continue;
        Stmt& st = keys_[k - 1].dup;
        Status s =
            prepared(st, db, "SELECT pos FROM " + entries(k) + " WHERE k=?1 AND pos<>?2 LIMIT 1");
        if (!s.ok()) return s;
        st.bind_blob(1, nk.bytes[k - 1]).bind(2, pos);
        const int rc = st.step();
        const std::int64_t other = rc == SQLITE_ROW ? st.int64(0) : 0;
        st.reset();
        if (rc == SQLITE_ROW) {
            return make_status(err::kDuplicateKey, layout_.keys[k - 1].name + ": record " +
                                                       std::to_string(other) + " holds " +
                                                       describe_key(layout_, k, nk.bytes[k - 1]));
        }
        if (rc != SQLITE_DONE) return sqlite_status(rc, db);
    }
    return {};
}

Status RecordWriter::start(sqlite3* db) {
    touched_.assign(static_cast<std::size_t>(nmembers()), false);
    std::string rows;
    for (int m = 1; m <= nmembers(); ++m)
        rows.append(m == 1 ? "" : ",").append("(" + sql_quote(changed_name(m)) + ")");
    const std::string counter = kCounter;
    Status s = prepared(start_, db,
                        "INSERT INTO main.meta(name, value) SELECT column1, " + counter +
                            " FROM (VALUES" + rows +
                            ") WHERE true ON CONFLICT(name) DO UPDATE SET value=excluded.value "
                            "WHERE (SELECT value FROM main.meta WHERE name=" +
                            sql_quote(kWrittenName) + ") IS NOT " + counter);
    return s.ok() ? run(start_, db) : s;
}

Status RecordWriter::entry(sqlite3* db, int key, bool insert, const std::string& bytes,
                           std::int32_t pos) {
    keys_.resize(static_cast<std::size_t>(nkeys()));
    touched_[key - 1] = true;
    Stmt& st = insert ? keys_[key - 1].ins : keys_[key - 1].del;
    Status s = prepared(st, db,
                        insert ? "INSERT INTO " + entries(key) + " VALUES(?1, ?2)"
                               : "DELETE FROM " + entries(key) + " WHERE k=?1 AND pos=?2");
    if (!s.ok()) return s;
    st.bind_blob(1, bytes).bind(2, pos);
    return run(st, db);
}

Status RecordWriter::stamp_counters(sqlite3* db) {
    stamps_.resize(static_cast<std::size_t>(nmembers()));
    marks_.resize(static_cast<std::size_t>(nmembers()));
    const std::string counter = kCounter;
    for (int m = 1; m <= nmembers(); ++m) {
        if (!touched_[m - 1]) continue;
        Stmt& st = stamps_[m - 1];
        Stmt& mark = marks_[m - 1];
        Status s =
            prepared(st, db, "UPDATE " + member_schema(m) + ".keymeta SET counter=" + counter);
        if (s.ok())
            s = prepared(mark, db,
                         "UPDATE main.meta SET value=" + counter +
                             " WHERE name=" + sql_quote(changed_name(m)));
        if (s.ok()) s = run(st, db);
        if (s.ok()) s = run(mark, db);
        if (!s.ok()) return s;
    }
    Status s =
        prepared(written_, db,
                 "INSERT INTO main.meta(name, value) VALUES(" + sql_quote(kWrittenName) + ", " +
                     counter + ") ON CONFLICT(name) DO UPDATE SET value=excluded.value");
    return s.ok() ? run(written_, db) : s;
}

Status RecordWriter::add(sqlite3* db, const unsigned char* record, std::int32_t& pos) {
    const Keys nk = keys_of(record);
    Status s = unique_ok(db, nk, 0, nullptr);
    if (s.ok()) s = prepared(ins_, db, insert_sql(layout_));
    if (!s.ok()) return s;
    bind_fields(ins_, layout_, record);
    if (s = run(ins_, db); !s.ok()) return s;
    const std::int64_t rowid = sqlite3_last_insert_rowid(db);
    if (rowid <= 0 || rowid > std::numeric_limits<std::int32_t>::max())
        return make_status(err::kIoError, "record positions exhausted");
    pos = static_cast<std::int32_t>(rowid);
    for (int k = 1; k <= nkeys(); ++k) {
        if (!nk.present[k - 1]) continue;
        if (s = entry(db, k, true, nk.bytes[k - 1], pos); !s.ok()) return s;
    }
    if (layout_.search != nullptr) {
        touched_[nmembers() - 1] = true;
        s = search_.insert(db, layout_, member_schema(nmembers()), pos, record);
        if (!s.ok()) return s;
    }
    return stamp_counters(db);
}

Status RecordWriter::rewrite(sqlite3* db, std::int32_t pos, const unsigned char* old,
                             const unsigned char* record) {
    const Keys ok = keys_of(old);
    const Keys nk = keys_of(record);
    Status s = unique_ok(db, nk, pos, &ok);
    if (s.ok()) s = prepared(upd_, db, update_sql(layout_));
    if (!s.ok()) return s;
    bind_fields(upd_, layout_, record);
    upd_.bind(static_cast<int>(layout_.fields.size() + 1), pos);
    if (s = run(upd_, db); !s.ok()) return s;
    for (int k = 1; k <= nkeys(); ++k) {
        const bool same =
            ok.present[k - 1] == nk.present[k - 1] && ok.bytes[k - 1] == nk.bytes[k - 1];
        if (same) continue;
        if (ok.present[k - 1] && !(s = entry(db, k, false, ok.bytes[k - 1], pos)).ok()) return s;
        if (nk.present[k - 1] && !(s = entry(db, k, true, nk.bytes[k - 1], pos)).ok()) return s;
    }
    if (layout_.search != nullptr) {
        bool changed = false;
        s = search_.replace(db, layout_, member_schema(nmembers()), pos, old, record, changed);
        if (!s.ok()) return s;
        touched_[nmembers() - 1] = changed;
    }
    return stamp_counters(db);
}

Status RecordWriter::remove(sqlite3* db, std::int32_t pos, const unsigned char* old) {
    const Keys ok = keys_of(old);
    Status s = prepared(del_, db, "DELETE FROM main.records WHERE pos=?1");
    if (!s.ok()) return s;
    del_.bind(1, pos);
    if (s = run(del_, db); !s.ok()) return s;
    for (int k = 1; k <= nkeys(); ++k) {
        if (!ok.present[k - 1]) continue;
        if (s = entry(db, k, false, ok.bytes[k - 1], pos); !s.ok()) return s;
    }
    if (layout_.search != nullptr) {
        touched_[nmembers() - 1] = true;
        s = search_.remove(db, layout_, member_schema(nmembers()), pos, old);
        if (!s.ok()) return s;
    }
    return stamp_counters(db);
}

void RecordWriter::finalize() {
    keys_.clear();
    stamps_.clear();
    marks_.clear();
    start_ = Stmt();
    written_ = Stmt();
    search_.finalize();
    ins_ = Stmt();
    upd_ = Stmt();
    del_ = Stmt();
}

}  // namespace rt::isam
