// A large made-up guide: unique call signs and (zone, suffix) pairs, both addresses in use.
#include "bench/print/guide_on_disk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "data/records.h"
#include "runtime/bulk/bulk.h"

namespace bench_print {

namespace {

// 47 symbols that stay distinct when letters are upper-cased: 10 zones x 47^3 suffixes.
constexpr std::string_view kSymbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ#$%&+-/<=>@";

// Out of line: GCC's bounds warnings misread a concatenated temporary copied into a text.
template <std::size_t N>
[[gnu::noinline]] void put(rt::Text<N>& t, const std::string& s) {
    t = s;
}

// Record i depends on i alone, so a rebuilt guide has the same records. Call sign and zone +
// suffix stay unique for i below 10 x 47^3 = 1038230; from there the leading suffix symbol wraps
// and the pairs repeat.
GradioRecord make(std::int64_t i) {
    const std::size_t n = kSymbols.size();
    const std::size_t k = static_cast<std::size_t>(i);
    // The zone is the last decimal digit and the suffix is i / 10 in base 47: for i = 12345 the
    // zone is 5 and 1234 = 26 x 47 + 12 gives 0QC, so the call sign is Q50QC.
    const std::string suffix = {kSymbols[k / 10 / n / n % n], kSymbols[k / 10 / n % n],
                                kSymbols[k / 10 % n]};
    const std::string zone(1, static_cast<char>('0' + k % 10));
    const std::string num = std::to_string(i);
    GradioRecord r{};
    // Wrapping at 30000 stays within the 16-bit maximum of 32767.
    r.LIC = static_cast<std::int16_t>(i % 30000);
    r.C = i % 7 == 0 ? "*" : "";
    r.CL = "GENERAL";
    r.VENCI = 80000 + static_cast<std::int32_t>(i % 3000);
    put(r.SENAL, "Q" + zone + suffix);
    r.SUFIJO = suffix;
    r.ZONA = zone;
    put(r.NOMBRES, "OPERADORA N\xA3MERO " + num + " MU\xA5OZ");
    put(r.CALLE, "AVENIDA LOS CASTA\xA5OS " + num);
    r.AP_PAT = "MU\xA5OZ";
    r.AP_MAT = "GONZ\xB5LEZ";
    // Split into two literals, since a hex escape takes in every hex digit that follows and would
    // read the A as part of the number.
    r.POBLACION =
        "VI\xA5"
        "A DEL MAR";
    r.RADIOCLUB = i % 3 == 0 ? "" : "RC VALPARAISO";
    r.DR = i % 2 == 0 ? "S" : "";
    put(r.CASILLA, "CASILLA " + num);
    r.CIUDAD = "VALPARAISO";
    put(r.EMAIL1, "op" + num + "@example.org");
    r.NACIM = 60000;
    return r;
}

}  // namespace

std::filesystem::path guide_on_disk(std::int64_t operators) {
    const char* env = std::getenv("GUIARADIO_BENCH_DIR");
    const std::filesystem::path dir =
        env && *env ? std::filesystem::path(env)
                    : std::filesystem::temp_directory_path() /
                          ("guiaradio-bench-print-" + std::to_string(operators));
    // FECHA.DAT is written last, so in a new folder a run broken off during GRADIO.DAT is made
    // again. The record count is not compared: a folder named by the variable is used as found.
    if (std::filesystem::exists(dir / "GRADIO.DAT") && std::filesystem::exists(dir / "FECHA.DAT"))
        return dir;
    std::filesystem::create_directories(dir);
    std::fprintf(stderr, "creating a guide of %lld operators in %s ...\n",
                 static_cast<long long>(operators), dir.c_str());
    std::int64_t next = 0;
    rt::CreateOptions replace;
    replace.replace = true;
    rt::Status s = rt::create_file(
        gradio_layout(), dir,
        [&](void* record) {
            // Returning false ends the input; next keeps counting across calls, so records 0 to
            // operators - 1 are handed over.
            if (next == operators) return false;
            const GradioRecord r = make(next++);
            std::memcpy(record, &r, sizeof r);
            return true;
        },
        replace);
    if (!s.ok()) throw std::runtime_error("GRADIO.DAT: " + s.text + " " + s.detail);
    FechaRecord f{};
    f.FECHA = 73116;
    s = rt::create_file(fecha_layout(), dir,
                        std::vector<std::string>{std::string(reinterpret_cast<char*>(&f), 4)},
                        replace);
    if (!s.ok()) throw std::runtime_error("FECHA.DAT: " + s.text + " " + s.detail);
    return dir;
}

std::int64_t operators() {
    const char* s = std::getenv("GUIARADIO_BENCH_OPERATORS");
    return s && *s ? std::atoll(s) : 100000;
}

}  // namespace bench_print
