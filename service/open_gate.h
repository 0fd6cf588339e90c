// The access of a service on a loopback address: any user name and password are accepted (the
// protocols require them), and session keys are signed with a key made at start-up, valid for
// an hour.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "service/access_gate.h"

namespace service {

class OpenGate final : public AccessGate {
  public:
    explicit OpenGate(std::function<std::int64_t()> now);
    LoginResult login(std::string_view user, std::string_view password,
                      std::string_view client) override;
    std::string issue(std::string_view user) override;
    KeyState check(std::string_view key) override;

  private:
    std::function<std::int64_t()> now_;
    std::array<unsigned char, 32> secret_{};
};

}  // namespace service
