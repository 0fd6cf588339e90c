// The licence and bureau lists: one ordered scan of the guide each, printed by the report engine
// on the guide listings' page (set-up, 55 body lines, footer, end line).
#include "print/licence_lists.h"

#include <algorithm>
#include <map>
#include <utility>

#include "data/search_fold.h"
#include "print/listing.h"
#include "runtime/core/date.h"
#include "runtime/core/picture.h"
#include "runtime/report/report.h"

namespace {

// The title of the list being printed, for its page header.
std::string list_title;

rt::Structure list_header(std::vector<rt::StructureItem> heads, int rule_width) {
    return rt::Structure(
        5, {rt::line(122, {rt::picture(8, 90, [] { return list_title; })}, "\x0A\x0D"),
            rt::line(122,
                     {rt::at(112, "Página"),
                      rt::picture(120, 3, [] { return rt::right_aligned(PAGINA, 3); })},
                     "\x0A\x0A\x0D"),
            rt::line(122, std::move(heads), "\x0A\x0D"),
            rt::line(124, {rt::rule(8, "─", rule_width)}, "\x0D\x0A\x0D")});
}

rt::Structure& LICENCE_HEADER() {
    static rt::Structure s = list_header(
        {rt::at(8, "SEÑAL"), rt::at(16, "NOMBRES"), rt::at(54, "RADIO CLUB"), rt::at(71, "VENCE")},
        73);
    return s;
}

rt::Structure& LICENCE_LINE() {
    static rt::Structure s(
        1, {rt::line(
               124,
               {rt::field(8, GRA.SENAL), rt::field(16, GRA.NOMBRES), rt::field(54, GRA.RADIOCLUB),
                rt::picture(71, 10, [] { return rt::date_picture(GRA.VENCI.get()); })},
               "\x0D\x0A\x0D")});
    return s;
}

// The counts a bureau line prints.
const BureauCounts* shown = nullptr;

std::string club_name() {
    if (shown->club.empty()) return "(SIN RADIO CLUB)";
    return shown->club;
}

std::vector<rt::StructureItem> count_items() {
    return {rt::picture(8, 20, [] { return club_name(); }),
            rt::picture(30, 6, [] { return rt::right_aligned(shown->members, 6); }),
            rt::picture(38, 8, [] { return rt::right_aligned(shown->expired, 8); }),
            rt::picture(48, 13, [] { return rt::right_aligned(shown->with_address, 13); })};
}

rt::Structure& BUREAU_HEADER() {
    static rt::Structure s = list_header({rt::at(8, "RADIO CLUB"), rt::at(30, "SOCIOS"),
                                          rt::at(38, "VENCIDAS"), rt::at(48, "CON DIRECCIÓN")},
                                         53);
    return s;
}

rt::Structure& BUREAU_LINE() {
    static rt::Structure s(1, {rt::line(124, count_items(), "\x0D\x0A\x0D")});
    return s;
}

rt::Structure& TOTAL_LINE() {
    static rt::Structure s = [] {
        std::vector<rt::StructureItem> items = count_items();
        items[0] = rt::at(8, "TOTAL");
        return rt::Structure(2, {rt::line(124, {rt::rule(8, "─", 53)}, "\x0D\x0A\x0D"),
                                 rt::line(124, std::move(items), "\x0D\x0A\x0D")});
    }();
    return s;
}

// The one sequence of both lists: the printer set-up, the pages of `body`, the end line.
template <typename Body>
void print_pages(rt::Printer& printer, rt::Structure& header, Body body) {
    rt::Report setup(printer, {nullptr, nullptr, 66, nullptr, nullptr});
    setup.print(SETUP_LINES());
    setup.close();
    rt::Report report(printer, {&header, &PAGE_FOOTER(), kListingPageLength, &PAGINA, &LINEA});
    report.open();
    body(report);
    report.print(END_LINE());
    report.close();
}

// Reads `key` from its first entry (or from GRA.ZONA = `zone`) with `fields`, calling `each`
// until it answers false; the read error as for_each_licence.
template <typename Each>
std::string scan(int key, std::optional<char> zone, const std::vector<int>& fields, Each each) {
    GRADIO.clear(-1);
    if (zone) GRA.ZONA = std::string_view(&*zone, 1);
    GRADIO.scan_start(key, zone.has_value(), fields);
    while (GRADIO.scan_next()) {
        if (zone && GRA.ZONA.view()[0] != *zone) return {};
        if (!each()) return {};
    }
    if (GRADIO.error_number() == rt::err::kRecordNotAvailable) return {};
    return GRADIO.name() + ": " + GRADIO.error_text();
}

bool expired_on(std::int32_t day) {
    return GRA.VENCI.get() < day;
}

std::string date_text(std::int32_t day) {
    return rt::date_picture(day);
}

}  // namespace

