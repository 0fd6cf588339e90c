// IMPRTODO: the whole guide in GRA_KEY_ZONA order, 55 operators to a 66-line page.
#include <string>

#include "print/listing.h"
#include "print/printing.h"
#include "runtime/core/picture.h"

namespace {

// The 5 is the height: the line endings hold 1 + 2 + 1 + 1 line feeds. With 55 operators and the
// footer's 6 that fills 66 lines, so an added line must be made up elsewhere. The date and page
// number are lambdas, read when called and not when the static is built.
rt::Structure& PAGE_HEADER() {
    static rt::Structure s(
        5, {rt::line(122,
                     {rt::at(23, "VELTRAMOS"), rt::at(47, "GUIA DE RADIOAFICIONADOS"),
                      rt::at(97, "Actualizada al:"),
                      rt::picture(113, 10, [] { return rt::date_picture(FEC.FECHA); })},
                     "\x0A\x0D"),
            rt::line(122,
                     {rt::at(112, "Página"),
                      rt::picture(120, 3, [] { return rt::right_aligned(PAGINA, 3); })},
                     "\x0A\x0A\x0D"),
            rt::line(119,
                     {rt::at(8, "SEÑAL"), rt::at(15, "C"), rt::at(18, "NOMBRES"),
                      rt::at(55, "DIRECCION"), rt::at(92, "COMUNA"), rt::at(110, "RADIO CLUB")},
                     "\x0A\x0D"),
            rt::line(124, {rt::rule(8, "─", 117)}, "\x0D\x0A\x0D")});
    return s;
}

// The columns match the header's headings. IMP_DIRECCION and IMP_COMUNA are filled by the
// listing's read step, before this prints.
rt::Structure& OPERATOR_LINE() {
    static rt::Structure s(1, {rt::line(124,
                                        {rt::field(8, GRA.SENAL), rt::field(15, GRA.C),
                                         rt::field(18, GRA.NOMBRES), rt::field(55, IMP_DIRECCION),
                                         rt::field(92, IMP_COMUNA), rt::field(110, GRA.RADIOCLUB)},
                                        "\x0D\x0A\x0D")});
    return s;
}

}  // namespace

// Static because GuideRun keeps a reference to it; false means no zone limit.
const GuideListing& full_listing() {
    static const GuideListing listing{PAGE_HEADER(), OPERATOR_LINE(), false};
    return listing;
}

void IMPRTODO() {
    print_on_standard_printer(full_listing());
}
