// The list field: the keys it keeps (moving the bar), the keys it hands over with the bar's row,
// the bar drawn reversed over the base colours, and row painting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/screen/window.h"
#include "tests/support/screen_test.h"

namespace rt {
namespace {

using test::Ending;
namespace k = key;

// A window at (3, 5), 12 x 40, colour 0x71, with a zero-width stop and a five-row list:
// list rows at window rows 3-7, bar over columns 2-21, a column at 2 (8 wide, 0x71) and one
// at 12 (10 wide, 0x7E) so the bar covers two colours.
struct ListWindow {
    int sel_row = 1;
    int filled = 5;
    std::unique_ptr<Window> w;
    explicit ListWindow(int filled_rows, int start_row = 1)
        : sel_row(start_row), filled(filled_rows) {
        WindowSpec desc;
        desc.row = 3;
        desc.col = 5;
        desc.rows = 12;
        desc.cols = 40;
        desc.color = 0x71;
        desc.elements = {
            stop_zero(1, 1),
            stop_list(ListSpec{
                3, 5, 2, 20, {{2, 8}, {12, 10, 0x7E}}, &sel_row, [this] { return filled; }})};
        w = std::make_unique<Window>(std::move(desc));
        for (int r = 1; r <= filled; ++r)
            w->list_row(r, {"row" + std::to_string(r), "value" + std::to_string(r)});
        w->accept();  // the zero-width stop; the next accept is on the list
    }
};

struct ListCase {
    const char* name;
    int filled, start;
    std::vector<int> keys;
    int handed;   // the key handed over (0: none, the script ran out at the list)
    int sel_row;  // the bar's row afterwards
    int beeps = 0;
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ListKeys : public test::ScreenTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListKeys, KeptOrHandedOver) {
    const ListCase& c = GetParam();
    ListWindow lw(c.filled, c.start);
    for (int key : c.keys) con.keys({key});
    Ending end = screen.run([&] { lw.w->accept(); });
    if (c.handed == 0) {
        EXPECT_EQ(end, Ending::ScriptExhausted);
    } else {
        EXPECT_EQ(end, Ending::Returned);
        EXPECT_EQ(lw.w->field(), 2);
        EXPECT_EQ(lw.w->keycode(), c.handed);
    }
    EXPECT_EQ(lw.sel_row, c.sel_row);
    EXPECT_EQ(con.beeps(), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListKeys,
    ::testing::Values(
        ListCase{"DownAndUpInsideThePage", 5, 1, {k::Down, k::Down, k::Up}, 0, 2},
        ListCase{"UpOnRowOneIsHandedOver", 5, 1, {k::Up}, k::Up, 1},
        ListCase{"DownOnTheLastRowIsHandedOver", 5, 4, {k::Down, k::Down}, k::Down, 5},
        ListCase{
            "DownOnTheLastFilledRowOfAPartPage", 3, 1, {k::Down, k::Down, k::Down}, k::Down, 3},
        ListCase{"TabAndRightMoveDownButStayInThePage", 3, 1, {k::Tab, k::Right, k::Tab}, 0, 3},
        ListCase{"ShiftTabAndLeftMoveUpButStay", 5, 3, {k::ShiftTab, k::Left, k::Left}, 0, 1},
        ListCase{"HomeAndEndToTheFilledEnds", 4, 2, {k::End}, 0, 4},
        ListCase{"HomeGoesToRowOne", 4, 3, {k::Home}, 0, 1},
        ListCase{"EnterHandsTheBarRowOver", 5, 1, {k::Down, k::Down, k::Enter}, k::Enter, 3},
        ListCase{"CtrlEnterHandedOver", 5, 2, {k::CtrlEnter}, k::CtrlEnter, 2},
        ListCase{"PgDnHandedOver", 5, 2, {k::PgDn}, k::PgDn, 2},
        ListCase{"PgUpHandedOver", 5, 2, {k::PgUp}, k::PgUp, 2},
        ListCase{"CtrlPgUpHandedOver", 5, 2, {k::CtrlPgUp}, k::CtrlPgUp, 2},
        ListCase{"CtrlPgDnHandedOver", 5, 2, {k::CtrlPgDn}, k::CtrlPgDn, 2},
        ListCase{"InsHandedOver", 5, 2, {k::Ins}, k::Ins, 2},
        ListCase{"DelHandedOver", 5, 2, {k::Del}, k::Del, 2},
        ListCase{"BackspaceHandedOver", 5, 2, {k::Backspace}, k::Backspace, 2},
        ListCase{"PrintableHandedOver", 5, 2, {'a'}, 'a', 2},
        ListCase{"SpaceAndHighCharactersHandedOver", 5, 2, {0xA4}, 0xA4, 2},
        ListCase{"OtherKeysBeep", 5, 2, {k::CtrlHome, k::CtrlEnd, k::CtrlEsc}, 0, 2, 3},
        ListCase{"EmptyPageHandsUpOver", 0, 1, {k::Up}, k::Up, 1},
        ListCase{"EmptyPageHandsDownOver", 0, 1, {k::Down}, k::Down, 1},
        ListCase{"BarNeverRestsBelowTheFilledRows", 2, 5, {k::Enter}, k::Enter, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListKeys, EscGoesBackToTheStopBefore) {
    ListWindow lw(5, 3);
    con.keys({k::Esc});
    ASSERT_EQ(screen.run([&] { lw.w->accept(); }), Ending::Returned);
    EXPECT_EQ(lw.w->field(), 1);
    EXPECT_EQ(lw.w->keycode(), k::Esc);
}

TEST_F(ListKeys, ArmedKeyEndsAtTheList) {
    ListWindow lw(5, 2);
    lw.w->arm(k::CtrlEsc);
    con.keys({k::Down, k::CtrlEsc});
    ASSERT_EQ(screen.run([&] { lw.w->accept(); }), Ending::Returned);
    EXPECT_EQ(lw.w->field(), 2);
    EXPECT_EQ(lw.w->keycode(), k::CtrlEsc);
    EXPECT_EQ(lw.sel_row, 3);
}

// Screen rows of list rows 1-5 are 5-9; window column 2 is screen column 6.
constexpr int kTop = 5, kLeft = 6;

TEST_F(ListKeys, BarIsTheReversalOfEachCellsBaseColour) {
    ListWindow lw(5, 2);
    screen.run([&] { lw.w->accept(); });
    const ScreenBuffer& s = con.snapshot();
    for (int r = 0; r < 5; ++r) {
        bool bar = r == 1;
        EXPECT_EQ(s.at(kTop + r, kLeft).attr, bar ? 0x17 : 0x71) << r;       // first column
        EXPECT_EQ(s.at(kTop + r, kLeft + 8).attr, bar ? 0x17 : 0x71) << r;   // between columns
        EXPECT_EQ(s.at(kTop + r, kLeft + 10).attr, bar ? 0x67 : 0x7E) << r;  // second column
        EXPECT_EQ(s.at(kTop + r, kLeft + 20).attr, 0x71) << r;               // past the bar
    }
    EXPECT_EQ(con.snapshot_text(kTop + 1, kLeft, 20), "row2      value2    ");
}

TEST_F(ListKeys, RepaintAndScrollNeverLeaveAStaleBar) {
    ListWindow lw(5, 5);
    con.keys({k::Down});
    ASSERT_EQ(screen.run([&] { lw.w->accept(); }), Ending::Returned);  // Down handed over on row 5
    // The procedure scrolls the rows up (the bar's colours move to row 4) and paints row 5.
    lw.w->list_scroll(1);
    for (int r = 0; r < 5; ++r) {  // scrolled in the base colours: no bar moved up with row 5
        EXPECT_EQ(con.attr(kTop + r, kLeft), 0x71) << r;
        EXPECT_EQ(con.attr(kTop + r, kLeft + 10), 0x7E) << r;
    }
    lw.w->list_row(5, {"row6", "value6"});
    screen.run([&] { lw.w->accept(); });
    const ScreenBuffer& s = con.snapshot();
    int bars = 0;
    for (int r = 0; r < 5; ++r)
        if (s.at(kTop + r, kLeft).attr == 0x17) ++bars;
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(s.at(kTop + 4, kLeft).attr, 0x17);
    EXPECT_EQ(con.snapshot_text(kTop + 3, kLeft, 20), "row5      value5    ");
    EXPECT_EQ(con.snapshot_text(kTop + 4, kLeft, 20), "row6      value6    ");
}

TEST_F(ListKeys, EmptyPageShowsNoBar) {
    ListWindow lw(0);
    screen.run([&] { lw.w->accept(); });
    for (int r = 0; r < 5; ++r) EXPECT_EQ(con.snapshot().at(kTop + r, kLeft).attr, 0x71);
}

TEST_F(ListKeys, RowPaintingCutsPadsAndBlanks) {
    ListWindow lw(5);
    lw.w->list_row(1, {"a much longer value", "x"});
    EXPECT_EQ(con.text(kTop, kLeft, 20), "a much l  x         ");
    lw.w->list_row(2, {"only one"});
    EXPECT_EQ(con.text(kTop + 1, kLeft, 20), "only one            ");
    lw.w->list_blank(3);
    EXPECT_EQ(con.text(kTop + 2, kLeft, 20), std::string(20, ' '));
    EXPECT_EQ(con.attr(kTop + 2, kLeft + 10), 0x7E);
    EXPECT_EQ(lw.w->list_top(), kTop);
    EXPECT_EQ(lw.w->list_left(), kLeft);
}

TEST_F(ListKeys, ScrollDownFreesTheTopRow) {
    ListWindow lw(5);
    lw.w->list_scroll(-1);
    EXPECT_EQ(con.text(kTop, kLeft, 20), std::string(20, ' '));
    EXPECT_EQ(con.text(kTop + 1, kLeft, 4), "row1");
    EXPECT_EQ(con.text(kTop + 4, kLeft, 4), "row4");
}

}  // namespace
}  // namespace rt
