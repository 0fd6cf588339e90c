// TAB_RADIOC: the guide by radio club (then call sign).
#include "browse/browse_list.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "lookup/lookups.h"

namespace {

// Lists operators in GRA_KEY_RADIOCLU order, the club being the search text. ROW_TO_KEY restores
// club and call sign together, because many operators can share a club and the club alone would
// not tell their rows apart.
struct RadiocRow {
    std::int32_t POS = 0;
    Text<15> RADIOCLUB;
    Text<6> SENAL;
    Text<36> NOMBRES;
};

browse::ListDef<RadiocRow> make_def(void (*search)()) {
    browse::ListDef<RadiocRow> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_RADIOCLU;
    d.window = guide::guide_window(
        {.col = 9, .width = 64, .color = 0x71, .shadow_right = 0x01, .shadow_bottom = 0x01},
        {
            rt::text(2, 3, "BUSCAR POR RADIOCLUB :", 0x74),
            guide::guide_footer(32),
        });
    d.list = {.row = 4,
              .rows = 13,
              .bar_col = 2,
              .bar_width = 61,
              .columns = {{.col = 3, .width = 15},
                          {.col = 19, .width = 36, .color = 0x7E},
                          {.col = 56, .width = 6, .color = 0x74}}};
    d.locator = browse::LocatorSpec{
        .row = 2, .col = 26, .width = 15, .receive = [](std::string_view s) { GRA.RADIOCLUB = s; }};
    d.RECORD_TO_ROW = [](RadiocRow& r) {
        r.RADIOCLUB = GRA.RADIOCLUB;
        r.SENAL = GRA.SENAL;
        r.NOMBRES = GRA.NOMBRES;
    };
    d.ROW_TO_KEY = [](const RadiocRow& r) {
        GRA.RADIOCLUB = r.RADIOCLUB;
        GRA.SENAL = r.SENAL;
    };
    d.ROW_TO_SCREEN = [](const RadiocRow& r) {
        return std::vector<std::string>{r.RADIOCLUB.str(), r.NOMBRES.str(), r.SENAL.str()};
    };
    d.form = FORM_SEN;
    d.search = search;
    return d;
}

}  // namespace

void TAB_RADIOC() {
    TAB_RADIOC(nullptr);
}

void TAB_RADIOC(void (*search)()) {
    browse::browse(make_def(search));
}
