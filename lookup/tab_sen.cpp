// TAB_SEN: the guide by call sign.
#include "browse/browse_list.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "lookup/lookups.h"

namespace {

// Lists operators in GRA_KEY_SENAL order through lookup::browse, with the call sign as search
// text, key and first column. RECORD_TO_ROW and ROW_TO_KEY carry it between GRA and the row, and
// FORM_SEN is the detail form.
struct SenRow {
    std::int32_t POS = 0;
    Text<6> SENAL;
    Text<36> NOMBRES;
};

browse::ListDef<SenRow> make_def(void (*search)()) {
    browse::ListDef<SenRow> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_SENAL;
    d.window = guide::guide_window({.col = 16, .width = 50, .color = 0x71},
                                   {
                                       rt::text(2, 3, "BUSCAR POR DISTINTIVO A:", 0x78),
                                       rt::text(18, 3, "MAS DATOS = ENTER", 0x7E),
                                       rt::text(18, 38, "ESC = MENU", 0x7E),
                                   });
    d.list = {.row = 4,
              .rows = 13,
              .bar_col = 2,
              .bar_width = 46,
              .columns = {{.col = 3, .width = 6}, {.col = 11, .width = 36}}};
    d.locator = browse::LocatorSpec{
        .row = 2, .col = 28, .width = 6, .color = 0x71, .receive = [](std::string_view s) {
            GRA.SENAL = s;
        }};
    d.RECORD_TO_ROW = [](SenRow& r) {
        r.SENAL = GRA.SENAL;
        r.NOMBRES = GRA.NOMBRES;
    };
    d.ROW_TO_KEY = [](const SenRow& r) { GRA.SENAL = r.SENAL; };
    d.ROW_TO_SCREEN = [](const SenRow& r) {
        return std::vector<std::string>{r.SENAL.str(), r.NOMBRES.str()};
    };
    d.form = FORM_SEN;
    d.search = search;
    return d;
}

}  // namespace

void TAB_SEN() {
    TAB_SEN(nullptr);
}

void TAB_SEN(void (*search)()) {
    browse::browse(make_def(search));
}
