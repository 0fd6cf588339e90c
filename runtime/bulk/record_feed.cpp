// The record feed: an eponymous virtual table over chunked reads of the data file.
#include "runtime/bulk/record_feed.h"

#include "runtime/bulk/column_loading.h"
#include "runtime/storage/keys.h"

namespace rt::isam {

struct RecordFeed::Table : sqlite3_vtab {
    RecordFeed* feed = nullptr;
};

struct RecordFeed::Cursor : sqlite3_vtab_cursor {
    Stmt st;  // the chunk being read: pos, the fields, the key's components
    int rows = 0;
    std::int64_t last_pos = 0;
    bool eof = true;
    std::vector<unsigned char> record;  // the key's components of the current record
    std::string k, scratch;
};

namespace {

int feed_connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* feed = static_cast<RecordFeed*>(aux);
    const int rc = sqlite3_declare_vtab(db, feed->table_sql().c_str());
    if (rc != SQLITE_OK) return rc;
    auto* t = new RecordFeed::Table{};
    t->feed = feed;
    *out = t;
    return SQLITE_OK;
}

int feed_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
    // One way to read: every record in position order.
    info->estimatedCost = 1e9;
    return SQLITE_OK;
}

int feed_disconnect(sqlite3_vtab* t) {
    delete static_cast<RecordFeed::Table*>(t);
    return SQLITE_OK;
}

int feed_open(sqlite3_vtab* t, sqlite3_vtab_cursor** out) {
    auto* c = new RecordFeed::Cursor{};
    c->record.assign(static_cast<RecordFeed::Table*>(t)->feed->record_size(), ' ');
    *out = c;
    return SQLITE_OK;
}

int feed_close(sqlite3_vtab_cursor* c) {
    delete static_cast<RecordFeed::Cursor*>(c);  // its statement, and with it the read, ends
    return SQLITE_OK;
}

int feed_step(sqlite3_vtab_cursor* base, bool first) {
    auto& c = *static_cast<RecordFeed::Cursor*>(base);
    RecordFeed& feed = *static_cast<RecordFeed::Table*>(base->pVtab)->feed;
    c.eof = !(first ? feed.start(c) : feed.advance(c));
    if (!c.eof || feed.status().ok()) return SQLITE_OK;
    sqlite3_free(base->pVtab->zErrMsg);
    base->pVtab->zErrMsg = sqlite3_mprintf("%s", feed.status().text.c_str());
    return SQLITE_ERROR;
}

int feed_filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
    return feed_step(c, true);
}

int feed_next(sqlite3_vtab_cursor* c) {
    return feed_step(c, false);
}

int feed_eof(sqlite3_vtab_cursor* c) {
    return static_cast<RecordFeed::Cursor*>(c)->eof ? 1 : 0;
}

int feed_column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int i) {
    auto& c = *static_cast<RecordFeed::Cursor*>(base);
    if (i == 0) {
        sqlite3_result_blob64(ctx, c.k.data(), c.k.size(), SQLITE_TRANSIENT);
    } else {
        // pos and the fields are the chunk's first columns, in the table's order.
        sqlite3_result_value(ctx, sqlite3_column_value(c.st.get(), i - 1));
    }
    return SQLITE_OK;
}

int feed_rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
    *out = static_cast<RecordFeed::Cursor*>(c)->last_pos;
    return SQLITE_OK;
}

// Eponymous only (no xCreate): the table exists on every connection the module is added to.
// Read only: no xUpdate and none of the transaction's methods.
const sqlite3_module& feed_module() {
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.xConnect = feed_connect;
        m.xBestIndex = feed_best_index;
        m.xDisconnect = feed_disconnect;
        m.xOpen = feed_open;
        m.xClose = feed_close;
        m.xFilter = feed_filter;
        m.xNext = feed_next;
        m.xEof = feed_eof;
        m.xColumn = feed_column;
        m.xRowid = feed_rowid;
        return m;
    }();
    return module;
}

}  // namespace

RecordFeed::RecordFeed(sqlite3* data_db, const FileLayout& layout, int key, std::vector<int> fields,
                       std::string from, std::size_t same)
    : data_db_(data_db),
      layout_(layout),
      key_(key),
      fields_(std::move(fields)),
      components_(layout.keys[static_cast<std::size_t>(key - 1)].components),
      from_(std::move(from)),
      same_(same) {
    std::string cols;
    for (int f : fields_)
        cols += ", " + sql_ident(layout_.fields[static_cast<std::size_t>(f)].name);
    table_sql_ = "CREATE TABLE x(k BLOB, pos INTEGER" + cols + ")";
    for (int f : components_)
        cols += ", " + sql_ident(layout_.fields[static_cast<std::size_t>(f)].name);
    chunk_sql_ = "SELECT pos" + cols + " FROM main.records WHERE pos > ?1 ORDER BY pos LIMIT ?2";
}

Status RecordFeed::add_to(sqlite3* db) {
    return sqlite_status(sqlite3_create_module(db, "record_feed", &feed_module(), this), db,
                         "record_feed");
}

bool RecordFeed::start(Cursor& c) {
    c.st = Stmt(data_db_, chunk_sql_);
    if (!c.st.ok()) {
        status_ = sqlite_status(c.st.rc(), data_db_);
        return false;
    }
    c.rows = 0;
    c.last_pos = 0;
    c.st.bind(1, 0).bind(2, kChunk);
    return advance(c);
}

bool RecordFeed::advance(Cursor& c) {
    const int key_col = 1 + static_cast<int>(fields_.size());
    for (;;) {
        const int rc = c.st.step();
        if (rc == SQLITE_ROW) {
            ++c.rows;
            c.last_pos = c.st.int64(0);
            load_columns(layout_, components_, c.st, key_col, c.record.data(), c.scratch);
            // No entry in the key for a record whose components are all blank.
            if (!key_bytes(layout_, key_, c.record.data(), c.k)) continue;
            if (c.k < from_ || c.k.compare(0, same_, from_, 0, same_) != 0) continue;
            return true;
        }
        c.st.reset();  // ends the chunk's read transaction
        if (rc != SQLITE_DONE) {
            status_ = sqlite_status(rc, data_db_);
            return false;
        }
        if (c.rows < kChunk) return false;  // the last chunk
        c.rows = 0;
        c.st.bind(1, c.last_pos);
    }
}

}  // namespace rt::isam
