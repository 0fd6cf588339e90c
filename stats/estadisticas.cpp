// ESTADISTICAS: the statistics menu, beside the main menu, with the date of the statistics.
#include "data/records.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/screen/menu_loop.h"
#include "runtime/screen/window.h"
#include "stats/statistics.h"

namespace {

// The date is a callback, so FEC.FECHA is read when the field is drawn, not when the spec is
// built. The two zero stops come first, which makes the menu stop 3.
rt::WindowSpec statistics_menu(rt::Text<32>* MENU_CHOICE) {
    using rt::text;
    // Elements use window coordinates: "Regiones" at (5, 8) lands on screen row 6 + 5 - 1 = 10,
    // column 58 + 8 - 1 = 65.
    return {
        .row = 6,
        .col = 58,
        .rows = 12,
        .cols = 19,
        .color = 0x1F,
        .from_beneath = false,
        // clang-format off
        .elements = rt::elements(
            rt::frame(1, 1, 12, 19, true),
            rt::area(2, 4, 2, 12, 0x1E),  // the title block
            text(2, 4, "ESTADISTICAS"),
            text(3, 4, "al"),
            rt::field(3, 7, 10, [] { return rt::date_picture(FEC.FECHA); }),
            text(5, 6, "┌"),
            text(6, 6, "│"),
            text(7, 3, "Por"),
            text(7, 6, "├"),
            text(8, 6, "│"),
            text(9, 6, "└"),
            text(11, 3, "Volver = ESCAPE", 0x1E),
            rt::stop_zero(3, 17),  // first stop
            rt::stop_zero(3, 17),  // stop before the menu
            rt::stop_menu(3, 17, MENU_CHOICE, {
                {5, 8, "Regiones", 0x1F},
                {7, 8, "Provincias", 0x1F},
                {9, 8, "Comunas", 0x1F},
            })),
        // clang-format on
    };
}

}  // namespace

void ESTADISTICAS() {
    // The menu stop is given this variable's address, so it must outlive the run_menu call.
    rt::Text<32> MENU_CHOICE;
    // The calls stand in the order of the menu items; keep both lists in step.
    rt::run_menu(statistics_menu(&MENU_CHOICE),
                 {rt::calls(ESTREGIONES), rt::calls(ESTPROVINC), rt::calls(ESTCOMUNAS)});
}
