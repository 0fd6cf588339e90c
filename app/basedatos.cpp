// BASEDATOS: the main menu, on the screen for the whole run.
#include <string>

#include "app/app.h"
#include "data/records.h"
#include "lookup/lookups.h"
#include "print/printing.h"
#include "runtime/console/keys.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/screen/menu_loop.h"
#include "runtime/screen/window.h"
#include "search/search.h"
#include "stats/statistics.h"

namespace {

// The maintainer's call sign shown on row 3.
constexpr const char* kMaintainer = "xq7zv";

rt::WindowSpec main_menu(rt::Text<32>* MENU_CHOICE) {
    using rt::text;
    constexpr int kBracket = 0x1E;
    return {
        .row = 1,
        .col = 1,
        .rows = 25,
        .cols = 80,
        .color = 0x1B,
        .from_beneath = false,
        // clang-format off
        .elements = rt::elements(
            text(2, 4, "V E L T R A M O S                            GUIA DE RADIO AL"),
            rt::field(2, 66, 10, [] { return rt::date_picture(FEC.FECHA); }),
            text(3, 4, "DEPARTAMENTO COMPUTACION                     v"),
            text(3, 50, "7.1", 0x1E),
            text(3, 54, std::string("- 1999 ") + kMaintainer),
            rt::repeat(4, 4, "═", 73),
            // The bracket that joins "BUSCAR POR" to the six look-ups.
            text(6, 35, "┌─", kBracket),
            text(7, 35, "│", kBracket),
            text(8, 35, "├─", kBracket),
            text(9, 35, "│", kBracket),
            text(10, 35, "├─", kBracket),
            text(11, 23, "BUSCAR POR", kBracket),
            text(11, 34, "─┤", kBracket),
            text(12, 35, "├─", kBracket),
            text(13, 35, "│", kBracket),
            text(14, 35, "├─", kBracket),
            text(15, 35, "│", kBracket),
            text(16, 35, "└─", kBracket),
            rt::stop_zero(2, 76),  // first stop
            rt::stop_zero(2, 76),  // stop before the menu
            rt::stop_menu(2, 76, MENU_CHOICE, {
                {6, 38, "DISTINTIVO", 0x1B, 0x71},
                {8, 38, "SUFIJO", 0x1B, 0x71},
                {10, 38, "NOMBRE", 0x1B, 0x71},
                {12, 38, "APELLIDO", 0x1B, 0x71},
                {14, 38, "COMUNA", 0x1B, 0x71},
                {16, 38, "RADIOCLUB", 0x1B, 0x71},
                {18, 35, "ESTADISTICAS", 0x1E, 0x61},
                {20, 33, "ACTUALIZACIONES", 0x1E, 0x74},
                {22, 30, "IMPRIMIR GUIA DE RADIO", 0x1E, 0x61},
                {24, 36, "TERMINAR", 0x1F, 0x71},
            })),
        // clang-format on
    };
}

}  // namespace

void BASEDATOS() {
    rt::Text<32> MENU_CHOICE;
    // The update date is read once; every pass of the menu shows it again.
    FECHA.get(1);
    // F3 and Ctrl-F open the search window here and in the six look-ups.
    rt::run_menu(
        main_menu(&MENU_CHOICE),
        {rt::calls([] { TAB_SEN(TAB_TEXTO); }), rt::calls([] { TAB_SUFIJO(TAB_TEXTO); }),
         rt::calls([] { TAB_NOM(TAB_TEXTO); }), rt::calls([] { TAB_APAT(TAB_TEXTO); }),
         rt::calls([] { TAB_POBLA(TAB_TEXTO); }), rt::calls([] { TAB_RADIOC(TAB_TEXTO); }),
         rt::calls(ESTADISTICAS), rt::calls(ACTUALIZAR), rt::calls(MENUIMPRES), rt::returns()},
        {{rt::key::F3, TAB_TEXTO}, {rt::key::CtrlF, TAB_TEXTO}});
}
