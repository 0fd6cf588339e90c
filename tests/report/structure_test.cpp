// Structures: fixed texts in code page 850, fields fitted to their width, layout errors.
#include "runtime/report/structure.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using rt::Structure;

TEST(Structure, PlacesTextsAtColumnsInCodePage850AndEndsLines) {
    // Widths count characters of the code page: á becomes the single byte 0xA0, so "Página" fills
    // columns 2 to 7, column 8 is blank and C lands on 9.
    Structure s(2, {rt::line(9, {rt::at(2, "Página"), rt::at(9, "C")}, "\x0A\x0D"),
                    rt::line(6, {rt::at(1, "SEÑAL"), rt::rule(6, "─", 1)}, "\x0D")});
    EXPECT_EQ(s.lines(), 2);
    // A is a hex digit, so the literal is split after \xA5 to end the escape there.
    EXPECT_EQ(std::string(s.fill()), std::string(" P\xA0gina C\x0A\x0D"
                                                 "SE\xA5"
                                                 "AL\xC4\x0D"));
    // The size includes the line endings: 9 columns plus 2 bytes, then 6 columns plus 1.
    EXPECT_EQ(s.size(), 9u + 2 + 6 + 1);
}

TEST(Structure, ControlBytesOnly) {
    Structure s(6, {rt::bytes("\x0D\x0A\x0A\x0A\x0A\x0A\x0A\x0D")});
    EXPECT_EQ(std::string(s.fill()), "\x0D\x0A\x0A\x0A\x0A\x0A\x0A\x0D");
}

TEST(Structure, TextFieldsAreLeftAlignedPaddedOrCutAndFollowTheirVariable) {
    rt::Text<4> wide("ABCD");
    rt::Text<2> narrow("XY");
    // `wide` holds four characters but gets three columns, so D is cut; `narrow` is padded from
    // two to four. Columns 4 and 9 belong to no field and stay blank.
    Structure s(
        1, {rt::line(12, {rt::field(1, wide, 3), rt::field(5, narrow, 4), rt::field(10, wide, 3)},
                     "|")});
    EXPECT_EQ(std::string(s.fill()), "ABC XY   ABC|");
    wide = "z";
    narrow = "";
    EXPECT_EQ(std::string(s.fill()), "z" + std::string(8, ' ') + "z  |");
}

TEST(Structure, PictureFieldsAreFittedToTheirWidth) {
    std::string value = "12345";
    // The first lambda captures `value` by reference and runs on each fill, so the later change to
    // an empty string blanks columns 2 to 4.
    Structure s(0, {rt::line(8,
                             {rt::picture(2, 3, [&] { return value; }),
                              rt::picture(6, 3, [] { return std::string("a"); })},
                             "")});
    EXPECT_EQ(std::string(s.fill()), " 123 a  ");
    value = "";
    EXPECT_EQ(std::string(s.fill()), "     a  ");
}

TEST(Structure, RefusesItemsOutsideTheirLineOrOverlapping) {
    rt::Text<3> t;
    // From column 4, three characters would reach column 6 of a five-column line. The next cases
    // try column 0, where columns count from 1, a field as wide as its Text<3>, and two texts
    // sharing column 3.
    EXPECT_THROW(Structure(1, {rt::line(5, {rt::at(4, "abc")}, "")}), std::logic_error);
    EXPECT_THROW(Structure(1, {rt::line(5, {rt::at(0, "a")}, "")}), std::logic_error);
    EXPECT_THROW(Structure(1, {rt::line(5, {rt::field(4, t)}, "")}), std::logic_error);
    EXPECT_THROW(Structure(1, {rt::line(5, {rt::at(1, "abc"), rt::at(3, "x")}, "")}),
                 std::logic_error);
    // Neighbours may touch and the last column may be used: columns 1 to 2, then 3 to 5.
    EXPECT_NO_THROW(Structure(1, {rt::line(5, {rt::at(1, "ab"), rt::field(3, t)}, "")}));
}

}  // namespace
