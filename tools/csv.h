// CSV as RFC 4180 has it: fields separated by commas, records by line ends (CRLF, LF or CR),
// fields that hold a comma, quote or line end enclosed in double quotes with quotes doubled.
// The reader is a stream: one record at a time, so a guide of any size needs no more memory
// than its longest record.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tools {

struct CsvRow {
    long line = 0;                    // line on which the record starts, counting from 1
    std::vector<std::string> fields;  // the fields' bytes, unquoted
    std::string error;                // empty, or why the record is malformed
};

class CsvReader {
  public:
    // `delimiter` separates the fields (',' as RFC 4180 has it; ';' or TAB in other files); '\0'
    // finds it from the first line (detect_delimiter() of source_text.h), read ahead for that.
    explicit CsvReader(std::istream& in, char delimiter = ',') : in_(in), delimiter_(delimiter) {}
    // Reads the next record; false at the end of the input. Empty lines are skipped. A malformed
    // record (a quote inside an unquoted field, text after a closing quote) comes back with
    // `error` set, and reading goes on at the next line; an unterminated quote ends the input.
    bool next(CsvRow& row);

  private:
    int get();
    int peek();
    void skip_line();
    void skip_byte_order_mark();
    void find_delimiter();

    std::istream& in_;
    char delimiter_;
    long line_ = 1;
    bool started_ = false;
    std::string held_;  // bytes read ahead at the start, given again before the stream's
    std::size_t held_at_ = 0;
};

// Writes one record, quoting the fields that need it, ended by CRLF.
void write_csv_row(std::ostream& out, std::span<const std::string> fields);

}  // namespace tools
