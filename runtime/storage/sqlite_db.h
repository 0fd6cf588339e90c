// Thin owners of SQLite connections and statements, and the mapping of SQLite result codes to
// the error values of status.h. Internal to the storage rooms.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/storage/status.h"

namespace rt::isam {

// Before opening `path`: 95 when something other than a plain file is in its place, 96 when the
// path (made absolute) is longer than SQLite takes for a file and its journal.
Status check_openable(const std::filesystem::path& path);
// The error value for an SQLite result code (`what` names the file for `detail`).
Status sqlite_status(int rc, sqlite3* db, std::string_view what = {});

class Stmt {
  public:
    Stmt() = default;
    Stmt(sqlite3* db, std::string_view sql);  // check ok() / rc() afterwards
    ~Stmt();
    Stmt(Stmt&& o) noexcept;
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return s_ != nullptr; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return s_; }

    // Binding (1-based) returns *this so calls chain; a failed bind shows in step().
    Stmt& bind(int i, std::int64_t v);
    Stmt& bind_blob(int i, std::string_view bytes);
    Stmt& bind_text(int i, std::string_view utf8);
    // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Resets so the statement can run again (bindings are kept until rebound).
    void reset();
    std::int64_t int64(int col) const { return sqlite3_column_int64(s_, col); }
    std::string_view blob(int col) const;
    std::string_view text(int col) const;
    bool is_null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

  private:
    sqlite3_stmt* s_ = nullptr;
    int rc_ = SQLITE_OK;
    int bind_rc_ = SQLITE_OK;
};

// How long a statement waits for another program's lock before it fails with 92.
constexpr int kBusyWaitMs = 2000;

class Db {
  public:
    Db() = default;
    ~Db() { close(); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens an existing file (never creates it) through a `file:` URI; `create` makes a new one.
    int open(const std::string& path, bool read_only, bool create = false);
    // A private temporary database of this connection alone, removed when it closes.
    int open_private();
    void close();
    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    // Runs statements without results; returns the SQLite code.
    int exec(const std::string& sql);

  private:
    sqlite3* db_ = nullptr;
};

// A `file:` URI for a path, with `mode` (ro, rw, rwc); reserved characters escaped.
std::string file_uri(const std::string& path, std::string_view mode);
// An SQL string literal / identifier.
std::string sql_quote(std::string_view s);
std::string sql_ident(std::string_view s);

// Sets the rollback journal (DELETE) and synchronous=FULL on schema `schema` and verifies that
// both took effect (a file left in WAL mode, for instance, is refused).
Status set_durable(sqlite3* db, const std::string& schema);

}  // namespace rt::isam
