// Slows down guessing passwords: after a few failed logins from one address, each further attempt
// from it waits, twice as long as the one before, up to a cap; a login that succeeds clears the
// address, and an address quiet for a while is forgotten. Safe to use from any thread. It keeps
// at most `max_addresses` addresses: when full, the one quiet the longest makes room, so that an
// attacker with many addresses cannot make it grow.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace service_access {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    struct Limits {
        int free_failures = 3;                  // failures before attempts wait
        Duration first_wait{250};               // the wait after the first failure beyond those
        Duration max_wait{4000};                // waits double up to this
        Duration forget_after{10 * 60 * 1000};  // an address this long without failures is new
        std::size_t max_addresses = 10000;
    };

    LoginThrottle() : LoginThrottle(Limits{}) {}
    explicit LoginThrottle(const Limits& limits) : limits_(limits) {}

    // How long a login attempt from `address` waits before its password is checked.
    Duration wait_before(std::string_view address, Clock::time_point now = Clock::now());
    // A failed login from `address`.
    void failed(std::string_view address, Clock::time_point now = Clock::now());
    // A login from `address` that succeeded: its failures are forgotten.
    void succeeded(std::string_view address);

    std::size_t addresses() const;

  private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
    };
    bool forgotten(const Failures& f, Clock::time_point now) const {
        return now - f.last >= limits_.forget_after;
    }
    void make_room(Clock::time_point now);

    Limits limits_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Failures> failures_;
};

}  // namespace service_access
