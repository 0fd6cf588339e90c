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

    // The answer to `method` on the raw request target from `client`. Never throws: a malformed
    // request is a 4xx, a failure of the guide a 503.
    Response answer(std::string_view method, std::string_view target,
                    std::string_view client) const;

    const Settings& settings() const { return settings_; }

  private:
    Response route(const Request& r) const;

    Settings settings_;
    AccessGate& gate_;
    std::function<std::int64_t()> now_;
};

}  // namespace service
