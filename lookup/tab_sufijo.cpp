// TAB_SUFIJO: the guide by suffix. Its window starts from the screen beneath (the main menu).
#include "browse/browse_list.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "lookup/lookups.h"

namespace {

// Lists operators in GRA_KEY_SUFIJO order. The suffix is searched and kept in the row so that
// ROW_TO_KEY can restore it to GRA, but the list shows the full call sign and the name instead.
struct SufijoRow {
    std::int32_t POS = 0;
    Text<3> SUFIJO;
    Text<6> SENAL;
    Text<36> NOMBRES;
};

browse::ListDef<SufijoRow> make_def(void (*search)()) {
    browse::ListDef<SufijoRow> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_SUFIJO;
    d.window = guide::guide_window({.col = 17, .width = 49, .color = 0x71, .cleared = false},
                                   {
                                       rt::text(2, 3, "BUSCAR SUFIJO:"),
                                       guide::guide_footer(17),
                                   });
    d.list = {.row = 4,
              .rows = 13,
              .bar_col = 2,
              .bar_width = 45,
              .columns = {{.col = 3, .width = 6}, {.col = 10, .width = 36}}};
    d.locator = browse::LocatorSpec{
        .row = 2, .col = 18, .width = 3, .receive = [](std::string_view s) { GRA.SUFIJO = s; }};
    d.RECORD_TO_ROW = [](SufijoRow& r) {
        r.SUFIJO = GRA.SUFIJO;
        r.SENAL = GRA.SENAL;
        r.NOMBRES = GRA.NOMBRES;
    };
    d.ROW_TO_KEY = [](const SufijoRow& r) { GRA.SUFIJO = r.SUFIJO; };
    d.ROW_TO_SCREEN = [](const SufijoRow& r) {
        return std::vector<std::string>{r.SENAL.str(), r.NOMBRES.str()};
    };
    d.form = FORM_SEN;
    d.search = search;
    return d;
}

}  // namespace

void TAB_SUFIJO() {
    TAB_SUFIJO(nullptr);
}

void TAB_SUFIJO(void (*search)()) {
    browse::browse(make_def(search));
}
