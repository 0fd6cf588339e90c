/*
 * Gives the menu's procedures bodies that pass their own name to the shared recorder.
 */
#include "tests/app/doubles.h"

#include "lookup/lookups.h"
#include "print/printing.h"
#include "search/search.h"
#include "stats/statistics.h"

// #name makes the argument a string, so TAB_SEN is logged as "TAB_SEN".
#define RECORDING_DOUBLE(name)       \
    void name() {                    \
        test_doubles::record(#name); \
    }

RECORDING_DOUBLE(TAB_SEN)
RECORDING_DOUBLE(TAB_SUFIJO)
RECORDING_DOUBLE(TAB_NOM)
RECORDING_DOUBLE(TAB_APAT)
RECORDING_DOUBLE(TAB_POBLA)
RECORDING_DOUBLE(TAB_RADIOC)
RECORDING_DOUBLE(ESTADISTICAS)
RECORDING_DOUBLE(ACTUALIZAR)
RECORDING_DOUBLE(MENUIMPRES)
RECORDING_DOUBLE(TAB_TEXTO)
