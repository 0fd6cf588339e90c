// Opening, closing and reopening an indexed file's set, and rebuilding its members.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/bulk/key_build.h"
#include "runtime/fileset/file_set.h"
#include "runtime/fileset/install.h"
#include "runtime/isam/file_impl.h"
#include "runtime/storage/member_file.h"
#include "runtime/textindex/index_file.h"

namespace rt {

namespace {

bool path_exists(const std::filesystem::path& p, int& err_no) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) return true;
    err_no = errno;
    return false;
}

}  // namespace

void IndexedFile::Impl::finalize_statements() {
    scan.reset();
    for (isam::CacheSize& c : key_caches) c.forget();  // the schemas go with the statements
    key_caches.clear();
    seeks.clear();
    writer.finalize();
    sel = isam::Stmt();
    begin_st = isam::Stmt();
    commit_st = isam::Stmt();
    version_st = isam::Stmt();
    seen_version = -1;
}

// Closes the files; the in-use lock stays (see close()).
void IndexedFile::Impl::close_files() {
    opened.clear();
    cursor.forget();
    read_end();
    isam::held_reads::drop(this);
    finalize_statements();
    db.close();
    attached.clear();
    keys_ok = false;
    read_only = false;
    cursor.reset();
    current = 0;
}

void IndexedFile::Impl::close() {
    close_files();
    in_use.release();
}

void IndexedFile::Impl::detach_all() {
    read_end();
    finalize_statements();
    for (int k = 1; k <= static_cast<int>(attached.size()); ++k) {
        if (attached[k - 1]) db.exec("DETACH " + isam::member_schema(k));
    }
    attached.assign(nmembers(), false);
}

// Attaches every member file (the key files, then the search index), then inspects them all
// and reads the data file's counter in one read transaction, so that a write of another
// program between the reads cannot make the keys look stale. Sets keys_ok or the worst
// problem (38 over 46).
void IndexedFile::Impl::attach_keys() {
    detach_all();
    seeks.resize(nkeys());
    int worst = 0;
    std::string detail;
    auto note = [&](int number, const std::filesystem::path& p, const std::string& why) {
        if (number == err::kInvalidKeyFile && worst != err::kInvalidKeyFile) {
            worst = number;
            detail = p.filename().string() + ": " + why;
        } else if (number == err::kRebuildKeys && worst == 0) {
            worst = number;
            detail = p.filename().string() + ": " + why;
        }
    };
    const std::vector<std::filesystem::path> members = member_file_paths(layout, dir);
    for (int k = 1; k <= nmembers(); ++k) {
        const std::filesystem::path& p = members[k - 1];
        int e = 0;
        if (!path_exists(p, e)) {
            note(err::kRebuildKeys, p, "missing");
            continue;
        }
        Status s = isam::attach_key_file(db.get(), p, isam::member_schema(k), read_only);
        if (s.ok()) {
            attached[k - 1] = true;
        } else if (s.number == err::kIoError || s.number == err::kInvalidDataFile ||
                   s.number == err::kDamagedFile) {
            note(err::kInvalidKeyFile, p, s.detail);
        } else {
            set(s);  // locked, unreadable folder and the like: not the key file's fault
            return;
        }
    }
    const int rc = db.exec("BEGIN");
    if (rc != SQLITE_OK) return fail_sqlite(rc);
    Status s = isam::read_data_meta(db.get(), layout, meta);
    for (int k = 1; s.ok() && k <= nmembers(); ++k) {
        if (!attached[k - 1]) continue;
        std::string why;
        const std::string schema = isam::member_schema(k);
        const isam::KeyFileState state =
            k > nkeys() ? isam::inspect_search_file(db.get(), schema, layout, meta, why)
                        : isam::inspect_key_file(db.get(), schema, layout, k, meta, why);
        if (state == isam::KeyFileState::Invalid)
            note(err::kInvalidKeyFile, members[k - 1], why);
        else if (state == isam::KeyFileState::Stale)
            note(err::kRebuildKeys, members[k - 1], why);
    }
    read_end();
    if (!s.ok()) return set(s);
    keys_ok = worst == 0;
    if (worst != 0)
        fail(worst, detail);
    else
        ok();
}

// Opens the data file (nothing is open before).
bool IndexedFile::Impl::open_data() {
    attached.assign(nmembers(), false);
    std::filesystem::path p = data_file_path(layout, dir);
    int e = 0;
    if (!path_exists(p, e)) {
        fail(e == ENOENT || e == ENOTDIR ? err::kFileNotFound : err::kIoError,
             p.string() + ": " + std::strerror(e));
        return false;
    }
    std::filesystem::path folder = dir.empty() ? std::filesystem::path(".") : dir;
    read_only = ::access(p.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK) != 0;
    Status s = isam::open_data_file(db, layout, p, read_only, meta, short_wait);
    if (s.ok()) return ok(), true;
    set(s);
    return false;
}

