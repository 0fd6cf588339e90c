#include "update/report.h"

#include <algorithm>

namespace upd {
namespace {

constexpr char kSeparator = '\x1f';  // between a kept line's parts; no stored text holds it

}  // namespace

std::string_view kind_name(Kind k) {
    switch (k) {
        case Kind::Added:
            return "added";
        case Kind::Changed:
            return "changed";
        case Kind::NoLongerListed:
            return "no longer listed";
        case Kind::Deleted:
            return "deleted";
        case Kind::CallSignChanged:
            return "call sign changed";
        case Kind::Unchanged:
            return "unchanged";
    }
    return "";
}

rt::Status Report::add(std::string_view key, const ReportLine& line) {
    std::string bytes(1, static_cast<char>('0' + static_cast<int>(line.kind)));
    for (const std::string* part : {&line.call_sign, &line.field, &line.old_value, &line.new_value})
        (bytes += kSeparator) += *part;
    // A key never empty: a blank call sign sorts first.
    return lines_.add(std::string("k").append(key), added_++, bytes);
}

int Report::next(ReportLine& line, rt::Status& status) {
    std::int64_t n = 0;
    const int r = lines_.next(key_, n, bytes_, status);
    if (r != 1) return r;
    line.kind = static_cast<Kind>(bytes_[0] - '0');
    std::string* parts[] = {&line.call_sign, &line.field, &line.old_value, &line.new_value};
    std::size_t at = 2;
    for (std::string* part : parts) {
        const std::size_t end = std::min(bytes_.find(kSeparator, at), bytes_.size());
        part->assign(bytes_, at, end - at);
        at = end + 1;
    }
    return 1;
}

std::string Report::summary() const {
    std::string s;
    for (std::size_t k = 0; k < kKinds; ++k) {
        if (!s.empty()) s += ", ";
        s += std::string(kind_name(static_cast<Kind>(k))) + ' ' + std::to_string(counts_[k]);
    }
    return s;
}

}  // namespace upd
