// Day numbers <-> calendar dates (proleptic Gregorian), counted from 28 December 1800.
#include "runtime/core/date.h"

namespace rt {
namespace {

// Days since 1 March of year 0, the classic era-based civil date algorithm.
constexpr std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    // January and February count as part of the previous year, so a leap day falls at the end of
    // the shifted year.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are moved down first: year -1 belongs to
    // era -1, as year 399 of it.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year from 1 March, starting at 0: 28 December gives (153 * 9 + 2) / 5 + 27 = 302.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

constexpr std::int64_t kEpoch = days_from_civil(1800, 12, 28);
static_assert(days_from_civil(1801, 1, 1) - kEpoch == kFirstDay);
static_assert(days_from_civil(2099, 12, 31) - kEpoch == kLastDay);

constexpr bool leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int days_in_month(int y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<std::int32_t> day_number(int year, int month, int day) {
    if (year < 1801 || year > 2099 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return static_cast<std::int32_t>(days_from_civil(year, month, day) - kEpoch);
}

std::optional<CivilDate> civil_date(std::int32_t day) {
    if (day < kFirstDay || day > kLastDay) return std::nullopt;
    const std::int64_t z = day + kEpoch;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. Day 1460, the 29 February ending year 3,
    // gives 1459 / 365 = 3, where a plain division would give 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For day number 4, doy is 306, so mp is 10, d is 1 and m is 1,
    // and the year moves on by one: 1 January 1801.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return CivilDate{y, m, d};
}

}  // namespace rt
