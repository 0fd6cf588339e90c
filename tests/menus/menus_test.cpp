// The statistics menu, the print menu and the two information screens as a user sees them: the
// screen cell for cell, the highlight under the keys, what each choice runs, and how each ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "print/printing.h"
#include "runtime/console/keys.h"
#include "stats/statistics.h"
#include "tests/menus/doubles.h"
#include "tests/support/screen_test.h"

namespace {

using rt::test::Ending;
namespace key = rt::key;

std::string fixture(const std::string& name) {
    return std::string(GR_MENUS_FIXTURES) + "/" + name;
}

struct Item {
    int row, col;  // screen position
    std::string text;
    int normal, highlight;
};

// The item shown in its highlight colour on the snapshot (1-based); 0 when none or several.
int highlighted(const rt::ScriptedConsole& con, const std::vector<Item>& items) {
    int found = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        EXPECT_EQ(con.snapshot_text(it.row, it.col, static_cast<int>(it.text.size())), it.text);
        bool lit = true, plain = true;
        for (int c = it.col; c < it.col + static_cast<int>(it.text.size()); ++c) {
            lit = lit && con.snapshot_attr(it.row, c) == it.highlight;
            plain = plain && con.snapshot_attr(it.row, c) == it.normal;
        }
        if (lit) {
            if (found != 0) return 0;
            found = static_cast<int>(i) + 1;
        } else if (!plain) {
            ADD_FAILURE() << it.text << " is in neither of its colours";
        }
    }
    return found;
}

class MenuScreen : public rt::test::ScreenTest {
  protected:
    // Fills the screen with a pattern before the screen under test opens, and tells whether the
    // pattern is whole again.
    void fill_beneath() { con.screen().fill(1, 1, rt::kRows, rt::kCols, 0x07, '.'); }
    bool beneath_restored() const {
        for (int row = 1; row <= rt::kRows; ++row) {
            for (int col = 1; col <= rt::kCols; ++col) {
                if (!(con.screen().at(row, col) == rt::Cell{'.', 0x07})) return false;
            }
        }
        return true;
    }
    void SetUp() override {
        menus_test::reset_doubles();
        FEC.FECHA = 72322;
    }
    void TearDown() override { menus_test::reset_doubles(); }
    void press(const std::vector<int>& keys) {
        for (int k : keys) con.keys({k});
    }
    using Calls = std::vector<std::string>;
};

// --- ESTADISTICAS ---

// Items at screen positions: the window is at row 6, column 58.
const std::vector<Item> kStatItems = {
    {10, 65, "Regiones", 0x1F, 0x71},
    {12, 65, "Provincias", 0x1F, 0x71},
    {14, 65, "Comunas", 0x1F, 0x71},
};

TEST_F(MenuScreen, StatisticsScreen) {
    EXPECT_EQ(screen.run(ESTADISTICAS), Ending::ScriptExhausted);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("estadisticas.txt"))));
}

TEST_F(MenuScreen, StatisticsZeroDate) {
    FEC.FECHA = 0;
    EXPECT_EQ(screen.run(ESTADISTICAS), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(8, 61, 13), "al   /  /    ");
}

TEST_F(MenuScreen, StatisticsLetters) {
    press({'c'});
    con.then([&] { EXPECT_EQ(con.attr(14, 65), 0x71); });
    press({'p'});
    EXPECT_EQ(screen.run(ESTADISTICAS), Ending::ScriptExhausted);
    EXPECT_EQ(highlighted(con, kStatItems), 2);
}

// A list chosen runs, and the menu is back with the date and that item highlighted.
TEST_F(MenuScreen, StatisticsChoiceComesBackHighlighted) {
    menus_test::on_call() = [&] {
        FEC.FECHA = 72322 + 59;  // shown again at the next pass
    };
    press({key::Down, key::Enter});
    EXPECT_EQ(screen.run(ESTADISTICAS), Ending::ScriptExhausted);
    EXPECT_EQ(menus_test::calls(), Calls{"ESTPROVINC"});
    EXPECT_EQ(highlighted(con, kStatItems), 2);
    EXPECT_EQ(con.snapshot_text(8, 64, 10), " 1/03/1999");
}

struct RunCase {
    const char* name;
    std::vector<int> keys;
    Ending ending;
    std::vector<std::string> calls;
};

class StatisticsRuns : public MenuScreen, public ::testing::WithParamInterface<RunCase> {};

