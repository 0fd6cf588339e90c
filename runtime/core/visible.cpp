#include "runtime/core/visible.h"

#include <cstdio>

#include "runtime/core/cp850.h"

namespace rt {
namespace {

// Appends the visible form of the character or byte at s[i]; returns how many bytes it took.
std::size_t append_visible(std::string& out, std::string_view s, std::size_t i) {
    char buf[16];
    const auto b = static_cast<unsigned char>(s[i]);
    if (is_control(b)) {
        std::snprintf(buf, sizeof buf, "\\x%02x", b);
        out += buf;
        return 1;
    }
    if (b < 0x80) {
        out += static_cast<char>(b);
        return 1;
    }
    char32_t c = 0;
    const std::size_t n = decode_utf8(s, i, c);
    if (n == 0) {
        std::snprintf(buf, sizeof buf, "\\x%02x", b);
        out += buf;
        return 1;
    }
    if ((c >= 0x80 && c <= 0x9F) || c == 0xFEFF) {
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
        out += buf;
    } else {
        out.append(s.substr(i, n));
    }
    return n;
}

}  // namespace

std::string visible(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) i += append_visible(out, bytes, i);
    return out;
}

std::string visible_value(std::string_view bytes, std::size_t max_chars) {
    std::string out;
    std::size_t i = 0, chars = 0;
    // An escape counts as one character, so "\x1b" uses one of max_chars, not four.
    while (i < bytes.size() && chars < max_chars) {
        i += append_visible(out, bytes, i);
        ++chars;
    }
    if (i < bytes.size()) out += "... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

std::size_t find_control(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (is_control(static_cast<unsigned char>(bytes[i]))) return i;
    return std::string_view::npos;
}

}  // namespace rt
