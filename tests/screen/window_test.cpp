// Windows: element painting and colours, saving and restoring what they cover, placement, the
// values of fields and entries, and painting for procedures.
#include "runtime/screen/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/core/text.h"
#include "tests/support/screen_test.h"

namespace rt {
namespace {

using test::Ending;
namespace k = key;

// Builds a window specification for the tests. A row and column of 0 ask for automatic placement:
// next to the current stop of the window that is open, or centred when there is none. Elements are
// positioned relative to the window, with its top left cell as 1, 1.
WindowSpec spec_at(int row, int col, int rows, int cols, int color, std::vector<Element> els = {}) {
    WindowSpec s;
    s.row = row;
    s.col = col;
    s.rows = rows;
    s.cols = cols;
    s.color = color;
    s.elements = std::move(els);
    return s;
}

// Fills the screen with a recognisable pattern: letters by position, attribute by row.
void paint_pattern(ScreenBuffer& s) {
    // Neighbouring cells differ in letter, so cells restored one place off are noticed. Letters
    // repeat along the diagonals, as at (1, 2) and (2, 1), but there the row's attribute tells
    // them apart.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            s.at(r, c) =
                Cell{static_cast<unsigned char>('A' + (r + c) % 26), static_cast<unsigned char>(r)};
}

using WindowTest = test::ScreenTest;

TEST_F(WindowTest, TextColourIsItsOwnElseTheLastAreaElseTheWindowColour) {
    // The first area covers rows 2 and 3, columns 1 to 20; the second lies inside it on row 3,
    // columns 5 to 9. Column 12 of row 3 is therefore past the second and back in the colour of
    // the first.
    Window w(spec_at(1, 1, 10, 40, 0x1B,
                     {area(2, 1, 2, 20, 0x1E), area(3, 5, 1, 5, 0x1F), text(2, 2, "own", 0x4F),
                      text(2, 10, "area"), text(3, 6, "last"), text(3, 12, "outer"),
                      text(5, 2, "none"), text(3, 18, "runs out")}));
    EXPECT_EQ(con.attr(2, 2), 0x4F);
    EXPECT_EQ(con.attr(2, 10), 0x1E);
    EXPECT_EQ(con.attr(3, 6), 0x1F);  // inside both areas: the later one
    EXPECT_EQ(con.attr(3, 12), 0x1E);
    EXPECT_EQ(con.attr(5, 2), 0x1B);
    // A text takes the colour of the cell it starts in, also where it runs past the area.
    EXPECT_EQ(con.attr(3, 25), 0x1E);
    EXPECT_EQ(con.text(3, 18, 8), "runs out");
    EXPECT_EQ(con.attr(4, 1), 0x1B);  // blank cell in the window colour
}

TEST_F(WindowTest, TextsAreConvertedToCodePage850) {
    Window w(spec_at(1, 1, 5, 40, 0x07, {text(1, 1, "Institución ñ Más"), text(2, 1, "░▒▓█")}));
    // Columns count characters, not UTF-8 bytes: ó is the tenth character and ñ the thirteenth,
    // although ó takes two bytes in the source.
    EXPECT_EQ(con.screen().at(1, 10).ch, 0xA2);  // ó
    EXPECT_EQ(con.screen().at(1, 13).ch, 0xA4);  // ñ
    EXPECT_EQ(con.text(1, 1, 17), "Institución ñ Más");
    EXPECT_EQ(con.screen().at(2, 1).ch, 0xB0);
    EXPECT_EQ(con.screen().at(2, 4).ch, 0xDB);
}

TEST_F(WindowTest, FramesAndRepeatedTexts) {
    // The window starts at row 2, column 3, so an element's row r is screen row r + 1 and its
    // column c is screen column c + 2. A frame is given by its first and last row and column: the
    // second one spans rows 5 to 7, screen rows 6 to 8.
    Window w(spec_at(2, 3, 8, 20, 0x71,
                     elements(frame(1, 1, 4, 6, true), frame(5, 1, 7, 4, false),
                              repeat(1, 10, "─", 5), repeat(2, 18, "▒", 3, 0x10, true))));
    EXPECT_EQ(con.text(2, 3, 6), "╔════╗");
    EXPECT_EQ(con.text(3, 3, 6), "║    ║");
    EXPECT_EQ(con.text(4, 3, 6), "║    ║");
    EXPECT_EQ(con.text(5, 3, 6), "╚════╝");
    EXPECT_EQ(con.text(6, 3, 4), "┌──┐");
    EXPECT_EQ(con.text(7, 3, 4), "│  │");
    EXPECT_EQ(con.text(8, 3, 4), "└──┘");
    // The sixth cell is still blank, which shows that the line stops after five.
    EXPECT_EQ(con.text(2, 12, 6), "───── ");
    // With its last argument true the repeat runs downwards: window rows 2 to 4, which are screen
    // rows 3 to 5. Row 6 below must stay blank.
    for (int r = 3; r <= 5; ++r) {
        EXPECT_EQ(con.text(r, 20, 1), "▒");
        EXPECT_EQ(con.attr(r, 20), 0x10);
    }
    EXPECT_EQ(con.text(6, 20, 1), " ");
}

TEST_F(WindowTest, ElementsAreClippedToTheWindow) {
    paint_pattern(con.screen());
    ScreenBuffer before = con.screen();
    {
        // The window covers rows 2 to 4 and columns 2 to 6. The first text starts at column 4 and
        // has room for three characters; the second asks for a fourth row and is not painted at
        // all.
        Window w(spec_at(2, 2, 3, 5, 0x07, {text(1, 3, "abcdefgh"), text(4, 1, "below")}));
        EXPECT_EQ(con.text(2, 4, 3), "abc");
        EXPECT_EQ(con.screen().at(2, 7), before.at(2, 7));  // the cell right of the window
        EXPECT_EQ(con.screen().at(5, 2), before.at(5, 2));  // the row under it
        // show() clips in the same way: it starts at screen column 5, so only x and y fit.
        w.show(2, 4, "xyz");
        EXPECT_EQ(con.text(3, 5, 2), "xy");
    }
    EXPECT_EQ(con.screen().at(2, 4), before.at(2, 4));
}

TEST_F(WindowTest, OpeningSavesAndClosingRestoresNestedWindows) {
    paint_pattern(con.screen());
    ScreenBuffer original = con.screen();
    // Held by pointer so that it can be closed at a chosen point, after the inner window. Windows
    // have to close in reverse order, because each puts back the cells it found when it opened.
    auto outer = std::make_unique<Window>(spec_at(3, 5, 10, 30, 0x1B, {text(1, 1, "outer")}));
    ScreenBuffer with_outer = con.screen();
    EXPECT_EQ(con.text(3, 5, 5), "outer");
    EXPECT_EQ(con.attr(12, 34), 0x1B);
    EXPECT_EQ(con.screen().at(13, 34), original.at(13, 34));
    {
        // Covers rows 8 to 17 and columns 20 to 59, so it lies partly on the outer window and
        // partly on the pattern. Closing it has to bring back both.
        Window inner(spec_at(8, 20, 10, 40, 0x4F, {text(1, 1, "inner")}));
        EXPECT_EQ(con.text(8, 20, 5), "inner");
        EXPECT_EQ(con.attr(17, 59), 0x4F);
    }
    EXPECT_TRUE(con.screen().at(8, 20) == with_outer.at(8, 20));
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            ASSERT_EQ(con.screen().at(r, c), with_outer.at(r, c)) << r << "," << c;
    outer.reset();
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            ASSERT_EQ(con.screen().at(r, c), original.at(r, c)) << r << "," << c;
}

TEST_F(WindowTest, FromBeneathKeepsTheCellsElementsDoNotPaint) {
    paint_pattern(con.screen());
    ScreenBuffer original = con.screen();
    WindowSpec s = spec_at(4, 4, 6, 20, 0x71, {text(2, 2, "over"), area(4, 1, 1, 3, 0x44)});
    // The window does not clear its area first. Only cells painted by an element change: "over"
    // takes columns 5 to 8 of row 5, and the area takes columns 4 to 6 of row 7. The cell after
    // each is checked to be the original.
    s.from_beneath = true;
    {
        Window w(std::move(s));
        EXPECT_EQ(con.text(5, 5, 4), "over");
        EXPECT_EQ(con.attr(5, 5), 0x71);
        EXPECT_EQ(con.screen().at(4, 4), original.at(4, 4));
        EXPECT_EQ(con.screen().at(5, 9), original.at(5, 9));
        EXPECT_EQ(con.attr(7, 4), 0x44);
        EXPECT_EQ(con.screen().at(7, 7), original.at(7, 7));
    }
    EXPECT_EQ(con.screen().at(5, 5), original.at(5, 5));
}

TEST_F(WindowTest, WindowPartlyOffTheScreenSavesAndRestoresWhatIsOn) {
    paint_pattern(con.screen());
    ScreenBuffer original = con.screen();
    {
        // The window would reach row 29 and column 89. Eleven of its columns, 70 to 80, are on the
        // screen, which is just enough for "edge of the".
        Window w(spec_at(20, 70, 10, 20, 0x07, {text(1, 1, "edge of the screen")}));
        EXPECT_EQ(con.text(20, 70, 11), "edge of the");
        EXPECT_EQ(con.attr(25, 80), 0x07);
    }
    EXPECT_EQ(con.screen().at(25, 80), original.at(25, 80));
    EXPECT_EQ(con.screen().at(20, 70), original.at(20, 70));
}

// The window's size and the field's position and width go in; the last two numbers are the
// expected top left corner. A width of 0 stands for a stop that takes up no columns.
struct PlaceCase {
    const char* name;
    int rows, cols, field_row, field_col, field_width;
    int row, col;
};
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}
class Placing : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placing, NextToTheField) {
    const PlaceCase& c = GetParam();
    // The cases follow this order. Rows: directly below the field, else ending directly above it,
    // else centred. Columns: directly after the field, else with the right edge on the field's
    // column, else centred. The two directions are decided separately.
    Placement p = place(c.rows, c.cols, c.field_row, c.field_col, c.field_width);
    EXPECT_EQ(p.row, c.row);
    EXPECT_EQ(p.col, c.col);
}

