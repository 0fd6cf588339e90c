// AVISO1 and AVISO2: the notices before the full and the zone listing.
//
// Both are placed next to the calling screen's field and run the loop of the menus. Enter at the
// invisible confirm stop reaches the print stop, which runs the listing and brings input back to
// the confirm stop, so a second Enter prints again. AVISO2 also asks for the zone (any one
// character, may stay blank).
#include <vector>

#include "data/records.h"
#include "print/printing.h"
#include "runtime/core/text.h"
#include "runtime/screen/menu_loop.h"
#include "runtime/screen/window.h"

namespace {

// How the two notices differ.
struct Notice {
    int title_col;
    const char* title;
    bool asks_zone;
    int first_line;  // row of "Prepare la impresora y"; the second line is on the next row
    void (*listing)();
};

rt::WindowSpec notice_window(const Notice& n) {
    using rt::text;
    const int second_line = n.first_line + 1;
    rt::WindowSpec w{
        .row = 0,  // placed next to the calling screen's field
        .col = 0,
        .rows = 11,
        .cols = 45,
        .color = 0x4F,
        .from_beneath = false,
        // clang-format off
        .elements = rt::elements(
            rt::frame(1, 1, 10, 44, true),
            rt::repeat(2, 45, "░", 9, 0x04, true),  // shadow
            rt::repeat(11, 2, "░", 44, 0x04),
            rt::area(1, 45, 1, 1, 0x00),
            rt::area(11, 1, 1, 1, 0x00),
            rt::area(5, 9, 2, 31, 0x47),
            text(9, 17, "Esc", 0x4F),
            text(9, 21, "=", 0x47),
            text(9, 23, "A Menú", 0x4E),
            text(2, n.title_col, n.title),
            text(n.first_line, 9, "Prepare la impresora y", 0x4E),
            text(second_line, 18, "luego presione Enter", 0x4E),
            rt::area(second_line, 38, 1, 1, 0x44)),
        // clang-format on
    };
    if (n.asks_zone) w.elements.push_back(text(4, 7, "Digite ZONA a imprimir:"));

    w.elements.push_back(rt::stop_zero(9, 28));  // first stop
    if (n.asks_zone) w.elements.push_back(rt::stop_entry(4, 31, &ZONA_IMP[0], 0x4F, 0x74));
    // The confirm stop: red on red, so nothing typed there shows.
    w.elements.push_back(rt::stop_entry(second_line, 38, &STOP_KEY[0], 0x44, 0x44));
    w.elements.push_back(rt::stop_zero(second_line, 39));  // print stop
    return w;
}

void run_notice(const Notice& n) {
    const int confirm_stop = n.asks_zone ? 3 : 2;
    const int print_stop = confirm_stop + 1;
    rt::Window w(notice_window(n));
    w.hide_cursor();
    if (n.asks_zone) {
        ZONA_IMP = "";
        FECHA.get(1);
    }
    w.display();
    rt::run_loop(w, nullptr, [&](int stop) {
        if (stop == print_stop) {
            w.update();  // the zone typed is what the listing reads
            n.listing();
            w.select(confirm_stop);
        }
        return rt::LoopResult::Stay;
    });
}

}  // namespace

void AVISO1() {
    run_notice({8, "Imprimir Guia de Radio completa", false, 5, IMPRTODO});
}

void AVISO2() {
    run_notice({7, "Imprimir Guia de Radio por ZONAS", true, 6, ZONA_0});
}
