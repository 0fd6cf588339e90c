// Code page 850 <-> Unicode and UTF-8.
//
// Bytes 0x00-0x7F are ASCII (control characters included); 0x80-0xFF follow the table below.
// The screen shows code page 437's symbols for the control bytes, as a PC text screen does.
#include "runtime/core/cp850.h"

#include <algorithm>
#include <array>
#include <utility>

namespace rt {
namespace {

// Converts between single bytes and Unicode through one table for the upper half, while bytes
// below 0x80 map to themselves. The opposite direction searches a sorted copy derived from the
// same table, so the two cannot disagree. The string functions walk UTF-8 with decode_utf8() and
// look up each character; the strict one stops at the first failure, while the lenient one writes
// '?' and goes on. Control symbols appear only in screen_glyph(), so they do not affect text
// conversion.
constexpr std::array<char16_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // 0xB0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  //
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // 0xD0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  //
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // 0xE0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  //
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // 0xF0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  //
};

// Code page 437's symbols for 0x00-0x1F (0x00 shows as a blank).
constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
};
constexpr char16_t kDeleteGlyph = 0x2302;

// (Unicode, byte) for 0x80-0xFF, sorted by Unicode for the reverse look-up.
const std::array<std::pair<char16_t, unsigned char>, 128>& reverse_high() {
    // Built on the first call and shared afterwards. Pairs sort by character first, which the
    // binary search in unicode_to_cp850() depends on.
    static const auto table = [] {
        std::array<std::pair<char16_t, unsigned char>, 128> t{};
        for (std::size_t i = 0; i < 128; ++i)
            t[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

// The bytes of the bad sequence at s[i]: the lead byte and the continuation bytes after it.
std::string bad_sequence(std::string_view s, std::size_t i) {
    // Takes at least the lead byte and at most four bytes in all, so E2 82 followed by 'A' gives
    // E2 82.
    std::size_t j = i + 1;
    while (j < s.size() && j < i + 4 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    return std::string(s.substr(i, j - i));
}

}  // namespace

std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& c) {
    // The caller must ensure i < s.size(). On a return of 0, `c` may hold a partly built value and
    // must not be used.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t len;
    // The smallest character that needs this length. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong by the check at the end.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3, and 3 << 6 | 0x29 gives 0xE9.
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

char32_t cp850_to_unicode(unsigned char b) {
    return b < 0x80 ? b : kHigh[b - 0x80];
}

int unicode_to_cp850(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    // This must come before the narrowing to char16_t below, or U+100E9 would be cut to 0x00E9 and
    // wrongly found.
    if (c > 0xFFFF) return -1;
    const auto& t = reverse_high();
    // Byte 0 sorts before the real bytes, which start at 0x80, so the search lands on the entry
    // for `c` itself if there is one.
    const auto it = std::lower_bound(
        t.begin(), t.end(), std::pair<char16_t, unsigned char>{static_cast<char16_t>(c), 0});
    if (it == t.end() || it->first != c) return -1;
    return it->second;
}

char32_t screen_glyph(unsigned char b) {
    if (b < 0x20) return kControlGlyphs[b];
    if (b == 0x7F) return kDeleteGlyph;
    return cp850_to_unicode(b);
}

bool try_cp850_from_utf8(std::string_view utf8, std::string& out, std::string* bad) {
    out.clear();
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        const std::size_t len = decode_utf8(utf8, i, c);
        if (len == 0) {
            if (bad) *bad = bad_sequence(utf8, i);
            return false;
        }
        const int b = unicode_to_cp850(c);
        if (b < 0) {
            // The character is valid UTF-8 but has no byte here, so exactly its own `len` bytes
            // are reported.
            if (bad) *bad = std::string(utf8.substr(i, len));
            return false;
        }
        out.push_back(static_cast<char>(b));
        i += len;
    }
    return true;
}

std::string cp850_from_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        std::size_t len = decode_utf8(utf8, i, c);
        const int b = len ? unicode_to_cp850(c) : -1;
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += len ? len : 1;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The lead byte carries the bits above the low six: 0xE9 gives C3, then A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string utf8_from_cp850(std::string_view cp850) {
    std::string out;
    // Only a starting capacity: upper-half characters take two or three bytes, and the string
    // grows if it needs more.
    out.reserve(cp850.size() * 2);
    for (char ch : cp850) append_utf8(out, cp850_to_unicode(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace rt
