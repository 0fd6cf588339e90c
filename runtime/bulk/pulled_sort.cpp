// The pulled sort: an eponymous virtual table over the caller's source, read by one ORDER BY in
// a private database.
#include "runtime/bulk/pulled_sort.h"

#include <sqlite3.h>

#include <utility>

#include "runtime/bulk/sorted_scan.h"
#include "runtime/storage/sqlite_db.h"

namespace rt {

struct PulledSort::Impl {
    Source source;
    isam::Db db;
    isam::Stmt sorted;
    Status source_status;  // the source's failure, when it failed
    std::int64_t rows = 0;
    int first = SQLITE_OK;  // the first step's answer, until next() gives it
    bool done = false;

    // The cursor's row, made by the source.
    std::string key, bytes;
    std::int64_t number = 0;
    bool eof = true;

    bool pull() {
        if (!source) return false;
        const int r = source(key, number, bytes, source_status);
        if (r == 1) ++rows;
        return r == 1;
    }
};

namespace {

struct Table : sqlite3_vtab {
    PulledSort::Impl* impl = nullptr;
};

PulledSort::Impl& impl_of(sqlite3_vtab_cursor* c) {
    return *static_cast<Table*>(c->pVtab)->impl;
}

int pulled_connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(k BLOB, n INTEGER, b BLOB)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new Table{};
    t->impl = static_cast<PulledSort::Impl*>(aux);
    *out = t;
    return SQLITE_OK;
}

int pulled_best_index(sqlite3_vtab*, sqlite3_index_info* info) {
    info->estimatedCost = 1e9;  // one way to read: every row, once
    return SQLITE_OK;
}

int pulled_disconnect(sqlite3_vtab* t) {
    delete static_cast<Table*>(t);
    return SQLITE_OK;
}

int pulled_open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new sqlite3_vtab_cursor{};
    return SQLITE_OK;
}

int pulled_close(sqlite3_vtab_cursor* c) {
    delete c;
    return SQLITE_OK;
}

int pulled_step(sqlite3_vtab_cursor* c) {
    PulledSort::Impl& impl = impl_of(c);
    impl.eof = !impl.pull();
    if (impl.source_status.ok()) return SQLITE_OK;
    sqlite3_free(c->pVtab->zErrMsg);
    c->pVtab->zErrMsg = sqlite3_mprintf("%s", impl.source_status.text.c_str());
    return SQLITE_ERROR;
}

int pulled_filter(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
    return pulled_step(c);
}

int pulled_eof(sqlite3_vtab_cursor* c) {
    return impl_of(c).eof ? 1 : 0;
}

int pulled_column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
    const PulledSort::Impl& impl = impl_of(c);
    if (i == 1) {
        sqlite3_result_int64(ctx, impl.number);
    } else {
        const std::string& s = i == 0 ? impl.key : impl.bytes;
        sqlite3_result_blob64(ctx, s.data(), s.size(), SQLITE_TRANSIENT);
    }
    return SQLITE_OK;
}

int pulled_rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
    *out = impl_of(c).rows;
    return SQLITE_OK;
}

// Eponymous only, read only.
const sqlite3_module& pulled_module() {
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.xConnect = pulled_connect;
        m.xBestIndex = pulled_best_index;
        m.xDisconnect = pulled_disconnect;
        m.xOpen = pulled_open;
        m.xClose = pulled_close;
        m.xFilter = pulled_filter;
        m.xNext = pulled_step;
        m.xEof = pulled_eof;
        m.xColumn = pulled_column;
        m.xRowid = pulled_rowid;
        return m;
    }();
    return module;
}

}  // namespace

PulledSort::PulledSort(Source source) : impl_(std::make_unique<Impl>()) {
    impl_->source = std::move(source);
}

PulledSort::~PulledSort() {
    if (impl_) impl_->sorted = {};  // before the connection, which the destructor closes
}

std::int64_t PulledSort::size() const {
    return impl_->rows;
}

Status PulledSort::sort() {
    Impl& m = *impl_;
    const auto failed = [&m](int rc) {
        m.source = nullptr;
        m.done = true;
        return isam::sqlite_status(rc, m.db.get(), "temporary sort file");
    };
    // As the sorted scan's sorter (at 10^6 rows of 310 bytes, its three helper threads took the
    // update's dry run from 4.4 s to 3.9 s).
    int rc = isam::open_sorter(m.db);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_module(m.db.get(), "pulled_rows", &pulled_module(), &m);
    if (rc != SQLITE_OK) return failed(rc);
    m.sorted = isam::Stmt(m.db.get(), "SELECT k, n, b FROM pulled_rows ORDER BY k, n");
    if (!m.sorted.ok()) return failed(m.sorted.rc());
    // The first step reads every row of the source before it gives the first in order.
    m.first = m.sorted.step();
    m.source = nullptr;
    m.key.clear();
    m.bytes.clear();
    if (m.first == SQLITE_ROW || m.first == SQLITE_DONE) return {};
    m.done = true;
    if (!m.source_status.ok()) return m.source_status;
    return isam::sqlite_status(m.first, m.db.get(), "temporary sort file");
}

int PulledSort::next(std::string& key, std::int64_t& number, std::string& bytes, Status& status) {
    Impl& m = *impl_;
    if (m.done || !m.sorted.ok()) return 0;
    int rc = m.first;
    if (rc == SQLITE_OK)
        rc = m.sorted.step();
    else
        m.first = SQLITE_OK;  // given now
    if (rc == SQLITE_DONE) {
        m.done = true;  // stepped again, the statement would start over
        return 0;
    }
    if (rc != SQLITE_ROW) {
        m.done = true;
        status = isam::sqlite_status(rc, m.db.get(), "temporary sort file");
        return -1;
    }
    key.assign(m.sorted.blob(0));
    number = m.sorted.int64(1);
    bytes.assign(m.sorted.blob(2));
    return 1;
}

}  // namespace rt
