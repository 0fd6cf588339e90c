#include "service/markup.h"

#include <cstdio>

namespace service {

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
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            std::snprintf(buf, sizeof buf, "&#x%x;", static_cast<unsigned char>(utf8[++i]));
            out += buf;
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
        char buf[8];
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && i + 1 < doc.size() &&
                   static_cast<unsigned char>(doc[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(doc[i + 1]) <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(doc[++i]));
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace service
