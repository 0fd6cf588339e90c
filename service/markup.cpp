#include "service/markup.h"

#include <cstdio>

namespace service {
namespace {

// The C1 control character whose UTF-8 encoding starts at s[i] (U+0080 .. U+009F), 0 when none.
unsigned char c1_at(std::string_view s, std::size_t i) {
    if (static_cast<unsigned char>(s[i]) != 0xC2 || i + 1 >= s.size()) return 0;
    const auto next = static_cast<unsigned char>(s[i + 1]);
    return next <= 0x9F && next >= 0x80 ? next : 0;
}

}  // namespace

std::string xml_text(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char buf[16];
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            case '\'':
                out += "&apos;";
                continue;
            default:
                break;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "&#%u;", c);
            out += buf;
        } else if (c < 0x20) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (const unsigned char c1 = c1_at(utf8, i); c1 != 0) {
            std::snprintf(buf, sizeof buf, "&#x%x;", c1);
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string json_text(const nlohmann::ordered_json& j) {
    // Invalid UTF-8 (none comes from the guide's code page) is replaced, never thrown over. The
    // library escapes the C0 controls; DEL and the C1 controls, which can only stand inside a
    // string of the document, are escaped here too.
    const std::string doc =
        j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::string out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const auto c = static_cast<unsigned char>(doc[i]);
        char buf[16];
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (const unsigned char c1 = c1_at(doc, i); c1 != 0) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c1);
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace service
