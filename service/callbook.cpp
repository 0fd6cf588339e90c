#include "service/callbook.h"

#include <exception>

namespace service {
namespace {

Response plain(int status, std::string_view text) {
    return {status, "text/plain; charset=utf-8", std::string(text) + "\n"};
}

}  // namespace

Callbook::Callbook(Settings settings, AccessGate& gate, std::function<std::int64_t()> now)
    : settings_(std::move(settings)), gate_(gate), now_(std::move(now)) {}

Response Callbook::answer(std::string_view method, std::string_view target,
                          std::string_view client) const {
    if (target.size() > kMaxTargetBytes) return plain(414, "Request-URI too long");
    if (method != "GET" && method != "HEAD") return plain(405, "Only GET and HEAD are answered");
    Request r;
    r.method = std::string(method);
    r.client = std::string(client);
    if (!parse_target(target, r)) return plain(400, "Malformed request target");
    try {
        Response out = route(r);
        GuideReader::end_request();
        return out;
    } catch (const std::exception& e) {
        GuideReader::end_request();
        return plain(500, std::string("Internal error: ") + e.what());
    }
}

Response Callbook::route(const Request& r) const {
    const Context c{settings_, gate_, now_};
    const std::string& p = r.path;
    if (p == "/xml.php") return hamqth_xml(r, c);
    if (p == "/xml/current/" || p == "/xml/current" || p == "/xml/1.34/" || p == "/xml/")
        return qrz_xml(r, c);
    if (p.starts_with("/api/v1/")) return api_json(r, c);
    if (p == "/" || p.starts_with("/op/")) return lookup_page(r, c);
    constexpr std::string_view kJson = "/json";
    if (p.size() > kJson.size() + 1 && p.ends_with(kJson))
        return callook_json(std::string_view(p).substr(1, p.size() - 1 - kJson.size()), c);
    return plain(404, "Not found");
}

}  // namespace service
