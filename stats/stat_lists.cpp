// The statistics lists ESTREGIONES, ESTPROVINC and ESTCOMUNAS: browse lists over ESTADIST in
// the order of the region, province or commune name.
//
// Each is an instance of the browse list with the switches of a list that maintains its file:
// Ins, Enter and Del open the sheet in add, change and delete mode, and the page is read again
// after the sheet has written the file. The region list has no locator.
//
// The windows share one shape: a double frame ending at column 33 with the blue fill left of
// it, the dark-block shadow right of and under it. The cell right of the top-right corner and the
// cell left of the shadow's bottom row keep what the screen beneath showed, so the window starts
// from the screen beneath and paints every other cell itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browse/browse_list.h"
#include "data/records.h"
#include "runtime/screen/window.h"
#include "stats/statistics.h"

namespace {

constexpr int kWindowColor = 0x7E;
constexpr int kBlue = 0x71;
constexpr int kFill = 0x11;
constexpr int kShadow = 0x01;

// The common shape: window area, fill, frame and shadow; `extra` are the list's own texts.
rt::WindowSpec stat_window(int frame_left, int fill_cols, int shadow_left,
                           std::vector<rt::Element> extra) {
    rt::WindowSpec w{.row = 6,
                     .col = 23,
                     .rows = 20,
                     .cols = 34,
                     .color = kWindowColor,
                     .from_beneath = true,
                     .elements = {}};
    auto& e = w.elements;
    e.push_back(rt::area(1, 1, 19, 33, kWindowColor));
    e.push_back(rt::area(1, 1, 20, fill_cols, kFill));
    for (rt::Element& f : rt::frame(1, frame_left, 19, 33, true, kWindowColor)) {
        e.push_back(std::move(f));
    }
    e.push_back(rt::repeat(2, 34, "▓", 19, kShadow, true));
    e.push_back(rt::repeat(20, shadow_left, "▓", 34 - shadow_left + 1, kShadow));
    // Of the bottom row between the fill and the shadow, only the cell next to the shadow keeps
    // the screen beneath; any cells before it are the window's.
    if (shadow_left - 2 > fill_cols)
        e.push_back(rt::area(20, fill_cols + 1, 1, shadow_left - 2 - fill_cols, kWindowColor));
    for (rt::Element& x : extra) e.push_back(std::move(x));
    return w;
}

struct RegionRow {
    std::int32_t POS = 0;
    Text<28> REGION;
};
struct ProvinciaRow {
    std::int32_t POS = 0;
    Text<17> PROVINCIA;
};
struct ComunaRow {
    std::int32_t POS = 0;
    Text<17> COMUNA;
};

// The switches every statistics list sets.
template <class Row>
void maintains_file(browse::ListDef<Row>& d, void (*form)()) {
    d.file = &ESTADIST;
    d.form = form;
    d.edits = true;
    d.reread_after_write = true;
    d.reposition_on_failed_read = true;
}

}  // namespace

void ESTREGIONES() {
    static const browse::ListDef<RegionRow> def = [] {
        browse::ListDef<RegionRow> d;
        maintains_file(d, FORM_REGION);
        d.key = EST_KEY_REGION;
        d.window = stat_window(5, 4, 7,
                               {
                                   rt::text(2, 7, "Estadísticas por Regiones", kWindowColor),
                                   rt::area(3, 28, 2, 5, kBlue),
                                   rt::repeat(3, 7, "═", 25, kBlue),
                               });
        // The blue area of rows 3 and 4 takes in the last bar cell of the first list row only.
        d.list = {.row = 4,
                  .rows = 15,
                  .bar_col = 6,
                  .bar_width = 27,
                  .columns = {{.col = 7, .width = 25, .color = kBlue}}};
        d.RECORD_TO_ROW = [](RegionRow& r) { r.REGION = EST.REGION; };
        d.ROW_TO_KEY = [](const RegionRow& r) { EST.REGION = r.REGION; };
        d.ROW_TO_SCREEN = [](const RegionRow& r) {
            return std::vector<std::string>{r.REGION.str()};
        };
        return d;
    }();
    browse::browse(def);
}

void ESTPROVINC() {
    static const browse::ListDef<ProvinciaRow> def = [] {
        browse::ListDef<ProvinciaRow> d;
        maintains_file(d, FORM_PROVI);
        d.key = EST_KEY_PROVINCIA;
        d.window = stat_window(2, 1, 3,
                               {
                                   rt::area(2, 4, 1, 28, kBlue),
                                   rt::text(2, 4, "Estadísticas por Provincias"),
                                   rt::area(4, 4, 1, 10, kBlue),
                                   rt::text(4, 4, "PROVINCIA:"),
                                   rt::area(5, 4, 1, 29, kBlue),
                                   rt::repeat(5, 4, "═", 28),
                               });
        d.locator = browse::LocatorSpec{.row = 4,
                                        .col = 15,
                                        .width = 17,
                                        .color = kWindowColor,
                                        .receive = [](std::string_view s) { EST.PROVINCIA = s; }};
        d.list = {.row = 6,
                  .rows = 13,
                  .bar_col = 3,
                  .bar_width = 19,
                  .columns = {{.col = 4, .width = 17, .color = kWindowColor}}};
        d.RECORD_TO_ROW = [](ProvinciaRow& r) { r.PROVINCIA = EST.PROVINCIA; };
        d.ROW_TO_KEY = [](const ProvinciaRow& r) { EST.PROVINCIA = r.PROVINCIA; };
        d.ROW_TO_SCREEN = [](const ProvinciaRow& r) {
            return std::vector<std::string>{r.PROVINCIA.str()};
        };
        return d;
    }();
    browse::browse(def);
}

void ESTCOMUNAS() {
    static const browse::ListDef<ComunaRow> def = [] {
        browse::ListDef<ComunaRow> d;
        maintains_file(d, FORM_COMU);
        d.key = EST_KEY_COMUNA;
        d.window = stat_window(5, 4, 6,
                               {
                                   rt::text(2, 7, "Estadísticas por COMUNAS", kWindowColor),
                                   rt::area(3, 7, 1, 10, kBlue),
                                   rt::area(4, 7, 1, 26, kBlue),
                                   rt::text(4, 7, "COMUNA:"),
                                   rt::repeat(5, 7, "═", 25, kWindowColor),
                               });
        d.locator = browse::LocatorSpec{
            .row = 4, .col = 15, .width = 17, .color = kBlue, .receive = [](std::string_view s) {
                EST.COMUNA = s;
            }};
        d.list = {.row = 6,
                  .rows = 13,
                  .bar_col = 6,
                  .bar_width = 19,
                  .columns = {{.col = 7, .width = 17, .color = kWindowColor}}};
        d.RECORD_TO_ROW = [](ComunaRow& r) { r.COMUNA = EST.COMUNA; };
        d.ROW_TO_KEY = [](const ComunaRow& r) { EST.COMUNA = r.COMUNA; };
        d.ROW_TO_SCREEN = [](const ComunaRow& r) {
            return std::vector<std::string>{r.COMUNA.str()};
        };
        return d;
    }();
    browse::browse(def);
}
