// The main menu as a user sees it: the screen cell for cell, the highlight under the keys, and
// which procedure each choice runs (the called procedures are recording doubles).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "data/records.h"
#include "runtime/console/keys.h"
#include "runtime/isam/fixture.h"
#include "tests/app/data_folder.h"
#include "tests/app/doubles.h"
#include "tests/support/main_menu_items.h"
#include "tests/support/screen_test.h"

namespace {

using rt::test::Ending;
namespace key = rt::key;

const std::vector<rt::MenuItem> kItems = rt::test::main_menu_items();

// The item (1-10) shown in its highlight colour on the snapshot; 0 when none or several are.
int highlighted(const rt::ScriptedConsole& con) {
    int found = 0;
    for (int i = 0; i < 10; ++i) {
        const rt::MenuItem& it = kItems[i];
        EXPECT_EQ(con.snapshot_text(it.row, it.col, static_cast<int>(it.text.size())), it.text);
        const int len = static_cast<int>(it.text.size());
        bool lit = true, plain = true;
        for (int c = it.col; c < it.col + len; ++c) {
            lit = lit && con.snapshot_attr(it.row, c) == it.highlight;
            plain = plain && con.snapshot_attr(it.row, c) == it.color;
        }
        if (lit) {
            if (found != 0) return 0;
            found = i + 1;
        } else if (!plain) {
            ADD_FAILURE() << it.text << " is in neither of its colours";
        }
    }
    return found;
}

class MainMenu : public rt::test::ScreenTest {
  protected:
    void SetUp() override {
        app_test::reset_doubles();
        FECHA.open();
        GRADIO.open();
        ESTADIST.open();
        ASSERT_EQ(FECHA.error_number(), 0) << FECHA.error_text();
    }
    void TearDown() override { app_test::reset_doubles(); }

    Ending run() { return screen.run(BASEDATOS); }

