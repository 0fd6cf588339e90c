// Code page 850 <-> Unicode for all 256 bytes, and the glyphs a PC screen shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// The Unicode character of a code page 850 byte (0x00-0x1F and 0x7F: the control characters).
char32_t cp850_to_unicode(unsigned char b);
// The code page 850 byte of a Unicode character; -1 when code page 850 lacks it.
int unicode_to_cp850(char32_t c);
// The glyph a PC screen shows for a byte: code page 437's symbols for 0x01-0x1F and 0x7F
// (0x00 shows as a blank), code page 850 otherwise.
char32_t screen_glyph(unsigned char b);

// UTF-8 text to code page 850 bytes; characters it lacks become '?'.
std::string cp850_from_utf8(std::string_view utf8);
// Like cp850_from_utf8, but reports failure: false (and `out` incomplete) on invalid UTF-8 or a
// character code page 850 lacks; `bad` then holds the offending character's UTF-8 bytes.
bool try_cp850_from_utf8(std::string_view utf8, std::string& out, std::string* bad = nullptr);
// Code page 850 bytes to UTF-8.
std::string utf8_from_cp850(std::string_view cp850);
// Decodes the UTF-8 character at s[i] into `c`; returns its length, 0 when the bytes there are not
// valid UTF-8 (truncated, overlong, a surrogate, beyond U+10FFFF or a stray continuation byte).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& c);
// Appends the UTF-8 encoding of one character.
void append_utf8(std::string& out, char32_t c);

}  // namespace rt
