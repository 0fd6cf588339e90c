// Page cache sizes of the storage rooms' connections, and enlarging one for a while.
//
// One convention everywhere: whoever changes the page cache of a file that others go on using
// saves the size it had and gives it back (CacheSize); only a connection of one's own, made for
// one piece of work and closed after it, is set and left.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "runtime/storage/status.h"

namespace rt::isam {

// SQLite's own default page cache: 2000 KiB.
constexpr std::int64_t kDefaultCacheKib = 2000;

// A schema's page cache set to another size until restore() (or destruction) gives back the
// size it had. The connection must stay open meanwhile; when it closes or the schema is
// detached first, forget() drops what there is to give back.
class CacheSize {
  public:
    CacheSize() = default;
    ~CacheSize() { restore(); }
    CacheSize(CacheSize&& o) noexcept;
    CacheSize& operator=(CacheSize&& o) noexcept;
    CacheSize(const CacheSize&) = delete;
    CacheSize& operator=(const CacheSize&) = delete;

    // Sets the page cache of `schema` on `db` to `kib` KiB, saving the size it had (when this
    // object holds none saved yet).
    Status set(sqlite3* db, const std::string& schema, std::int64_t kib);
    // Gives the saved size back; nothing when none is saved.
    Status restore();
    void forget() { db_ = nullptr; }

  private:
    sqlite3* db_ = nullptr;  // the connection holding the changed size; null when none
    std::string schema_;
    std::int64_t saved_ = -kDefaultCacheKib;  // PRAGMA cache_size's value before the change
};

}  // namespace rt::isam
