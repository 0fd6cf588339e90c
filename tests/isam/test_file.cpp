#include "tests/isam/test_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "runtime/bulk/bulk.h"

namespace isam_test {

namespace {

// ASCII letters as capitals; every other byte as it is.
std::string fold_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

const rt::SearchDesc& search() {
    static const rt::SearchDesc s{{0, 1, 4}, KEY_NAME, fold_ascii, "ascii", {"ascii-1"}};
    return s;
}

const rt::FileLayout& layout() {
    // Offsets and lengths repeat Rec by hand: 6 + 3 + 2 + 4 + 1 = 16 bytes. A change to Rec has to
    // be made here too.
    static const rt::FileLayout l{
        "TEST.DAT",
        sizeof(Rec),
        {{"NAME", rt::FieldType::Text, 0, 6},
         {"GRP", rt::FieldType::Text, 6, 3},
         {"NUM", rt::FieldType::Int16, 9, 2},
         {"DAY", rt::FieldType::Date, 11, 4},
         {"FLAG", rt::FieldType::Text, 15, 1}},
        {{"KEY_NAME", {0}, true}, {"KEY_GRP", {1, 0}, false}, {"KEY_NUM", {2}, false}},
        &search()};
    return l;
}

Rec rec(std::string_view name, std::string_view grp, std::int16_t num, std::int32_t day) {
    Rec r;
    r.NAME = name;
    r.GRP = grp;
    r.NUM = num;
    r.DAY = day;
    r.FLAG = "x";
    return r;
}

void make_file(const std::filesystem::path& dir, const std::vector<Rec>& records) {
    rt::write_fixture(layout(), dir, records);
}

void raw_sql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without the create flag a wrong path is an error instead of a new empty database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and closing null does
        // nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    // The message is copied before it is freed, and the connection is closed before the throw, so
    // a failing statement leaks neither.
    std::string why = msg != nullptr ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + why);
}

std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::pair<std::int32_t, std::string>> contents(const std::filesystem::path& dir) {
    std::vector<std::pair<std::int32_t, std::string>> out;
    rt::Status s = rt::for_each_record(layout(), dir, [&](std::int32_t pos, const void* r) {
        out.emplace_back(pos, static_cast<const Rec*>(r)->NAME.trimmed());
        return true;
    });
    if (!s.ok()) throw std::runtime_error("cannot read the records: " + s.text + " " + s.detail);
    return out;
}

// The file works on the address of buf, so buf has to be declared before it. Whether the open
// succeeded is left for the test to ask through error_number().
Open::Open(const std::filesystem::path& dir) : file(layout(), &buf) {
    file.set_directory(dir);
    file.open();
}

}  // namespace isam_test
