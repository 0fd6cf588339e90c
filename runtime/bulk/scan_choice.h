// Which way a batch scan of a key range reads the quicker. Internal to the storage rooms.
//
// Following the key file (ordered_scan.h) reads each record by its position: where the records
// are not stored in key order, nearly every one costs a read of its own page, so its time grows
// with the records in the range. Reading in file order and sorting (sorted_scan.h) reads the
// whole data file whatever the range holds, and sorts only the range. On the demo guide of 10^6
// operators (records in random order) a zone of 2.8% of the records took 0.10 s by the key file
// and 0.38 s by the sort, the whole guide 2.7 s and 1.7 s: the two meet near a quarter.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace rt::isam {

// True when the sort is the quicker way to read the entries of `entries` (a key file's table)
// whose key bytes are >= `from` and begin with `from`'s first `same` bytes: the whole key, or a
// range of at least a quarter of the data file's records (counted no further). False when they
// cannot be counted: the key file's scan then reads them, or reports the failure.
bool sort_is_quicker(sqlite3* db, const std::string& entries, const std::string& from,
                     std::size_t same);

}  // namespace rt::isam
