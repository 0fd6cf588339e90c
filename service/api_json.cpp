// The service's own JSON: /api/v1/operators/CALL, /api/v1/search?q=WORDS&limit=N&offset=M,
// /api/v1/health. Every exposed field by its name, dates as YYYY-MM-DD (null when undated).
#include <charconv>

#include "service/markup.h"
#include "service/protocols.h"
#include "service/public_view.h"

namespace service {
namespace {

using nlohmann::ordered_json;

Response answer(int status, const ordered_json& j) {
    return {status, std::string(kJsonType), json_text(j)};
}

Response problem(int status, std::string_view what) {
    return answer(status, ordered_json{{"error", what}});
}

ordered_json operator_json(const OperatorView& op, const FieldSet& f) {
    ordered_json j;
    for (const PublicField& p : public_fields(op, f)) {
        if (p.date && p.value.empty())
            j[p.name] = nullptr;
        else
            j[p.name] = p.value;
    }
    return j;
}

// A whole number in [low, high] from a parameter, or `fallback` when it is absent.
bool number(const Request& r, std::string_view name, std::int64_t low, std::int64_t high,
            std::int64_t fallback, std::int64_t& out) {
    if (!r.has(name)) return out = fallback, true;
    const std::string& v = r.get(name);
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return !v.empty() && ec == std::errc{} && end == v.data() + v.size() && out >= low &&
           out <= high;
}

}  // namespace

Response api_json(const Request& r, const Context& c) {
    constexpr std::string_view kOperators = "/api/v1/operators/";
    const std::string& path = r.path;
    if (path.starts_with(kOperators)) {
        const Lookup l = look_up(c, std::string_view(path).substr(kOperators.size()));
        if (l.unavailable) return problem(503, l.unavailable->reason);
        if (!l.op) return answer(404, ordered_json{{"error", "not found"}, {"call", l.call}});
        return answer(200, operator_json(*l.op, c.settings.fields));
    }
    if (path == "/api/v1/search") {
        std::int64_t limit = 0, offset = 0;
        if (!number(r, "limit", 1, kMaxSearchLimit, 20, limit))
            return problem(
                400, "limit must be a whole number from 1 to " + std::to_string(kMaxSearchLimit));
        if (!number(r, "offset", 0, kMaxSearchOffset, 0, offset))
            return problem(
                400, "offset must be a whole number from 0 to " + std::to_string(kMaxSearchOffset));
        SearchPage page;
        Unavailable why;
        if (!thread_reader(c.settings.dir).search(r.get("q"), offset, limit, page, why))
            return problem(503, why.reason);
        ordered_json rows = ordered_json::array();
        for (const OperatorView& op : page.rows)
            rows.push_back(operator_json(op, c.settings.fields));
        return answer(200, ordered_json{{"query", r.get("q")},
                                        {"total", page.total},
                                        {"offset", offset},
                                        {"limit", limit},
                                        {"operators", std::move(rows)}});
    }
    if (path == "/api/v1/health") {
        std::int64_t n = 0;
        Unavailable why;
        if (!thread_reader(c.settings.dir).count(n, why))
            return answer(503, ordered_json{{"status", "unavailable"}, {"reason", why.reason}});
        return answer(200, ordered_json{{"status", "ok"}, {"operators", n}});
    }
    return problem(404, "no such resource");
}

}  // namespace service
