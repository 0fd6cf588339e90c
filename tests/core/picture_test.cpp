/*
 * Pins the fixed-width texts for dates and numbers, including what fills the field when a value
 * cannot be shown.
 */
#include "runtime/core/picture.h"

#include <gtest/gtest.h>

namespace {

TEST(Pictures, DatePicture) {
    // The day is padded with a blank but the month with a zero. Day numbers outside 4 to 109211
    // keep the ten columns and the slashes and lose only the digits.
    const std::pair<std::int32_t, const char*> cases[] = {
        {72322, " 1/01/1999"}, {73046, "25/12/2000"},  {73116, " 5/03/2001"},
        {4, " 1/01/1801"},     {109211, "31/12/2099"}, {0, "  /  /    "},
        {3, "  /  /    "},     {109212, "  /  /    "}, {-5, "  /  /    "},
    };
    for (auto [day, text] : cases) EXPECT_EQ(rt::date_picture(day), text) << day;
}

TEST(Pictures, ZeroPadded) {
    struct Case {
        std::int64_t v;
        int width;
        const char* text;
    };
    // A value that is too wide is not cut but replaced by stars, and so is -1, although it would
    // fit.
    const Case cases[] = {
        {0, 5, "00000"},      {42, 5, "00042"}, {32767, 5, "32767"},
        {123456, 5, "*****"}, {-1, 5, "*****"}, {7, 3, "007"},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::zero_padded(c.v, c.width), c.text) << c.v;
}

TEST(Pictures, RightAligned) {
    struct Case {
        std::int64_t v;
        int width;
        const char* text;
    };
    // The sign takes a column: -1234 just fills five, while -12345 needs six and becomes stars.
    const Case cases[] = {
        {0, 5, "    0"},       {1234, 5, " 1234"}, {99999, 5, "99999"}, {100000, 5, "*****"},
        {123456, 6, "123456"}, {-12, 5, "  -12"},  {-1234, 5, "-1234"}, {-12345, 5, "*****"},
        {1, 3, "  1"},         {999, 3, "999"},    {1000, 3, "***"},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::right_aligned(c.v, c.width), c.text) << c.v;
}

}  // namespace
