// The statistics sheets FORM_REGION, FORM_PROVI and FORM_COMU.
//
// One sheet table serves all three; what differs (the name prompt, which name is shown and how
// wide, two label texts) is a SheetKind row. Every value is display-only: a change writes the
// record back as it was read, an add writes what the list left in the buffer.
//
// The sheet answers its caller through REQUEST: 0 when the file was written, unchanged when
// nothing was written (the user left, or the write failed and the user chose to continue).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/core/picture.h"
#include "runtime/core/text.h"
#include "runtime/screen/window.h"
#include "stats/statistics.h"

namespace {

using rt::Element;

constexpr int kFrame = 0x71;   // frame, lines and headings
constexpr int kLabel = 0x70;   // labels
constexpr int kValue = 0x7E;   // values
constexpr int kBack = 0x79;    // "Volver = ESCAPE"
constexpr int kShadow = 0x01;  // dark-block shadow
constexpr int kHidden = 0x77;  // the invisible confirm entry

// Stops, in table order.
constexpr int kFirstStop = 1;
constexpr int kConfirmStop = 2;
constexpr int kWriteStop = 3;
constexpr int kDeleteConfirm = 4;

struct SheetKind {
    const char* prompt;                      // row 2, column 3
    std::function<std::string_view()> name;  // the record's name field
    int name_col, name_width;
    const char* class_inst_label;  // row 12
    const char* female_label;      // row 17
};

const SheetKind kRegion{
    "REGION:", [] { return EST.REGION.view(); }, 11, 25, "Institución  :", "Femenino     :"};
const SheetKind kProvince{
    "PROVINCIA:", [] { return EST.PROVINCIA.view(); }, 14, 17, "Intitución   :", "Femenino     :"};
const SheetKind kCommune{
    "COMUNA:", [] { return EST.COMUNA.view(); }, 11, 17, "Institución  :", "Fenemino     :"};

// A count in `width` positions, right-aligned, asterisks when it does not fit.
Element count(int row, int col, const rt::Int32& v, int width = 5) {
    return rt::field(
        row, col, width, [&v, width] { return rt::right_aligned(v.get(), width); }, kValue);
}

std::vector<Element> sheet_elements(const SheetKind& kind) {
    std::vector<Element> e = rt::frame(1, 1, 19, 52, true, kFrame);
    auto add = [&e](Element x) { e.push_back(std::move(x)); };
    auto label = [&](int row, int col, const char* t) { add(rt::text(row, col, t, kLabel)); };
    auto heading = [&](int row, int col, const char* t) { add(rt::text(row, col, t, kFrame)); };

    add(rt::repeat(6, 3, "═", 48, kFrame));
    add(rt::repeat(8, 3, "─", 23, kFrame));
    add(rt::repeat(8, 28, "─", 23, kFrame));
    add(rt::repeat(15, 3, "─", 23, kFrame));
    add(rt::repeat(2, 53, "▓", 18, kShadow, true));
    add(rt::repeat(20, 2, "▓", 52, kShadow));

    label(2, 3, kind.prompt);
    add(rt::field(
        2, kind.name_col, kind.name_width,
        [&kind] { return rt::fit(kind.name(), static_cast<std::size_t>(kind.name_width)); },
        kValue));

    label(4, 3, "TOTAL DE LICENCIAS:");
    add(count(4, 23, EST.TOTAL, 6));
    label(4, 36, "VIGENTES:");
    add(count(4, 46, EST.VIGENTES));
    label(5, 36, "VENCIDAS:");
    add(count(5, 46, EST.VENCIDAS));

    heading(7, 3, "DISTRIBUCION POR CLASES");
    heading(7, 28, "DISTRIBUCION POR EDADES");
    heading(14, 3, "DISTRIBUCION POR GENERO");

    struct Line {
        int row, col;
        const char* label;
        const rt::Int32* value;
    };
    const Line lines[] = {
        {9, 3, "Novicio      :", &EST.NOVICIO},
        {10, 3, "General      :", &EST.GENERAL},
        {11, 3, "Superior     :", &EST.SUPERIOR},
        {12, 3, kind.class_inst_label, &EST.INSTITUCION},
        {16, 3, "Masculino    :", &EST.MASCULINO},
        {17, 3, kind.female_label, &EST.FEMENINO},
        {18, 3, "Institución  :", &EST.INSTGENERO},
        {9, 28, "Menos de 20     :", &EST.MENOS20},
        {10, 28, "De 21 a 30      :", &EST.DE21A30},
        {11, 28, "De 31 a 40      :", &EST.DE31A40},
        {12, 28, "De 41 a 50      :", &EST.DE41A50},
        {13, 28, "De 51 a 60      :", &EST.DE51A60},
        {14, 28, "Más de 60       :", &EST.MAS60},
        {15, 28, "Sin información :", &EST.SININFO},
        {16, 28, "Instituciones   :", &EST.INSTITUCION},
    };
    for (const Line& l : lines) {
        label(l.row, l.col, l.label);
        add(count(l.row, l.col == 3 ? 18 : 46, *l.value));
    }
    add(rt::text(18, 28, "Volver = ESCAPE", kBack));

    add(rt::stop_zero(18, 23));
    add(rt::stop_entry(2, 2, STOP_KEY.bytes.data(), kHidden, kHidden));
    add(rt::stop_zero(2, 3));
    add(rt::stop_pause(2, 3));
    return e;
}

const char* mode_text(Request code) {
    switch (code) {
        case request::kAdd:
            return "Adding to ESTADIST";
        case request::kChange:
            return "Changing ESTADIST";
        default:
            return "Deleting from ESTADIST";
    }
}

// Adds, rewrites or deletes by REQUEST; false (nothing tried) for any other request.
bool write_record() {
    switch (REQUEST) {
        case request::kAdd:
            ESTADIST.add();
            return true;
        case request::kChange:
            ESTADIST.rewrite();
            return true;
        case request::kDelete:
            ESTADIST.remove();
            return true;
        default:
            return false;
    }
}

void run_sheet(const SheetKind& kind) {
    rt::Window w(rt::WindowSpec{6, 4, 20, 53, kLabel, true, sheet_elements(kind)});
    w.hide_cursor();
    w.display();
    for (;;) {
        // In a pass without stopping that still moves forward the values are already shown.
        bool passing_on =
            w.keycode() == 0 && w.in_pass() && w.field() > kFirstStop && w.selected() > w.field();
        if (!passing_on) w.display();

        w.clear_armed();
        w.arm(rt::key::CtrlEsc);
        w.arm(rt::key::CtrlEnter);
        w.accept();

        // The armed keys count where they were pressed; a zero-width stop reached afterwards
        // still reports the last key, which must not act a second time.
        const bool asked = w.field() == kConfirmStop || w.field() == kDeleteConfirm;
        if (asked && w.keycode() == rt::key::CtrlEsc) return;
        if (asked && w.keycode() == rt::key::CtrlEnter) {
            if (REQUEST == request::kDelete && w.field() == kDeleteConfirm) {
                w.select(kWriteStop);
            } else {
                w.update();
                w.select(w.field());
                w.select_all();
            }
            continue;
        }

        switch (w.field()) {
            case kFirstStop:
                if (w.keycode() == rt::key::Esc) return;
                if (REQUEST == request::kDelete) w.select(kDeleteConfirm);
                break;
            case kWriteStop: {
                if (!write_record()) return;  // no request to act on: leave it as it is
                if (ESTADIST.error_number() == rt::err::kDuplicateKey) {
                    w.select(kConfirmStop);
                    break;
                }
                if (!ESTADIST.error_text().empty()) {
                    const std::string message =
                        "Error: " + ESTADIST.error_text() + " " + mode_text(REQUEST);
                    rt::Text<32> STOP_TEXT;
                    STOP_TEXT = message;
                    rt::failure_prompt(message, rt::describe_failure(ESTADIST),
                                       STOP_TEXT.trimmed());
                    // Nothing was written: the caller must not take this for a write.
                    return;
                }
                REQUEST = request::kDone;
                return;
            }
            case kDeleteConfirm:
                if (w.keycode() == rt::key::Enter) {
                    w.select(kWriteStop);
                } else {
                    rt::console().beep();
                }
                break;
            default:  // the confirm stop: Enter moves on to the write stop
                break;
        }
    }
}

}  // namespace

void FORM_REGION() {
    run_sheet(kRegion);
}
void FORM_PROVI() {
    run_sheet(kProvince);
}
void FORM_COMU() {
    run_sheet(kCommune);
}
