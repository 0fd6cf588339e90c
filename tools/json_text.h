// JSON texts of the tool's outputs.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// A JSON string of UTF-8 text: quotes and backslashes escaped, control characters as \uXXXX.
std::string json_string(std::string_view utf8);

}  // namespace tools
