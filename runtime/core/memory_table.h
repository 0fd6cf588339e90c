// Memory tables: the small in-memory ordered tables that hold a list's page (its page table).
//
// A table is bound to one entry buffer, as the record files are bound to their record buffers:
// append() and insert() copy the buffer into the table, read(n) copies entry n into it and makes
// that entry current, remove_current() deletes the current entry. Entries count from 1.
// Reading an entry outside 1..count() fails, leaves the buffer unchanged and no entry current, so
// a following remove_current() deletes nothing; the page routines rely on that to drop "entry
// count - PAGE_ROWS" only once the table has grown past a page.
#pragma once

#include <cstddef>
#include <deque>

namespace rt {

template <class Entry>
class MemoryTable {
  public:
    // `buffer` must outlive the table.
    explicit MemoryTable(Entry& buffer) : buffer_(buffer) {}
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;

    // Removes every entry; none is current afterwards.
    void empty() {
        entries_.clear();
        current_ = 0;
    }
    std::size_t count() const { return entries_.size(); }

    // Adds a copy of the buffer after the last entry; none is current afterwards.
    void append() {
        entries_.push_back(buffer_);
        current_ = 0;
    }
    // Adds a copy of the buffer so that it becomes entry `n` (1..count()+1; other values put it
    // at the nearer end); none is current afterwards.
    void insert(std::size_t n) {
        if (n < 1) n = 1;
        if (n > entries_.size() + 1) n = entries_.size() + 1;
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(n - 1), buffer_);
        current_ = 0;
    }
    // Copies entry `n` into the buffer and makes it current. False (buffer unchanged, no current
    // entry) when n lies outside 1..count(); `n` is signed so callers may pass count - PAGE_ROWS.
    bool read(long n) {
        if (n < 1 || static_cast<std::size_t>(n) > entries_.size()) {
            current_ = 0;
            return false;
        }
        current_ = static_cast<std::size_t>(n);
        buffer_ = entries_[current_ - 1];
        return true;
    }
    // Deletes the current entry, if there is one; none is current afterwards.
    void remove_current() {
        if (current_ == 0) return;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(current_ - 1));
        current_ = 0;
    }
    // Entry `n` without touching the buffer or the current entry (1..count()).
    const Entry& at(std::size_t n) const { return entries_.at(n - 1); }

  private:
    Entry& buffer_;
    std::deque<Entry> entries_;
    std::size_t current_ = 0;  // 0 = no current entry
};

}  // namespace rt
