// The pieces the two guide listings share: the printer set-up, the end line, the page footer,
// the address variables of the operator line, and the main sequence that prints either listing.
//
// A listing differs from the other only by its page header, its operator line and whether it
// is limited to the zone in ZONA_IMP; everything else is this one sequence over one engine.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/report/printer.h"
#include "runtime/report/structure.h"

namespace rt {
class Console;
}

// Filled before each operator line: the QSL address chosen by GRA.DR ("S": street address and
// commune; anything else: post-office box and city).
extern Text<36> IMP_DIRECCION;
extern Text<17> IMP_COMUNA;

// Fills IMP_DIRECCION and IMP_COMUNA from the record in GRA.
void choose_qsl_address();

// The page of every listing: the printer set-up before the first page, 55 body lines, the footer
// that ends a page, and the end line after the last operator.
rt::Structure& SETUP_LINES();
rt::Structure& PAGE_FOOTER();
rt::Structure& END_LINE();
constexpr int kListingPageLength = 55;

// The indices of the named guide fields in its layout, for the ordered scans of the listings.
std::vector<int> fields_named(std::initializer_list<const char*> names);

// What makes a listing the full or the zone listing.
struct GuideListing {
    rt::Structure& page_header;
    rt::Structure& operator_line;
    bool by_zone;  // only the operators whose GRA.ZONA is ZONA_IMP, starting at that zone
};

const GuideListing& full_listing();  // IMPRTODO's
const GuideListing& zone_listing();  // ZONA_0's

// Prints `listing` on `printer` from the open GRADIO and FECHA files. `keyboard` is polled
// between lines and while a write waits on the printer (Ctrl-Esc ends the listing at the page
// boundary, a second Ctrl-Esc at once; other keys are dropped, Ctrl-Break shows the stop
// prompt); null in batch use. The GRADIO record buffer is restored
// on every return. Returns "<file name>: <error text>" of a read that failed (the listing then
// ends there), or an empty text when the guide was read to its end.
std::string print_guide(const GuideListing& listing, rt::Printer& printer, rt::Console* keyboard);

// The screen program's listing: on the standard printer, with the device-error prompt
// answering write failures and the program's console as the keyboard. A read that fails ends
// the listing and then shows the stop prompt "Error: <error text> Reading GRADIO".
void print_on_standard_printer(const GuideListing& listing);
