#include "tests/app/doubles.h"

#include "lookup/lookups.h"
#include "print/printing.h"
#include "search/search.h"
#include "stats/statistics.h"

#define RECORDING_DOUBLE(name)       \
    void name() {                    \
        test_doubles::record(#name); \
    }

// The look-ups as the main menu calls them, with the search window.
#define RECORDING_LOOK_UP(name)      \
    void name(void (*)()) {          \
        test_doubles::record(#name); \
    }

RECORDING_LOOK_UP(TAB_SEN)
RECORDING_LOOK_UP(TAB_SUFIJO)
RECORDING_LOOK_UP(TAB_NOM)
RECORDING_LOOK_UP(TAB_APAT)
RECORDING_LOOK_UP(TAB_POBLA)
RECORDING_LOOK_UP(TAB_RADIOC)
RECORDING_DOUBLE(ESTADISTICAS)
RECORDING_DOUBLE(ACTUALIZAR)
RECORDING_DOUBLE(MENUIMPRES)
RECORDING_DOUBLE(TAB_TEXTO)
