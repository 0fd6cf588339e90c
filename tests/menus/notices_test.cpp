// The two notices before printing, opened from the print menu as a user reaches them: where they
// open, what Enter, Esc, Ctrl-Enter and Ctrl-Esc do, and which zone the listing is given. The
// listings are recording doubles here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/records.h"
#include "print/printing.h"
#include "runtime/console/keys.h"
#include "runtime/isam/fixture.h"
#include "tests/menus/doubles.h"
#include "tests/support/screen_test.h"

namespace {

using rt::test::Ending;
namespace key = rt::key;

std::string fixture(const std::string& name) {
    return std::string(GR_MENUS_FIXTURES) + "/" + name;
}

// Keys on the print menu that open each notice.
const std::vector<int> kFullNotice = {key::Down, key::Enter};
const std::vector<int> kZoneNotice = {'i', 'i', key::Enter};

class Notices : public rt::test::ScreenTest {
  protected:
    void SetUp() override {
        menus_test::reset_doubles();
        FechaRecord update{};
        update.FECHA = 72322;
        rt::write_fixture(fecha_layout(), dir.path(), std::vector<FechaRecord>{update});
        FECHA.set_directory(dir.path());
        FECHA.open();
        ASSERT_EQ(FECHA.error_number(), 0) << FECHA.error_text();
        FECHA.get(1);
    }
    void TearDown() override {
        FECHA.close();
        menus_test::reset_doubles();
    }
    void press(const std::vector<int>& keys) {
        for (int k : keys) con.keys({k});
    }
    rt::TempDir dir;
};

TEST_F(Notices, FullNoticeOpensBesideThePrintMenu) {
    press(kFullNotice);
    // It waits at its invisible confirm stop with the cursor hidden.
    con.then([&] { EXPECT_FALSE(con.cursor_visible()); });
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_TRUE(
        rt::test::matches_picture(con.snapshot(), rt::test::load_picture(fixture("aviso1.txt"))));
}

// The zone notice waits at the zone entry, drawn in its editing colour.
TEST_F(Notices, ZoneNoticeOpensBesideThePrintMenu) {
    press(kZoneNotice);
    // The zone entry shows the cursor; the confirm stop after it, which shows nothing, does not.
    con.then([&] { EXPECT_TRUE(con.cursor_visible()); });
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_TRUE(
        rt::test::matches_picture(con.snapshot(), rt::test::load_picture(fixture("aviso2.txt"))));
    press(kZoneNotice);
    press({'3', key::Enter});
    con.then([&] { EXPECT_FALSE(con.cursor_visible()); });
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
}

struct Script {
    const char* name;
    std::vector<int> opens;  // keys on the print menu
    std::vector<int> keys;   // keys on the notice
    std::vector<std::string> printed;
};

class NoticeScripts : public Notices, public ::testing::WithParamInterface<Script> {};

TEST_P(NoticeScripts, PrintWhatTheUserAsked) {
    press(GetParam().opens);
    press(GetParam().keys);
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(menus_test::calls(), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoticeScripts,
    ::testing::Values(
        Script{"full_enter_prints", kFullNotice, {key::Enter}, {"IMPRTODO"}},
        Script{"full_second_enter_prints_again",
               kFullNotice,
               {key::Enter, key::Enter},
               {"IMPRTODO", "IMPRTODO"}},
        Script{"full_letter_then_enter", kFullNotice, {'k', key::Enter}, {"IMPRTODO"}},
        Script{"full_ctrl_enter_prints_at_once", kFullNotice, {key::CtrlEnter}, {"IMPRTODO"}},
        Script{"full_ctrl_esc_prints_nothing", kFullNotice, {key::CtrlEsc}, {}},
        Script{"full_esc_prints_nothing", kFullNotice, {key::Esc}, {}},
        Script{"zone_5_then_7",
               kZoneNotice,
               {'5', key::Enter, key::Enter, key::Esc, '7', key::Enter, key::Enter},
               {"ZONA_0 '5'", "ZONA_0 '7'"}},
        Script{"zone_printed_again",
               kZoneNotice,
               {'3', key::Enter, key::Enter, key::Enter},
               {"ZONA_0 '3'", "ZONA_0 '3'"}},
        Script{"zone_left_blank", kZoneNotice, {key::Enter, key::Enter}, {"ZONA_0 ' '"}},
        Script{
            "zone_any_character", kZoneNotice, {0xA4, key::Enter, key::Enter}, {"ZONA_0 '\xA4'"}},
        Script{"zone_retyped_keeps_the_last",
               kZoneNotice,
               {'1', '2', key::Enter, key::Enter},
               {"ZONA_0 '2'"}},
        Script{
            "zone_ctrl_enter_prints_at_once", kZoneNotice, {'5', key::CtrlEnter}, {"ZONA_0 '5'"}},
        Script{"zone_ctrl_esc_prints_nothing", kZoneNotice, {'5', key::CtrlEsc}, {}},
        Script{"zone_esc_prints_nothing", kZoneNotice, {'5', key::Esc}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// After printing, the notice is still on the screen, waiting at the confirm stop; Esc there
// returns to the print menu, as it was before.
TEST_F(Notices, FullNoticeStaysThenEscReturns) {
    press(kFullNotice);
    con.keys({key::Enter});
    rt::ScreenBuffer after_print;
    con.then([&] { after_print = con.screen(); });
    con.keys({key::Esc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(menus_test::calls(), std::vector<std::string>{"IMPRTODO"});
    EXPECT_TRUE(
        rt::test::matches_picture(after_print, rt::test::load_picture(fixture("aviso1.txt"))));
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture("menuimpres_2.txt"))));
}

// Esc at the zone notice's confirm stop goes back to the zone entry, and Esc there returns.
TEST_F(Notices, ZoneNoticeEscStepsBack) {
    press(kZoneNotice);
    con.keys({'5', key::Enter, key::Esc});
    con.then([&] { EXPECT_EQ(con.attr(13, 40), 0x74) << "the zone entry is being edited"; });
    con.keys({key::Esc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_TRUE(menus_test::calls().empty());
    // Back on the print menu, with the zone item still highlighted.
    EXPECT_EQ(con.snapshot_text(15, 30, 23), "IMPRIMIR GUIA POR ZONAS");
    EXPECT_EQ(con.snapshot_attr(15, 30), 0x31);
}

// The zone starts blank at every opening; the last zone typed stays after the notice returns.
TEST_F(Notices, ZoneClearedAtOpening) {
    ZONA_IMP = "9";
    press(kZoneNotice);
    con.then([&] { EXPECT_EQ(con.text(13, 40, 1), " "); });
    con.keys({key::Enter, key::Enter, key::Esc, '6', key::Enter, key::Enter, key::Esc, key::Esc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(menus_test::calls(), (std::vector<std::string>{"ZONA_0 ' '", "ZONA_0 '6'"}));
    EXPECT_EQ(ZONA_IMP, "6");
}

// The zone notice reads the update date again; the print menu shows it when the notice returns.
TEST_F(Notices, ZoneNoticeReadsTheDateAgain) {
    FEC.FECHA = 0;
    press(kZoneNotice);
    con.keys({key::CtrlEsc});
    EXPECT_EQ(screen.run(MENUIMPRES), Ending::ScriptExhausted);
    EXPECT_EQ(con.snapshot_text(9, 44, 10), " 1/01/1999");
}

}  // namespace
