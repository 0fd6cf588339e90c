// Recording doubles for the lists and listings the menus call.
#include "tests/menus/doubles.h"

#include "data/records.h"
#include "print/printing.h"
#include "stats/statistics.h"

namespace menus_test {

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

void record(const std::string& entry) {
    calls().push_back(entry);
    if (on_call()) on_call()();
}

}  // namespace menus_test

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
