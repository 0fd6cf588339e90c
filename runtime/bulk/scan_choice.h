// Which way a batch scan of a key range reads the quicker. Internal to the storage rooms.
//
// Following the key file (ordered_scan.h) reads each record by its position: where the records
// are stored in key order that reads the data file in sequence and is the quickest way, but
// where they are not, nearly every record costs a read of its own page, and its time grows with
// the records in the range. Reading in file order and sorting (sorted_scan.h) reads the whole
// data file whatever the range holds, and sorts only the range. On the demo guide of 10^6
// operators (records in random order) a zone of 2.8% of the records took 0.06 s by the key file
// and 0.38 s by the sort, the whole guide 2.7 s and 1.7 s: the two meet near a quarter. On the
// same guide stored in key order the whole guide took 0.7 s by the key file and 1.5 s by the
// sort.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>

#include "runtime/storage/layout.h"

namespace rt::isam {

// How a batch scan reads: by the sort, by the key file with the larger page cache for its
// length, by the key file with the data file's cache as it is, or so by a few connections at
// once (parallel_scan.h).
enum class ScanWay { Sort, KeyFileCached, KeyFile, KeyFileParallel };

// The quicker way to read the entries of key `key` in `entries` (its key file's table) whose key
// bytes are >= `from` and begin with `from`'s first `same` bytes. The sort when they are the
// whole key or at least a quarter of the data file's records (counted no further) and the
// records are not stored in key order (see stored_in_key_order()). Else the key file, with the
// larger cache for the whole key, or for a range of a twentieth of the records or more where the
// cache holds a twentieth of the data file or more: only then do a range's pages come back while
// they are in it (a zone of 10% at 10^6, in the generator's order: 0.17 s with it, 0.20 s
// without; the same at 10^7: 0.89 s with it, 0.80 s without; a zone of 2.8% of the demo guide
// at 10^6: 0.086 s with it, 0.075 s without). Without it, a range of ParallelScan::kFrom entries
// or more is read by a few connections at once where the machine has more than one processor
// (KeyFileParallel). KeyFile when this cannot be found out: the key file's scan then reads them,
// or reports the failure.
ScanWay quicker_scan(sqlite3* db, const FileLayout& layout, int key, const std::string& entries,
                     const std::string& from, std::size_t same);

// The first key bytes past the keys that begin with `from`'s first `same` bytes; empty when there
// are none (every byte 0xFF, or `same` 0: the range goes to the end).
std::string range_end(const std::string& from, std::size_t same);

// Whether most records are followed in key order by a record stored close after them: looked at
// for the next few entries after records spread evenly over the data file.
bool stored_in_key_order(sqlite3* db, const FileLayout& layout, int key, const std::string& entries,
                         std::int64_t last_pos);

}  // namespace rt::isam
