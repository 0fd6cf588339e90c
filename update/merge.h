// The merge of a guide (or a list) with a newer list, in one pass over both in call-sign order.
//
// For an operator on both sides, the fields the newer side carries replace the older side's and
// the rest are kept. An operator only on the newer side is added, the fields it does not carry
// blank. One only on the older side is no longer listed: kept, or with `delete_missing`
// deleted. A licence number that left under one call sign and came under another (once on each
// side among those that left and came) is a change of call sign: the operator moves with all his
// fields. The records without a call sign of a guide are kept as they are.
#pragma once

#include <functional>
#include <string>

#include "runtime/bulk/key_order.h"
#include "runtime/storage/layout.h"
#include "update/report.h"
#include "update/sides.h"

namespace upd {

// The text of field `field` of a record as the report shows it.
using FieldText = std::function<std::string(std::size_t field, const char* record)>;

struct MergeFields {
    int call_sign = 0;  // the call sign's field (index into the layout's fields)
    int key = 0;        // the call sign's key (1-based)
    int licence = 0;    // the licence number's field, a whole number
};

class Merge {
  public:
    Merge(const rt::FileLayout& layout, MergeFields fields, Side& older, Side& newer,
          bool delete_missing, FieldText text, Report& report);
    Merge(const Merge&) = delete;
    Merge& operator=(const Merge&) = delete;

    // The next record of the merged guide (layout.record_size bytes): true; false at the end or
    // on a failure (status()).
    bool next(char* record);
    const rt::Status& status() const { return status_; }
    // The records without a call sign kept as they were.
    std::int64_t kept_without_call_sign() const { return without_key_; }

  private:
    enum class Phase { Walk, Moves, WithoutKey, Done };
    // The second pass goes through one licence number at a time: those that left with it, those
    // that came with it, then what they are.
    enum class Stage { Start, Left, Came, ResolveLeft, ResolveCame };
    bool walk(char* record);
    bool moves(char* record);
    bool fail(const rt::Status& s);
    // Copies the fields the newer side carries from `newer` over `result`; reports each that
    // changes (the call sign's field aside, when `skip` names it) as a line of kind `kind`, under
    // the newer side's call sign. True when any changed.
    bool apply(const std::string& key, Kind kind, const char* newer, char* result, int skip = -1);
    std::string licence_key(const char* record) const;
    bool read_older(), read_newer();
    void line(const std::string& key, Kind kind, const char* record, std::string field = {},
              std::string old_value = {}, std::string new_value = {});
    void line_of(const std::string& key, Kind kind, std::string call, std::string field,
                 std::string old_value, std::string new_value);

    const rt::FileLayout& layout_;
    MergeFields fields_;
    Side& older_;
    Side& newer_;
    bool delete_missing_;
    FieldText text_;
    Report& report_;
    rt::Status status_;
    Phase phase_ = Phase::Walk;
    Entry a_, b_;
    int have_a_ = -2, have_b_ = -2;  // -2 not read yet; then as Side::next answers
    // Those that left and those that came, by licence number, for the second pass.
    rt::ScratchSort left_, came_;
    Entry l_, c_, held_l_, held_c_;
    int have_l_ = -2, have_c_ = -2;
    Stage stage_ = Stage::Start;
    std::string group_, zero_licence_;
    int left_count_ = 0, came_count_ = 0;
    std::int64_t seq_ = 0;
    bool gone(const Entry& e, char* record);
    bool came(const Entry& e, char* record);
    std::int64_t without_key_ = 0;
};

}  // namespace upd
