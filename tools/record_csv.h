// Records <-> CSV rows, driven by a file's layout: the header names the fields without their
// prefix, texts are UTF-8 (code page 850 in the record, trailing blanks dropped), numbers are
// decimal, dates are YYYY-MM-DD or empty for 0.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/isam/layout.h"

namespace tools {

// The CSV text of one field of a record image; false (with `error` saying why) for a date that
// is neither 0 nor a valid day number.
bool field_to_csv(const rt::FieldDesc& field, const char* record, std::string& out,
                  std::string& error);
// Stores the CSV text `value` into the field of a record image; the reason when it cannot be
// stored, empty on success.
std::string field_from_csv(const rt::FieldDesc& field, std::string_view value, char* record);

// A record image with every text blank and every number 0.
std::string blank_record(const rt::FileLayout& layout);

// The records of a CSV table, or every reason why not, each as "<label>:<line>: <reason>".
struct Table {
    std::vector<std::string> records;  // record images, in file order
    std::vector<long> lines;           // the line of each record
    std::vector<std::string> errors;
};
// Reads a whole table (header row, then one record per row) and checks the unique keys.
Table read_table(const rt::FileLayout& layout, std::istream& in, std::string_view label);

// Writes the header row, in layout order.
void write_header(const rt::FileLayout& layout, std::ostream& out);
// Writes one record as a row; false (with `error`) when a field cannot be written.
bool write_record(const rt::FileLayout& layout, const char* record, std::ostream& out,
                  std::string& error);

}  // namespace tools
