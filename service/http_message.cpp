#include "service/http_message.h"

#include "runtime/core/cp850.h"

namespace service {
namespace {

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode(std::string_view in, bool plus_is_blank, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            if (i + 2 >= in.size()) return false;
            const int hi = hex(in[i + 1]), lo = hex(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plus_is_blank) {
            c = ' ';
        }
        if (c == '\0') return false;
        out += c;
    }
    for (std::size_t i = 0; i < out.size();) {
        char32_t c = 0;
        const std::size_t n = rt::decode_utf8(out, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

const std::string& Request::get(std::string_view name) const {
    static const std::string none;
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return none;
}

bool Request::has(std::string_view name) const {
    for (const auto& [k, v] : query)
        if (k == name) return true;
    return false;
}

bool parse_target(std::string_view target, Request& out) {
    out.query.clear();
    const std::size_t q = target.find('?');
    const std::string_view path = target.substr(0, q);
    if (path.empty() || path.front() != '/' || !decode(path, false, out.path)) return false;
    if (q == std::string_view::npos) return true;
    for (const std::string_view pair : query_pairs(target.substr(q + 1))) {
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        std::string k, v;
        if (!decode(pair.substr(0, eq), true, k)) return false;
        if (eq != std::string_view::npos && !decode(pair.substr(eq + 1), true, v)) return false;
        out.query.emplace_back(std::move(k), std::move(v));
    }
    return true;
}

std::vector<std::string_view> query_pairs(std::string_view query) {
    std::vector<std::string_view> pairs;
    while (!query.empty()) {
        const std::size_t end = query.find_first_of("&;");
        pairs.push_back(query.substr(0, end));
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
    }
    return pairs;
}

bool is_secret_parameter(std::string_view name) {
    std::string decoded;
    // A name that does not decode refuses the request; what it carries is not logged either.
    if (!decode(name, true, decoded)) return true;
    return decoded == "p" || decoded == "password";
}

}  // namespace service
