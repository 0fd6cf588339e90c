// TAB_NOM: the guide by name.
#include "browse/browse_list.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "lookup/lookups.h"

namespace {

// Lists operators in GRA_KEY_NOM order through lookup::browse. The name serves as both the visible
// first column and the key, so a row needs no hidden key field, and the locator and ROW_TO_KEY
// write the same GRA.NOMBRES.
struct NomRow {
    std::int32_t POS = 0;
    Text<36> NOMBRES;
    Text<6> SENAL;
};

browse::ListDef<NomRow> make_def(void (*search)()) {
    browse::ListDef<NomRow> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_NOM;
    d.window = guide::guide_window({.col = 16,
                                    .width = 51,
                                    .color = 0x74,
                                    .shade = "░",
                                    .shadow_right = 0x01,
                                    .shadow_bottom = 0x01},
                                   {
                                       rt::text(2, 3, "BUSCAR A:", 0x7E),
                                       guide::guide_footer(19),
                                   });
    d.list = {.row = 4,
              .rows = 13,
              .bar_col = 2,
              .bar_width = 46,
              .columns = {{.col = 3, .width = 36}, {.col = 41, .width = 6, .color = 0x79}}};
    d.locator = browse::LocatorSpec{
        .row = 2, .col = 13, .width = 36, .receive = [](std::string_view s) { GRA.NOMBRES = s; }};
    d.RECORD_TO_ROW = [](NomRow& r) {
        r.NOMBRES = GRA.NOMBRES;
        r.SENAL = GRA.SENAL;
    };
    d.ROW_TO_KEY = [](const NomRow& r) { GRA.NOMBRES = r.NOMBRES; };
    d.ROW_TO_SCREEN = [](const NomRow& r) {
        return std::vector<std::string>{r.NOMBRES.str(), r.SENAL.str()};
    };
    d.form = FORM_SEN;
    d.search = search;
    return d;
}

}  // namespace

void TAB_NOM() {
    TAB_NOM(nullptr);
}

void TAB_NOM(void (*search)()) {
    browse::browse(make_def(search));
}
