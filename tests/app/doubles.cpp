#include "tests/app/doubles.h"

#include "lookup/lookups.h"
#include "print/printing.h"
#include "stats/statistics.h"

namespace app_test {

std::vector<std::string>& calls() {
    static std::vector<std::string> log;
    return log;
}

std::function<void()>& on_call() {
    static std::function<void()> hook;
    return hook;
}

void reset_doubles() {
    calls().clear();
    on_call() = nullptr;
}

namespace {
void record(const char* name) {
    calls().push_back(name);
    if (on_call()) on_call()();
}
}  // namespace

}  // namespace app_test

#define RECORDING_DOUBLE(name)   \
    void name() {                \
        app_test::record(#name); \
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
