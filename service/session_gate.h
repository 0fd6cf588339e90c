// The access of the service: logins checked against the users file (on a loopback address
// without one, any name and password are taken), failed ones slowed down per address, and
// session keys signed under the key file's secret.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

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
    bool checks_logins() const override { return users_.has_value(); }

  private:
    service_access::SessionKeys keys_;
    std::optional<service_access::UsersFile> users_;
    std::function<std::int64_t()> now_;
    service_access::LoginThrottle throttle_;
    // Names and passwords checked lately, as keyed digests (never the passwords): HTTP Basic
    // authentication sends them with every request, and a memory-hard check each time would
    // make every page cost tens of milliseconds and as many megabytes.
    std::array<unsigned char, crypto_generichash_KEYBYTES> digest_key_{};
    std::mutex recent_mutex_;
    std::map<std::string, std::int64_t> recent_;  // digest -> when it stops counting
};

}  // namespace service
