// INFO: the printing instructions, over the print menu. Its menu offers nothing: the screen
// stays until the user goes back with Esc or presses Ctrl-Esc.
#include "data/records.h"
#include "print/contact_settings.h"
#include "print/printing.h"
#include "runtime/core/text.h"
#include "runtime/screen/menu_loop.h"
#include "runtime/screen/window.h"

namespace {

// The menu stop gets the address menu_var, so the variable must outlive the run of the window.
rt::WindowSpec instructions(rt::Text<32>* menu_var) {
    using rt::area;
    using rt::text;
    // Positions count from 1 inside the window, as the frame from 1, 1 to 21, 66 shows. The colour
    // areas overlap, so keep their order: row 15 lies in three of them, the last being 18 columns
    // from column 19, just the width of "IBM Proprinter III". The text "Volver a Menu Impresión =
    // Esc" takes 29 columns from 4, so the first stops sit right after it, at 33, where colour
    // 0x77 has the same foreground and background.
    return {
        .row = 5,
        .col = 8,
        .rows = 21,
        .cols = 66,
        .color = 0x71,
        .from_beneath = false,
        // clang-format off
        .elements = rt::elements(
            area(14, 7, 2, 58, 0x70),
            area(10, 7, 1, 28, 0x7E),
            area(11, 7, 3, 59, 0x70),
            area(15, 4, 2, 55, 0x7E),
            area(16, 39, 1, 20, 0x71),
            area(20, 4, 1, 29, 0x7F),
            area(10, 44, 1, 5, 0x7E),
            area(15, 19, 1, 18, 0x70),
            area(20, 33, 1, 1, 0x77),
            rt::frame(1, 1, 21, 66, true),
            text(2, 3, "- El formato de impresión es papel carta (8.5 x 11\"),66 líneas"),
            text(3, 5, "por página y caracter comprimido, 17cpi."),
            text(4, 3, "- En impresoras matriz de punto el programa envía la orden de"),
            text(5, 5, "17 cpi y 66 líneas por página."),
            text(6, 3, "- En impresoras de tinta debe cargar los controladores de DOS"),
            text(7, 5, "adecuados para este tipo de letra."),
            text(9, 4, "Los listados se han probado con las siguientes impresoras:"),
            text(10, 7, "TINTA"),
            text(10, 19, "MATRIZ DE PUNTO"),
            text(10, 44, "LASER"),
            text(11, 7, "HP670C"),
            text(11, 19, "Okidata ML-590"),
            text(11, 44, "Canon LB-P4"),
            text(12, 7, "HP692C"),
            text(12, 19, "Panasonic KX-P1150"),
            text(13, 19, "Epson FX-850"),
            text(14, 19, "Epson LX-810"),
            text(15, 19, "IBM Proprinter III"),
            text(17, 4, "Estoy consiguiendo otras impresoras para probarlos."),
            text(18, 4, "Agradeceré reportes de impresión a"),
            text(18, 39, CONTACT_EMAIL),
            text(20, 4, "Volver a Menu Impresión = Esc"),
            rt::stop_zero(20, 33),                             // first stop
            rt::stop_entry(20, 33, &STOP_KEY[0], 0x77, 0x77),  // confirm stop: nothing shows
            rt::stop_zero(20, 34),                             // stop before the menu
            rt::stop_menu(20, 34, menu_var, {})),
        // clang-format on
    };
}

}  // namespace

void INFO() {
    rt::Text<32> menu_var;
    // The action list is empty because the menu stop has no items; an item added to one needs its
    // action in the other, at the same position.
    rt::run_menu(instructions(&menu_var), {});
}
