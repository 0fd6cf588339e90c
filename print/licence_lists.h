// The data tool's lists of licences and bureaus: the operators whose licence has expired or
// expires soon, and one line per radio club with its counts. Both are read from the open GRADIO
// file and printed through the report engine on the page of the guide listings
// (print/listing.h), so that the text and PDF formats make the same pages of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/report/printer.h"

// Which operators a licence list holds.
struct LicenceQuery {
    bool expiring = false;            // false: expired on `day`; true: valid on `day`, ending by
                                      // `day` + `within` days
    std::int32_t day = 0;             // the day the list is for (a day number)
    std::int32_t within = 30;         // days, for `expiring`
    std::optional<char> zone;         // only this zone (code page 850 byte)
    std::optional<std::string> club;  // only this radio club: its fold_search_text, trimmed
};

// True when the licence in GRA.VENCI belongs in the list; an expiry of 0 counts as expired.
bool licence_selected(const LicenceQuery& query);

// Calls `each` (until it answers false) with GRA holding every selected operator (SENAL, SUFIJO,
// ZONA, NOMBRES, RADIOCLUB, VENCI read), in zone and suffix order. Returns "<file name>: <error
// text>" of a read that failed, or an empty text when the guide was read to its end. The record
// buffer is not restored.
std::string for_each_licence(const LicenceQuery& query, const std::function<bool()>& each);

// Prints the list on `printer`: a page header naming the list and its day, then one line per
// operator (call sign, name, club, expiry). Returns as for_each_licence.
std::string print_licence_list(const LicenceQuery& query, rt::Printer& printer);

// The counts of one radio club, of the operators without one, or of the whole guide.
struct BureauCounts {
    std::string club;          // code page 850, trimmed; empty for the operators without a club
    std::int32_t members = 0;  // operators with this GRA.RADIOCLUB
    std::int32_t expired = 0;  // of them, licence expired on the day (GRA.VENCI 0 counts)
    std::int32_t with_address = 0;  // of them, a QSL address that GRA.DR selects is not blank
};

struct BureauList {
    std::vector<BureauCounts> clubs;  // every club of the guide, in club order
    BureauCounts without_club;        // the operators with a blank GRA.RADIOCLUB
    BureauCounts total;               // every operator of the guide
};

// Counts the guide's operators by club, expired on `day`. Returns as for_each_licence.
std::string count_bureaus(std::int32_t day, BureauList& list);

// Prints `list` on `printer`: a page header, one line per club, the line of the operators without
// a club, and the total.
void print_bureau_list(const BureauList& list, std::int32_t day, rt::Printer& printer);
