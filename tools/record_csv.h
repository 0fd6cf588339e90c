// Records <-> CSV rows, driven by a file's layout: the header names the fields without their
// prefix, texts are UTF-8 (code page 850 in the record, trailing blanks dropped), numbers are
// decimal, dates are YYYY-MM-DD or empty for 0.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/storage/layout.h"
#include "tools/csv.h"
#include "tools/source_text.h"
#include "update/column_map.h"

namespace tools {

// The CSV text of one field of a record image; false (with `error` saying why) for a date that
// is neither 0 nor a valid day number.
bool field_to_csv(const rt::FieldDesc& field, const char* record, std::string& out,
                  std::string& error);
// Stores the CSV text `value` into the field of a record image; the reason when it cannot be
// stored ("NOMBRES: ..."), empty on success. A text holding a control character (C0 or DEL, TAB
// and line ends included) is refused: printers and terminals would act on it.
std::string field_from_csv(const rt::FieldDesc& field, std::string_view value, char* record);

// The first control character of a code page 850 text and where it is, as messages show it
// ("control character \x1b at character 5"); empty when the text holds none.
std::string control_character(std::string_view cp850);

// A record image with every text blank and every number 0.
std::string blank_record(const rt::FileLayout& layout);

// How a table is read: its delimiter and encoding, the column map that names its fields (none:
// the header row names them), and whether a text longer than its field is cut (and said) rather
// than refused.
struct ReadOptions {
    char delimiter = ',';
    Encoding encoding = Encoding::Utf8;
    upd::ColumnMap* map = nullptr;
    bool cut_long = false;
};

// Reads a CSV table one row at a time (header row, then one record per row), so a table of any
// size needs the memory of one row. Bad rows are skipped, each with its reason kept.
class TableReader {
  public:
    // Keeps the reasons of the first `keep` bad rows' faults (all are counted).
    TableReader(const rt::FileLayout& layout, std::istream& in,
                std::size_t keep = static_cast<std::size_t>(-1), const ReadOptions& options = {});
    // False when the header row is unusable (no rows, an unknown or repeated column); errors()
    // says why and next() gives nothing.
    bool header_ok() const { return header_ok_; }
    // Fills `record` (layout.record_size bytes) with the next good row and `line` with its line;
    // false at the end of the input.
    bool next(char* record, long& line);
    // The reasons for the bad rows read so far, as (line, reason), in line order; at most
    // `keep` of them, of error_count() in all.
    const std::vector<std::pair<long, std::string>>& errors() const { return errors_; }
    std::size_t error_count() const { return error_count_; }
    // The texts cut to their fields' length (with ReadOptions::cut_long), as (line, what), at
    // most `keep` of cut_count() in all.
    const std::vector<std::pair<long, std::string>>& cuts() const { return cuts_; }
    std::size_t cut_count() const { return cut_count_; }
    // Which fields the table carries (a column of the header, or an entry of the map); the
    // others are blank or 0 in every record it gives.
    const std::vector<bool>& carried() const { return carried_; }

  private:
    const rt::FileLayout& layout_;
    CsvReader reader_;
    CsvRow row_;
    std::vector<std::size_t> columns_;  // column i of the file goes to field columns_[i]
    bool store(const rt::FieldDesc& field, const std::string& raw, char* record, bool converted);
    std::string blank_;
    ReadOptions options_;
    std::vector<bool> carried_;
    std::string value_;
    bool header_ok_ = false;
    void fail(long line, std::string reason);
    std::size_t keep_;
    std::size_t error_count_ = 0;
    std::vector<std::pair<long, std::string>> errors_;
    std::size_t cut_count_ = 0;
    std::vector<std::pair<long, std::string>> cuts_;
};

// A unique key's fields and values in a record, as messages show them: ZONA+SUFIJO "1"+"a".
std::string key_text(const rt::FileLayout& layout, std::size_t key, const char* record);

// The reason for a row whose value of unique key `key` (0-based) the row on `first_line` holds
// already: "duplicate ZONA+SUFIJO \"1\"+\"a\" (first on line 2)".
std::string duplicate_reason(const rt::FileLayout& layout, std::size_t key, const char* record,
                             long first_line);

// Writes the header row, in layout order.
void write_header(const rt::FileLayout& layout, std::ostream& out);
// What a row does with a control character a text holds: keeps it (a file or a pipe: the round
// trip stays exact) or shows it escaped as messages do (a terminal, which would act on it).
enum class Controls { Kept, Escaped };

// Writes one record as a row; false (with `error`) when a field cannot be written.
bool write_record(const rt::FileLayout& layout, const char* record, std::ostream& out,
                  std::string& error, Controls controls = Controls::Kept);

}  // namespace tools
