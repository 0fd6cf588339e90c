#include "update/report.h"

#include <algorithm>

namespace upd {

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
    // The kind, then each part as its length and its bytes: any byte may stand in a text that
    // another program stored.
    std::string bytes(1, static_cast<char>('0' + static_cast<int>(line.kind)));
    for (const std::string* part : {&line.call_sign, &line.field, &line.old_value, &line.new_value})
        ((bytes += std::to_string(part->size())) += ':') += *part;
    // A key never empty: a blank call sign sorts first.
    return lines_.add(std::string("k").append(key), added_++, bytes);
}

int Report::next(ReportLine& line, rt::Status& status) {
    std::int64_t n = 0;
    const int r = lines_.next(key_, n, bytes_, status);
    if (r != 1) return r;
    line.kind = static_cast<Kind>(bytes_[0] - '0');
    std::string* parts[] = {&line.call_sign, &line.field, &line.old_value, &line.new_value};
    std::size_t at = 1;
    for (std::string* part : parts) {
        const std::size_t colon = std::min(bytes_.find(':', at), bytes_.size());
        const std::size_t size = std::stoul(bytes_.substr(at, colon - at));
        part->assign(bytes_, std::min(colon + 1, bytes_.size()), size);
        at = std::min(colon + 1 + size, bytes_.size());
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
