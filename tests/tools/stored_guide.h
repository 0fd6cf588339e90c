// A guide folder as another program may have written it: records stored as they are, past the
// checks of import.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/isam/fixture.h"

namespace tools_test {

// An operator with every text blank but these, and every number and date 0.
inline GradioRecord operator_record(const char* senal, const char* zona = "",
                                    const char* sufijo = "", const char* nombres = "") {
    GradioRecord r{};
    std::fill(reinterpret_cast<char*>(&r), reinterpret_cast<char*>(&r) + sizeof r, ' ');
    r.LIC = 0;
    r.VENCI = 0;
    r.NACIM = 0;
    r.SENAL = senal;
    r.ZONA = zona;
    r.SUFIJO = sufijo;
    r.NOMBRES = nombres;
    return r;
}

// Writes the guide, a date file with `date` (0: no date) and the statistics into `dir`.
inline void write_guide_folder(const std::filesystem::path& dir,
                               const std::vector<GradioRecord>& guide, std::int32_t date = 0,
                               const std::vector<EstadistRecord>& stats = {}) {
    FechaRecord f;
    f.FECHA = date;
    rt::write_fixture(gradio_layout(), dir, guide);
    rt::write_fixture(fecha_layout(), dir, std::vector<FechaRecord>{f});
    rt::write_fixture(estadist_layout(), dir, stats);
}

}  // namespace tools_test
