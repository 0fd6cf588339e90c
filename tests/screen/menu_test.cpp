// The menu field: linking by screen position, the keys that move the highlight, colours, and
// the choice, on the items of the main menu and on small layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/keys.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"
#include "tests/support/main_menu_items.h"
#include "tests/support/screen_test.h"

namespace rt {
namespace {

using test::Ending;
namespace k = key;

using test::main_menu_items;

// A full-screen window whose only stop is a menu of `items`.
struct MenuWindow {
    Text<32> var;
    std::vector<MenuItem> items;
    std::unique_ptr<Window> w;
    explicit MenuWindow(std::vector<MenuItem> its, std::string_view initial = "")
        : var(initial), items(std::move(its)) {
        WindowSpec desc;
        desc.row = 1;
        desc.col = 1;
        desc.color = 0x1B;
        desc.elements.push_back(stop_menu(2, 76, &var, items));
        w = std::make_unique<Window>(std::move(desc));
    }
    // The item (1-based) drawn in its highlight colour; 0 none, -1 more than one.
    int lit(const ScriptedConsole& con) const {
        int found = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            int hl = items[i].highlight;
            bool on = true;
            for (std::size_t c = 0; c < items[i].text.size(); ++c)
                on = on && con.attr(items[i].row, items[i].col + static_cast<int>(c)) == hl;
            if (on) found = found == 0 ? static_cast<int>(i) + 1 : -1;
        }
        return found;
    }
};

struct KeysCase {
    const char* name;
    std::vector<int> keys;
    int lit;  // the highlighted item afterwards
    int beeps;
};
void PrintTo(const KeysCase& c, std::ostream* os) {
    *os << c.name;
}

class MainMenuKeys : public test::ScreenTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(MainMenuKeys, MoveTheHighlight) {
    const KeysCase& c = GetParam();
    for (int key : c.keys) con.keys({key});
    MenuWindow m(main_menu_items());
    int lit = 0;
    con.then([&] { lit = m.lit(con); });
    EXPECT_EQ(screen.run([&] { m.w->accept(); }), Ending::ScriptExhausted);
    EXPECT_EQ(lit, c.lit);
    EXPECT_EQ(con.beeps(), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainMenuKeys,
    ::testing::Values(
        KeysCase{"StartsOnTheFirstItem", {}, 1, 0}, KeysCase{"LetterAGoesToApellido", {'a'}, 4, 0},
        KeysCase{"SecondAGoesToActualizaciones", {'a', 'a'}, 8, 0},
        KeysCase{"ThirdAWrapsToApellido", {'a', 'a', 'a'}, 4, 0},
        KeysCase{"XMatchesNothingAndBeeps", {'a', 'a', 'a', 'x'}, 4, 1},
        KeysCase{"CapitalLettersAlike", {'R'}, 6, 0},
        KeysCase{"LetterOfTheCurrentItemOnlyStays", {'d'}, 1, 0},
        KeysCase{"LetterWrapsPastTheEnd", {k::End, 'd'}, 1, 0},
        KeysCase{"UpFromTheTopWrapsToTheBottom", {k::Up}, 10, 0},
        KeysCase{"DownFromTheBottomWrapsToTheTop", {k::End, k::Down}, 1, 0},
        KeysCase{"DownWalksTheTable", {k::Down, k::Down, k::Down}, 4, 0},
        KeysCase{"HomeAndEnd", {k::End, k::Up, k::Home, k::Down}, 2, 0},
        KeysCase{"TabAndShiftTabWrap", {k::ShiftTab, k::ShiftTab, k::Tab, k::Tab, k::Tab}, 2, 0},
        KeysCase{"LeftAndRightHaveNoNeighbours", {k::Left, k::Right}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenuKeys, HighlightStartsOnTheItemEqualToTheVariable) {
    MenuWindow m(main_menu_items(), "COMUNA");
    int lit = 0;
    con.then([&] { lit = m.lit(con); });
    screen.run([&] { m.w->accept(); });
    EXPECT_EQ(lit, 5);
}

TEST_F(MainMenuKeys, EnterChoosesAndKeepsTheHighlightForTheNextAccept) {
    con.keys({k::Down, k::Enter});
    MenuWindow m(main_menu_items());
    ASSERT_EQ(screen.run([&] { m.w->accept(); }), Ending::Returned);
    EXPECT_EQ(m.w->choice(), 2);
    EXPECT_EQ(m.var, "SUFIJO");
    EXPECT_EQ(m.lit(con), 2);  // still drawn after the choice
    con.keys({k::Down, k::Enter});
    ASSERT_EQ(screen.run([&] { m.w->accept(); }), Ending::Returned);
    EXPECT_EQ(m.w->choice(), 3);
}

TEST_F(MainMenuKeys, ColoursNormalAndHighlighted) {
    MenuWindow m(main_menu_items());
    con.keys({k::End});
    screen.run([&] { m.w->accept(); });
    const ScreenBuffer& s = con.snapshot();  // the screen at the wait after End
    EXPECT_EQ(con.snapshot_text(24, 36, 8), "TERMINAR");
    EXPECT_EQ(s.at(24, 36).attr, 0x71);
    EXPECT_EQ(s.at(6, 38).attr, 0x1B);   // DISTINTIVO back to normal
    EXPECT_EQ(s.at(18, 35).attr, 0x1E);  // ESTADISTICAS normal
}

TEST_F(MainMenuKeys, ArmedKeyLeavesTheHighlightAsTheScreenValue) {
    MenuWindow m(main_menu_items());
    m.w->arm(k::CtrlEnter);
    con.keys({k::Down, k::Down, k::CtrlEnter});
    ASSERT_EQ(screen.run([&] { m.w->accept(); }), Ending::Returned);
    EXPECT_EQ(m.w->keycode(), k::CtrlEnter);
    EXPECT_EQ(m.w->choice(), 0);
    EXPECT_EQ(m.var, "");  // the variable changes only when the screen values are taken
    EXPECT_EQ(m.lit(con), 3);
    m.w->update();
    EXPECT_EQ(m.var, "NOMBRE");
}

// Ctrl-Enter on the main menu, as its loop handles it: take the screen values, select the
// current stop and make one pass; the menu then ends as if Enter were pressed on that item.
TEST_F(MainMenuKeys, CtrlEnterOnePassChoosesTheHighlightedItem) {
    Text<32> var;
    WindowSpec desc;
    desc.row = 1;
    desc.col = 1;
    desc.color = 0x1B;
    desc.elements = {stop_zero(2, 76), stop_zero(2, 76), stop_menu(2, 76, &var, main_menu_items())};
    Window w(std::move(desc));
    con.keys({k::Down, k::Down, k::CtrlEnter});
    std::vector<int> fields;
    int chosen = 0;
    screen.run([&] {
        for (int pass = 0; pass < 10 && chosen == 0; ++pass) {
            w.clear_armed();
            w.arm(k::CtrlEsc);
            w.arm(k::CtrlEnter);
            w.accept();
            fields.push_back(w.field());
            if (w.keycode() == k::CtrlEnter) {
                w.update();
                w.select(w.field());
                w.select_all();
                continue;
            }
            if (w.field() == 2) w.select_next();
            if (w.field() == 3) chosen = w.choice();
        }
    });
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(var, "NOMBRE");
    EXPECT_EQ(fields, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_FALSE(w.in_pass());
}

TEST_F(MainMenuKeys, PassChoosesTheFirstItemWhenNoneEqualsTheVariable) {
    Text<32> var("NO SUCH ITEM");
    WindowSpec desc;
    desc.row = 1;
    desc.col = 1;
    desc.elements = {stop_menu(2, 76, &var, main_menu_items())};
    Window w(std::move(desc));
    w.select_all();
    ASSERT_EQ(screen.run([&] { w.accept(); }), Ending::Returned);
    EXPECT_EQ(w.choice(), 1);
    EXPECT_EQ(w.keycode(), 0);
    EXPECT_EQ(var, "DISTINTIVO");
}

// Linking on a small grid:    row 2:  AA(10) BB(20)
//                             row 4:  CC(10)        DD(30)
//                             row 6:         EE(20)
TEST_F(MainMenuKeys, LinkingByScreenPosition) {
    std::vector<MenuItem> grid = {{2, 10, "AA", 0x07},
                                  {2, 20, "BB", 0x07},
                                  {4, 10, "CC", 0x07},
                                  {4, 30, "DD", 0x07},
                                  {6, 20, "EE", 0x07}};
    struct Move {
        std::vector<int> keys;
        int lit;
    };
    std::vector<Move> moves = {
        {{k::Down}, 3},             // AA: nearest below that overlaps is CC
        {{k::Down, k::Down}, 1},    // CC: none below overlaps: wraps to the top, AA
        {{k::Right}, 2},            // AA -> BB on the same row
        {{k::Right, k::Right}, 1},  // BB wraps back to AA
        {{k::Left}, 2},             // AA: left wraps to BB
        {{k::Right, k::Down}, 5},   // BB -> EE
        {{k::Right, k::Up}, 5},     // BB: nothing above overlaps: wraps to the bottom, EE
        {{k::Tab, k::Tab, k::Tab, k::Up}, 4},  // DD overlaps nothing: stays
    };
    for (const Move& mv : moves) {
        test::ScriptedScreen local;
        MenuWindow m(grid);
        for (int key : mv.keys) local.con.keys({key});
        int lit = 0;
        local.con.then([&] {
            // highlight colour of these items is the reversal of 0x07, 0x70
            for (std::size_t i = 0; i < grid.size(); ++i)
                if (local.con.attr(grid[i].row, grid[i].col) == 0x70) lit = static_cast<int>(i) + 1;
        });
        local.run([&] { m.w->accept(); });
        EXPECT_EQ(lit, mv.lit) << "after " << mv.keys.size() << " keys ending with "
                               << mv.keys.back();
    }
}

TEST_F(MainMenuKeys, ReversedHighlightColours) {
    struct C {
        int normal, lit;
    };
    for (C c : {C{0x1B, 0x31}, C{0x9B, 0xB1}, C{0x71, 0x17}, C{0x4F, 0x74}}) {
        test::ScriptedScreen local;
        MenuWindow m({{3, 5, "UNO", c.normal}});
        int attr = 0;
        local.con.then([&] { attr = local.con.attr(3, 5); });
        local.run([&] { m.w->accept(); });
        EXPECT_EQ(attr, c.lit) << std::hex << c.normal;
    }
}

TEST_F(MainMenuKeys, MenuWithoutItemsAsksAndOffersNothing) {
    Text<32> var;
    WindowSpec desc;
    desc.row = 1;
    desc.col = 1;
    desc.elements = {stop_zero(1, 1), stop_menu(2, 2, &var, {})};
    Window w(std::move(desc));
    con.keys({k::Enter, k::Down, 'a', k::Esc});
    std::vector<int> fields;
    screen.run([&] {
        w.accept();
        fields.push_back(w.field());
        w.accept();  // the menu asks: Enter, Down, a do nothing; Esc goes back to stop 1
        fields.push_back(w.field());
        fields.push_back(w.keycode());
    });
    EXPECT_EQ(fields, (std::vector<int>{1, 1, k::Esc}));
    EXPECT_EQ(w.choice(), 0);
}

}  // namespace
}  // namespace rt
