// The access of the service: logins checked against the users file (on a loopback address
// without one, any name and password are taken), failed ones slowed down per address, and
// session keys signed under the key file's secret.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "service/access/login_throttle.h"
#include "service/access/session_keys.h"
#include "service/access/users_file.h"
#include "service/access_gate.h"

namespace service {

class SessionGate final : public AccessGate {
  public:
    // `users` nullopt: every login is taken (loopback only; serve refuses otherwise).
    SessionGate(service_access::SessionKeys keys, std::optional<service_access::UsersFile> users,
                std::function<std::int64_t()> now,
                service_access::LoginThrottle::Limits limits = {});

    LoginResult login(std::string_view user, std::string_view password,
                      std::string_view client) override;
    std::string issue(std::string_view user) override;
    KeyState check(std::string_view key) override;

  private:
    service_access::SessionKeys keys_;
    std::optional<service_access::UsersFile> users_;
    std::function<std::int64_t()> now_;
    service_access::LoginThrottle throttle_;
};

}  // namespace service
