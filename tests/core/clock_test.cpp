/*
 * Checks the real clock by range and order only, since its values change, and an installed clock
 * by exact numbers.
 */
#include "runtime/core/clock.h"

#include <gtest/gtest.h>

#include "runtime/core/date.h"

namespace {

TEST(Clock, SystemClockGivesAPlausibleTodayAndTime) {
    rt::SystemClock c;
    const std::int32_t today = c.today();
    EXPECT_GE(today, *rt::day_number(2020, 1, 1));
    EXPECT_LE(today, rt::kLastDay);
    const std::int32_t t = c.time_of_day();
    EXPECT_GE(t, 1);
    EXPECT_LE(t, 8640000);
    const std::int64_t a = c.monotonic_ms();
    EXPECT_GE(c.monotonic_ms(), a);
}

TEST(Clock, TestsCanInstallAndRemoveTheirOwnClock) {
    rt::ManualClock manual;
    manual.day = 73116;
    rt::set_clock(&manual);
    EXPECT_EQ(rt::clock().today(), 73116);
    EXPECT_EQ(rt::clock().time_of_day(), 3600001);
    // Time of day counts hundredths of a second from 1, so 3600001 is 10:00; 18 hours more makes
    // 28:00, which is 04:00 the next day.
    manual.advance(18 * 3600000);  // past midnight
    EXPECT_EQ(rt::clock().today(), 73117);
    EXPECT_EQ(rt::clock().time_of_day(), 4 * 360000 + 1);
    // The clock is a local installed by address, so it must be removed before it goes out of
    // scope.
    rt::set_clock(nullptr);
    EXPECT_NE(&rt::clock(), &manual);
}

}  // namespace
