// TAB_POBLA: the guide by commune (then name).
#include "browse/browse_list.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "lookup/lookups.h"

namespace {

// Lists operators in GRA_KEY_POBLA order, with commune, name and call sign all visible. The
// locator fills only GRA.POBLACION, whereas ROW_TO_KEY restores commune and name, so a row leads
// back to its place among the operators of one commune. lookup::browse receives the finished
// definition, and FORM_SEN serves as its detail form.
struct PoblaRow {
    std::int32_t POS = 0;
    Text<17> POBLACION;
    Text<36> NOMBRES;
    Text<6> SENAL;
};

browse::ListDef<PoblaRow> make_def(void (*search)()) {
    browse::ListDef<PoblaRow> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_POBLA;
    d.window = guide::guide_window({.col = 8,
                                    .width = 67,
                                    .color = 0x31,
                                    .shade = "░",
                                    .shadow_right = 0x08,
                                    .shadow_bottom = 0x00},
                                   {
                                       rt::text(2, 3, "BUSCAR POR COMUNA:"),
                                       guide::guide_footer(35),
                                   });
    d.list = {.row = 4,
              .rows = 13,
              .bar_col = 2,
              .bar_width = 64,
              .columns = {{.col = 3, .width = 17, .color = 0x37},
                          {.col = 22, .width = 36, .color = 0x3A},
                          {.col = 59, .width = 6, .color = 0x3F}}};
    d.locator = browse::LocatorSpec{
        .row = 2, .col = 22, .width = 17, .color = 0x37, .receive = [](std::string_view s) {
            GRA.POBLACION = s;
        }};
    d.RECORD_TO_ROW = [](PoblaRow& r) {
        r.POBLACION = GRA.POBLACION;
        r.NOMBRES = GRA.NOMBRES;
        r.SENAL = GRA.SENAL;
    };
    d.ROW_TO_KEY = [](const PoblaRow& r) {
        GRA.POBLACION = r.POBLACION;
        GRA.NOMBRES = r.NOMBRES;
    };
    d.ROW_TO_SCREEN = [](const PoblaRow& r) {
        return std::vector<std::string>{r.POBLACION.str(), r.NOMBRES.str(), r.SENAL.str()};
    };
    d.form = FORM_SEN;
    d.search = search;
    return d;
}

}  // namespace

void TAB_POBLA() {
    TAB_POBLA(nullptr);
}

void TAB_POBLA(void (*search)()) {
    browse::browse(make_def(search));
}
