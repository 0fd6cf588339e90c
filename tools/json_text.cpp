#include "tools/json_text.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace tools {

// The library writes the string; its short escapes of five controls (\n ...) and the DEL it
// leaves as it is are written as \uXXXX, as the tool's JSON has always shown every control.
std::string json_string(std::string_view utf8) {
    const std::string doc = nlohmann::json(std::string(utf8))
                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        char buf[8];
        const char c = doc[i];
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == '\\' && i + 1 < doc.size()) {
            const char e = doc[++i];
            const char* controls = "b\bf\fn\nr\rt\t";
            const char* hit = nullptr;
            for (const char* p = controls; *p; p += 2)
                if (*p == e) hit = p + 1;
            if (hit) {
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(*hit));
                out += buf;
            } else {
                out += c;
                out += e;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tools
