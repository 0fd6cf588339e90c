// FORM_SEN: every detail of one operator, on a white-on-red sheet over the list. Nothing can be
// edited; Enter writes the buffer back (add or rewrite, as REQUEST says), Esc leaves.
#include "guide/form_sen.h"

#include <string>

#include "data/records.h"
#include "runtime/console/keys.h"
#include "runtime/core/clock.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"

namespace {

constexpr int kValue = 0x4B;    // light cyan on red
constexpr int kWarning = 0x4E;  // yellow on red
constexpr int kSheet = 0x4F;    // white on red

bool licence_expired() {
    return GRA.VENCI.get() < rt::clock().today();
}
rt::WindowSpec form_window() {
    std::vector<rt::Element> e = {
        rt::area(1, 1, 18, 50, kSheet),
    };
    for (rt::Element& f : rt::frame(1, 1, 18, 50, true)) e.push_back(std::move(f));
    std::vector<rt::Element> rest = {
        rt::repeat(5, 3, "─", 46),
        rt::repeat(10, 3, "─", 46),
        rt::repeat(2, 51, "░", 17, 0x01, true),
        rt::repeat(19, 2, "░", 50, 0x01),

        rt::text(6, 3, "Licencia:"),
        rt::text(6, 27, "Teléfono :"),
        rt::text(7, 3, "Clase   :"),
        rt::text(7, 27, "Fax      :"),
        rt::text(8, 3, "Vence   :"),
        rt::text(8, 27, "F.Nacim  :"),
        rt::text(11, 3, "Enviar QSL"),
        rt::text(12, 3, "Vía Bureau a Radio Club"),
        rt::text(13, 3, "Directa a"),
        rt::text(16, 3, "Email"),
        rt::text(17, 3, "Web"),

        rt::field(
            2, 3, 6, [] { return GRA.SENAL.str(); }, kValue),
        rt::field(
            2, 12, 36, [] { return GRA.NOMBRES.str(); }, kValue),
        rt::field(
            3, 12, 36, [] { return GRA.CALLE.str(); }, kValue),
        rt::field(
            4, 12, 17, [] { return GRA.POBLACION.str(); }, kValue),
        rt::field(
            6, 13, 5, [] { return rt::zero_padded(GRA.LIC.get(), 5); }, kValue),
        rt::field(
            6, 38, 11, [] { return GRA.TELEFONO.str(); }, kValue),
        rt::field(
            7, 13, 11, [] { return GRA.CL.str(); }, kValue),
        rt::field(
            7, 38, 11, [] { return GRA.FAX.str(); }, kValue),
        rt::field(
            8, 13, 10, [] { return rt::date_picture(GRA.VENCI.get()); }, kValue),
        rt::field(
            8, 38, 10, [] { return rt::date_picture(GRA.NACIM.get()); }, kValue),
        rt::field(
            9, 13, 31, [] { return licence_expired() ? EXPIRED_TEXT.str() : std::string(31, ' '); },
            kWarning),
        rt::field(
            12, 27, 15,
            [] { return GRA.RADIOCLUB.blank() ? NO_CLUB_TEXT.str() : GRA.RADIOCLUB.str(); },
            kSheet),
        rt::field(
            13, 13, 36, [] { return std::string(qsl_address(GRA).line); }, kSheet),
        rt::field(
            14, 13, 17, [] { return std::string(qsl_address(GRA).town); }, kSheet),
        rt::field(
            16, 9, 36, [] { return GRA.EMAIL1.str(); }, kSheet),
        rt::field(
            17, 9, 36, [] { return GRA.EMAIL2.str(); }, kSheet),

        rt::stop_zero(17, 45),                                      // the first stop
        rt::stop_entry(17, 49, STOP_KEY.bytes.data(), 0x44, 0x44),  // confirm: shows nothing
        rt::stop_zero(17, 50),                                      // the write stop
    };
    for (rt::Element& f : rest) e.push_back(std::move(f));
    return rt::WindowSpec{.row = 5,
                          .col = 16,
                          .rows = 19,
                          .cols = 51,
                          .color = kSheet,
                          .from_beneath = true,
                          .elements = std::move(e)};
}

// Writes the buffer as REQUEST asks. True when the form should close.
bool write_record() {
    const bool adding = REQUEST == request::kAdd;
    if (adding) {
        GRADIO.add();
    } else if (REQUEST == request::kChange) {
        GRADIO.rewrite();
    } else {
        return true;  // nothing asked of the form: close without writing
    }
    const int err = GRADIO.error_number();
    // A rewrite changes no value of the record read, so a key it would duplicate is one another
    // program wrote meanwhile: no retry mends that, it is reported as any refused write.
    const bool changed_meanwhile = err == rt::err::kDuplicateKey && !adding;
    if (err == rt::err::kDuplicateKey && !changed_meanwhile) return false;
    if (err != 0) {
        // The file was not written: say so and leave REQUEST as the caller set it.
        std::string message = "Error: " + GRADIO.error_text() + " " +
                              (adding ? "Adding to GRADIO" : "Changing GRADIO");
        std::string detail = rt::describe_failure(GRADIO);
        if (changed_meanwhile)
            detail +=
                "\nAnother program changed the guide since the record was read: look the "
                "record up again.";
        rt::failure_prompt(message, detail, rt::substring(message, 1, 32));
        return true;
    }
    REQUEST = request::kDone;
    return true;
}

}  // namespace

void FORM_SEN() {
    constexpr int kFirstStop = 1, kConfirm = 2, kWrite = 3;
    static const rt::WindowSpec desc = form_window();
    rt::Window window(desc);
    window.hide_cursor();
    window.display();
    for (;;) {
        window.clear_armed();
        window.arm(rt::key::CtrlEsc);
        window.arm(rt::key::CtrlEnter);
        window.accept();
        const int key = window.keycode();
        if (key == rt::key::CtrlEsc) return;
        if (key == rt::key::CtrlEnter && !window.in_pass()) {
            window.select_all();
            continue;
        }
        if (window.field() == kFirstStop) {
            if (key == rt::key::Esc) return;
        } else if (window.field() == kWrite) {
            if (write_record()) return;
            window.select(kConfirm);
        }
    }
}
