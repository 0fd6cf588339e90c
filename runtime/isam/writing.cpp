// The transaction around each write: the checks before it, the change lock for its length, the
// commit or the rollback.
//
// Every write is one transaction over the data file and the members it changes, whose body is
// the RecordWriter's: begun deferred, its first statement takes the data file's write lock
// (RecordWriter::start), and a member is locked for writing only when the write changes it, so
// the commit syncs only the files that changed (one file alone needs no super-journal). It holds
// the folder's change lock shared from the check that the files are still those in the folder to
// the commit, so no rebuild or install of another program can replace a file under it.
#include "runtime/isam/file_impl.h"

namespace rt {

// `guard` receives the change lock, shared, for the write's length. `needs_current`: the write
// acts on the record last read, which a replaced data file no longer holds.
bool IndexedFile::Impl::begin(FolderLock& guard, bool needs_current) {
    if (!ready()) return false;
    if (read_only) return fail(err::kAccessDenied, Impl::kReadOnlyDetail), false;
    // A read of this program on the same files would keep the write from its commit.
    isam::held_reads::end_all();
    read_end();
    if (!follow_replacements(true, needs_current) || !ready()) return false;
    Status s = guard.try_lock(dir, FolderLockKind::Change, LockMode::Shared);
    if (s.number == err::kFileLocked)
        return fail(err::kFileLocked, "another program is rebuilding or replacing the files"),
               false;
    if (!s.ok()) return set(s), false;
    if (opened.moved(true, 0))  // replaced just now: the next write opens the new files
        return fail(err::kFileLocked, "another program replaced the files just now"), false;
    cursor.forget();  // the write may add or remove entries beyond the cursor
    const int rc = db.exec("BEGIN");
    if (rc != SQLITE_OK) return fail_sqlite(rc), false;
    if (!took(writer.start(db.get()))) return rollback(), false;
    return true;
}

void IndexedFile::Impl::rollback() {
    if (sqlite3_get_autocommit(db.get()) == 0) db.exec("ROLLBACK");
}

bool IndexedFile::Impl::commit() {
    const int rc = db.exec("COMMIT");
    if (rc != SQLITE_OK) {
        fail_sqlite(rc);
        rollback();
        return false;
    }
    ok();
    return true;
}

void IndexedFile::Impl::add() {
    FolderLock guard;
    if (!begin(guard, false)) return;
    std::int32_t pos = 0;
    if (!took(writer.add(db.get(), buf, pos)) || !commit()) return rollback();
    current = pos;
}

void IndexedFile::Impl::rewrite() {
    if (!ready()) return;
    if (current == 0) return fail(err::kNoCurrentRecord);
    FolderLock guard;
    if (!begin(guard, true)) return;
    std::vector<unsigned char> old(layout.record_size);
    if (!read_record(current, old.data()) ||
        !took(writer.rewrite(db.get(), current, old.data(), buf)) || !commit())
        rollback();
}

void IndexedFile::Impl::remove() {
    if (!ready()) return;
    if (current == 0) return fail(err::kNoCurrentRecord);
    FolderLock guard;
    if (!begin(guard, true)) return;
    std::vector<unsigned char> old(layout.record_size);
    if (!read_record(current, old.data()) || !took(writer.remove(db.get(), current, old.data())) ||
        !commit())
        return rollback();
    current = 0;
}

}  // namespace rt
