// Recording doubles for the lists and listings the menus call.
#include "tests/menus/doubles.h"

#include "data/records.h"
#include "print/printing.h"
#include "stats/statistics.h"

void ESTREGIONES() {
    menus_test::record("ESTREGIONES");
}
void ESTPROVINC() {
    menus_test::record("ESTPROVINC");
}
void ESTCOMUNAS() {
    menus_test::record("ESTCOMUNAS");
}
void IMPRTODO() {
    menus_test::record("IMPRTODO");
}
// The zone listing is logged with the zone it would print.
void ZONA_0() {
    menus_test::record("ZONA_0 '" + ZONA_IMP.str() + "'");
}
