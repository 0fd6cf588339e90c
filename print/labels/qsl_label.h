// What one operator's QSL label says, and the route his cards take: through his radio club's
// bureau, or directly to the address GRA.DR selects, as the detail form shows it (the street
// address and commune when DR is "S", exactly; else the post-office box and city).
#pragma once

#include <string>
#include <vector>

#include "data/records.h"

namespace labels {

enum class Route {
    Bureau,  // a club is set
    Direct,  // no club, and an address to send to
    None,    // no club and a blank address: no card can reach him
};

struct QslLabel {
    Route route;
    std::string call, name;    // UTF-8, trimmed
    std::string club;          // UTF-8, trimmed; empty without a club
    std::string line1, line2;  // the direct address (street or box; commune or city)
    // Sort keys: the club and the town folded (case and accents do not count), zone, suffix.
    std::string club_key, town_key, zone, suffix, call_key;
};

QslLabel qsl_label(const GradioRecord& r);

// The lines of the label (UTF-8): the call sign, the name, then "VIA BURÓ" and the club's name
// or the two lines of the address.
std::vector<std::string> label_lines(const QslLabel& l);

// The lines of the label heading one club's run in bureau order: the club, "VIA BURÓ" and the
// number of labels that follow.
std::vector<std::string> club_header_lines(const std::string& club, int count);

}  // namespace labels
