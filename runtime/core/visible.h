// Bytes as a message may show them: nothing a terminal would act on reaches it.
//
// Every control character (C0, DEL and the C1 range), the byte order mark (invisible otherwise)
// and every byte that is not part of valid UTF-8 is written as an escape anyone can read:
// "\x1b" for a byte, "\u009b" for a character. Everything else passes unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// The whole text, escaped.
std::string visible(std::string_view bytes);

// A value for quoting in a message: escaped, and when longer than `max_chars` characters cut to
// that many followed by "..." and the value's full length in bytes.
constexpr std::size_t kVisibleValueChars = 60;
std::string visible_value(std::string_view bytes, std::size_t max_chars = kVisibleValueChars);

// A C0 control character or DEL: a byte a terminal or a printer acts on, the same in UTF-8 and
// code page 850.
constexpr bool is_control(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}
// The offset of the first control character in `bytes`, npos when there is none.
std::size_t find_control(std::string_view bytes);

}  // namespace rt
