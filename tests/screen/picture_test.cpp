// The picture comparison every screen test uses: parsing the text form, matching, and what a
// mismatch reports; plus the stop prompt compared against its fixture.
#include <gtest/gtest.h>

#include <string>

#include "runtime/console/keys.h"
#include "runtime/screen/window.h"
#include "tests/support/screen_test.h"

namespace rt {
namespace {

using test::ScreenPicture;

// Writes the legend line, then kRows empty text rows, then kRows colour rows of one letter each.
// It leans on the parser's padding: an empty text row stands for blanks, and the single colour
// letter runs on across its row.
std::string blank_picture(const std::string& legend, char colour) {
    std::string s = legend + "\n";
    for (int r = 0; r < kRows; ++r) s += "\n";
    for (int r = 0; r < kRows; ++r) s += std::string(1, colour) + "\n";
    return s;
}

TEST(Picture, BlankScreenMatchesItsPicture) {
    ScreenBuffer s;
    EXPECT_TRUE(test::matches_picture(s, test::parse_picture(blank_picture("a=07", 'a'))));
    EXPECT_FALSE(test::matches_picture(s, test::parse_picture(blank_picture("a=1B", 'a'))));
    // The legend entry 1B would not match this screen, but no cell uses it: '*' needs no legend
    // entry and accepts whatever colour the cell has.
    EXPECT_TRUE(test::matches_picture(s, test::parse_picture(blank_picture("a=1B", '*'))));
}

TEST(Picture, MismatchNamesTheCellAndTheRows) {
    ScreenBuffer s;
    // Two code page 850 bytes, ╔ and ═, land in columns 5 and 6, so exactly two cells differ from
    // the blank picture.
    s.put(3, 5, "\xC9\xCD", 2, 0x71);
    auto r = test::matches_picture(s, test::parse_picture(blank_picture("a=07", 'a')));
    ASSERT_FALSE(r);
    std::string msg = r.message();
    EXPECT_NE(msg.find("2 cell(s) differ"), std::string::npos) << msg;
    EXPECT_NE(msg.find("row 3 col 5: expected ' ' 07, got '╔' 71"), std::string::npos) << msg;
    EXPECT_NE(msg.find("row 3 actual   |    ╔═"), std::string::npos) << msg;
}

TEST(Picture, TextFormRoundTrips) {
    ScreenBuffer s;
    s.fill(1, 1, kRows, kCols, 0x1B);
    s.put(2, 4, "V E L T R A M O S", 17, 0x1B);
    s.put(3, 50, "7.1", 3, 0x1E);
    s.put(6, 38, "DISTINTIVO", 10, 0x71);
    // A letter, a shade and a glyph from the control range: the text form has to carry each of
    // them and give back the same byte.
    s.put(7, 1, "\xA2\xB0\x01", 3, 0x4F);
    ScreenPicture p = test::parse_picture(test::picture_text(s));
    EXPECT_TRUE(test::matches_picture(s, p));
    // One legend entry per distinct attribute: 1B, 1E, 71 and 4F. Writing 1B twice adds no second
    // entry.
    EXPECT_EQ(p.legend.size(), 4u);
}

TEST(Picture, ShortRowsArePadded) {
    std::string content = "a=07 b=70\nhello\n";
    for (int r = 1; r < kRows; ++r) content += "\n";
    // Five b's colour the five cells of "hello"; the closing a runs on to column 80. The loops
    // start at 1 because the first text row and the first colour row are written by hand.
    content += "bbbbba\n";
    for (int r = 1; r < kRows; ++r) content += "a\n";
    ScreenBuffer s;
    s.put(1, 1, "hello", 5, 0x70);
    EXPECT_TRUE(test::matches_picture(s, test::parse_picture(content)));
}

TEST(Picture, BadPicturesAreRefused) {
    EXPECT_THROW(test::parse_picture("a=07\nonly a few\nlines\n"), std::invalid_argument);
    // The letter z has no legend entry; in the next case the legend entry lacks its '='.
    EXPECT_THROW(test::parse_picture(blank_picture("a=07", 'z')), std::invalid_argument);
    EXPECT_THROW(test::parse_picture(blank_picture("a07", 'a')), std::invalid_argument);
    // One character more than the 80 columns. The rest of the picture is well formed, so the width
    // alone causes the refusal.
    std::string wide = "a=07\n" + std::string(81, 'x') + "\n";
    for (int r = 1; r < kRows; ++r) wide += "\n";
    for (int r = 0; r < kRows; ++r) wide += "a\n";
    EXPECT_THROW(test::parse_picture(wide), std::invalid_argument);
}

TEST(Picture, StopPromptCellForCell) {
    test::ScriptedScreen screen;
    screen.con.screen().fill(1, 1, kRows, kCols, 0x1B);
    // No key is scripted, so the run ends at the prompt's key wait. The snapshot holds the screen
    // as it was at that wait, whatever becomes of the live one.
    screen.run([] { stop_prompt("Cannot Open FECHA.DAT FILE NOT FOUND"); });
    EXPECT_TRUE(test::matches_picture(
        screen.con.snapshot(), test::load_picture(GR_SCREEN_FIXTURES "/stop_prompt.screen")));
}

}  // namespace
}  // namespace rt
