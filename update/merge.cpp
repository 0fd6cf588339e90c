#include "update/merge.h"

#include <cstring>
#include <utility>

namespace upd {

Merge::Merge(const rt::FileLayout& layout, MergeFields fields, Side& older, Side& newer,
             bool delete_missing, FieldText text, Report& report)
    : layout_(layout),
      fields_(fields),
      older_(older),
      newer_(newer),
      delete_missing_(delete_missing),
      text_(std::move(text)),
      report_(report) {
    const rt::FieldDesc& f = layout_.fields[static_cast<std::size_t>(fields_.licence)];
    zero_licence_.assign(f.size, '\0');
}

bool Merge::fail(const rt::Status& s) {
    status_ = s;
    phase_ = Phase::Done;
    return false;
}

std::string Merge::licence_key(const char* record) const {
    const rt::FieldDesc& f = layout_.fields[static_cast<std::size_t>(fields_.licence)];
    return std::string(record + f.offset, f.size);
}

void Merge::line(const std::string& key, Kind kind, const char* record, std::string field,
                 std::string old_value, std::string new_value) {
    line_of(key, kind, text_(static_cast<std::size_t>(fields_.call_sign), record), std::move(field),
            std::move(old_value), std::move(new_value));
}

void Merge::line_of(const std::string& key, Kind kind, std::string call, std::string field,
                    std::string old_value, std::string new_value) {
    const ReportLine l{kind, std::move(call), std::move(field), std::move(old_value),
                       std::move(new_value)};
    const rt::Status s = report_.add(key, l);
    if (!s.ok() && status_.ok()) status_ = s;
}

bool Merge::apply(const std::string& key, Kind kind, const char* newer, char* result, int skip) {
    bool changed = false;
    const std::string before(result, layout_.record_size);
    const std::string call = text_(static_cast<std::size_t>(fields_.call_sign), newer);
    for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
        if (!newer_.carried()[i]) continue;
        const rt::FieldDesc& f = layout_.fields[i];
        if (std::memcmp(result + f.offset, newer + f.offset, f.size) == 0) continue;
        std::memcpy(result + f.offset, newer + f.offset, f.size);
        // A field the older side does not carry has no value there to have changed from.
        if (!older_.carried()[i]) continue;
        changed = true;
        if (static_cast<int>(i) != skip)
            line_of(key, kind, call, f.name, text_(i, before.data()), text_(i, result));
    }
    return changed;
}

bool Merge::read_older() {
    have_a_ = older_.next(a_, status_);
    return have_a_ != -1 || fail(status_);
}

bool Merge::read_newer() {
    have_b_ = newer_.next(b_, status_);
    return have_b_ != -1 || fail(status_);
}

bool Merge::next(char* record) {
    switch (phase_) {
        case Phase::Walk:
            return walk(record);
        case Phase::Moves:
            return moves(record);
        case Phase::WithoutKey: {
            Entry e;
            const int r = older_.next_without_key(e, status_);
            if (r == -1) return fail(status_);
            if (r == 0) {
                phase_ = Phase::Done;
                return false;
            }
            std::memcpy(record, e.record.data(), layout_.record_size);
            ++without_key_;
            return true;
        }
        case Phase::Done:
            return false;
    }
    return false;
}

bool Merge::walk(char* record) {
    for (;;) {
        if (have_a_ == -2 && !read_older()) return false;
        if (have_b_ == -2 && !read_newer()) return false;
        if (have_a_ == 0 && have_b_ == 0) break;
        const int c = have_a_ == 0 ? 1 : have_b_ == 0 ? -1 : a_.key.compare(b_.key);
        rt::Status s;
        if (c < 0) {
            s = left_.add(licence_key(a_.record.data()), seq_++, a_.record);
            have_a_ = -2;
        } else if (c > 0) {
            s = came_.add(licence_key(b_.record.data()), seq_++, b_.record);
            have_b_ = -2;
        } else {
            std::memcpy(record, a_.record.data(), layout_.record_size);
            const bool changed = apply(b_.key, Kind::Changed, b_.record.data(), record);
            report_.count(changed ? Kind::Changed : Kind::Unchanged);
            have_a_ = have_b_ = -2;
            return status_.ok() || fail(status_);
        }
        if (!s.ok()) return fail(s);
    }
    rt::Status s = left_.sort();
    if (s.ok()) s = came_.sort();
    if (!s.ok()) return fail(s);
    phase_ = Phase::Moves;
    return moves(record);
}

