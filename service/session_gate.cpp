#include "service/session_gate.h"

#include <thread>

namespace service {

SessionGate::SessionGate(service_access::SessionKeys keys,
                         std::optional<service_access::UsersFile> users,
                         std::function<std::int64_t()> now,
                         service_access::LoginThrottle::Limits limits)
    : keys_(keys), users_(std::move(users)), now_(std::move(now)), throttle_(limits) {}

LoginResult SessionGate::login(std::string_view user, std::string_view password,
                               std::string_view client) {
    if (!users_) return LoginResult::Accepted;
    // After a few failures from the address, each further attempt waits before its check.
    const auto wait = throttle_.wait_before(client);
    if (wait.count() > 0) std::this_thread::sleep_for(wait);
    if (users_->check(user, password)) {
        throttle_.succeeded(client);
        return LoginResult::Accepted;
    }
    throttle_.failed(client);
    return LoginResult::Refused;
}

std::string SessionGate::issue(std::string_view user) {
    return keys_.issue(user, now_());
}

KeyState SessionGate::check(std::string_view key) {
    switch (keys_.check(key, now_()).outcome) {
        case service_access::SessionCheck::Valid:
            return KeyState::Valid;
        case service_access::SessionCheck::Expired:
            return KeyState::Expired;
        case service_access::SessionCheck::Invalid:
            break;
    }
    return KeyState::Invalid;
}

}  // namespace service
