// SQLite connections and statements, and error values for SQLite result codes.
#include "runtime/storage/sqlite_db.h"

#include <cctype>
#include <utility>

#include "runtime/storage/commit_vfs.h"

namespace rt::isam {

Status sqlite_status(int rc, sqlite3* db, std::string_view what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return {};
    std::string reason =
        db != nullptr && sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string detail = what.empty() ? reason : std::string(what) + ": " + reason;
    if (rc == SQLITE_READONLY_ROLLBACK) {
        return make_status(err::kUndoPending,
                           detail +
                               " (an interrupted write waits in the journal to be rolled "
                               "back, and the file or its folder cannot be written)");
    }
    switch (rc & 0xFF) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return make_status(err::kAccessDenied, detail);
        case SQLITE_CANTOPEN:  // looked for with stat() first, so it is there
            return make_status(err::kAccessDenied, detail);
        case SQLITE_NOTADB:
            return make_status(err::kInvalidDataFile, detail);
        case SQLITE_CORRUPT:  // a page that does not hold what SQLite wrote there
            return make_status(err::kDamagedFile, detail);
        case SQLITE_FULL:
            return make_status(err::kDiskFull, detail);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return make_status(err::kFileLocked, detail);
        case SQLITE_CONSTRAINT:
            return make_status(err::kDuplicateKey, detail);
        default:
            break;
    }
    Status s = make_status(err::kIoError, detail);
    return s;
}

Status check_openable(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
        return make_status(
            err::kNotAFile,
            path.string() + ": " +
                (std::filesystem::is_directory(st) ? "a folder" : "not a plain file") +
                " where the file should be");
    }
    // SQLite names the journal after the file and refuses names longer than its limit.
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const std::string full = std::filesystem::absolute(path, ec).string();
    constexpr std::size_t kJournalSuffix = sizeof "-journal" - 1;
    if (vfs != nullptr &&
        full.size() + kJournalSuffix >= static_cast<std::size_t>(vfs->mxPathname)) {
        return make_status(err::kPathTooLong,
                           full + ": the path has " + std::to_string(full.size()) +
                               " characters, more than SQLite takes (" +
                               std::to_string(vfs->mxPathname - 1 - kJournalSuffix) +
                               "): move the folder to a shorter path");
    }
    return {};
}

Stmt::Stmt(sqlite3* db, std::string_view sql) {
    rc_ = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &s_, nullptr);
    if (rc_ != SQLITE_OK) {
        sqlite3_finalize(s_);
        s_ = nullptr;
    }
}

Stmt::~Stmt() {
    sqlite3_finalize(s_);
}

Stmt::Stmt(Stmt&& o) noexcept
    : s_(std::exchange(o.s_, nullptr)), rc_(o.rc_), bind_rc_(o.bind_rc_) {}

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        sqlite3_finalize(s_);
        s_ = std::exchange(o.s_, nullptr);
        rc_ = o.rc_;
        bind_rc_ = o.bind_rc_;
    }
    return *this;
}

Stmt& Stmt::bind(int i, std::int64_t v) {
    int rc = sqlite3_bind_int64(s_, i, v);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

Stmt& Stmt::bind_blob(int i, std::string_view bytes) {
    int rc = sqlite3_bind_blob64(s_, i, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

Stmt& Stmt::bind_text(int i, std::string_view utf8) {
    int rc = sqlite3_bind_text64(s_, i, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) bind_rc_ = rc;
    return *this;
}

int Stmt::step() {
    if (bind_rc_ != SQLITE_OK) {
        int rc = bind_rc_;
        bind_rc_ = SQLITE_OK;
        return rc;
    }
    return sqlite3_step(s_);
}

void Stmt::reset() {
    sqlite3_reset(s_);
    bind_rc_ = SQLITE_OK;
}

std::string_view Stmt::blob(int col) const {
    const void* p = sqlite3_column_blob(s_, col);
    int n = sqlite3_column_bytes(s_, col);
    return p == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(p), n);
}

std::string_view Stmt::text(int col) const {
    const unsigned char* p = sqlite3_column_text(s_, col);
    int n = sqlite3_column_bytes(s_, col);
    return p == nullptr ? std::string_view()
                        : std::string_view(reinterpret_cast<const char*>(p), n);
}

std::string file_uri(const std::string& path, std::string_view mode) {
    std::string uri = "file:";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += "?mode=";
    uri += mode;
    return uri;
}

std::string sql_quote(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string sql_ident(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

int Db::open(const std::string& path, bool read_only, bool create) {
    close();
    const char* mode = create ? "rwc" : read_only ? "ro" : "rw";
    // A connection is used by one thread only, so SQLite's own locking of it is not needed.
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                (create      ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                 : read_only ? SQLITE_OPEN_READONLY
                             : SQLITE_OPEN_READWRITE);
    int rc = sqlite3_open_v2(file_uri(path, mode).c_str(), &db_, flags, commit_vfs());
    if (rc != SQLITE_OK) {
        close();
        return rc;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    return SQLITE_OK;
}

int Db::open_private() {
    close();
    // The empty name: a file in the temporary folder that no other connection can open. Files
    // it attaches are named by `file:` URIs, as everywhere.
    int rc = sqlite3_open_v2(
        "", &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
        nullptr);
    if (rc != SQLITE_OK) {
        close();
        return rc;
    }
    sqlite3_extended_result_codes(db_, 1);
    return SQLITE_OK;
}

void Db::close() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = nullptr;
}

int Db::exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

Status set_durable(sqlite3* db, const std::string& schema) {
    const std::string s = sql_ident(schema);
    {
        Stmt j(db, "PRAGMA " + s + ".journal_mode=DELETE");
        if (!j.ok()) return sqlite_status(j.rc(), db, schema);
        int rc = j.step();
        if (rc != SQLITE_ROW) return sqlite_status(rc, db, schema);
    }
    int rc =
        sqlite3_exec(db, ("PRAGMA " + s + ".synchronous=FULL").c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlite_status(rc, db, schema);
    // Verify: SQLite may keep another mode silently (a read-only file in WAL mode, say).
    Stmt jm(db, "PRAGMA " + s + ".journal_mode");
    Stmt sy(db, "PRAGMA " + s + ".synchronous");
    if (!jm.ok() || !sy.ok()) return sqlite_status(jm.ok() ? sy.rc() : jm.rc(), db, schema);
    if (jm.step() != SQLITE_ROW || sy.step() != SQLITE_ROW)
        return make_status(err::kIoError, schema + ": journal settings unreadable");
    std::string mode(jm.text(0));
    for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((mode != "delete" && mode != "truncate") || sy.int64(0) != 2)
        return make_status(err::kIoError, schema + ": journal mode " + mode + " synchronous " +
                                              std::to_string(sy.int64(0)) +
                                              " (need delete and full)");
    return {};
}

}  // namespace rt::isam
