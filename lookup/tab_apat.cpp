// TAB_APAT: the guide by paternal surname (then maternal surname). The surnames are not shown.
#include "browse/browse_list.h"
#include "data/records.h"
#include "guide/form_sen.h"
#include "guide/guide_window.h"
#include "lookup/lookups.h"

namespace {

// Describes a browse list over GRADIO in GRA_KEY_APAT order and hands it to lookup::browse. Data
// moves through the shared buffer GRA: RECORD_TO_ROW copies it into a row, and ROW_TO_KEY puts
// both surnames back. The row carries the surnames only for that purpose, as ROW_TO_SCREEN leaves
// them out.
struct ApatRow {
    std::int32_t POS = 0;
    Text<16> AP_PAT;
    Text<16> AP_MAT;
    Text<6> SENAL;
    Text<36> NOMBRES;
};

browse::ListDef<ApatRow> make_def(void (*search)()) {
    browse::ListDef<ApatRow> d;
    d.file = &GRADIO;
    d.key = GRA_KEY_APAT;
    d.window = guide::guide_window(
        {.col = 17, .width = 49, .color = 0x76, .shadow_right = 0x01, .shadow_bottom = 0x01},
        {
            rt::text(2, 3, "BUSCAR APELLIDO:", 0x71),
            guide::guide_footer(17, 0x74),
        });
    d.list = {.row = 4,
              .rows = 13,
              .bar_col = 2,
              .bar_width = 45,
              .columns = {{.col = 3, .width = 36, .color = 0x74},
                          {.col = 40, .width = 6, .color = 0x71}}};
    d.locator = browse::LocatorSpec{
        .row = 2, .col = 20, .width = 16, .color = 0x71, .receive = [](std::string_view s) {
            GRA.AP_PAT = s;
        }};
    d.RECORD_TO_ROW = [](ApatRow& r) {
        r.AP_PAT = GRA.AP_PAT;
        r.AP_MAT = GRA.AP_MAT;
        r.SENAL = GRA.SENAL;
        r.NOMBRES = GRA.NOMBRES;
    };
    d.ROW_TO_KEY = [](const ApatRow& r) {
        GRA.AP_PAT = r.AP_PAT;
        GRA.AP_MAT = r.AP_MAT;
    };
    d.ROW_TO_SCREEN = [](const ApatRow& r) {
        return std::vector<std::string>{r.NOMBRES.str(), r.SENAL.str()};
    };
    d.form = FORM_SEN;
    d.search = search;
    return d;
}

}  // namespace

void TAB_APAT() {
    TAB_APAT(nullptr);
}

void TAB_APAT(void (*search)()) {
    browse::browse(make_def(search));
}