// One that left: kept as no longer listed, or deleted. True when it gives a record.
bool Merge::gone(const Entry& e, char* record) {
    const std::string key = rt::key_value(layout_, fields_.key, e.record.data());
    const Kind kind = delete_missing_ ? Kind::Deleted : Kind::NoLongerListed;
    report_.count(kind);
    line(key, kind, e.record.data());
    if (delete_missing_) return false;
    std::memcpy(record, e.record.data(), layout_.record_size);
    return true;
}

// One that came: added with the fields it carries.
bool Merge::came(const Entry& e, char* record) {
    const std::string key = rt::key_value(layout_, fields_.key, e.record.data());
    report_.count(Kind::Added);
    line(key, Kind::Added, e.record.data());
    std::memcpy(record, e.record.data(), layout_.record_size);
    return true;
}

bool Merge::moves(char* record) {
    for (;;) {
        if (have_l_ == -2) {
            have_l_ = left_.next(l_.key, l_.line, l_.record, status_);
            if (have_l_ == -1) return fail(status_);
        }
        if (have_c_ == -2) {
            have_c_ = came_.next(c_.key, c_.line, c_.record, status_);
            if (have_c_ == -1) return fail(status_);
        }
        bool gives = false;
        switch (stage_) {
            case Stage::Start:
                if (have_l_ == 0 && have_c_ == 0) {
                    phase_ = Phase::WithoutKey;
                    return next(record);
                }
                group_ = have_l_ == 0                                 ? c_.key
                         : have_c_ == 0 || l_.key.compare(c_.key) < 0 ? l_.key
                                                                      : c_.key;
                left_count_ = came_count_ = 0;
                stage_ = Stage::Left;
                break;
            case Stage::Left:
                if (have_l_ == 1 && l_.key == group_) {
                    // Of several that left with one number, none moved: each but the last is
                    // given now, the last when the group ends.
                    if (left_count_++ > 0) gives = gone(held_l_, record);
                    held_l_ = std::move(l_);
                    have_l_ = -2;
                } else {
                    stage_ = Stage::Came;
                }
                break;
            case Stage::Came:
                if (have_c_ == 1 && c_.key == group_) {
                    if (came_count_++ > 0) gives = came(held_c_, record);
                    held_c_ = std::move(c_);
                    have_c_ = -2;
                } else {
                    stage_ = Stage::ResolveLeft;
                }
                break;
            case Stage::ResolveLeft:
                stage_ = Stage::ResolveCame;
                if (left_count_ == 1 && came_count_ == 1 && group_ != zero_licence_) {
                    // The same licence under another call sign: the operator moves with all
                    // his fields, those the list carries replaced.
                    std::memcpy(record, held_l_.record.data(), layout_.record_size);
                    const std::string key =
                        rt::key_value(layout_, fields_.key, held_c_.record.data());
                    // The operator's first line: the old call sign and the new one.
                    const auto call = static_cast<std::size_t>(fields_.call_sign);
                    const std::string now = text_(call, held_c_.record.data());
                    line_of(key, Kind::CallSignChanged, now, layout_.fields[call].name,
                            text_(call, held_l_.record.data()), now);
                    apply(key, Kind::CallSignChanged, held_c_.record.data(), record,
                          fields_.call_sign);
                    report_.count(Kind::CallSignChanged);
                    stage_ = Stage::Start;
                    if (!status_.ok()) return fail(status_);
                    return true;
                }
                if (left_count_ > 0) gives = gone(held_l_, record);
                break;
            case Stage::ResolveCame:
                stage_ = Stage::Start;
                if (came_count_ > 0) gives = came(held_c_, record);
                break;
        }
        if (!status_.ok()) return fail(status_);
        if (gives) return true;
    }
}

}  // namespace upd
