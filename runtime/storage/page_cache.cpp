// Changing a schema's page cache and giving its size back.
#include "runtime/storage/page_cache.h"

#include <utility>

#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

CacheSize::CacheSize(CacheSize&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)), schema_(std::move(o.schema_)), saved_(o.saved_) {}

CacheSize& CacheSize::operator=(CacheSize&& o) noexcept {
    if (this != &o) {
        restore();
        db_ = std::exchange(o.db_, nullptr);
        schema_ = std::move(o.schema_);
        saved_ = o.saved_;
    }
    return *this;
}

Status CacheSize::set(sqlite3* db, const std::string& schema, std::int64_t kib) {
    if (db_ == nullptr) {
        Stmt size(db, "PRAGMA " + sql_ident(schema) + ".cache_size");
        saved_ = size.ok() && size.step() == SQLITE_ROW ? size.int64(0) : -kDefaultCacheKib;
        db_ = db;
        schema_ = schema;
    }
    const int rc = sqlite3_exec(
        db, ("PRAGMA " + sql_ident(schema) + ".cache_size=-" + std::to_string(kib)).c_str(),
        nullptr, nullptr, nullptr);
    return sqlite_status(rc, db);
}

Status CacheSize::restore() {
    if (db_ == nullptr) return {};
    sqlite3* db = std::exchange(db_, nullptr);
    // Lowering the limit frees the pages above it.
    const int rc = sqlite3_exec(
        db, ("PRAGMA " + sql_ident(schema_) + ".cache_size=" + std::to_string(saved_)).c_str(),
        nullptr, nullptr, nullptr);
    return sqlite_status(rc, db);
}

}  // namespace rt::isam
