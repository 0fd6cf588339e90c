// Advisory locks of a data folder, and unique names for files built aside.
//
// Contract (for the program, the data tool and everything that rebuilds or installs files):
//
// Two lock files live in the folder beside the data files. They are created on first use, hold
// no data and are never removed (a lock file removed while held would let a second holder in).
//   GUIARADIO.RUN  the in-use lock. Every IndexedFile holds it shared from open() to close(), so
//                  a running program holds it for its whole run. The data tool's replacing and
//                  rebuilding commands try it exclusive without waiting and refuse when it is
//                  held (unless forced); they hold it only for that test, not for their work.
//   GUIARADIO.LCK  the change lock. Held exclusive around every rebuild of key files and every
//                  install of new files, from the first temporary written to the last rename.
//                  IndexedFile holds it shared while it opens or reopens files and while it
//                  writes, so it never opens a half-done change and never writes into a file
//                  being replaced.
// Nobody waits for the in-use lock: it is only ever tried, and tried while the change lock is
// held (the tool exclusive, IndexedFile::open shared), so between the two no program can start
// unseen and no wait can close a circle. A holder of the change lock exclusive may remove every
// temporary it finds in the folder: no one else is building one.
//
// Both are flock() locks on files SQLite never opens; SQLite's own locks are fcntl() locks on the
// database files, so the two never meet, and opening or closing a lock file never drops one of
// SQLite's locks. flock() locks belong to an open file description: two FolderLock objects
// conflict even inside one process, so code that holds the change lock must not call something
// that takes it again (IndexedFile::open, IndexedFile::build_keys). The whole-file functions of
// bulk.h take no lock; their callers do. A process that dies loses its locks at once.
//
// A folder its user cannot write is locked by nobody for that user: where the lock file does not
// exist, cannot be read or is not a plain file, locking succeeds there without holding anything
// (held() is false), since no one without write permission can rebuild or replace files in it
// either.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/storage/status.h"

namespace rt {

enum class FolderLockKind {
    InUse,   // GUIARADIO.RUN
    Change,  // GUIARADIO.LCK
};
enum class LockMode { Shared, Exclusive };

// The lock file of `kind` in `dir` (the current folder when `dir` is empty).
std::filesystem::path folder_lock_path(const std::filesystem::path& dir, FolderLockKind kind);
// Whether `file_name` (no directory) is one of the lock files.
bool is_folder_lock_file(std::string_view file_name);

class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(FolderLock&& o) noexcept;
    FolderLock& operator=(FolderLock&& o) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock without waiting. Errors: 92 "FILE IN USE" when another holder has it in a
    // conflicting mode; 95 "NOT A FILE" when a symbolic link, a folder or anything but a plain
    // file is in the lock file's place; 5 "ACCESS DENIED" when the lock file cannot be read, 90
    // "DISK ERROR" when it cannot be made or opened otherwise (the detail names the file, says
    // what is wrong and what mends it). A lock held already by this object is released first.
    Status try_lock(const std::filesystem::path& dir, FolderLockKind kind, LockMode mode);
    // Takes the lock, waiting as long as another holder keeps it. When the lock is busy,
    // `on_wait` (if given) is called once before the wait begins, e.g. to say what is awaited.
    Status lock(const std::filesystem::path& dir, FolderLockKind kind, LockMode mode,
                const std::function<void()>& on_wait = {});
    void release();
    // Whether a lock is held (false after a failure, and in a folder nobody can lock).
    bool held() const { return fd_ >= 0; }

  private:
    Status take(const std::filesystem::path& dir, FolderLockKind kind, LockMode mode, bool wait,
                const std::function<void()>* on_wait);
    int fd_ = -1;
};

// A fresh name beside `target` for a file built aside and renamed over `target` when complete:
// "<target>.<process id>-<random>.tmp". Two calls, in one process or in two, never give the
// same name, so two builders never write into one file.
std::filesystem::path temp_path_for(const std::filesystem::path& target);
// Whether `file_name` (a name in the folder, no directory) is one that temp_path_for() makes;
// with `target_name` not empty, one made for that target ("GRADIO.K01").
bool is_temp_name(std::string_view file_name, std::string_view target_name = {});

}  // namespace rt
