#include "bench/isam/guide_data.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "runtime/bulk/bulk.h"
#include "runtime/core/cp850.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

const char* const kNames[] = {"JUAN", "MARIA",  "PEDRO", "ANA",    "LUIS",  "CARMEN", "JOSE",
                              "ROSA", "CARLOS", "ELENA", "MIGUEL", "LUCIA", "JORGE",  "SOFIA"};
const char* const kSurnames[] = {
    "GONZALEZ", "MUÑOZ",     "ROJAS",   "DIAZ",      "PEREZ", "SOTO",    "CONTRERAS", "SILVA",
    "MARTINEZ", "SEPULVEDA", "MORALES", "RODRIGUEZ", "LOPEZ", "FUENTES", "HERNANDEZ", "TORRES"};
const char* const kCommunes[] = {
    "SANTIAGO", "VALPARAISO",   "CONCEPCION", "TEMUCO",   "ARICA", "IQUIQUE",  "TALCA", "CHILLAN",
    "OSORNO",   "PUNTA ARENAS", "LA SERENA",  "RANCAGUA", "ÑUÑOA", "COQUIMBO", "CURICO"};

// Scatters neighbouring numbers over all 64 bits, so that fields taken from different bits vary
// between adjacent records. Zero maps to zero, which is why guide_record passes i + 1.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

// Converts to the single-byte code page of the records: MUÑOZ is six bytes in UTF-8 but five in
// CP850.
template <std::size_t N>
void set(rt::Text<N>& t, const std::string& utf8) {
    t = rt::cp850_from_utf8(utf8);
}

fs::path root() {
    const char* env = std::getenv("GUIARADIO_BENCH_DIR");
    // By default beside the benchmark program, inside the (ignored) build folder.
    std::error_code ec;
    // A failed read sets ec instead of throwing, and the folder then falls back to the current
    // one.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path p = env != nullptr ? fs::path(env)
                 : ec           ? fs::current_path() / "bench-data"
                                : exe.parent_path() / "bench-data";
    fs::create_directories(p);
    return p;
}

// Ends the program on an error, so callers go straight on to the next statement.
void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

}  // namespace

// In order, these become i1 to i7 in baseline_db, whose loop counts on exactly seven entries.
const char* const kBaselineIndexes[7] = {
    "ON records(SENAL)",          "ON records(RADIOCLUB, SENAL)", "ON records(NOMBRES)",
    "ON records(AP_PAT, AP_MAT)", "ON records(SUFIJO)",           "ON records(POBLACION, NOMBRES)",
    "ON records(ZONA, SUFIJO)"};

GradioRecord guide_record(std::int64_t i) {
    GradioRecord r{};
    std::uint64_t h = mix(static_cast<std::uint64_t>(i) + 1);
    // Zone and suffix from i itself, so they never repeat even with a-z folded: 10 zones x 68^3
    // suffixes of printable ASCII without lower-case letters; past those 3 144 320 operators the
    // zones go on with 'A', 'B', ... ten at a time (past 'Z' the signs after it, never a-z).
    static const std::string digits = [] {
        std::string d;
        for (char c = '!'; c <= '~'; ++c)
            if (c < 'a' || c > 'z') d += c;
        return d;
    }();
    const auto base = static_cast<std::int64_t>(digits.size());
    // Counts how often the zones 0-9 have been used up with all suffixes. Operator 3144320 is the
    // first of round 1: its suffix starts again at "!!!", but its zone is 'A' instead of '0', so
    // the sign is still new.
    const std::int64_t round = i / (10 * base * base * base);
    std::string zone(
        1, static_cast<char>(round == 0 ? '0' + i % 10 : 'A' + (round - 1) * 10 + i % 10));
    std::int64_t s = i / 10;
    std::string suffix;
    // Writes s in base 68, lowest digit first. For i = 12345 the zone is '5' and s is 1234, giving
    // digits 10, 18 and 0: suffix "+3!" and call sign "C5+3!".
    for (int d = 0; d < 3; ++d, s /= base) suffix += digits[static_cast<std::size_t>(s % base)];
    r.LIC = static_cast<std::int16_t>(h % 30000);
    r.C = "A";
    r.CL = h % 3 == 0 ? "GENERAL" : h % 3 == 1 ? "SUPERIOR" : "NOVICIO";
    r.VENCI = static_cast<std::int32_t>(72322 + h % 12000);
    r.SENAL = "C" + zone + suffix;
    r.SUFIJO = suffix;
    r.ZONA = zone;
    // The two surnames use different bits of the hash, so the paternal one does not fix the
    // maternal one.
    std::string first = kNames[h % 14], pat = kSurnames[(h >> 8) % 16],
                mat = kSurnames[(h >> 16) % 16];
    set(r.NOMBRES, join(first, " ", pat, " ", std::to_string(h % 997)));
    set(r.CALLE, join("AVENIDA ", std::to_string(h % 9000)));
    set(r.AP_PAT, pat);
    set(r.AP_MAT, mat);
    set(r.POBLACION, kCommunes[(h >> 24) % 15]);
    // One record in four, by the hash, keeps the initial RADIOCLUB value, so the club key also
    // gets a large group of equal values.
    if (h % 4 != 0) set(r.RADIOCLUB, join("RADIO CLUB ", std::to_string((h >> 32) % 300)));
    r.DR = h % 2 == 0 ? "S" : "N";
    set(r.CASILLA, join("CASILLA ", std::to_string(h % 5000)));
    set(r.CIUDAD, kCommunes[(h >> 28) % 15]);
    r.EMAIL1 = join("op", std::to_string(i), "@example.org");
    r.TELEFONO = std::to_string(2000000 + h % 7000000);
    r.NACIM = static_cast<std::int32_t>(50000 + h % 20000);
    return r;
}