// Worked through for 11 rows by 45 columns at row 9, column 54: rows 10 to 20 fit below. Columns
// 54 to 98 do not fit, so the right edge goes on column 54 and the left one is 54 - 45 + 1 = 10.
// Twenty rows at row 12 fit neither below nor above, so the top is (25 - 20) / 2 + 1 = 3.
INSTANTIATE_TEST_SUITE_P(
    Table, Placing,
    ::testing::Values(PlaceCase{"PrintMenuNotice", 11, 45, 9, 54, 0, 10, 10},
                      PlaceCase{"BelowAndAfterTheField", 5, 10, 3, 10, 5, 4, 15},
                      PlaceCase{"JustFitsBelowAndAfter", 5, 10, 20, 70, 1, 21, 71},
                      PlaceCase{"AboveWhenBelowDoesNotFit", 10, 10, 20, 10, 1, 10, 11},
                      PlaceCase{"JustFitsAbove", 10, 10, 16, 10, 0, 6, 10},
                      PlaceCase{"CentredWhenNeitherFits", 20, 10, 12, 10, 0, 3, 10},
                      PlaceCase{"RightEdgeOnTheFieldsColumn", 5, 30, 2, 60, 10, 3, 31},
                      PlaceCase{"CentredAcrossWhenNeitherSideFits", 5, 60, 2, 40, 0, 3, 11},
                      PlaceCase{"WholeScreen", 25, 80, 1, 1, 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, PlacedWindowOpensNextToTheCallersCurrentStop) {
    Text<32> var;
    Window menu(spec_at(
        6, 9, 19, 65, 0x1B,
        {stop_zero(4, 46), stop_zero(4, 46),
         stop_menu(4, 46, &var, {{6, 27, "Instrucciones", 0x9B}, {8, 23, "IMPRIME", 0x1B}})}));
    con.keys({k::Down, k::Enter});
    // The two zero-width stops report without taking a key, so Down and Enter are still there for
    // the menu and pick its second choice.
    menu.accept();
    menu.accept();
    menu.select_next();
    menu.accept();
    ASSERT_EQ(menu.field(), 3);
    ASSERT_EQ(menu.choice(), 2);
    // The menu's stop is at window row 4, column 46, which is screen row 9, column 54. Those are
    // the numbers of the PrintMenuNotice case, so the notice covers rows 10 to 20 and columns 10
    // to 54, with the menu's colour just outside.
    Window notice(spec_at(0, 0, 11, 45, 0x4F));
    EXPECT_EQ(notice.top(), 10);
    EXPECT_EQ(notice.left(), 10);
    EXPECT_EQ(con.attr(10, 10), 0x4F);
    EXPECT_EQ(con.attr(20, 54), 0x4F);
    EXPECT_EQ(con.attr(21, 54), 0x1B);
    EXPECT_EQ(con.attr(20, 55), 0x1B);
}

TEST_F(WindowTest, PlacedAfterAnEntryStopUsesItsWidth) {
    char v = ' ';
    Window form(spec_at(2, 2, 10, 30, 0x07, {stop_entry(3, 5, &v)}));
    con.keys({k::Enter});
    // Accepting makes the entry the form's current stop, and that is the field the next window is
    // placed against.
    form.accept();
    Window w(spec_at(0, 0, 4, 10, 0x70));
    EXPECT_EQ(w.top(), 5);   // below screen row 4
    EXPECT_EQ(w.left(), 7);  // after the entry at screen column 6
}

TEST_F(WindowTest, PlacedWithNoCallerIsCentred) {
    // No other window is open, so both directions are centred: (25 - 11) / 2 + 1 = 8 and (80 - 40)
    // / 2 + 1 = 21.
    Window w(spec_at(0, 0, 11, 40, 0x70));
    EXPECT_EQ(w.top(), 8);
    EXPECT_EQ(w.left(), 21);
}

TEST_F(WindowTest, DisplayPaintsFieldsAndEntriesUpdateTakesThemBack) {
    std::string value = "first";
    char zone = '5';
    Text<32> choice;
    Window w(spec_at(1, 1, 10, 40, 0x1B,
                     {area(2, 1, 1, 40, 0x1F), field(2, 5, 8, [&] { return value; }),
                      stop_entry(4, 3, &zone, 0x4F),
                      stop_menu(6, 1, &choice, {{6, 1, "UNO", 0x1B}, {7, 1, "DOS", 0x1B}})}));
    EXPECT_EQ(con.text(2, 5, 8), "first   ");
    EXPECT_EQ(con.attr(2, 5), 0x1F);  // the field starts in the area
    EXPECT_EQ(con.text(4, 3, 1), "5");
    // Changing the variables does not touch the screen; display() reads them again and repaints.
    value = "a value longer than eight";
    zone = '7';
    w.display();
    // Eight characters of the value are "a value " with its blank. The ninth cell lies outside the
    // field and must not show the l of "longer".
    EXPECT_EQ(con.text(2, 5, 9), "a value  ");
    EXPECT_EQ(con.text(4, 3, 1), "7");
    // What the screen holds is what update() takes.
    w.show(4, 3, "9");
    con.keys({k::Enter, k::Down});
    w.accept();  // the entry, left forward unchanged
    EXPECT_EQ(zone, '9');
    // Run through the screen helper because the script ends while the menu still waits. Down has
    // moved to DOS by then, and update() takes that choice although no Enter confirmed it.
    screen.run([&] { w.accept(); });  // the menu: Down, then the script runs out
    w.show(4, 3, "x");
    w.update();
    EXPECT_EQ(zone, 'x');
    EXPECT_EQ(choice, "DOS");
}

TEST_F(WindowTest, EntryShowsItsEditColourAndTheCursorWhileEdited) {
    char zone = ' ';
    char stop_key = ' ';
    Window w(spec_at(10, 10, 11, 45, 0x4F,
                     {stop_zero(9, 28), stop_entry(4, 31, &zone, 0x4F, 0x74),
                      stop_entry(7, 38, &stop_key, 0x44)}));
    // Hidden beforehand, so the cursor seen in the first callback must come from editing, and
    // hidden is the state to return to afterwards.
    w.hide_cursor();
    con.keys({'5'});
    // Runs while the entry waits for the key after '5', so it sees the entry in the middle of
    // editing. Window row 4, column 31 is screen row 13, column 40.
    con.then([&] {
        EXPECT_EQ(con.attr(13, 40), 0x74);
        EXPECT_EQ(con.text(13, 40, 1), "5");
        EXPECT_TRUE(con.cursor_visible());
        EXPECT_EQ(con.cursor_row(), 13);
        EXPECT_EQ(con.cursor_col(), 40);
    });
    con.keys({k::Enter, 'q'});
    con.then([&] {
        EXPECT_EQ(con.attr(13, 40), 0x4F);  // left: back to its colour
        // Background and character colour are both 4 in this attribute, which is what makes the
        // typed q invisible.
        EXPECT_EQ(con.attr(16, 47), 0x44);  // no edit colour: the same while edited
        // Its colours hide its character: an invisible confirm stop, with no cursor either.
        EXPECT_FALSE(con.cursor_visible());
    });
    screen.run([&] {
        w.accept();
        w.accept();
        EXPECT_EQ(w.field(), 2);
        EXPECT_EQ(zone, '5');
        EXPECT_FALSE(con.cursor_visible());  // the cursor as it was
        // The third stop takes the q and waits for more. The second callback runs at that wait,
        // and then the script is empty, which ends the run.
        w.accept();
    });
    EXPECT_EQ(con.beeps(), 0);
}

TEST_F(WindowTest, ClosingGivesBackTheCursor) {
    Window list(spec_at(1, 1, 10, 40, 0x71));
    list.show_cursor(2, 28);
    {
        Window form(spec_at(3, 3, 5, 20, 0x4F));
        // Hides the cursor that the list had shown. Closing the form has to bring back its
        // position as well as its visibility.
        form.hide_cursor();
        EXPECT_FALSE(con.cursor_visible());
    }
    EXPECT_TRUE(con.cursor_visible());
    EXPECT_EQ(con.cursor_row(), 2);
    EXPECT_EQ(con.cursor_col(), 28);
}

TEST_F(WindowTest, BlankAndScrollForProcedures) {
    Window w(spec_at(2, 2, 8, 20, 0x71,
                     {area(1, 1, 8, 5, 0x1E), text(3, 1, "abcdefghij"), text(4, 1, "klmnopqrst")}));
    // Window columns 3 to 7 are screen columns 4 to 8, which removes c to g. The area ends at
    // screen column 6, so the blanks at columns 4 and 8 have different colours.
    w.blank(3, 3, 1, 5);
    EXPECT_EQ(con.text(4, 2, 10), "ab     hij");
    EXPECT_EQ(con.attr(4, 4), 0x1E);  // blanks take the colour beneath: the area
    EXPECT_EQ(con.attr(4, 8), 0x71);  // and the window colour outside it
    // Scrolls only window rows 3 and 4: the second text moves up over the first, and its own row
    // is left blank.
    w.scroll(3, 1, 2, 10, 1);
    EXPECT_EQ(con.text(4, 2, 10), "klmnopqrst");
    EXPECT_EQ(con.text(5, 2, 10), "          ");
    // The size asked for is cut to the window's rows 3 to 8, and the text moves down again. Screen
    // column 22 is the first one to the right of the window.
    w.scroll(3, 1, 20, 40, -1);  // clipped to the window: nothing moves outside it
    EXPECT_EQ(con.text(5, 2, 10), "klmnopqrst");
    EXPECT_EQ(con.text(2, 22, 1), " ");
}

TEST_F(WindowTest, SelectionAndPasses) {
    char a = ' ', b = ' ';
    Window w(
        spec_at(1, 1, 5, 20, 0x07,
                {stop_zero(1, 1), stop_entry(2, 1, &a), stop_zero(3, 1), stop_entry(4, 1, &b)}));
    // A pass passes entries without waiting and reports the zero-width stops with key code 0.
    con.keys({'q'});
    // Stop 1 has no width and reports at once, leaving the q in the script for the entry.
    w.accept();
    ASSERT_EQ(w.field(), 1);
    con.keys({k::Enter});
    w.accept();  // asks at the entry: q, Enter
    EXPECT_EQ(w.keycode(), k::Enter);
    // Starts a pass from the first stop. The key code 0 below replaces the Enter left from the
    // entry.
    w.select_all();
    EXPECT_TRUE(w.in_pass());
    w.accept();
    EXPECT_EQ(w.field(), 1);
    EXPECT_EQ(w.keycode(), 0);
    w.select(3);  // a later stop keeps the pass
    w.accept();
    EXPECT_EQ(w.field(), 3);
    EXPECT_TRUE(w.in_pass());
    w.select(3);  // the current stop ends it
    EXPECT_FALSE(w.in_pass());
    w.accept();  // zero-width stops report anyway
    EXPECT_EQ(w.field(), 3);
    EXPECT_EQ(w.selected(), 4);
    // Previous and next are counted from the stop last reported, 3, and not from the selection.
    // That is why select_next() goes from 2 straight to 4.
    w.select_prev();
    EXPECT_EQ(w.selected(), 2);
    w.select_next();
    EXPECT_EQ(w.selected(), 4);
    // Numbers out of range are moved to the nearest stop: 99 becomes the last, 4, and -3 becomes
    // the first.
    w.select(99);
    EXPECT_EQ(w.selected(), 4);
    w.select(-3);
    EXPECT_EQ(w.selected(), 1);
}

TEST_F(WindowTest, PassEndsAtTheLastStopWhichThenAsks) {
    char a = ' ', b = ' ';
    Window w(
        spec_at(1, 1, 5, 20, 0x07, {stop_zero(1, 1), stop_entry(2, 1, &a), stop_entry(3, 1, &b)}));
    w.select_all();
    // The pass halts at the zero-width stop and stays on; the next accept() carries it further.
    w.accept();
    EXPECT_EQ(w.field(), 1);
    // Entry 2 is passed; entry 3, the last, asks. Esc from it finds no stop that asked before
    // it (entry 2 was passed), so input reaches stop 1 with Esc.
    con.keys({k::Esc});
    w.accept();
    EXPECT_FALSE(w.in_pass());
    EXPECT_EQ(w.field(), 1);
    EXPECT_EQ(w.keycode(), k::Esc);
}

TEST_F(WindowTest, EmptyWindowAcceptReturnsAtOnce) {
    Window w(spec_at(1, 1, 5, 20, 0x07, {text(1, 1, "nothing to ask")}));
    // There is no stop to ask at, so no key is looked for: the script is empty and a read would
    // throw. A field() of 0 means that no stop reported.
    w.accept();
    EXPECT_EQ(w.field(), 0);
}

}  // namespace
}  // namespace rt
