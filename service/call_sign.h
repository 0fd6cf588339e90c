// The call sign a look-up asks for, as the guide stores it.
#pragma once

#include <string>
#include <string_view>

namespace service {

// The base call of a call sign with a prefix or a suffix ("CE3/XQ3ABC", "XQ3ABC/P",
// "XQ3ABC/MM" give "XQ3ABC"): the longest of the parts between slashes, the first of equal ones,
// in upper case. Empty when nothing but slashes and blanks is given.
std::string base_call(std::string_view call);

}  // namespace service
