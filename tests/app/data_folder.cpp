/*
 * Builds a small guide on disk for tests. The constructor writes the three data files first and
 * only then points the program's global files at them; opening them is left to the test.
 */
#include "tests/app/data_folder.h"

#include <vector>

#include "app/shutdown.h"
#include "data/records.h"

namespace app_test {

namespace {

GradioRecord operador(const char* senal, const char* sufijo, const char* zona, const char* nombre) {
    GradioRecord r{};
    r.SENAL = senal;
    r.SUFIJO = sufijo;
    r.ZONA = zona;
    r.NOMBRES = nombre;
    r.AP_PAT = "PRUEBA";
    r.POBLACION = "VILLA NUBOSA";
    return r;
}

}  // namespace

DataFolder::DataFolder(std::int32_t update_day) {
    rt::write_fixture(gradio_layout(), path(),
                      std::vector<GradioRecord>{operador("XQ3ABC", "ABC", "3", "ANA"),
                                                operador("XQ5BOB", "BOB", "5", "BRUNO"),
                                                operador("XQ7CID", "CID", "7", "CIRO")});
    FechaRecord fecha{};
    // A day number: the default 72322 shows on the main menu as 1/01/1999, and 0 shows only the
    // slashes.
    fecha.FECHA = update_day;
    rt::write_fixture(fecha_layout(), path(), std::vector<FechaRecord>{fecha});
    EstadistRecord norte{};
    norte.CAMPO2 = "NORTE";
    norte.REGION = "NORTE";
    norte.TOTAL = 12;
    EstadistRecord sur{};
    sur.CAMPO2 = "SUR";
    sur.REGION = "SUR";
    sur.TOTAL = 7;
    rt::write_fixture(estadist_layout(), path(), std::vector<EstadistRecord>{norte, sur});
    GRADIO.set_directory(path());
    FECHA.set_directory(path());
    ESTADIST.set_directory(path());
}

DataFolder::~DataFolder() {
    // The destructor body runs before dir_ is destroyed, so the files are closed while their
    // folder object still exists.
    close_data_files();
}

}  // namespace app_test
