/*
 * Pins the day count to known dates, to its limits and to a round trip over the whole range.
 */
#include "runtime/core/date.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    std::int32_t day;
    rt::CivilDate date;
};

TEST(Dates, KnownDayNumbers) {
    // Day 4 is 1 January 1801. From 1 March 1999, day 72381, 365 days lead to 72746, which is 29
    // February because 2000 is a leap year.
    const DateCase cases[] = {
        {4, {1801, 1, 1}},       {72322, {1999, 1, 1}},    {73116, {2001, 3, 5}},
        {73046, {2000, 12, 25}}, {109211, {2099, 12, 31}}, {72380, {1999, 2, 28}},
        {72381, {1999, 3, 1}},   {72746, {2000, 2, 29}},   {36222, {1900, 3, 1}},
        {36221, {1900, 2, 28}},  // 1900 is not a leap year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rt::day_number(c.date.year, c.date.month, c.date.day), c.day) << c.day;
        EXPECT_EQ(rt::civil_date(c.day), c.date) << c.day;
    }
}

TEST(Dates, RejectsDaysThatDoNotExistOrLieOutsideTheRange) {
    const rt::CivilDate bad[] = {
        {1800, 12, 31}, {2100, 1, 1},  {1999, 2, 29}, {1900, 2, 29}, {2000, 2, 30},
        {2001, 4, 31},  {2001, 13, 1}, {2001, 0, 1},  {2001, 1, 0},
    };
    for (const auto& d : bad)
        EXPECT_FALSE(rt::day_number(d.year, d.month, d.day))
            << d.year << '-' << d.month << '-' << d.day;
    // 3 and 109212 lie one day beyond either end, next to the accepted 4 and 109211.
    for (std::int32_t day : {0, 3, -1, 109212}) EXPECT_FALSE(rt::civil_date(day)) << day;
}

TEST(Dates, EveryDayOfTheRangeRoundTrips) {
    for (std::int32_t day = rt::kFirstDay; day <= rt::kLastDay; ++day) {
        const auto c = rt::civil_date(day);
        // ASSERT leaves the test at the first bad day, before an empty result is dereferenced.
        ASSERT_TRUE(c) << day;
        ASSERT_EQ(rt::day_number(c->year, c->month, c->day), day);
    }
}

}  // namespace
