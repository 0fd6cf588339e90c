// The plain SQLite listing: no indexed-file service and no report engine.
#include "bench/print/baseline.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "runtime/core/cp850.h"
#include "runtime/core/picture.h"

namespace bench_print {

namespace {

// Prints the guide as a paged listing to a file descriptor, either row by row from SQLite or from
// operators loaded beforehand. baseline_listing queries, converts and prints in one pass;
// load_guide does the query and the code-page conversion first, leaving memory_listing only layout
// and output. Both listings send their bytes through Out and reuse one 127-byte line, overwriting
// its fixed columns for each operator. They start a new page after 55 operators and fill up the
// last one with line feeds.
class Out {
  public:
    // The descriptor is borrowed: it is never closed here and must stay open until this object is
    // destroyed.
    Out(int fd, bool per_line) : fd_(fd), per_line_(per_line) {}
    // Sends what is still below the 64 KiB mark; nothing else writes out that remainder.
    ~Out() { flush(); }
    void put(const char* p, std::size_t n) {
        if (per_line_) {
            write_all(p, n);
            return;
        }
        // The piece is added before the size is tested, so pieces are never split: with 127-byte
        // lines alone, the 517th brings the buffer to 65659 bytes and triggers the write.
        buf_.append(p, n);
        if (buf_.size() >= 65536) flush();
    }
    void put(const std::string& s) { put(s.data(), s.size()); }

  private:
    void flush() {
        write_all(buf_.data(), buf_.size());
        buf_.clear();
    }
    void write_all(const char* p, std::size_t n) {
        // write may take only part of the data. If it takes 100 of 127 bytes, the next turn sends
        // the other 27.
        while (n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w <= 0) throw std::runtime_error("baseline write failed");
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    int fd_;
    bool per_line_;
    std::string buf_;
};

// Columns count from 1, as on paper. The text overwrites as many characters as it has, so the line
// keeps its length only if the text fits: nine letters at column 23 fill columns 23 to 31.
void put_at(std::string& line, std::size_t col, const std::string& text) {
    line.replace(col - 1, text.size(), text);
}

std::string header(const std::string& date, int page) {
    std::string l1(122, ' '), l2(122, ' '), l4(119, ' '), l5(124, ' ');
    put_at(l1, 23, "VELTRAMOS");
    put_at(l1, 47, "GUIA DE RADIOAFICIONADOS");
    put_at(l1, 97, "Actualizada al:");
    put_at(l1, 113, date);
    put_at(l2, 112, "P\xA0gina");
    put_at(l2, 120, rt::right_aligned(page, 3));
    // Split in two because a hex escape takes in every hex digit that follows: the A of "AL" would
    // otherwise become part of \xA5.
    put_at(l4, 8,
           "SE\xA5"
           "AL");
    put_at(l4, 15, "C");
    put_at(l4, 18, "NOMBRES");
    put_at(l4, 55, "DIRECCION");
    put_at(l4, 92, "COMUNA");
    put_at(l4, 110, "RADIO CLUB");
    put_at(l5, 8, std::string(117, '\xC4'));
    return l1 + "\x0A\x0D" + l2 + "\x0A\x0A\x0D" + l4 + "\x0A\x0D" + l5 + "\x0D\x0A\x0D";
}

const std::string kFooter = "\x0D\x0A\x0A\x0A\x0A\x0A\x0A\x0D";

// Copies column `c` as code page 850 into `dest`, cut or blank-padded to `width`.
void put_column(sqlite3_stmt* st, int c, char* dest, std::size_t width, std::string& scratch) {
    // The text is fetched before its length, so the length is that of the UTF-8 form. A NULL
    // column gives a null pointer with length 0, which makes an empty view.
    const unsigned char* t = sqlite3_column_text(st, c);
    const int n = sqlite3_column_bytes(st, c);
    scratch = rt::cp850_from_utf8(
        std::string_view(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n)));
    // Cut after conversion, so the width counts printed characters: "PEÑA" is five bytes in UTF-8
    // but four in code page 850. In a field of 6 it is followed by two blanks, with no terminator.
    const std::size_t k = std::min(width, scratch.size());
    std::memcpy(dest, scratch.data(), k);
    std::memset(dest + k, ' ', width - k);
}

// Row and done are also accepted, so the same test serves for opening, preparing and stepping. The
// message is the connection's latest, so call this before using the connection again.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
}

}  // namespace

// Needs the key file attached as k, which open_guide does. Equal keys are ordered by pos, and the
// readers pick columns by their place here, so DR must stay number 6.
const char* const kOrderedScanSql =
    "SELECT r.SENAL, r.C, r.NOMBRES, r.CALLE, r.POBLACION, r.RADIOCLUB,"
    " r.DR, r.CASILLA, r.CIUDAD FROM k.entries e"
    " JOIN main.records r ON r.pos = e.pos ORDER BY e.k, e.pos";

