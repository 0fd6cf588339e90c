/*
 * Checks blank-padded text: comparison first, then the functions that trim, cut and pad, then the
 * fixed-width type that pads or cuts on assignment. Trailing blanks do not count in a comparison,
 * so values of different widths can be equal. Integers stored as bytes come last.
 */
#include "runtime/core/text.h"

#include <gtest/gtest.h>

namespace {

using rt::Text;

struct CompareCase {
    std::string_view a, b;
    int sign;
};

TEST(ComparePadded, TreatsTheShorterAsBlankPadded) {
    // Where one text has ended, a blank (0x20) is compared, so "AB" is greater than "AB" followed
    // by 0x1F. Bytes count as unsigned: as a signed char 0xA5 would be negative and sort before Z.
    const CompareCase cases[] = {
        {"", "", 0},         {"   ", "", 0},     {"AB", "AB  ", 0},
        {"AB", "AC", -1},    {"AB ", "AB!", -1},  // blank sorts before '!'
        {"AB", "AB\x1F", 1},                      // ...but after a control byte
        {"Z", "\xA5", -1},  // code page 850 letters (here N with tilde) sort after ASCII
        {"a", "B", 1},       {"ABC", "AB", 1},
    };
    for (const auto& c : cases) {
        const auto r = rt::compare_padded(c.a, c.b);
        const int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
        EXPECT_EQ(sign, c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
        const auto back = rt::compare_padded(c.b, c.a);
        EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.sign);
    }
}

TEST(TextFunctions, TrimCentreSubstringFit) {
    EXPECT_EQ(rt::trim_right("  AB  "), "  AB");
    EXPECT_EQ(rt::trim_right("    "), "");
    EXPECT_EQ(rt::trim("  AB C  "), "AB C");
    EXPECT_EQ(rt::trim(""), "");

    EXPECT_EQ(rt::centre("AB", 6), "  AB  ");
    EXPECT_EQ(rt::centre("  ABC ", 6), " ABC  ");  // trimmed first, extra blank on the right
    EXPECT_EQ(rt::centre("ABCDEFG", 4), "ABCD");
    EXPECT_EQ(rt::centre("", 3), "   ");

    EXPECT_EQ(rt::substring("ABCDEF", 2, 3), "BCD");
    EXPECT_EQ(rt::substring("ABCDEF", 5, 10), "EF");
    EXPECT_EQ(rt::substring("ABCDEF", 7, 2), "");
    EXPECT_EQ(rt::substring("ABCDEF", 1, 0), "");
    // Positions start at 1. Start 0 with length 2 covers positions 0 and 1, and only 1 holds a
    // character.
    EXPECT_EQ(rt::substring("ABCDEF", 0, 2), "A");

    EXPECT_EQ(rt::fit("ABC", 5), "ABC  ");
    EXPECT_EQ(rt::fit("ABCDEF", 3), "ABC");
    EXPECT_EQ(rt::chr(165), "\xA5");
}

TEST(Text, AssignmentTruncatesAndPads) {
    Text<4> t = "ABCDEFG";
    EXPECT_EQ(t.str(), "ABCD");
    // The shorter value must overwrite the whole field, or BCD would remain from the assignment
    // before.
    t = "X";
    EXPECT_EQ(t.str(), "X   ");
    EXPECT_EQ(t.trimmed(), "X");
    t = "";
    EXPECT_TRUE(t.blank());
    EXPECT_TRUE(t == "");
    Text<2> s = "XY";
    t = s;
    EXPECT_EQ(t.str(), "XY  ");
    EXPECT_TRUE(t == s);
    EXPECT_TRUE(Text<3>("AB") < Text<5>("AC"));
}

TEST(LittleEndian, StoresLowByteFirst) {
    // -2 is 0xFFFFFFFE, so FE comes first and the other three bytes are FF.
    rt::Int32 v = -2;
    EXPECT_EQ(v.b[0], 0xFE);
    EXPECT_EQ(v.b[3], 0xFF);
    EXPECT_EQ(v.get(), -2);
    rt::Int16 w = 0x1234;
    EXPECT_EQ(w.b[0], 0x34);
    EXPECT_EQ(w.b[1], 0x12);
}

}  // namespace
