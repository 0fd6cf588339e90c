#include "update/sides.h"

#include <utility>

#include "runtime/bulk/bulk.h"

namespace upd {

rt::Status GuideSide::open(const rt::FileLayout& layout, const std::filesystem::path& dir,
                           int key) {
    layout_ = &layout;
    key_ = key;
    carried_.assign(layout.fields.size(), true);
    rt::Status s = reader_.open(layout, dir, key);
    if (!s.ok() || reader_.records() == reader_.entries()) return s;
    // Only when the key leaves some out: one pass for the records whose call sign is blank.
    rt::Status added;
    s = rt::for_each_record(layout, dir, [&](std::int32_t pos, const void* record) {
        if (!rt::key_value(layout, key, record).empty()) return true;
        added = unkeyed_.add(
            "-", pos, std::string_view(static_cast<const char*>(record), layout.record_size));
        return added.ok();
    });
    if (s.ok()) s = added;
    if (s.ok()) s = unkeyed_.sort();
    return s;
}

int GuideSide::next(Entry& e, rt::Status& status) {
    e.record.resize(layout_->record_size);
    const int r = reader_.next(e.record.data(), status);
    if (r != 1) return r;
    e.key = rt::key_value(*layout_, key_, e.record.data());
    e.line = 0;
    return 1;
}

int GuideSide::next_without_key(Entry& e, rt::Status& status) {
    std::string ignored;
    return unkeyed_.next(ignored, e.line, e.record, status);
}

ListSide::ListSide(std::vector<bool> carried, DuplicateReport on_duplicate,
                   rt::PulledSort::Source rows)
    : sorted_(std::move(rows)), on_duplicate_(std::move(on_duplicate)) {
    carried_ = std::move(carried);
}

int ListSide::next(Entry& e, rt::Status& status) {
    if (!holding_) {
        const int r = sorted_.next(held_.key, held_.line, held_.record, status);
        if (r != 1) return r;
    }
    holding_ = false;
    e = held_;
    // The rows after it with the same call sign are reported, not given.
    for (;;) {
        const int r = sorted_.next(held_.key, held_.line, held_.record, status);
        if (r == -1) return -1;
        if (r == 0) break;
        if (held_.key != e.key) {
            holding_ = true;
            break;
        }
        on_duplicate_(held_.line, e.line, held_.record);
    }
    return 1;
}

}  // namespace upd
