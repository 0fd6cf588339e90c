// Rows the caller makes one at a time, put in order by SQLite's sorter as they are made: the
// rows of a virtual table come straight from the caller's source, and one SELECT ... ORDER BY
// reads them, so the sorter's runs hold the only copy (no table is written and read back).
//
// The order is (key bytes, number): k is a BLOB, compared byte by byte as unsigned bytes, and
// equal keys come in the order of their numbers. The first step of the statement reads every row
// of the source, so sort() takes them all and the source is not called after it returns.
//
// Memory: a private temporary database of a connection of its own with a small page cache,
// which the sorter takes as the size of each run before it spills it, sorted, to a temporary
// file (in SQLite's temporary folder); the runs are merged a page at a time. The same bound
// however many rows the source makes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/storage/status.h"

namespace rt {

class PulledSort {
  public:
    // Makes the next row: 1; 0 at the end; -1 on a failure (`status` set), which ends the sort
    // with that status.
    using Source = std::function<int(std::string& key, std::int64_t& number, std::string& bytes,
                                     Status& status)>;

    explicit PulledSort(Source source);
    ~PulledSort();
    PulledSort(const PulledSort&) = delete;
    PulledSort& operator=(const PulledSort&) = delete;

    // Reads every row of the source and sorts them; the source is let go of afterwards.
    Status sort();
    // The next row in order: 1; 0 at the end; -1 on a failure (`status` set).
    int next(std::string& key, std::int64_t& number, std::string& bytes, Status& status);
    // The rows the source made.
    std::int64_t size() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
