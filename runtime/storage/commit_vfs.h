// The SQLite VFS every connection of the storage rooms opens through: the default VFS with two
// syncs of a commit left out where they make nothing more durable. Internal to the storage rooms.
//
// Durability. A write is one transaction over the data file and the members it changes, in
// rollback-journal mode (DELETE) with synchronous=FULL, never WAL: a WAL commit is atomic per
// file only, with no super-journal, so a crash could leave one file of a set new and another
// old. A commit over several files goes, in SQLite, like this: each file's journal is made
// (holding the pages as they were) while the transaction runs; at COMMIT a super-journal naming
// the journals is written and synced, and the folder with it; then, file by file, the journal
// (which now names the super-journal) is synced and the file written and synced; then the
// super-journal is deleted and the folder synced, which is the moment of the commit; then the
// journals are deleted. A crash before that moment finds journals naming an existing
// super-journal, hot, and every file is rolled back; after it, the journals name a super-journal
// that is gone and are ignored, and every file is new. One file alone needs no super-journal:
// its journal's deletion is its commit.
//
// What this VFS changes, and why it keeps that argument whole:
// - The folder is not synced again for each journal when a super-journal's sync has already
//   synced it after that journal was made (the journals of a set lie in the folder of the data
//   file, as the super-journal does). A journal that no such sync covered, as in a commit of
//   one file, still has the folder synced before its first sync returns: a journal whose name
//   could vanish in a power cut would leave a half-written file unrepairable.
// - On file systems that extend a file only after the appended data is written (ext4 in its
//   data=ordered or data=journal mode, XFS, Btrfs, tmpfs) the files say so
//   (SQLITE_IOCAP_SAFE_APPEND). SQLite then writes the journal's header once, with its record
//   count left to the file's size, and syncs the journal once instead of twice: the second sync
//   only guards against a size that grew before its data, which such a file system never shows.
//   Elsewhere (ext4 data=writeback, FAT on an SD card, network file systems) both syncs stay.
// Everything else is the default VFS's own.
#pragma once

#include <sqlite3.h>

namespace rt::isam {

// The name of the commit VFS over the present default VFS (registered on first use, never made
// the default itself), for sqlite3_open_v2.
const char* commit_vfs();

}  // namespace rt::isam