// Opens the data and key files; the caller holds the change lock. On failure (other than stale
// keys) nothing stays open.
//
// Attaching reads each key file while SQLite may hold the data file: a writer of another program
// committing at that moment waits for this one on one file while this one waits for it on
// another. Opening therefore waits only briefly and, when it meets a lock, lets go of everything
// and starts again, so the writer goes first; the usual wait holds again once the files are open.
void IndexedFile::Impl::open_files() {
    constexpr int kShortWaitMs = 50;
    constexpr int kAttempts = 100;  // some 5 seconds of writes by others
    for (int attempt = 1;; ++attempt) {
        short_wait = kShortWaitMs;
        const bool opened_data = open_data();
        short_wait = 0;
        if (!opened_data && (status.number != err::kFileLocked || attempt == kAttempts)) return;
        if (!opened_data) continue;
        sqlite3_busy_timeout(db.get(), kShortWaitMs);
        attach_keys();
        if (db) sqlite3_busy_timeout(db.get(), isam::kBusyWaitMs);
        if (status.number == 0 || status.number == err::kRebuildKeys) return note_files();
        Status s = status;
        close_files();
        set(s);
        if (s.number != err::kFileLocked || attempt == kAttempts) return;
    }
}

// Notices files that another program replaced since they were opened (a rebuild, an import, a
// copy moved into place) and opens the files afresh, rebuilding the keys only if they are stale;
// the cursor stays where it was. While another program is still changing the files, reads go on
// in the files opened before. False, with the status saying what happened, when the operation
// must not go on: a write while the files are being changed, or a change of the record read
// before when the data file itself was replaced.
bool IndexedFile::Impl::follow_replacements(bool writing, bool needs_current) {
    if (!opened.moved(writing, cursor.key)) return true;
    FolderLock change;
    Status s = change.try_lock(dir, FolderLockKind::Change, LockMode::Shared);
    if (s.number == err::kFileLocked) {
        if (!writing) return true;
        return fail(err::kFileLocked, "another program is rebuilding or replacing the files"),
               false;
    }
    if (!s.ok()) return set(s), false;
    const bool data_moved = opened.data_moved();
    if (data_moved && opened.data_gone()) {
        if (!writing) return true;  // gone from the folder: go on reading what is open
        return fail(err::kFileReplaced, layout.dos_name + " is no longer in the folder"), false;
    }
    const isam::KeyCursor saved = cursor;
    const std::int32_t saved_current = current;
    close_files();
    open_files();
    if (status.number == err::kRebuildKeys) {
        change.release();  // build_keys() takes it exclusive
        build_keys();
    }
    if (!db || status.number != 0) return false;  // the new files' problem, in the status
    cursor.set(saved.key, saved.at, saved.kbytes, saved.kpos);
    cursor.stepped_back = saved.stepped_back;
    current = data_moved ? 0 : saved_current;
    if (data_moved && needs_current)
        return fail(err::kFileReplaced, layout.dos_name +
                                            " was replaced by another program; the record read "
                                            "before is not in the new file"),
               false;
    return true;
}

// Takes the in-use lock unless it is held already.
bool IndexedFile::Impl::hold_in_use() {
    if (!holds_in_use || in_use.held()) return true;
    Status s = in_use.try_lock(dir, FolderLockKind::InUse, LockMode::Shared);
    if (!s.ok()) set(s);
    return s.ok();
}

void IndexedFile::Impl::open() {
    close();
    FolderLock change;
    Status s;
    // Another program rebuilding or installing files: wait for it, saying so, before looking for
    // an install or rebuild cut short (whose leftovers its work resembles).
    if (std::filesystem::exists(folder_lock_path(dir, FolderLockKind::Change))) {
        s = change.lock(dir, FolderLockKind::Change, LockMode::Shared, wait_notice);
        if (!s.ok()) return set(s);
        change.release();
    }
    // An install or rebuild cut short is finished or undone before anything is opened, so that
    // no half-installed set is ever read.
    const FileLayout* const own[] = {&layout};
    Status recovered = recover_folder(dir, own);
    if (!recovered.ok()) return set(recovered);
    // A missing data file is reported before the lock files are made: nothing is created.
    std::filesystem::path p = data_file_path(layout, dir);
    int e = 0;
    if (!path_exists(p, e))
        return fail(e == ENOENT || e == ENOTDIR ? err::kFileNotFound : err::kIoError,
                    p.string() + ": " + std::strerror(e));
    // The change lock, shared: no rebuild or install of another program is under way while the
    // files are opened, so no half-done change is ever opened.
    s = change.lock(dir, FolderLockKind::Change, LockMode::Shared, wait_notice);
    if (!s.ok()) return set(s);
    if (!hold_in_use()) return;
    open_files();
    if (!db) in_use.release();
}

void IndexedFile::Impl::build_keys() {
    bool waited = false;
    FolderLock change;
    Status s = change.lock(dir, FolderLockKind::Change, LockMode::Exclusive, [&] {
        waited = true;
        if (wait_notice) wait_notice();
    });
    if (!s.ok()) return set(s);
    if (!hold_in_use()) return;
    if (waited || !db) {
        // Another program may have rebuilt the keys while this one waited: open the files as
        // they are now, and build nothing when their keys are sound.
        close_files();
        if (!open_data()) return in_use.release();
        if (waited) {
            attach_keys();
            if (keys_ok) return;
        }
    }
    if (read_only) return fail(err::kAccessDenied, Impl::kReadOnlyDetail);
    detach_all();
    keys_ok = false;
    cursor.forget();
    s = isam::build_key_files(db.get(), layout, dir, "");
    if (s.ok()) {
        // Counter and identity as the files were built from.
        s = isam::read_data_meta(db.get(), layout, meta);
    }
    Status built = s;
    attach_keys();
    if (!built.ok()) set(built);
    cursor.at = isam::At::None;
}

}  // namespace rt
