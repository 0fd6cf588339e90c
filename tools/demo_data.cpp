/*
 * Builds an invented operator guide from one random number stream: first a tree of regions,
 * provinces and communes, then a shuffled list of zone and suffix codes, then one record for each
 * call of next(). The tree is three flat vectors linked by index, and each commune keeps counters
 * that next() raises as it fills a record. statistics() adds those counters up through provinces
 * to regions. As these steps draw from the same rng_, adding, dropping or moving one draw changes
 * what is generated after it.
 */
#include "tools/demo_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string_view>

#include "runtime/core/cp850.h"
#include "runtime/core/date.h"

namespace tools {
namespace {

constexpr std::uint64_t kSeed = 0x6775696172616469ull;

// The position of a character in its alphabet is its digit value when CallSignPlan turns a code
// into text, so reordering one of these strings changes the call signs.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLettersDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kDigitsLetters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Suffixes of one, two or three characters over an alphabet of a characters: 26 gives 26 + 676 +
// 17576 = 18278, and 36 gives 47988. CallSignPlan::at() relies on the same three blocks.
std::uint32_t suffix_space(std::size_t a) {
    return static_cast<std::uint32_t>(a + a * a + a * a * a);
}

constexpr std::array<std::string_view, 10> kRegions = {
    "Región de Vallemayor",       "Región de Peñascales",   "Región del Río Clariño",
    "Región de Montealto",        "Región de Tres Lagunas", "Región de Sierrablanca",
    "Región de Costanegra",       "Región del Valle Áureo", "Región de Puertosol",
    "Región Austral de Hielosur",
};

// Syllables of the invented place names.
constexpr std::array<std::string_view, 28> kSyllables = {
    "que", "ma", "hue", "pe",  "ña", "ri",  "vo", "tor",  "na", "ván", "ca", "li", "llo", "ñu",
    "so",  "ta", "ru",  "gua", "me", "lín", "co", "quén", "pa", "lle", "mí", "ra", "to",  "dé",
};
// The empty entries are weights: three draws in eight give no prefix. The others end in the space
// that build_geography() looks for when it names the club.
constexpr std::array<std::string_view, 8> kPlacePrefixes = {
    "", "", "", "San ", "Villa ", "Puerto ", "Alto ", "Santa ",
};

constexpr std::array<std::string_view, 30> kMaleNames = {
    "José",    "Juan",    "Luis",   "Carlos", "Jorge",  "Raúl",   "Héctor",    "Rubén",
    "Ángel",   "Manuel",  "Pedro",  "Sergio", "Andrés", "Tomás",  "Martín",    "Nicolás",
    "Joaquín", "Ignacio", "Óscar",  "Fermín", "Gastón", "Ramón",  "Sebastián", "Cristóbal",
    "Iván",    "Agustín", "Julián", "Adrián", "Germán", "Efraín",
};
constexpr std::array<std::string_view, 20> kFemaleNames = {
    "María",    "Ana",      "Inés",     "Mónica", "Sofía", "Beatriz", "Lucía",
    "Carolina", "Patricia", "Verónica", "Raquel", "Rocío", "Ángela",  "Elena",
    "Marta",    "Ximena",   "Begoña",   "Noemí",  "Belén", "Lourdes",
};
constexpr std::array<std::string_view, 40> kSurnames = {
    "Muñoz",     "Núñez",     "Ibáñez",  "Peña",     "Ordóñez",   "González",  "Pérez",
    "Rodríguez", "Fernández", "López",   "Martínez", "Sánchez",   "Gómez",     "Díaz",
    "Hernández", "Álvarez",   "Jiménez", "Ruiz",     "Moreno",    "Muñiz",     "Castañeda",
    "Zúñiga",    "Valdés",    "Rojas",   "Soto",     "Contreras", "Sepúlveda", "Araya",
    "Tapia",     "Fuentes",   "Cañas",   "Yáñez",    "Briceño",   "Olivares",  "Quiñones",
    "Acuña",     "Baeza",     "Montaño", "Toledo",   "Salinas",
};
constexpr std::array<std::string_view, 16> kStreets = {
    "Los Aromos",   "Las Acacias",   "El Roble",        "Los Castaños",
    "Los Alerces",  "Las Viñas",     "El Mirador",      "Los Nogales",
    "La Cañada",    "Las Magnolias", "El Almendro",     "Los Peñascos",
    "Los Ciruelos", "El Molino",     "Las Golondrinas", "Los Girasoles",
};
constexpr std::array<std::string_view, 4> kStreetKinds = {"Av. ", "Calle ", "Pasaje ", ""};
constexpr std::array<std::string_view, 3> kMailDomains = {"correo.example", "radio.example",
                                                          "mail.example"};

// Upper case of the letters the invented texts use (ASCII and the Spanish accented ones).
std::string upper(std::string_view utf8) {
    // Works on UTF-8 bytes, so it must run before set() converts to code page 850. For example ñ,
    // C3 B1, becomes C3 91, Ñ.
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (c == 0xC3 && i + 1 < utf8.size()) {
            // U+00E0..U+00FE are 0xC3 0xA0..0xBE; their capitals are 0x20 lower.
            const auto d = static_cast<unsigned char>(utf8[i + 1]);
            out.push_back(static_cast<char>(c));
            out.push_back(static_cast<char>(d >= 0xA0 && d != 0xB7 ? d - 0x20 : d));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The text with its first letter in upper case.
std::string capitalized(std::string_view utf8) {
    // The text must not be empty. A first byte of 0x80 or more is taken as the start of a two-byte
    // letter, as in ña; cutting after one byte would split the letter.
    const std::size_t first = static_cast<unsigned char>(utf8[0]) < 0x80 ? 1 : 2;
    return upper(utf8.substr(0, first)) + std::string(utf8.substr(first));
}

// Length in characters of a UTF-8 text (every character here is in code page 850).
std::size_t chars(std::string_view utf8) {
    return rt::cp850_from_utf8(utf8).size();
}

template <std::size_t N>
void set(Text<N>& t, std::string_view utf8) {
    t = rt::cp850_from_utf8(utf8);
}

// Uses up one number of the stream whatever the size of the list, which must not be empty because
// below() divides by it.
template <typename A>
std::string_view pick(Prng& r, const A& items) {
    return items[r.below(static_cast<std::uint32_t>(items.size()))];
}

std::string number(const char* format, long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Age in whole years on `day` of someone born on `birth`.
int age_on(std::int32_t birth, std::int32_t day) {
    const auto b = rt::civil_date(birth);
    const auto d = rt::civil_date(day);
    int age = d->year - b->year;
    // The difference of years is one too many while the birthday is still to come: someone born on
    // the 2nd is still 14 on the 1st of that month fifteen years later.
    if (d->month < b->month || (d->month == b->month && d->day < b->day)) --age;
    return age;
}

}  // namespace

// A counter added to the struct must be added here too, or it would count in communes and stay
// zero in provinces and regions.
void DemoGuide::Counts::add(const Counts& o) {
    total += o.total;
    for (int i = 0; i < 6; ++i) bands[i] += o.bands[i];
    sin_info += o.sin_info;
    institucion += o.institucion;
    novicio += o.novicio;
    general += o.general;
    superior += o.superior;
    masculino += o.masculino;
    femenino += o.femenino;
    vigentes += o.vigentes;
    vencidas += o.vencidas;
}

std::int64_t DemoGuide::max_operators() {
    return CallSignPlan::max_operators();
}

// Members are initialised in the order the class declares them, so rng_ and the three place
// vectors exist before the comma expression calls build_geography(). Declaring calls_ ahead of
// them would fill vectors not yet constructed.
DemoGuide::DemoGuide(std::int64_t operators)
    : rng_(kSeed),
      total_(operators),
      update_day_(*rt::day_number(2026, 12, 1)),
      // The places are drawn first, then the call signs (members in that order).
      calls_((build_geography(), operators), rng_) {
    // CallSignPlan limits the count to the codes it has, and next() must stop there: a request
    // below zero becomes 0, one above 1727568 becomes 1727568.
    total_ = static_cast<std::int64_t>(calls_.size());
}

// Each region gets 2 to 4 provinces and each province 2 to 5 communes, so next() has no empty list
// to draw from. Links are indices because the vectors grow while being filled, which would break
// pointers.
void DemoGuide::build_geography() {
    std::set<std::string> used;
    auto place_name = [&] {
        for (;;) {
            std::string word;
            const int syllables = 2 + static_cast<int>(rng_.below(2));
            for (int i = 0; i < syllables; ++i) word += pick(rng_, kSyllables);
            word = capitalized(word);
            std::string name = std::string(pick(rng_, kPlacePrefixes)) + word;
            // Uniqueness is tested in capitals, as most records show the names. A rejected name
            // has already used its random numbers, and one that is too long is not entered in
            // used.
            if (chars(name) <= 17 && used.insert(upper(name)).second) return name;
        }
    };
    for (std::size_t r = 0; r < kRegions.size(); ++r) {
        regions_.push_back({std::string(kRegions[r]), {}});
        const std::size_t provinces = 2 + rng_.below(3);
        for (std::size_t p = 0; p < provinces; ++p) {
            regions_[r].provinces.push_back(provinces_.size());
            provinces_.push_back({place_name(), r, {}});
            const std::size_t communes = 2 + rng_.below(4);
            for (std::size_t c = 0; c < communes; ++c) {
                provinces_.back().communes.push_back(communes_.size());
                std::string name = place_name();
                // Drops the prefix: San Quema gives RC Quema. Without a space find() returns npos,
                // and npos + 1 wraps to 0, which keeps the whole name.
                std::string club = "RC " + name.substr(name.find(' ') + 1);
                if (chars(club) > 15) club = "RC " + name.substr(0, 10);
                communes_.push_back({name, club, provinces_.size() - 1, {}});
            }
        }
    }
}

std::int64_t CallSignPlan::max_operators() {
    return static_cast<std::int64_t>(kDigitsLetters.size()) * suffix_space(kLettersDigits.size());
}

CallSignPlan::CallSignPlan(std::int64_t operators, Prng& rng) {
    // Takes the smallest space that holds the request: up to 182780, up to 479880, then the
    // widest. The number of draws below also depends on the count, so a bigger guide is not a
    // smaller one with records appended.
    if (operators <= static_cast<std::int64_t>(kDigits.size()) * suffix_space(kLetters.size())) {
        zone_alphabet_ = kDigits, suffix_alphabet_ = kLetters;
    } else if (operators <=
               static_cast<std::int64_t>(kDigits.size()) * suffix_space(kLettersDigits.size())) {
        zone_alphabet_ = kDigits, suffix_alphabet_ = kLettersDigits;
    } else {
        zone_alphabet_ = kDigitsLetters, suffix_alphabet_ = kLettersDigits;
    }
    const std::uint32_t space =
        static_cast<std::uint32_t>(zone_alphabet_.size()) * suffix_space(suffix_alphabet_.size());
    const auto n = static_cast<std::uint32_t>(std::clamp<std::int64_t>(operators, 0, space));
    // The whole space is filled even for a small guide, because a swap may bring in a code from
    // anywhere in it.
    codes_.resize(space);
    for (std::uint32_t i = 0; i < space; ++i) codes_[i] = i;
    // The first n places of a Fisher-Yates shuffle: n distinct codes in random order.
    for (std::uint32_t i = 0; i < n; ++i) std::swap(codes_[i], codes_[i + rng.below(space - i)]);
    codes_.resize(n);
    codes_.shrink_to_fit();
}

// Decodes without random draws, so the order of calls does not matter; i must be below size().
// With 26 letters, code 54864 is 3 * 18278 + 30: zone 3 and suffix index 30, which becomes AE.
CallSignPlan::ZoneSuffix CallSignPlan::at(std::size_t i) const {
    const std::uint32_t a = static_cast<std::uint32_t>(suffix_alphabet_.size());
    const std::uint32_t per_zone = suffix_space(a);
    std::uint32_t s = codes_[i] % per_zone;
    // Suffix indices run through the 1-letter suffixes, then the 2-letter ones, then 3.
    std::size_t len = 1;
    // Subtracts whole blocks until s is an index within one length: 30 - 26 leaves 4 with len 2.
    // As s starts below a + a*a + a*a*a, len stops at 3 at the latest.
    for (std::uint32_t block = a; s >= block; block *= a) {
        s -= block;
        ++len;
    }
    std::string suffix(len, ' ');
    for (std::size_t k = len; k-- > 0; s /= a) suffix[k] = suffix_alphabet_[s % a];
    return {zone_alphabet_[codes_[i] / per_zone], std::move(suffix)};
}

bool DemoGuide::next(GradioRecord& r) {
    if (given_ >= total_) return false;
    const auto [zone_char, suffix] = calls_.at(static_cast<std::size_t>(given_));
    const std::string prefix = rng_.percent(80) ? "QA" : "QB";
    const std::string senal = prefix + zone_char + suffix;

    r = GradioRecord{};
    // 7919 and 32767 have no common factor, so the first 32767 operators get distinct numbers,
    // then they repeat. The range 1 to 32767 fits int16_t. With given_ at 5 this is 39595 % 32767
    // + 1 = 6829.
    r.LIC = static_cast<std::int16_t>(1 + (given_ * 7919) % 32767);
    const std::uint32_t c = rng_.below(100);
    r.C = c < 70 ? "" : c < 85 ? "A" : c < 95 ? "B" : "C";
    r.SENAL = senal;
    r.SUFIJO = suffix;
    r.ZONA = std::string(1, zone_char);

    // Where the operator lives: a commune of the zone's region.
    // Zone 0 is the first region, zone 9 the last; zone letters (only in huge guides) wrap round.
    const std::size_t zone = zone_char <= '9' ? static_cast<std::size_t>(zone_char - '0')
                                              : static_cast<std::size_t>(zone_char - 'A');
    const Region& region = regions_[zone % regions_.size()];
    const Province& province =
        provinces_[region
                       .provinces[rng_.below(static_cast<std::uint32_t>(region.provinces.size()))]];
    const std::size_t commune_index =
        province.communes[rng_.below(static_cast<std::uint32_t>(province.communes.size()))];
    Commune& commune = communes_[commune_index];

    // A reference into the stored commune, so statistics() sees the increments below. Each
    // operator raises total and one counter in each group: class, age, sex and expiry. For an
    // institution, institucion stands for the first three.
    Counts& k = commune.counts;
    ++k.total;
    const bool institution = rng_.percent(3);
    const bool mixed_case = rng_.percent(8);
    auto text = [&](std::string_view s) { return mixed_case ? std::string(s) : upper(s); };

    if (institution) {
        std::string name = "Radio Club " + commune.name;
        set(r.NOMBRES, text(name));
        set(r.CL, "INSTITUCION");
        ++k.institucion;  // class block and age block alike
    } else {
        const bool female = rng_.percent(15);
        std::string given(female ? pick(rng_, kFemaleNames) : pick(rng_, kMaleNames));
        if (rng_.percent(40))
            given += " " + std::string(female ? pick(rng_, kFemaleNames) : pick(rng_, kMaleNames));
        const std::string pat(pick(rng_, kSurnames));
        const std::string mat = rng_.percent(95) ? std::string(pick(rng_, kSurnames)) : "";
        std::string full = given + " " + pat + (mat.empty() ? "" : " " + mat);
        // Two given names and two surnames of nine letters each come to 39 characters; keeping
        // only the first given name brings that down to 29.
        if (chars(full) > 36) full = given.substr(0, given.find(' ')) + " " + pat + " " + mat;
        set(r.NOMBRES, text(full));
        set(r.AP_PAT, text(pat));
        set(r.AP_MAT, text(mat));
        ++(female ? k.femenino : k.masculino);
        const std::uint32_t cl = rng_.below(100);
        if (cl < 37) {
            set(r.CL, "NOVICIO"), ++k.novicio;
        } else if (cl < 82) {
            set(r.CL, "GENERAL"), ++k.general;
        } else {
            set(r.CL, "SUPERIOR"), ++k.superior;
        }
        if (rng_.percent(92)) {
            // Ages 14 to 88, most of them in the middle years.
            const int age = 14 + static_cast<int>(rng_.below(38) + rng_.below(38));
            // age / 4 approximates the leap days and can be one day short, so a drawn age of 15
            // may turn out as 14. The band therefore uses the age counted by age_on(), not the
            // drawn one.
            const std::int32_t birth =
                update_day_ - age * 365 - static_cast<std::int32_t>(rng_.below(365)) - age / 4;
            r.NACIM = birth;
            const int years = age_on(birth, update_day_);
            // The division gives 1 for 21 to 30 and so on up to 4 for 51 to 60. Without the cap,
            // 71 would give 6, past the end of bands.
            const int band = years <= 20 ? 0 : years > 60 ? 5 : (years - 11) / 10;
            ++k.bands[band];
        } else {
            ++k.sin_info;
        }
    }
    const std::int32_t expiry =
        rng_.percent(3) ? 0 : update_day_ - 700 + static_cast<std::int32_t>(rng_.below(3650));
    // A dated expiry lies between 700 days before the update day and 2949 after it. The 0 is less
    // than update_day_ and counts as vencidas; an expiry on the update day itself counts as
    // vigentes.
    r.VENCI = expiry;
    ++(expiry < update_day_ ? k.vencidas : k.vigentes);

    set(r.CALLE, text(std::string(pick(rng_, kStreetKinds)) + std::string(pick(rng_, kStreets)) +
                      " " + number("%ld", 1 + rng_.below(4999)) +
                      (rng_.percent(15) ? number(", Depto %ld", 1 + rng_.below(120)) : "")));
    set(r.POBLACION, text(commune.name));
    if (!rng_.percent(25)) set(r.RADIOCLUB, text(commune.club));
    const std::uint32_t dr = rng_.below(100);
    r.DR = dr < 55 ? "S" : dr < 60 ? "s" : dr < 80 ? "" : dr < 95 ? "N" : "C";
    set(r.CASILLA, text(number("Casilla %ld", 1 + rng_.below(9999))));
    set(r.CIUDAD,
        text(rng_.percent(70) ? commune.name : communes_[province.communes.front()].name));
    std::string lower_sign = senal;
    for (char& ch : lower_sign)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (rng_.percent(60)) set(r.EMAIL1, lower_sign + "@" + std::string(pick(rng_, kMailDomains)));
    if (rng_.percent(10)) set(r.EMAIL2, "www." + lower_sign + ".example");
    // The zero padding keeps seven digits: 42 gives (55)0000042.
    if (rng_.percent(70)) set(r.TELEFONO, number("(55)%07ld", rng_.below(10000000)));
    if (rng_.percent(10)) set(r.FAX, number("(55)%07ld", rng_.below(10000000)));
    ++given_;
    return true;
}

std::vector<EstadistRecord> DemoGuide::statistics() const {
    std::vector<EstadistRecord> out;
    auto record = [&](const Counts& k, std::string code) {
        EstadistRecord e{};
        // Numbers the records from 1 by what out already holds, so each record must be pushed
        // before the next one is built.
        e.CAMPO1 = static_cast<std::int32_t>(out.size() + 1);
        e.CAMPO2 = code;
        e.TOTAL = k.total;
        e.MENOS20 = k.bands[0];
        e.DE21A30 = k.bands[1];
        e.DE31A40 = k.bands[2];
        e.DE41A50 = k.bands[3];
        e.DE51A60 = k.bands[4];
        e.MAS60 = k.bands[5];
        e.SININFO = k.sin_info;
        e.INSTITUCION = k.institucion;
        e.NOVICIO = k.novicio;
        e.GENERAL = k.general;
        e.SUPERIOR = k.superior;
        e.MASCULINO = k.masculino;
        e.FEMENINO = k.femenino;
        // Institutions are in neither sex count, so this closes that group: MASCULINO + FEMENINO +
        // INSTGENERO equals TOTAL.
        e.INSTGENERO = k.institucion;
        e.VIGENTES = k.vigentes;
        e.VENCIDAS = k.vencidas;
        return e;
    };
    // Provinces are summed once from their communes and reused for the regions, so the three
    // levels agree.
    std::vector<Counts> province_counts(provinces_.size());
    for (const Commune& c : communes_) province_counts[c.province].add(c.counts);
    for (std::size_t r = 0; r < regions_.size(); ++r) {
        Counts k;
        for (std::size_t p : regions_[r].provinces) k.add(province_counts[p]);
        EstadistRecord e = record(k, number("R%02ld", static_cast<long>(r + 1)));
        set(e.REGION, upper(regions_[r].name));
        out.push_back(e);
    }
    for (std::size_t p = 0; p < provinces_.size(); ++p) {
        EstadistRecord e = record(province_counts[p], number("P%03ld", static_cast<long>(p + 1)));
        set(e.PROVINCIA, upper(provinces_[p].name));
        out.push_back(e);
    }
    for (std::size_t c = 0; c < communes_.size(); ++c) {
        EstadistRecord e = record(communes_[c].counts, number("C%04ld", static_cast<long>(c + 1)));
        set(e.COMUNA, upper(communes_[c].name));
        out.push_back(e);
    }
    return out;
}

FechaRecord DemoGuide::update_date() const {
    FechaRecord f{};
    // The same day that next() measures ages and expiry against, so the statistics hold for the
    // date the guide shows.
    f.FECHA = update_day_;
    return f;
}

}  // namespace tools
