// The clock: today's day number, the time of day, and a monotonic source for durations.
#pragma once

#include <cstdint>

namespace rt {

class Clock {
  public:
    virtual ~Clock() = default;
    // Today as a day number (days since 28 December 1800).
    virtual std::int32_t today() = 0;
    // Time of day in hundredths of a second since midnight, plus 1.
    virtual std::int32_t time_of_day() = 0;
    // Milliseconds of a monotonic clock; for durations such as the typing pause.
    virtual std::int64_t monotonic_ms() = 0;
};

// The system clock (local time).
class SystemClock final : public Clock {
  public:
    std::int32_t today() override;
    std::int32_t time_of_day() override;
    std::int64_t monotonic_ms() override;
};

// A clock that tests set and advance by hand.
class ManualClock final : public Clock {
  public:
    std::int32_t day = 72322;           // 1 January 1999
    std::int64_t ms_of_day = 36000000;  // 10:00
    std::int64_t mono_ms = 1000;
    std::int32_t today() override { return day; }
    std::int32_t time_of_day() override { return static_cast<std::int32_t>(ms_of_day / 10) + 1; }
    std::int64_t monotonic_ms() override { return mono_ms; }
    // Moves time on; the time of day wraps at midnight into the next day.
    void advance(std::int64_t ms) {
        mono_ms += ms;
        ms_of_day += ms;
        while (ms_of_day >= 86400000) {
            ms_of_day -= 86400000;
            ++day;
        }
    }
};

// The program's clock (a SystemClock unless a test installs another).
Clock& clock();
void set_clock(Clock* c);  // nullptr restores the system clock

}  // namespace rt