bool licence_selected(const LicenceQuery& query) {
    if (!query.expiring) return expired_on(query.day);
    const std::int32_t venci = GRA.VENCI.get();
    return !expired_on(query.day) && venci <= query.day + query.within;
}

std::string for_each_licence(const LicenceQuery& query, const std::function<bool()>& each) {
    static const std::vector<int> fields =
        fields_named({"SENAL", "SUFIJO", "ZONA", "NOMBRES", "RADIOCLUB", "VENCI"});
    return scan(GRA_KEY_ZONA, query.zone, fields, [&] {
        if (!licence_selected(query)) return true;
        if (query.club && fold_search_text(GRA.RADIOCLUB.trimmed()) != *query.club) return true;
        return each();
    });
}

std::string print_licence_list(const LicenceQuery& query, rt::Printer& printer) {
    list_title = query.expiring ? "LICENCIAS QUE VENCEN DEL " + date_text(query.day) + " AL " +
                                      date_text(std::min(query.day + query.within, rt::kLastDay))
                                : "LICENCIAS VENCIDAS AL " + date_text(query.day);
    std::string error;
    print_pages(printer, LICENCE_HEADER(), [&](rt::Report& report) {
        error = for_each_licence(query, [&] {
            report.print(LICENCE_LINE());
            // A printer given up on takes nothing more: the rest of the guide need not be read.
            return !printer.abandoned();
        });
    });
    return error;
}

std::string count_bureaus(std::int32_t day, BureauList& list) {
    static const std::vector<int> fields =
        fields_named({"RADIOCLUB", "VENCI", "DR", "CALLE", "POBLACION", "CASILLA", "CIUDAD"});
    // Clubs by their folded names, so that spellings differing in case or accents are one club.
    std::map<std::string, BureauCounts> clubs;
    list = {};
    const std::string error = scan(GRA_KEY_RADIOCLU, std::nullopt, fields, [&] {
        const std::string club = GRA.RADIOCLUB.trimmed();
        BureauCounts& counts = club.empty()
                                   ? list.without_club
                                   : clubs.try_emplace(fold_search_text(club)).first->second;
        if (counts.members == 0) counts.club = club;
        choose_qsl_address();
        const bool expired = expired_on(day);
        const bool addressed = !IMP_DIRECCION.blank() || !IMP_COMUNA.blank();
        for (BureauCounts* c : {&counts, &list.total}) {
            ++c->members;
            c->expired += expired ? 1 : 0;
            c->with_address += addressed ? 1 : 0;
        }
        return true;
    });
    for (auto& entry : clubs) list.clubs.push_back(std::move(entry.second));
    return error;
}

void print_bureau_list(const BureauList& list, std::int32_t day, rt::Printer& printer) {
    list_title = "RADIO CLUBES Y BUROS QSL AL " + date_text(day);
    print_pages(printer, BUREAU_HEADER(), [&](rt::Report& report) {
        for (const BureauCounts& c : list.clubs) {
            shown = &c;
            report.print(BUREAU_LINE());
        }
        shown = &list.without_club;
        report.print(BUREAU_LINE());
        shown = &list.total;
        report.print(TOTAL_LINE());
    });
}
