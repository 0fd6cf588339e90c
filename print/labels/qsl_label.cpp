#include "print/labels/qsl_label.h"

#include "data/search_fold.h"
#include "runtime/core/cp850.h"
#include "runtime/core/text.h"

namespace labels {
namespace {

std::string utf8(std::string_view cp850) {
    return rt::utf8_from_cp850(rt::trim(cp850));
}

}  // namespace

QslLabel qsl_label(const GradioRecord& r) {
    QslLabel l;
    l.call = utf8(r.SENAL.view());
    l.name = utf8(r.NOMBRES.view());
    l.club = utf8(r.RADIOCLUB.view());
    const QslAddress address = qsl_address(r);
    l.line1 = utf8(address.line);
    l.line2 = utf8(address.town);
    l.route = !l.club.empty() ? Route::Bureau : !l.line1.empty() ? Route::Direct : Route::None;
    l.club_key = fold_search_text(rt::trim(r.RADIOCLUB.view()));
    l.town_key = fold_search_text(rt::trim(address.town));
    l.zone = r.ZONA.str();
    l.suffix = fold_search_text(r.SUFIJO.view());
    l.call_key = fold_search_text(rt::trim(r.SENAL.view()));
    return l;
}

std::vector<std::string> label_lines(const QslLabel& l) {
    if (l.route == Route::Bureau) return {l.call, l.name, "VIA BURÓ", l.club};
    return {l.call, l.name, l.line1, l.line2};
}

std::vector<std::string> club_header_lines(const std::string& club, int count) {
    return {club, "VIA BURÓ", std::to_string(count) + (count == 1 ? " etiqueta" : " etiquetas")};
}

}  // namespace labels
