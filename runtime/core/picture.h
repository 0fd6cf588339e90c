// Pictures: how numbers and dates are turned into fixed-width text on screens and listings.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

// The one date picture: 10 characters "dd/mm/yyyy" with a blank instead of a leading zero in the
// day (" 1/01/1999"); a value outside 4..109211 (0 included) gives "  /  /    ".
std::string date_picture(std::int32_t day);
// `v` in `width` digits with leading zeros (licence numbers: 5); asterisks when it does not fit
// (negative values included).
std::string zero_padded(std::int64_t v, int width);
// `v` right-aligned in `width` positions, leading blanks, "0" for zero; asterisks filling the
// field when it has more digits (or sign) than fit.
std::string right_aligned(std::int64_t v, int width);

}  // namespace rt
