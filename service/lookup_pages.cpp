// The look-up page for members: GET / (the search box, and with ?q=WORDS the operators found, a
// page of them at a time) and GET /op/CALL (an operator's exposed fields), as the page room
// writes them.
#include <algorithm>
#include <charconv>

#include "service/page/lookup_page.h"
#include "service/protocols.h"
#include "service/public_view.h"

namespace service {
namespace {

Response html(int status, std::string body) {
    return {status, std::string(kHtmlType), std::move(body)};
}

std::int64_t number(const Request& r, std::string_view name, std::int64_t low, std::int64_t high,
                    std::int64_t fallback) {
    const std::string& v = r.get(name);
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc{} || end != v.data() + v.size()) return fallback;
    return std::clamp(n, low, high);
}

}  // namespace

Response lookup_page(const Request& r, const Context& c) {
    constexpr std::string_view kOperator = "/op/";
    if (r.path.starts_with(kOperator)) {
        const Lookup l = look_up(c, std::string_view(r.path).substr(kOperator.size()));
        if (l.unavailable) return html(503, service_page::error_page(503, l.unavailable->reason));
        if (!l.op)
            return html(404, service_page::error_page(
                                 404, "Ningún operador tiene el distintivo " + l.call));
        std::vector<service_page::PageField> fields;
        for (const PublicField& f : public_fields(*l.op, c.settings.fields))
            if (!f.value.empty() && f.name != "call")
                fields.push_back({std::string(f.label), f.value});
        return html(200, service_page::operator_page(l.op->call, fields));
    }
    const std::string& q = r.get("q");
    if (q.find_first_not_of(" \t") == std::string::npos)
        return html(200, service_page::search_page("", {}, 0, 0, 20));
    const std::int64_t limit = number(r, "limit", 1, kMaxSearchLimit, 20);
    const std::int64_t offset = number(r, "offset", 0, kMaxSearchOffset, 0);
    SearchPage page;
    Unavailable why;
    if (!thread_reader(c.settings.dir).search(q, offset, limit, page, why))
        return html(503, service_page::error_page(503, why.reason));
    std::vector<service_page::PageRow> rows;
    const FieldSet& f = c.settings.fields;
    for (const OperatorView& op : page.rows)
        rows.push_back({op.call, f.has(Field::Name) ? op.name : std::string(),
                        f.has(Field::Commune) ? op.commune : std::string(),
                        f.has(Field::Club) ? op.qsl_via() : std::string()});
    return html(200,
                service_page::search_page(q, rows, static_cast<long>(page.total),
                                          static_cast<long>(offset), static_cast<long>(limit)));
}

}  // namespace service
