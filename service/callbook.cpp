#include "service/callbook.h"

#include <sodium.h>

#include <exception>

namespace service {
namespace {

Response plain(int status, std::string_view text) {
    return {status, "text/plain; charset=utf-8", std::string(text) + "\n"};
}

// Standard base64 with padding, as HTTP Basic authentication sends it.
bool base64_decoded(std::string_view text, std::string& out) {
    out.assign(text.size(), '\0');
    std::size_t n = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    out.resize(n);
    return true;
}

}  // namespace

Callbook::Callbook(Settings settings, AccessGate& gate, std::function<std::int64_t()> now)
    : settings_(std::move(settings)), gate_(gate), now_(std::move(now)) {}

Response Callbook::answer(std::string_view method, std::string_view target, std::string_view client,
                          std::string_view authorization) const {
    if (target.size() > kMaxTargetBytes) return plain(414, "Request-URI too long");
    if (method != "GET" && method != "HEAD") return plain(405, "Only GET and HEAD are answered");
    Request r;
    r.method = std::string(method);
    r.client = std::string(client);
    r.authorization = std::string(authorization);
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
    const bool own = p.starts_with("/api/v1/") || p == "/" || p.starts_with("/op/");
    // The protocols log in through their parameters; the own JSON and the page (but the health,
    // which a load balancer asks) through HTTP Basic authentication where logins are checked.
    if (own && p != "/api/v1/health" && !authorized(r)) {
        Response refused = plain(401, "A user name and password of the service are needed");
        refused.authenticate = "Basic realm=\"guiaradio\", charset=\"UTF-8\"";
        return refused;
    }
    if (p.starts_with("/api/v1/")) return api_json(r, c);
    if (p == "/" || p.starts_with("/op/")) return lookup_page(r, c);
    constexpr std::string_view kJson = "/json";
    if (p.size() > kJson.size() + 1 && p.ends_with(kJson))
        return callook_json(std::string_view(p).substr(1, p.size() - 1 - kJson.size()), c);
    return plain(404, "Not found");
}

bool Callbook::authorized(const Request& r) const {
    if (!gate_.checks_logins()) return true;
    constexpr std::string_view kBasic = "Basic ";
    const std::string_view header = r.authorization;
    if (header.size() <= kBasic.size() || header.substr(0, kBasic.size()) != kBasic) return false;
    std::string pair;
    if (!base64_decoded(header.substr(kBasic.size()), pair)) return false;
    const std::size_t colon = pair.find(':');
    if (colon == std::string::npos) return false;
    return gate_.login(std::string_view(pair).substr(0, colon),
                       std::string_view(pair).substr(colon + 1), r.client) == LoginResult::Accepted;
}

}  // namespace service
