// Fixed-width byte texts: blank-padded comparison and the text functions the screens use.
#include "runtime/core/text.h"

namespace rt {

std::strong_ordering compare_padded(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes compare unsigned so that code page 850 letters sort after ASCII.
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
        if (x != y) return x <=> y;
    }
    return std::strong_ordering::equal;
}

std::string_view trim_right(std::string_view s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view trim(std::string_view s) {
    const std::size_t start = s.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    return trim_right(s.substr(start));
}

std::string centre(std::string_view s, std::size_t width) {
    std::string_view t = trim(s);
    if (t.size() >= width) return std::string(t.substr(0, width));
    const std::size_t left = (width - t.size()) / 2;
    std::string out(width, ' ');
    out.replace(left, t.size(), t);
    return out;
}

std::string substring(std::string_view s, std::size_t start, std::size_t len) {
    if (start == 0) {
        // A start before the first byte still counts its missing positions against len.
        if (len == 0) return {};
        --len;
        start = 1;
    }
    if (start > s.size()) return {};
    return std::string(s.substr(start - 1, len));
}

std::string fit(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

}  // namespace rt
