// A small guide for the service's tests: operators written as another program would store them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/core/cp850.h"
#include "runtime/core/date.h"
#include "tests/tools/stored_guide.h"

namespace service_test {

struct Person {
    std::string call, name, pat, mat;
    std::string dr, street, commune, box, city, club;
    std::string email, web, phone, cl;
    int expiry_year = 0;
    int birth_year = 0;
    int lic = 0;
};

inline GradioRecord record_of(const Person& p) {
    GradioRecord r = tools_test::operator_record("");
    auto put = [](auto& field, const std::string& utf8) {
        field = rt::cp850_from_utf8(utf8).c_str();
    };
    put(r.SENAL, p.call);
    put(r.NOMBRES, p.name);
    put(r.AP_PAT, p.pat);
    put(r.AP_MAT, p.mat);
    put(r.DR, p.dr);
    put(r.CALLE, p.street);
    put(r.POBLACION, p.commune);
    put(r.CASILLA, p.box);
    put(r.CIUDAD, p.city);
    put(r.RADIOCLUB, p.club);
    put(r.EMAIL1, p.email);
    put(r.EMAIL2, p.web);
    put(r.TELEFONO, p.phone);
    put(r.CL, p.cl);
    if (p.expiry_year) r.VENCI = *rt::day_number(p.expiry_year, 5, 1);
    if (p.birth_year) r.NACIM = *rt::day_number(p.birth_year, 7, 9);
    r.LIC = static_cast<std::int16_t>(p.lic);
    return r;
}

inline std::vector<Person> people() {
    return {
        {"XQ3ABC", "ANA MARÍA ROJAS NÚÑEZ", "ROJAS", "NÚÑEZ", "S", "LOS AROMOS 12", "ÑUÑOA",
         "CASILLA 99", "SANTIAGO", "RC ÑUÑOA", "ana@radio.example", "ana.example", "(2)2223344",
         "GENERAL", 2030, 1961, 4711},
        {"XQ2BOX", "JUAN <&> \"O'HIGGINS\"\x1b[2J", "O'HIGGINS", "", "", "AV. SUR 1", "TALCA",
         "CASILLA 7", "CURICÓ", "", "", "", "", "NOVICIO", 0, 0, 0},
        {"XQ4NUN", "PEDRO NUÑEZ SOTO", "NUÑEZ", "SOTO", "S", "CALLE 2", "LA SERENA", "", "", "", "",
         "", "", "SUPERIOR", 2026, 0, 12},
    };
}

inline void write_guide(const std::filesystem::path& dir, const std::vector<Person>& ps) {
    std::vector<GradioRecord> rs;
    for (const Person& p : ps) rs.push_back(record_of(p));
    tools_test::write_guide_folder(dir, rs);
}

}  // namespace service_test
