// MENUIMPRES: the print menu, with the date of the last update of the guide.
#include "data/records.h"
#include "print/printing.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/screen/menu_loop.h"
#include "runtime/screen/window.h"

namespace {

// The date takes 10 columns from 36, so the stops begin at 46, just past it. Its lambda reads
// FEC.FECHA when called, so the record must be loaded by then.
rt::WindowSpec print_menu(rt::Text<32>* MENU_CHOICE) {
    using rt::text;
    return {
        .row = 6,
        .col = 9,
        .rows = 19,
        .cols = 65,
        .color = 0x1B,
        .from_beneath = false,
        // clang-format off
        .elements = rt::elements(
            rt::area(3, 20, 2, 27, 0x1E),
            rt::area(14, 23, 1, 1, 0x1F),
            rt::area(4, 21, 1, 16, 0x1F),
            text(3, 22, "IMPRESION GUIA DE RADIO"),
            text(4, 21, "ACTUALIZADA AL"),
            rt::field(4, 36, 10, [] { return rt::date_picture(FEC.FECHA); }),
            rt::stop_zero(4, 46),  // first stop
            rt::stop_zero(4, 46),  // stop before the menu
            rt::stop_menu(4, 46, MENU_CHOICE, {
                {6, 27, "Instrucciones", 0x9B},
                {8, 23, "IMPRIME GUIA COMPLETA", 0x1B},
                {10, 22, "IMPRIMIR GUIA POR ZONAS", 0x1B},
                {12, 23, "VOLVER MENU PRINCIPAL", 0x1B},
            })),
        // clang-format on
    };
}

}  // namespace

void MENUIMPRES() {
    rt::Text<32> MENU_CHOICE;
    // Actions go with the menu's items by position: "Instrucciones" runs INFO, the whole guide
    // AVISO1, the zones AVISO2, and the fourth returns. Reordering the items without this list
    // would start the wrong procedure.
    rt::run_menu(print_menu(&MENU_CHOICE),
                 {rt::calls(INFO), rt::calls(AVISO1), rt::calls(AVISO2), rt::returns()});
}
