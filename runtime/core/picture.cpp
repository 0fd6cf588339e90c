// The date picture and the numeric pictures of screens and listings.
#include "runtime/core/picture.h"

#include <cstdio>

#include "runtime/core/date.h"

namespace rt {

std::string date_picture(std::int32_t day) {
    const auto c = civil_date(day);
    if (!c) return "  /  /    ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d/%02d/%04d", c->day, c->month, c->year);
    return buf;
}

std::string zero_padded(std::int64_t v, int width) {
    // Past this point width is positive, so converting it to an unsigned size cannot wrap to a
    // huge length.
    if (width <= 0) return {};
    std::string digits = std::to_string(v);
    // The sign has no place among leading zeros, so -1 in width 5 gives "*****", as 123456 does.
    if (v < 0 || digits.size() > static_cast<std::size_t>(width)) return std::string(width, '*');
    return std::string(width - digits.size(), '0') + digits;
}

std::string right_aligned(std::int64_t v, int width) {
    if (width <= 0) return {};
    std::string digits = std::to_string(v);
    // The minus sign takes a position: -12 fits width 3 but gives "**" in width 2.
    if (digits.size() > static_cast<std::size_t>(width)) return std::string(width, '*');
    return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace rt
