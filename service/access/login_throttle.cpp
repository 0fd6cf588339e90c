#include "service/access/login_throttle.h"

#include <algorithm>

namespace service_access {

LoginThrottle::Duration LoginThrottle::wait_before(std::string_view address,
                                                   Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto found = failures_.find(std::string(address));
    if (found == failures_.end()) return Duration::zero();
    if (forgotten(found->second, now)) {
        failures_.erase(found);
        return Duration::zero();
    }
    const int beyond = found->second.count - limits_.free_failures;
    if (beyond <= 0) return Duration::zero();
    Duration wait = limits_.first_wait;
    for (int i = 1; i < beyond && wait < limits_.max_wait; ++i) wait *= 2;
    return std::min(wait, limits_.max_wait);
}

void LoginThrottle::failed(std::string_view address, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    auto found = failures_.find(std::string(address));
    if (found == failures_.end()) {
        make_room(now);
        found = failures_.emplace(std::string(address), Failures{}).first;
    } else if (forgotten(found->second, now)) {
        found->second.count = 0;
    }
    found->second.count = std::min(found->second.count + 1, 1 << 20);
    found->second.last = now;
}

void LoginThrottle::succeeded(std::string_view address) {
    const std::lock_guard lock(mutex_);
    failures_.erase(std::string(address));
}

std::size_t LoginThrottle::addresses() const {
    const std::lock_guard lock(mutex_);
    return failures_.size();
}

// Called full only: drops the forgotten addresses, and when none is, the one quiet the longest.
void LoginThrottle::make_room(Clock::time_point now) {
    if (failures_.size() < limits_.max_addresses) return;
    std::erase_if(failures_, [&](const auto& entry) { return forgotten(entry.second, now); });
    if (failures_.size() < limits_.max_addresses || failures_.empty()) return;
    failures_.erase(std::min_element(
        failures_.begin(), failures_.end(),
        [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
}

}  // namespace service_access
