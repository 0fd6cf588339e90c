// The sorted scan of listings: one key's records in key order, read from the data file in file
// order and put in key order by SQLite's sorter.
//
// Why the order is the key's: the sorter orders the rows by (k, pos), where k is the key bytes
// that key_bytes() makes of the record, the very bytes of the record's entry in the key file
// (a-z made capitals and nothing else, so an accented capital keeps its own byte; texts padded
// with their blanks; numbers big-endian with the sign bit flipped). k is a BLOB, which SQLite
// compares byte by byte as unsigned bytes, as the key file's (k, pos) primary key compares its
// entries; equal key bytes then come in position order, as the key file holds them. The records
// whose components are all blank, which have no entry in the key, are left out. So the rows come
// exactly as the entries of the key file would, without reading it.
//
// Why it is quicker where the records are not in key order: following the key file reads each
// record by its position, nearly every one on another page of the data file (one read call
// each); in file order each page is read once, in sequence, and the sorter writes its runs and
// reads them back in sequence too.
//
// Locks: the data file is read in chunks (record_feed.h), each with a read transaction of its
// own, and the sort runs in a private temporary database of a connection of its own, which no
// other connection can see: no lock on the guide is held between two chunks, nor while the
// caller prints or waits. All the records in range are read by the first next(); a change made
// after it is not seen by the scan.
//
// Memory: the sorter and each of its helper threads keep a run of a few megabytes before they
// spill it, sorted, to a temporary file in the temporary folder (SQLITE_TMPDIR, else TMPDIR, else
// /var/tmp, /usr/tmp or /tmp), and the runs are merged reading each a page at a time: the same
// bound at any size of guide.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/bulk/record_feed.h"
#include "runtime/bulk/record_scan.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"
#include "runtime/storage/status.h"

namespace rt::isam {

// Opens `db` as a private database set up for SQLite's sorter, as every sort of the storage
// rooms uses it: the page cache of its main file is the memory of each sorted run (4 MB kept the
// listing of 10^6 records as quick as 8 MB did, with more of them sorted at once), the runs go to
// files in the temporary folder, never to memory, and helper threads sort and merge runs while
// the rows are still being made (three sorted the records of 10^6 in 0.7 times the time of none,
// more saved little; none on a single core). An SQLite result code.
int open_sorter(Db& db);

class SortedScan final : public RecordScan {
  public:
    // The records of key `key` of the data file on `db` (its main schema) in key order, with
    // `fields` (indices into the layout's fields): those whose key bytes are >= `from` (empty:
    // all) and begin with `from`'s first `same` bytes.
    SortedScan(sqlite3* db, const FileLayout& layout, int key, std::vector<int> fields,
               std::string from, std::size_t same);
    SortedScan(const SortedScan&) = delete;
    SortedScan& operator=(const SortedScan&) = delete;

    int next(unsigned char* record, std::int32_t& pos, Status& status) override;
    // Makes a next() running on another thread end soon, with a failure (safe from any thread
    // while the scan lives; no effect on a next() that starts afterwards).
    void interrupt();

  private:
    const FileLayout& layout_;
    std::vector<int> fields_;
    RecordFeed feed_;  // outlives the sorter's connection, which reads it
    Db sorter_;
    Stmt sorted_;
    Status setup_;  // why the sort cannot run, when it cannot
    bool done_ = false;
    std::string scratch_;
};

}  // namespace rt::isam
