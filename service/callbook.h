// The service's answer to each request: which protocol a path speaks, and the limits every
// request keeps.
#pragma once

#include <string_view>

#include "service/protocols.h"

namespace service {

// Longest request target (path and query) taken; a longer one is answered 414.
constexpr std::size_t kMaxTargetBytes = 2048;

class Callbook {
  public:
    Callbook(Settings settings, AccessGate& gate, std::function<std::int64_t()> now);

    // The answer to `method` on the raw request target from `client` (with the request's
    // Authorization header). Never throws: a malformed request is a 4xx, a failure of the guide a
    // 503.
    Response answer(std::string_view method, std::string_view target, std::string_view client,
                    std::string_view authorization = {}) const;

    const Settings& settings() const { return settings_; }

  private:
    Response route(const Request& r) const;
    // Whether the request may read the own JSON and the page: always where every login is
    // taken, else with the name and password of a user in HTTP Basic authentication.
    bool authorized(const Request& r) const;

    Settings settings_;
    AccessGate& gate_;
    std::function<std::int64_t()> now_;
};

}  // namespace service
