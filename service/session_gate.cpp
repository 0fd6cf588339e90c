#include "service/session_gate.h"

#include <thread>

#include "service/guide_reader.h"

namespace service {
namespace {

constexpr std::int64_t kRecentSeconds = 600;
constexpr std::size_t kRecentMax = 10000;

}  // namespace

SessionGate::SessionGate(service_access::SessionKeys keys,
                         std::optional<service_access::UsersFile> users,
                         std::function<std::int64_t()> now,
                         service_access::LoginThrottle::Limits limits)
    : keys_(keys), users_(std::move(users)), now_(std::move(now)), throttle_(limits) {
    randombytes_buf(digest_key_.data(), digest_key_.size());
}

LoginResult SessionGate::login(std::string_view user, std::string_view password,
                               std::string_view client) {
    if (!users_) return LoginResult::Accepted;
    std::string pair(user);
    pair += '\0';
    pair += password;
    std::string digest(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                       reinterpret_cast<const unsigned char*>(pair.data()), pair.size(),
                       digest_key_.data(), digest_key_.size());
    sodium_memzero(pair.data(), pair.size());
    const std::int64_t now = now_();
    {
        const std::lock_guard lock(recent_mutex_);
        const auto it = recent_.find(digest);
        if (it != recent_.end() && it->second > now) return LoginResult::Accepted;
    }
    // After a few failures from the address, each further attempt waits before its check.
    const auto wait = throttle_.wait_before(client);
    if (wait.count() > 0) {
        GuideReader::end_reads();  // no lock on the guide is held while the attempt waits
        std::this_thread::sleep_for(wait);
    }
    if (users_->check(user, password)) {
        throttle_.succeeded(client);
        const std::lock_guard lock(recent_mutex_);
        if (recent_.size() >= kRecentMax)
            std::erase_if(recent_, [&](const auto& e) { return e.second <= now; });
        if (recent_.size() < kRecentMax) recent_[digest] = now + kRecentSeconds;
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
