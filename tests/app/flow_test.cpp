// The whole program on a small guide, with every screen real: start-up, a trip from the main
// menu into a screen and back, and the way out. The menu must come back exactly as it was, with
// the item just used highlighted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "data/records.h"
#include "runtime/console/keys.h"
#include "tests/app/data_folder.h"
#include "tests/support/screen_test.h"

namespace {

using rt::test::Ending;
namespace key = rt::key;

std::string fixture(const std::string& name) {
    return std::string(GR_APP_FIXTURES) + "/" + name;
}

struct Trip {
    const char* name;
    std::vector<int> keys;
    std::string seen_text;   // a text of the screen reached, looked for while it waits
    const char* menu_after;  // picture of the main menu after the trip back
};

class Program : public rt::test::ScreenTest, public ::testing::WithParamInterface<Trip> {
  protected:
    Ending run() {
        return screen.run([] { EXPECT_EQ(MAIN_PROCEDURE(), 0); });
    }
    app_test::DataFolder folder;
};

TEST_P(Program, TripAndBack) {
    for (int k : GetParam().keys) con.keys({k});
    bool seen = false;
    con.then([&] { seen = con.shows(GetParam().seen_text); });
    con.keys({key::Esc});
    EXPECT_EQ(run(), Ending::ScriptExhausted);
    EXPECT_TRUE(seen) << GetParam().seen_text;
    EXPECT_TRUE(rt::test::matches_picture(con.snapshot(),
                                          rt::test::load_picture(fixture(GetParam().menu_after))));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Program,
    ::testing::Values(
        Trip{"suffix_look_up", {'s', key::Enter}, "BUSCAR SUFIJO:", "main_menu_72322_sufijo.txt"},
        // The search window over the menu, typed in and closed: the same item highlighted.
        Trip{"search_window",
             {'s', key::F3, 'a', 'n', 'a'},
             "BUSCAR TEXTO:",
             "main_menu_72322_sufijo.txt"},
        Trip{"search_window_ctrl_f",
             {'e', key::CtrlF, key::Down},
             "BUSCAR TEXTO:",
             "main_menu_72322_estadisticas.txt"},
        // From a look-up: the search closes to the look-up, which closes to the menu.
        Trip{"search_window_from_a_look_up",
             {'s', key::Enter, key::F3, key::Esc},
             "BUSCAR SUFIJO:",
             "main_menu_72322_sufijo.txt"},
        Trip{"updates",
             {'a', 'a', key::Enter},
             "PARA OBTENER ACTUALIZACIONES DE LA GUIA",
             "main_menu_72322_actualizaciones.txt"},
        Trip{"statistics_menu",
             {'e', key::Enter},
             "Volver = ESCAPE",
             "main_menu_72322_estadisticas.txt"},
        // Into the province list and back to the statistics menu, then back to the main menu.
        Trip{"statistics_list",
             {'e', key::Enter, 'p', key::Enter, key::Esc},
             "Provincias",
             "main_menu_72322_estadisticas.txt"},
        Trip{"print_menu",
             {'i', key::Enter},
             "IMPRESION GUIA DE RADIO",
             "main_menu_72322_imprimir.txt"},
        // The instructions over the print menu; Esc leaves them, the next Esc the print menu.
        Trip{"instructions",
             {'i', key::Enter, key::Enter, key::Esc},
             "IMPRESION GUIA DE RADIO",
             "main_menu_72322_imprimir.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the deepest screens with Ctrl-Esc goes back one screen each time; the program ends
// only from the main menu.
TEST_F(Program, CtrlEscLeavesOneScreenAtATime) {
    con.keys({'i', key::Enter, key::Down, key::Enter, key::CtrlEsc, key::CtrlEsc});
    bool at_main_menu = false;
    con.then([&] { at_main_menu = con.shows("BUSCAR POR"); });
    con.keys({key::CtrlEsc});
    EXPECT_EQ(run(), Ending::Returned);
    EXPECT_TRUE(at_main_menu);
    EXPECT_TRUE(con.script_empty());
}

}  // namespace
