// The report of an update or a comparison: how many operators of each kind, then one line per
// operator and changed field with the old and the new value, in call-sign order. The lines are
// kept aside in bounded memory until the counts are known.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/bulk/key_order.h"
#include "runtime/storage/status.h"

namespace upd {

enum class Kind { Added, Changed, NoLongerListed, Deleted, CallSignChanged, Unchanged };
constexpr std::size_t kKinds = 6;

// "added", "changed", "no longer listed", "deleted", "call sign changed", "unchanged".
std::string_view kind_name(Kind k);

struct ReportLine {
    Kind kind = Kind::Unchanged;
    std::string call_sign;  // the operator's (the new one for a changed call sign)
    std::string field;      // empty on an operator's own line
    std::string old_value, new_value;
};

class Report {
  public:
    void count(Kind k) { ++counts_[static_cast<std::size_t>(k)]; }
    std::int64_t count_of(Kind k) const { return counts_[static_cast<std::size_t>(k)]; }
    // Keeps a line, to be given in the order of `key` (the call sign's key bytes) and then of
    // adding.
    rt::Status add(std::string_view key, const ReportLine& line);

    // Ends the adding; then next() gives the lines in order: 1; 0 at the end; -1 on a failure.
    rt::Status sort() { return lines_.sort(); }
    int next(ReportLine& line, rt::Status& status);
    // The counts in one line: "added 3, changed 5, no longer listed 2, ...".
    std::string summary() const;

  private:
    std::array<std::int64_t, kKinds> counts_{};
    rt::ScratchSort lines_;
    std::int64_t added_ = 0;
    std::string key_, bytes_;
};

}  // namespace upd
