// ACTUALIZAR: how to obtain updates of the guide, over the main menu.
#include "print/contact_settings.h"
#include "print/printing.h"
#include "runtime/core/text.h"
#include "runtime/screen/menu_loop.h"
#include "runtime/screen/window.h"

namespace {

rt::WindowSpec updates(rt::Text<32>* menu_var) {
    using rt::area;
    using rt::text;
    return {
        .row = 6,
        .col = 15,
        .rows = 20,
        .cols = 52,
        .color = 0x71,
        .from_beneath = false,
        // clang-format off
        .elements = rt::elements(
            area(6, 3, 2, 11, 0x7E),
            area(12, 3, 2, 13, 0x7E),
            area(16, 21, 1, 21, 0x7E),
            area(20, 2, 1, 50, 0x10),
            area(17, 22, 1, 20, 0x7E),
            area(4, 52, 17, 1, 0x10),
            area(3, 52, 1, 1, 0x00),
            area(4, 7, 1, 40, 0x7E),
            area(1, 1, 2, 52, 0x11),  // a blank strip above the frame
            area(20, 1, 1, 1, 0x11),
            rt::frame(3, 1, 19, 51, true),
            // The shadow takes the colours of the areas beneath: blue on blue at row 20, col 1.
            rt::repeat(4, 52, "▓", 16, rt::kInherit, true),
            text(20, 1, "▓"),
            rt::repeat(20, 2, "▓", 51),
            text(4, 7, "PARA OBTENER ACTUALIZACIONES DE LA GUIA"),
            text(6, 3, "Vía correo:"),
            text(6, 14, "Envíe disquette y sobre autodirigido"),
            text(7, 14, "franqueado a:"),
            text(7, 28, CONTACT_NAME),
            text(8, 28, "Depto.Computación"),
            text(9, 28, CONTACT_STREET),
            text(10, 28, CONTACT_CITY),
            text(12, 3, "Vía Internet:"),
            text(12, 17, WEB_ADDRESS_1),
            text(13, 17, WEB_ADDRESS_2),
            text(15, 3, "Si encuentra errores o desea modificar sus", 0x71),
            text(16, 3, "datos, comuníquelo al Depto.Computación vía", 0x71),
            text(17, 3, "correo o e-mail a:"),
            text(17, 22, CONTACT_EMAIL),
            rt::stop_zero(17, 42),  // first stop
            rt::stop_zero(17, 42),  // stop before the menu
            rt::stop_menu(17, 42, menu_var, {{18, 39, "Salir = ESC", 0x9F, 0xF1}})),
        // clang-format on
    };
}

}  // namespace

void ACTUALIZAR() {
    rt::Text<32> menu_var;
    rt::run_menu(updates(&menu_var), {rt::returns()});
}
