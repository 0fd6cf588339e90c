/*
 * Checks code page 850 against Unicode, first byte by byte in both directions, then for whole
 * UTF-8 strings. Two mappings are kept apart: the text one leaves control bytes as control
 * characters, the screen one turns them into symbols. Text that does not fit is either refused,
 * with the offending bytes reported, or converted with question marks.
 */
#include "runtime/core/cp850.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp850, EveryByteRoundTripsThroughUnicode) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        const char32_t u = rt::cp850_to_unicode(static_cast<unsigned char>(b));
        EXPECT_EQ(rt::unicode_to_cp850(u), b) << "byte " << b;
        // Inserting fails on a repeat, so this shows that no two bytes share a character;
        // otherwise the way back could not be unique.
        EXPECT_TRUE(seen.insert(u).second)
            << "two bytes share U+" << std::hex << static_cast<unsigned>(u);
        // Built by count and character because byte 0 in a C string would give an empty one.
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = rt::utf8_from_cp850(one);
        std::string back;
        ASSERT_TRUE(rt::try_cp850_from_utf8(utf8, back)) << "byte " << b;
        EXPECT_EQ(back, one);
    }
}

TEST(Cp850, KnownCharacters) {
    const std::pair<unsigned char, char32_t> cases[] = {
        {0x41, U'A'},      {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x9F, U'\u0192'},
        {0xA4, U'\u00F1'}, {0xA5, U'\u00D1'}, {0xB5, U'\u00C1'}, {0xC4, U'\u2500'},
        {0xCD, U'\u2550'}, {0xD5, U'\u0131'}, {0xDB, U'\u2588'}, {0xE9, U'\u00DA'},
        {0xF0, U'\u00AD'}, {0xF2, U'\u2017'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
        {0x7F, U'\u007F'}, {0x01, U'\u0001'},
    };
    for (auto [b, u] : cases) EXPECT_EQ(rt::cp850_to_unicode(b), u) << int(b);
    EXPECT_EQ(rt::unicode_to_cp850(U'\u20AC'), -1);  // euro sign: not in the code page
    EXPECT_EQ(rt::unicode_to_cp850(U'\U0001F600'), -1);
}

TEST(Cp850, ScreenGlyphsShowControlBytesAsPcSymbols) {
    const std::pair<unsigned char, char32_t> cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
        {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x14, U'\u00B6'}, {0x1B, U'\u2190'},
        {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0x20, U' '},
        {0xA5, U'\u00D1'}, {0xB3, U'\u2502'},
    };
    // Byte 0x01 is U+0001 in the text mapping but U+263A here, and 0x7F becomes U+2302; 0xA5 is
    // the same letter in both.
    for (auto [b, u] : cases) EXPECT_EQ(rt::screen_glyph(b), u) << int(b);
}

TEST(Cp850, Utf8ConversionRejectsWhatTheCodePageCannotHold) {
    struct Case {
        std::string_view utf8;
        bool ok;
        std::string_view bad;
    };
    // Some literals are split after an escape because a hex escape takes in all hex digits that
    // follow, so the letter A would become part of the number.
    const Case cases[] = {
        {"PE\xC3\x91"
         "A",
         true, ""},                                 // PEÑA
        {"\xE2\x94\x80", true, ""},                 // box drawing
        {"5 \xE2\x82\xAC", false, "\xE2\x82\xAC"},  // euro sign
        {"A\xFF"
         "B",
         false, "\xFF"},                          // not UTF-8
        {"A\xC3", false, "\xC3"},                 // truncated
        {"\xC0\xAF", false, "\xC0\xAF"},          // overlong '/'
        {"\xED\xA0\x80", false, "\xED\xA0\x80"},  // surrogate
        {"\x80", false, "\x80"},                  // stray continuation byte
        {"\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        std::string out, bad;
        EXPECT_EQ(rt::try_cp850_from_utf8(c.utf8, out, &bad), c.ok) << c.utf8;
        if (!c.ok) {
            EXPECT_EQ(bad, c.bad) << c.utf8;
        }
    }
    std::string out;
    ASSERT_TRUE(
        rt::try_cp850_from_utf8("PE\xC3\x91"
                                "A",
                                out));
    EXPECT_EQ(out,
              "PE\xA5"
              "A");
    // One question mark stands for each failing sequence, not each byte: the euro sign's three
    // bytes give one and 0xFF gives the other.
    EXPECT_EQ(rt::cp850_from_utf8("5\xE2\x82\xAC\xFF"
                                  "x"),
              "5??x");
}

}  // namespace
