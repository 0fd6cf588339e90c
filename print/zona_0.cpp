// ZONA_0: the operators of the zone in ZONA_IMP, by suffix; the full listing's sequence with a
// header that names the zone and the columns from the names onward one to the left.
#include <string>

#include "print/listing.h"
#include "print/printing.h"
#include "runtime/core/picture.h"

namespace {

rt::Structure& PAGE_HEADER() {
    static rt::Structure s(
        5, {rt::line(122,
                     {rt::at(23, "VELTRAMOS"), rt::at(47, "GUIA DE RADIOAFICIONADOS"),
                      rt::at(73, "ZONA"), rt::field(78, ZONA_IMP), rt::at(97, "Actualizada al:"),
                      rt::picture(113, 10, [] { return rt::date_picture(FEC.FECHA); })},
                     "\x0A\x0D"),
            rt::line(121,
                     {rt::at(112, "Página"),
                      rt::picture(119, 3, [] { return rt::right_aligned(PAGINA, 3); })},
                     "\x0A\x0A\x0D"),
            rt::line(118,
                     {rt::at(8, "SEÑAL"), rt::at(15, "C"), rt::at(17, "NOMBRE"),
                      rt::at(54, "DIRECCION"), rt::at(91, "COMUNA"), rt::at(109, "RADIO CLUB")},
                     "\x0A\x0D"),
            rt::line(123, {rt::rule(8, "─", 116)}, "\x0D\x0A\x0D")});
    return s;
}

rt::Structure& OPERATOR_LINE() {
    static rt::Structure s(1, {rt::line(123,
                                        {rt::field(8, GRA.SENAL), rt::field(15, GRA.C),
                                         rt::field(17, GRA.NOMBRES), rt::field(54, IMP_DIRECCION),
                                         rt::field(91, IMP_COMUNA), rt::field(109, GRA.RADIOCLUB)},
                                        "\x0D\x0A\x0D")});
    return s;
}

}  // namespace

const GuideListing& zone_listing() {
    static const GuideListing listing{PAGE_HEADER(), OPERATOR_LINE(), true};
    return listing;
}

void ZONA_0() {
    print_on_standard_printer(zone_listing());
}
