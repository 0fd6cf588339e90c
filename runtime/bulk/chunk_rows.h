// The rows of one chunk of a key-file scan: (entry, record fields) rows of a join statement kept
// as record images until the caller takes them, and the statement text they come from. Shared
// by the ordered scan and its parallel form. Internal to the storage rooms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/storage/layout.h"
#include "runtime/storage/sqlite_db.h"

namespace rt::isam {

// "SELECT e.k, r.pos, <fields> FROM <entries> e LEFT JOIN main.records r ON r.pos = e.pos WHERE "
// (LEFT JOIN, so that an entry without its record is seen, as a position of 0, not skipped).
std::string entry_join_sql(const FileLayout& layout, const std::vector<int>& fields,
                           const std::string& entries);

class ChunkRows {
  public:
    // Rows of `fields` (indices into the layout's fields; both outlive the rows), room made for
    // `rows` of them (more are taken as they come).
    ChunkRows(const FileLayout& layout, const std::vector<int>& fields, std::size_t rows);

    void clear() { count_ = head_ = 0; }
    // The fields from `st`'s columns from 2 on (entry_join_sql's), at position `pos`.
    void add(const Stmt& st, std::int32_t pos);
    std::size_t size() const { return count_; }
    bool taken() const { return head_ == count_; }
    std::int32_t last_pos() const { return pos_[count_ - 1]; }
    // The next row's fields into `record` (the others are left as they are), its position.
    void take(unsigned char* record, std::int32_t& pos);

  private:
    const FileLayout* layout_;
    const std::vector<int>* fields_;
    std::vector<unsigned char> rows_;  // record images, only the scan's fields filled
    std::vector<std::int32_t> pos_;
    std::size_t count_ = 0, head_ = 0;
    std::string scratch_;
};

}  // namespace rt::isam
