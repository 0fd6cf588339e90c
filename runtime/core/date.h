// Day numbers: days since 28 December 1800, so that 1 January 1801 is day 4, 1 January 1999 is
// 72322 and 31 December 2099 is 109211, the last valid day. 0 means no date.
#pragma once

#include <cstdint>
#include <optional>

namespace rt {

constexpr std::int32_t kFirstDay = 4;
constexpr std::int32_t kLastDay = 109211;

struct CivilDate {
    int year, month, day;
    bool operator==(const CivilDate&) const = default;
};

// The day number of a calendar date; nullopt when the date does not exist or lies outside
// 1 January 1801 .. 31 December 2099.
std::optional<std::int32_t> day_number(int year, int month, int day);
// The calendar date of a day number; nullopt outside kFirstDay..kLastDay.
std::optional<CivilDate> civil_date(std::int32_t day);

}  // namespace rt
