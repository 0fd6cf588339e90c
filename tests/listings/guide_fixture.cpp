// Small guides for the listing tests.
#include "tests/listings/guide_fixture.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace listing_test {

// Turns numbers into repeatable operator records, stores them as data files in a temporary folder,
// and works out the order a listing should show them in. The number becomes the suffix as base-26
// digits, so 28 gives ABC, and AAA comes round again at 17576. GuideFiles writes both files before
// it opens either, through the shared GRADIO and FECHA objects, so only one guide can be open at a
// time.
std::string suffix(int i) {
    return {static_cast<char>('A' + i / 676 % 26), static_cast<char>('A' + i / 26 % 26),
            static_cast<char>('A' + i % 26)};
}

GradioRecord operator_record(char zone, int i) {
    GradioRecord r{};
    const std::string n = std::to_string(i);
    const std::string s = suffix(i);
    r.LIC = static_cast<std::int16_t>(1000 + i);
    // The cycles of 3, 4 and 2 mix blank and filled fields and repeat every 12 records: 12 gets
    // "*", no radio club and "S", while 1 gets only "RC 1".
    r.C = i % 3 == 0 ? "*" : "";
    r.CL = "GENERAL";
    r.VENCI = 80000;
    r.SENAL = std::string("CA") + zone + s;
    r.SUFIJO = s;
    r.ZONA = std::string(1, zone);
    r.NOMBRES = "OPERADOR " + n + " MU\xA5OZ";  // code page 850 Ñ
    r.CALLE = "CALLE " + n;
    r.AP_PAT = "MU\xA5OZ";
    r.AP_MAT = "PEREZ";
    r.POBLACION = "COMUNA " + n;
    r.RADIOCLUB = i % 4 == 0 ? "" : "RC " + n;
    r.DR = i % 2 == 0 ? "S" : "";
    r.CASILLA = "CASILLA " + n;
    r.CIUDAD = "CIUDAD " + n;
    r.EMAIL1 = "op" + n + "@example.org";
    r.NACIM = 70000;
    return r;
}

std::vector<GradioRecord> zone_of(char zone, int n, int first) {
    std::vector<GradioRecord> v;
    for (int i = first; i < first + n; ++i) v.push_back(operator_record(zone, i));
    return v;
}

GuideFiles::GuideFiles(const std::vector<GradioRecord>& guide, std::int32_t update_day,
                       bool open_files) {
    std::vector<GradioRecord> reversed(guide.rbegin(), guide.rend());
    rt::write_fixture(gradio_layout(), tmp_.path(), reversed);
    FechaRecord f{};
    f.FECHA = update_day;
    rt::write_fixture(fecha_layout(), tmp_.path(), std::vector<FechaRecord>{f});
    if (!open_files) return;
    for (rt::IndexedFile* file : {&GRADIO, &FECHA}) {
        file->set_directory(tmp_.path());
        file->open();
        if (file->error_number() != 0)
            throw std::runtime_error("cannot open " + file->name() + ": " + file->error_text());
    }
}

GuideFiles::~GuideFiles() {
    // tmp_ is destroyed after this body, so both files are closed before it.
    GRADIO.close();
    FECHA.close();
}

std::string GuideFiles::data_bytes() const {
    return rt::test::read_file((tmp_.path() / "GRADIO.DAT").string());
}

std::string printed(const std::string& path) {
    return rt::test::read_file(path);
}

std::vector<GradioRecord> in_key_order(std::vector<GradioRecord> guide) {
    auto key = [](const GradioRecord& r) {
        std::string k = r.ZONA.str() + r.SUFIJO.str();
        for (char& c : k)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return k;
    };
    std::stable_sort(guide.begin(), guide.end(), [&](const GradioRecord& a, const GradioRecord& b) {
        const std::string x = key(a), y = key(b);
        return std::lexicographical_compare(
            x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
                // Where char is signed, 0xA5 would be negative and sort before the letters; as
                // unsigned it is 165 and sorts after Z.
                return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
            });
    });
    return guide;
}

}  // namespace listing_test