TEST_P(StatisticsRuns, Keys) {
    fill_beneath();
    press(GetParam().keys);
    EXPECT_EQ(screen.run(ESTADISTICAS), GetParam().ending);
    EXPECT_EQ(menus_test::calls(), GetParam().calls);
    if (GetParam().ending == Ending::Returned) {
        EXPECT_TRUE(beneath_restored());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatisticsRuns,
    ::testing::Values(RunCase{"esc_returns", {key::Esc}, Ending::Returned, {}},
                      RunCase{"ctrl_esc_returns", {key::Down, key::CtrlEsc}, Ending::Returned, {}},
                      RunCase{"each_item",
                              {key::Enter, key::Down, key::Enter, key::Down, key::Enter},
                              Ending::ScriptExhausted,
                              {"ESTREGIONES", "ESTPROVINC", "ESTCOMUNAS"}},
                      RunCase{"ctrl_enter_none_chosen_runs_regions",
                              {key::CtrlEnter},
                              Ending::ScriptExhausted,
                              {"ESTREGIONES"}},
                      RunCase{"ctrl_enter_runs_the_highlighted",
                              {key::End, key::CtrlEnter},
                              Ending::ScriptExhausted,
                              {"ESTCOMUNAS"}},
                      RunCase{"after_a_list_esc_returns",
                              {'c', key::Enter, key::Esc},
                              Ending::Returned,
                              {"ESTCOMUNAS"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- MENUIMPRES ---

// Items at screen positions: the window is at row 6, column 9.
const std::vector<Item> kPrintItems = {
    {11, 35, "Instrucciones", 0x9B, 0xB1},
    {13, 31, "IMPRIME GUIA COMPLETA", 0x1B, 0x31},
    {15, 30, "IMPRIMIR GUIA POR ZONAS", 0x1B, 0x31},
    {17, 31, "VOLVER MENU PRINCIPAL", 0x1B, 0x31},
};

TEST_F(MenuScreen, PrintMenuScreen) {
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("menuimpres.txt"))));
}

TEST_F(MenuScreen, PrintMenuZeroDateShowsOnlyTheSlashes) {
    FEC.FECHA = 0;
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(9, 29, 25), "ACTUALIZADA AL   /  /    ");
}

struct HighlightCase {
    const char* name;
    std::vector<int> keys;
    int highlighted;
    int beeps;
};

class PrintMenuKeys : public MenuScreen, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(PrintMenuKeys, MoveTheHighlight) {
    press(GetParam().keys);
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(highlighted(con, kPrintItems), GetParam().highlighted);
    EXPECT_EQ(con.beeps(), GetParam().beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintMenuKeys,
    ::testing::Values(HighlightCase{"i_once", {'i'}, 2, 0},
                      HighlightCase{"i_twice", {'i', 'i'}, 3, 0},
                      HighlightCase{"i_wraps", {'i', 'i', 'i'}, 1, 0},
                      HighlightCase{"v_volver", {'v'}, 4, 0}, HighlightCase{"q_beeps", {'q'}, 1, 1},
                      HighlightCase{"up_wraps", {key::Up}, 4, 0},
                      HighlightCase{"down_wraps", {key::End, key::Down}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class PrintMenuRuns : public MenuScreen, public ::testing::WithParamInterface<RunCase> {};

TEST_P(PrintMenuRuns, Keys) {
    fill_beneath();
    press(GetParam().keys);
    EXPECT_EQ(screen.run(MENUIMPRES), GetParam().ending);
    EXPECT_EQ(menus_test::calls(), GetParam().calls);
    if (GetParam().ending == Ending::Returned) {
        EXPECT_TRUE(beneath_restored());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintMenuRuns,
    ::testing::Values(RunCase{"volver_returns", {'v', key::Enter}, Ending::Returned, {}},
                      RunCase{"esc_returns", {key::Esc}, Ending::Returned, {}},
                      RunCase{"ctrl_esc_returns", {key::Down, key::CtrlEsc}, Ending::Returned, {}},
                      // Ctrl-Enter with nothing chosen opens the instructions; Esc leaves them, Esc
                      // again leaves the print menu.
                      RunCase{"ctrl_enter_none_chosen_is_info",
                              {key::CtrlEnter, key::Esc, key::Esc},
                              Ending::Returned,
                              {}},
                      RunCase{"full_notice_prints",
                              {key::Down, key::Enter, key::Enter, key::Esc, key::Esc},
                              Ending::Returned,
                              {"IMPRTODO"}},
                      RunCase{"zone_notice_prints",
                              {'i', 'i', key::Enter, '4', key::Enter, key::Enter, key::CtrlEsc,
                               key::Esc},
                              Ending::Returned,
                              {"ZONA_0 '4'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The instructions come up over the print menu and Esc at their confirm stop, where input rests,
// brings the print menu back with "Instrucciones" still highlighted.
TEST_F(MenuScreen, InstructionsOverThePrintMenu) {
    rt::ScreenBuffer shown;
    press({key::Enter});
    con.then([&] { shown = con.screen(); });
    press({key::Esc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_TRUE(rt::test::matches_picture(shown, rt::test::load_picture(fixture("info.txt"))));
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("menuimpres.txt"))));
}

// Ctrl-Enter after a choice runs the item last chosen again.
TEST_F(MenuScreen, PrintMenuCtrlEnterRepeatsTheLastChoice) {
    press({key::Down, key::Enter, key::Esc, key::CtrlEnter});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(11, 17, 31), "Imprimir Guia de Radio completa");
}

// --- INFO ---

// Letters and Enter change nothing that shows: a letter typed at the confirm stop lands in its
// light-grey-on-light-grey cell, and Enter leads to a menu with nothing to offer.
TEST_F(MenuScreen, InstructionsIgnoreLettersAndEnter) {
    // The confirm stop waits with the cursor hidden.
    con.then([&] { EXPECT_FALSE(con.cursor_visible()); });
    press({'x', key::Enter, 'y', key::Enter, key::Down, 'z'});
    EXPECT_EQ(screen.run(INFO), Ending::ScriptExhausted);
    rt::ScreenBuffer seen = con.snapshot();
    EXPECT_EQ(seen.at(24, 40).attr, 0x77);
    seen.at(24, 40).ch = ' ';  // foreground equals background: whatever it holds is unseen
    EXPECT_TRUE(rt::test::matches_picture(seen, rt::test::load_picture(fixture("info_alone.txt"))));
}

class InstructionsRuns : public MenuScreen, public ::testing::WithParamInterface<RunCase> {};

TEST_P(InstructionsRuns, Keys) {
    fill_beneath();
    press(GetParam().keys);
    EXPECT_EQ(screen.run(INFO), GetParam().ending);
    EXPECT_TRUE(con.script_empty());
    EXPECT_TRUE(beneath_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstructionsRuns,
    ::testing::Values(
        RunCase{"esc_at_the_confirm_stop", {key::Esc}, Ending::Returned, {}},
        RunCase{"letter_then_esc", {'a', key::Esc}, Ending::Returned, {}},
        RunCase{"ctrl_esc", {key::CtrlEsc}, Ending::Returned, {}},
        // Back from the empty menu stop by stop: the stop before it hands Esc to
        // the confirm stop, whose Esc reaches the first stop.
        RunCase{"esc_from_the_menu_stop_by_stop",
                {key::Enter, key::Esc, key::Esc},
                Ending::Returned,
                {}},
        RunCase{"ctrl_enter_then_ctrl_esc", {key::CtrlEnter, key::CtrlEsc}, Ending::Returned, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- ACTUALIZAR ---

TEST_F(MenuScreen, UpdatesScreen) {
    EXPECT_EQ(screen.run(ACTUALIZAR), Ending::ScriptExhausted);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("actualizar.txt"))));
}

class UpdatesRuns : public MenuScreen, public ::testing::WithParamInterface<RunCase> {};

TEST_P(UpdatesRuns, EveryWayOutReturns) {
    fill_beneath();
    press(GetParam().keys);
    EXPECT_EQ(screen.run(ACTUALIZAR), GetParam().ending);
    EXPECT_TRUE(con.script_empty());
    EXPECT_TRUE(beneath_restored());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdatesRuns,
    ::testing::Values(
        RunCase{"enter", {key::Enter}, Ending::Returned, {}},
        RunCase{"esc", {key::Esc}, Ending::Returned, {}},
        RunCase{"ctrl_esc", {key::CtrlEsc}, Ending::Returned, {}},
        RunCase{"ctrl_enter", {key::CtrlEnter}, Ending::Returned, {}},
        RunCase{"letter_of_the_item_then_enter", {'s', key::Enter}, Ending::Returned, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
