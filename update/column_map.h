// The column map of another organisation's list: for each guide field, the column of the list it
// comes from (or a fixed value) and the conversions its text goes through. A map is a small text
// file, one field a line:
//
//     # guide field = where from, conversions...
//     SENAL   = column INDICATIVO, trim, upper
//     VENCI   = column VENCE, date dd/mm/yyyy
//     AP_PAT  = column TITULAR, split-name paternal
//     C       = value R
//
// Columns no line names are ignored; fields no line names are not carried by the list.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/layout.h"

namespace upd {

struct Conversion {
    enum class Kind { Upper, Trim, Date, SplitName };
    Kind kind;
    std::string pattern;  // Date: "dd/mm/yyyy" and the like
    int part = 0;         // SplitName: 0 paternal, 1 maternal, 2 given names, 3 the full name
};

struct MapEntry {
    std::size_t field = 0;  // index into the layout's fields
    long line = 0;          // its line in the map
    bool fixed = false;     // a value of its own, not a column's
    std::string source;     // the column's name, or the fixed value
    std::vector<Conversion> conversions;
    std::size_t column = 0;  // the column's index in the list, once bound
};

class ColumnMap {
  public:
    // Reads a map for `layout` from `in` (named `name` in messages). Each fault is one line of
    // `errors` ("<name>:<line>: <reason>"); nullopt when there is any.
    static std::optional<ColumnMap> read(const rt::FileLayout& layout, std::istream& in,
                                         const std::string& name, std::vector<std::string>& errors);

    // Finds each entry's column in a list's header row (names compared with case and blanks
    // aside); the reasons for the columns it lacks ("no column 'V' (named on line 2 of m.map)"),
    // empty when every one is there.
    std::vector<std::string> bind(std::span<const std::string> header);

    // The text of entry `e` for one row of the list (UTF-8), or false with `error` saying why a
    // conversion cannot take the row's text.
    static bool value(const MapEntry& e, std::span<const std::string> row, std::string& out,
                      std::string& error);

    const std::vector<MapEntry>& entries() const { return entries_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    std::vector<MapEntry> entries_;
};

// The words of a name written "PATERNAL MATERNAL GIVEN NAMES": part 0 the first word, part 1 the
// second when three or more words are there, part 2 the rest (the second word of two), part 3
// the whole name as the guide writes it, "GIVEN NAMES PATERNAL MATERNAL".
std::string name_part(std::string_view name, int part);

// A date in `pattern` (dd, mm, yyyy and the separators between them) as YYYY-MM-DD; empty text
// stays empty; nullopt when the text does not have the pattern's shape or is no day between
// 1801-01-01 and 2099-12-31.
std::optional<std::string> convert_date(std::string_view text, std::string_view pattern);

// Latin letters upper-cased, accented ones of the Latin-1 range included.
std::string upper_text(std::string_view utf8);

}  // namespace upd