const fs::path& guide_dir(std::int64_t n) {
    // Map entries do not move when others are added, so the references returned earlier stay
    // valid.
    static std::map<std::int64_t, fs::path> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    fs::path dir = root() / (join("guide-", std::to_string(n)));
    fs::create_directories(dir);
    // A guide once made completely is marked, and reused as it is.
    fs::path mark = dir / "complete";
    // The mark is written only after create_file succeeds. A build that was cut short has no mark
    // and is made again, with `replace` allowing for the files it left behind.
    if (!fs::exists(mark)) {
        std::int64_t i = 0;
        rt::CreateOptions options;
        options.replace = true;
        // Called once per record until it returns false, which happens after n records, or at once
        // when n is 0.
        rt::Status s = rt::create_file(gradio_layout(), dir, rt::RecordSource([&](void* out) {
                                           if (i == n) return false;
                                           GradioRecord r = guide_record(i++);
                                           std::memcpy(out, &r, sizeof r);
                                           return true;
                                       }),
                                       options);
        if (!s.ok()) {
            std::fprintf(stderr, "cannot make the guide: %s %s\n", s.text.c_str(),
                         s.detail.c_str());
            std::exit(1);
        }
        std::ofstream(mark) << n << "\n";
    }
    return made.emplace(n, dir).first->second;
}

const fs::path& baseline_db(std::int64_t n) {
    static std::map<std::int64_t, fs::path> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    fs::path p = root() / (join("baseline-", std::to_string(n), ".db"));
    if (!fs::exists(p)) {
        // All the work is done on a temporary copy that is renamed at the end, so a file under the
        // final name is always complete and the exists() test above is enough.
        fs::path tmp = p;
        tmp += ".tmp";
        fs::copy_file(rt::data_file_path(gradio_layout(), guide_dir(n)), tmp,
                      fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        check(sqlite3_open(tmp.c_str(), &db), db, "open baseline");
        // The triggers came along with the copied data file; without them the baseline is just the
        // table and its ordinary indexes. A missing trigger makes the statement fail and ends the
        // program.
        check(sqlite3_exec(db,
                           "DROP TRIGGER count_INSERT; DROP TRIGGER count_UPDATE;"
                           "DROP TRIGGER count_DELETE;",
                           nullptr, nullptr, nullptr),
              db, "drop triggers");
        for (int k = 0; k < 7; ++k) {
            std::string sql =
                join("CREATE INDEX i", std::to_string(k + 1), " ") + kBaselineIndexes[k];
            check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "index");
        }
        sqlite3_close(db);
        fs::rename(tmp, p);
    }
    return made.emplace(n, p).first->second;
}

// `buf` must be the record buffer that `f` works on, since add and rewrite are given no record.
// For kind 0, `extra` must start at n or above: lower numbers would repeat call signs already in
// the guide.
bool write_once(rt::IndexedFile& f, GradioRecord& buf, int kind, std::int64_t n,
                std::int64_t& extra, std::mt19937& rng) {
    if (kind == 0) {
        buf = guide_record(extra++);
        f.add();
        // Removed again so that the guide keeps its size; `extra` has still moved on, so the next
        // add uses a new call sign.
        if (f.error_number() == 0) f.remove();
    } else {
        // Picks a position from 1 to n, so n must not be 0.
        f.get(static_cast<std::int32_t>(rng() % n + 1));
        if (f.error_number() == 0) {
            // NOMBRES is part of two of the baseline's indexes, i3 and i6, so the same change made
            // there has index entries to move as well.
            buf.NOMBRES = join("REWRITTEN ", std::to_string(rng() % 1000));
            f.rewrite();
        }
    }
    // A failed add or get skips the second step, so its error is still the one tested here.
    return f.error_number() == 0;
}

}  // namespace bench
