// The system clock and the program-wide clock slot that tests replace.
#include "runtime/core/clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "runtime/core/date.h"

namespace rt {
namespace {

std::tm local_now(long* hundredths) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (hundredths) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        *hundredths = static_cast<long>((ms % 1000 + 1000) % 1000 / 10);
    }
    return tm;
}

SystemClock& system_clock() {
    static SystemClock c;
    return c;
}

Clock* g_clock = nullptr;

}  // namespace

std::int32_t SystemClock::today() {
    const std::tm tm = local_now(nullptr);
    // Outside the calendar's range (a badly set clock) there is no valid today: 0, no date.
    return day_number(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(0);
}

std::int32_t SystemClock::time_of_day() {
    long hundredths = 0;
    const std::tm tm = local_now(&hundredths);
    const long secs = tm.tm_hour * 3600L + tm.tm_min * 60L + std::min(tm.tm_sec, 59);
    return static_cast<std::int32_t>(secs * 100 + hundredths + 1);
}

std::int64_t SystemClock::monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Clock& clock() {
    return g_clock ? *g_clock : system_clock();
}

void set_clock(Clock* c) {
    g_clock = c;
}

}  // namespace rt
