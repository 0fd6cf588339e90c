// The two sides of a merge, each giving its operators in call-sign order (the order of the key
// GRA:KEY_SENAL, case and blanks as that key compares them): a guide's folder, read in that
// order by rt::KeyOrderReader, or a list, sorted by SQLite's sorter as it is read; each in
// bounded memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/bulk/key_order.h"
#include "runtime/bulk/pulled_sort.h"
#include "runtime/storage/layout.h"
#include "runtime/storage/status.h"

namespace upd {

struct Entry {
    std::string key;     // the call sign's key bytes
    std::int64_t line;   // its line in a list; 0 in a guide
    std::string record;  // the record image
};

class Side {
  public:
    virtual ~Side() = default;
    // The next operator in call-sign order: 1; 0 at the end; -1 on a failure (`status` set).
    virtual int next(Entry& e, rt::Status& status) = 0;
    // After the end: the records that have no call sign (not in call-sign order), one a call,
    // the same way.
    virtual int next_without_key(Entry&, rt::Status&) { return 0; }
    // Which fields this side carries.
    const std::vector<bool>& carried() const { return carried_; }

  protected:
    std::vector<bool> carried_;
};

// The guide of a folder: every field carried.
class GuideSide final : public Side {
  public:
    // Opens the guide of `layout` in `dir` in the order of its call-sign key (a sort it needs
    // goes on meanwhile); the records without a call sign (which that key leaves out) are set
    // aside first, so that they are not lost.
    rt::Status open(const rt::FileLayout& layout, const std::filesystem::path& dir, int key);
    int next(Entry& e, rt::Status& status) override;
    int next_without_key(Entry& e, rt::Status& status) override;
    std::int64_t without_key() const { return unkeyed_.size(); }

  private:
    const rt::FileLayout* layout_ = nullptr;
    int key_ = 0;
    rt::KeyOrderReader reader_;
    rt::ScratchSort unkeyed_;
};

// A list read row by row, sorted by call sign then line. A call sign the list holds twice is
// given once (its first row), each later row going to the duplicate report.
class ListSide final : public Side {
  public:
    using DuplicateReport =
        std::function<void(std::int64_t line, std::int64_t first_line, const std::string& record)>;
    // `rows` makes the list's rows (call sign key bytes, line, record image), read by sort().
    ListSide(std::vector<bool> carried, DuplicateReport on_duplicate, rt::PulledSort::Source rows);
    // Reads every row and sorts them; `rows` is not called after it.
    rt::Status sort() { return sorted_.sort(); }
    int next(Entry& e, rt::Status& status) override;

  private:
    rt::PulledSort sorted_;
    DuplicateReport on_duplicate_;
    Entry held_;
    bool holding_ = false;
};

}  // namespace upd