    app_test::DataFolder folder;
};

std::string fixture(const std::string& name) {
    return std::string(GR_APP_FIXTURES) + "/" + name;
}

TEST_F(MainMenu, ScreenWithUpdateDate) {
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_72322.txt"))));
    EXPECT_FALSE(con.cursor_visible());
}

TEST(MainMenuNoDate, ZeroDateShowsOnlyTheSlashes) {
    rt::test::ScriptedScreen screen;
    app_test::DataFolder folder(0);
    FECHA.open();
    EXPECT_EQ(screen.run(BASEDATOS), Ending::ScriptExhausted);
    EXPECT_TRUE(rt::test::matches_picture(screen.con.snapshot(),
                                          rt::test::load_picture(fixture("main_menu_0.txt"))));
}

struct KeysCase {
    const char* name;
    std::vector<int> keys;
    int highlighted;
    int beeps;
};

class MainMenuKeys : public MainMenu, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(MainMenuKeys, MoveTheHighlight) {
    for (int k : GetParam().keys) con.keys({k});
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_EQ(highlighted(con), GetParam().highlighted);
    EXPECT_EQ(con.beeps(), GetParam().beeps);
    EXPECT_TRUE(app_test::calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainMenuKeys,
    ::testing::Values(
        KeysCase{"start", {}, 1, 0}, KeysCase{"a_apellido", {'a'}, 4, 0},
        KeysCase{"aa_actualizaciones", {'a', 'a'}, 8, 0},
        KeysCase{"aaa_wraps_to_apellido", {'a', 'a', 'a'}, 4, 0},
        KeysCase{"aaax_beeps_on_apellido", {'a', 'a', 'a', 'x'}, 4, 1},
        KeysCase{"x_beeps_and_stays", {'x'}, 1, 1}, KeysCase{"capital_letter", {'T'}, 10, 0},
        KeysCase{"letter_of_current_only", {'r', 'r'}, 6, 0},
        KeysCase{"up_wraps_to_terminar", {key::Up}, 10, 0},
        KeysCase{"down_wraps_to_distintivo", {key::End, key::Down}, 1, 0},
        KeysCase{"down_walks_the_table",
                 {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down},
                 8,
                 0},
        KeysCase{"left_right_nothing", {key::Down, key::Left, key::Right}, 2, 0},
        KeysCase{"home_end", {key::End, key::Up, key::Home}, 1, 0},
        KeysCase{"tab_shift_tab", {key::Tab, key::Tab, key::ShiftTab}, 2, 0},
        KeysCase{"shift_tab_wraps", {key::ShiftTab}, 10, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    std::vector<int> keys;
};

class MainMenuEnds : public MainMenu, public ::testing::WithParamInterface<EndCase> {};

TEST_P(MainMenuEnds, ReturnAtOnceWithoutCallingAnything) {
    con.screen().fill(1, 1, rt::kRows, rt::kCols, 0x07, '.');
    const rt::ScreenBuffer before = con.screen();
    for (int k : GetParam().keys) con.keys({k});
    EXPECT_EQ(run(), Ending::Returned);
    EXPECT_TRUE(app_test::calls().empty());
    EXPECT_TRUE(con.script_empty());
    // The screen the menu opened over is back.
    for (int row = 1; row <= rt::kRows; ++row) {
        for (int col = 1; col <= rt::kCols; ++col) {
            ASSERT_EQ(con.screen().at(row, col), before.at(row, col)) << row << "," << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainMenuEnds,
    ::testing::Values(EndCase{"esc", {key::Esc}}, EndCase{"ctrl_esc", {key::CtrlEsc}},
                      EndCase{"ctrl_esc_after_moving", {key::Down, key::CtrlEsc}},
                      EndCase{"enter_on_terminar", {key::End, key::Enter}},
                      EndCase{"ctrl_enter_on_terminar", {key::Up, key::CtrlEnter}},
                      EndCase{"t_then_enter", {'t', key::Enter}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChoiceCase {
    int item;
    const char* procedure;
};

class MainMenuChoices : public MainMenu, public ::testing::WithParamInterface<ChoiceCase> {};

// Enter on item n calls its procedure once; the menu is back with that item highlighted.
TEST_P(MainMenuChoices, EnterCallsTheItemsProcedure) {
    for (int i = 1; i < GetParam().item; ++i) con.keys({key::Down});
    con.keys({key::Enter});
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_EQ(app_test::calls(), std::vector<std::string>{GetParam().procedure});
    EXPECT_EQ(highlighted(con), GetParam().item);
}

// Ctrl-Enter runs the highlighted item as Enter does, one pass of the loop later.
TEST_P(MainMenuChoices, CtrlEnterCallsTheHighlightedItem) {
    for (int i = 1; i < GetParam().item; ++i) con.keys({key::Down});
    con.keys({key::CtrlEnter});
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_EQ(app_test::calls(), std::vector<std::string>{GetParam().procedure});
    EXPECT_EQ(highlighted(con), GetParam().item);
}

INSTANTIATE_TEST_SUITE_P(Table, MainMenuChoices,
                         ::testing::Values(ChoiceCase{1, "TAB_SEN"}, ChoiceCase{2, "TAB_SUFIJO"},
                                           ChoiceCase{3, "TAB_NOM"}, ChoiceCase{4, "TAB_APAT"},
                                           ChoiceCase{5, "TAB_POBLA"}, ChoiceCase{6, "TAB_RADIOC"},
                                           ChoiceCase{7, "ESTADISTICAS"},
                                           ChoiceCase{8, "ACTUALIZAR"},
                                           ChoiceCase{9, "MENUIMPRES"}),
                         [](const auto& info) { return std::string(info.param.procedure); });

// The menu waits at the called procedure's return and stays there: a second Enter calls it
// again, and the first stops are not passed again (Esc then still ends the program).
TEST_F(MainMenu, ChoiceRepeatsAndEscStillEnds) {
    con.keys({key::Down, key::Enter, key::Enter, key::Esc});
    EXPECT_EQ(run(), Ending::Returned);
    EXPECT_EQ(app_test::calls(), (std::vector<std::string>{"TAB_SUFIJO", "TAB_SUFIJO"}));
}

// The called procedure's window covers the menu while it runs; the menu is under it unchanged.
TEST_F(MainMenu, CalledProcedureRunsOverTheMenu) {
    std::string row2_during_call;
    app_test::on_call() = [&] { row2_during_call = con.row_text(2); };
    con.keys({'s', key::Enter});
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_NE(row2_during_call.find("GUIA DE RADIO AL  1/01/1999"), std::string::npos);
    EXPECT_EQ(highlighted(con), 2);
}

// The date is painted again at every pass, so a changed buffer shows when the call returns.
TEST_F(MainMenu, DateShownAgainAfterACall) {
    app_test::on_call() = [] { FEC.FECHA = 72322 + 31; };
    con.keys({key::End, key::Up, key::Enter});
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(2, 66, 10), " 1/02/1999");
    EXPECT_EQ(highlighted(con), 9);
}

// An update file without a record leaves the date blank; the menu works as ever.
TEST(MainMenuNoDate, EmptyUpdateFile) {
    rt::test::ScriptedScreen screen;
    app_test::DataFolder folder;
    rt::write_fixture(fecha_layout(), folder.path(), std::vector<FechaRecord>{});
    FECHA.open();
    ASSERT_EQ(FECHA.error_number(), 0) << FECHA.error_text();
    screen.con.keys({'t', key::Enter});
    EXPECT_EQ(screen.run(BASEDATOS), Ending::Returned);
    EXPECT_EQ(screen.con.snapshot_text(2, 66, 10), "  /  /    ");
}

// The update date is read from record position 1 of FECHA when the menu opens.
TEST_F(MainMenu, ReadsTheUpdateDateFromTheFile) {
    FEC.FECHA = 0;
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_EQ(FEC.FECHA, 72322);
    EXPECT_EQ(con.snapshot_text(2, 66, 10), " 1/01/1999");
}

}  // namespace