namespace {

// The URI flag also lets the ATTACH statements use file: names with mode=ro. The caller owns the
// returned connection and closes it.
sqlite3* open_guide(const std::filesystem::path& dir, std::string& date) {
    sqlite3* db = nullptr;
    const std::string attach = "ATTACH 'file:" + (dir / "GRADIO.K07").string() +
                               "?mode=ro' AS k; ATTACH 'file:" + (dir / "FECHA.DAT").string() +
                               "?mode=ro' AS f;";
    check(sqlite3_open_v2((dir / "GRADIO.DAT").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                          nullptr),
          db);
    check(sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr), db);
    std::int32_t day = 0;
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT FECHA FROM f.records WHERE pos=1", -1, &st, nullptr), db);
    if (sqlite3_step(st) == SQLITE_ROW) day = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    date = rt::date_picture(day);
    return db;
}

// The width comes from the array itself, so changing a field's size in ListedOperator changes the
// cut and padding too.
template <std::size_t N>
void put_text(sqlite3_stmt* st, int c, char (&dest)[N], std::string& scratch) {
    put_column(st, c, dest, N, scratch);
}

}  // namespace

GuideInMemory load_guide(const std::filesystem::path& dir) {
    GuideInMemory g;
    sqlite3* db = open_guide(dir, g.date);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, kOrderedScanSql, -1, &st, nullptr), db);
    std::string scratch;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ListedOperator o;
        put_text(st, 0, o.senal, scratch);
        put_text(st, 1, o.c, scratch);
        put_text(st, 2, o.nombres, scratch);
        put_text(st, 3, o.calle, scratch);
        put_text(st, 4, o.poblacion, scratch);
        put_text(st, 5, o.radioclub, scratch);
        put_text(st, 6, o.dr, scratch);
        put_text(st, 7, o.casilla, scratch);
        put_text(st, 8, o.ciudad, scratch);
        g.operators.push_back(o);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return g;
}

void memory_listing(const GuideInMemory& guide, int fd) {
    Out out(fd, false);
    out.put("\x0A\x0D\x0F\x0D\x0A\x0D", 6);
    int page = 1, on_page = 0;
    out.put(header(guide.date, page));
    std::string line(127, ' ');
    // The last field ends at offset 109 + 15 = 124, so the line ending in bytes 124 to 126 is set
    // once and never overwritten.
    line.replace(124, 3, "\x0D\x0A\x0D");
    char* l = line.data();
    for (const ListedOperator& o : guide.operators) {
        // Tested before an operator is printed, not after, so a guide of exactly 55 does not get
        // an empty second page.
        if (on_page == 55) {
            out.put("\x0D", 1);
            out.put(kFooter);
            out.put(header(guide.date, ++page));
            on_page = 0;
        }
        const bool direct = o.dr[0] == 'S';
        std::memcpy(l + 7, o.senal, 6);
        std::memcpy(l + 14, o.c, 1);
        std::memcpy(l + 17, o.nombres, 36);
        if (direct) {
            std::memcpy(l + 54, o.calle, 36);
            std::memcpy(l + 91, o.poblacion, 17);
        } else {
            std::memcpy(l + 54, o.casilla, 30);
            // CASILLA is 30 wide where CALLE is 36. The line is reused, so these six blanks clear
            // the end of an earlier street.
            std::memset(l + 84, ' ', 6);
            std::memcpy(l + 91, o.ciudad, 17);
        }
        std::memcpy(l + 109, o.radioclub, 15);
        out.put(line);
        ++on_page;
    }
    out.put("\x0D", 1);
    out.put("\x0D", 1);
    // Fills the last page to 55 lines so that the footer lands at the same height: 20 operators
    // need 35 line feeds, a full page none.
    for (int i = on_page; i < 55; ++i) out.put("\x0A", 1);
    out.put(kFooter);
}

std::int64_t baseline_listing(const std::filesystem::path& dir, int fd, bool per_line) {
    std::string date;
    sqlite3* db = open_guide(dir, date);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, kOrderedScanSql, -1, &st, nullptr), db);
    Out out(fd, per_line);
    out.put("\x0A\x0D\x0F\x0D\x0A\x0D", 6);
    int page = 1, on_page = 0;
    std::int64_t count = 0;
    out.put(header(date, page));
    std::string line(127, ' '), scratch;
    line.replace(124, 3, "\x0D\x0A\x0D");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (on_page == 55) {
            out.put("\x0D", 1);
            out.put(kFooter);
            out.put(header(date, ++page));
            on_page = 0;
        }
        // The length is tested first, so a NULL or empty DR is never dereferenced and falls to
        // CASILLA and CIUDAD.
        const bool direct =
            sqlite3_column_bytes(st, 6) == 1 && sqlite3_column_text(st, 6)[0] == 'S';
        char* l = line.data();
        put_column(st, 0, l + 7, 6, scratch);
        put_column(st, 1, l + 14, 1, scratch);
        put_column(st, 2, l + 17, 36, scratch);
        put_column(st, direct ? 3 : 7, l + 54, 36, scratch);
        put_column(st, direct ? 4 : 8, l + 91, 17, scratch);
        put_column(st, 5, l + 109, 15, scratch);
        out.put(line);
        ++on_page;
        ++count;
    }
    // The loop stops on anything but a row; this tells the normal end from an error, before
    // finalizing.
    check(rc, db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    out.put("\x0D", 1);
    out.put("\x0D", 1);
    for (int i = on_page; i < 55; ++i) out.put("\x0A", 1);
    out.put(kFooter);
    return count;
}

}  // namespace bench_print
