#include "tools/csv.h"

#include "tools/source_text.h"

namespace tools {

int CsvReader::get() {
    // The cast gives a held byte the same 0 to 255 range as one from the stream: EF comes out as
    // 239, not as a negative number.
    if (held_at_ < held_.size()) return static_cast<unsigned char>(held_[held_at_++]);
    const int c = in_.rdbuf()->sbumpc();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

int CsvReader::peek() {
    if (held_at_ < held_.size()) return static_cast<unsigned char>(held_[held_at_]);
    const int c = in_.rdbuf()->sgetc();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

// A byte order mark is the three bytes EF BB BF at the very start, taken once; any other start
// (one or two of those bytes alone included) is data and read as such.
void CsvReader::skip_byte_order_mark() {
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < kMark.size(); ++i) {
        const int c = in_.rdbuf()->sgetc();
        // With the input EF BB 41 the first two bytes match and are held, while 41 is only looked
        // at and stays in the stream, so get() still gives all three in order.
        if (c == std::char_traits<char>::eof() || static_cast<char>(c) != kMark[i]) return;
        held_.push_back(static_cast<char>(in_.rdbuf()->sbumpc()));
    }
    held_.clear();
}

// Reads the first line ahead (its line end outside quotes included) and finds the delimiter it
// uses; the bytes are given again before the stream's, so a pipe is read once.
void CsvReader::find_delimiter() {
    bool quoted = false;
    for (;;) {
        const int c = in_.rdbuf()->sbumpc();
        if (c == std::char_traits<char>::eof()) break;
        held_.push_back(static_cast<char>(c));
        if (c == '"') quoted = !quoted;
        if (c == '\n' && !quoted) break;
    }
    delimiter_ = detect_delimiter(std::string_view(held_).substr(held_at_));
}

// Consumes the rest of the current line, including its line end.
void CsvReader::skip_line() {
    for (int c = get(); c != -1; c = get()) {
        if (c == '\n') break;
        if (c == '\r') {
            if (peek() == '\n') get();
            break;
        }
    }
    ++line_;
}

bool CsvReader::next(CsvRow& row) {
    if (!started_) {
        started_ = true;
        skip_byte_order_mark();
        if (delimiter_ == '\0') find_delimiter();
    }
    row.fields.clear();
    row.error.clear();
    // Empty lines between records carry nothing.
    for (;;) {
        const int c = peek();
        if (c == -1) return false;
        if (c == '\n') {
            get();
            ++line_;
        } else if (c == '\r') {
            get();
            if (peek() == '\n') get();
            ++line_;
        } else {
            break;
        }
    }
    row.line = line_;
    std::string field;
    for (;;) {
        int c = get();
        if (c == '"' && field.empty()) {
            // A quoted field: runs to the closing quote, which must end the field.
            const long opened = line_;
            for (;;) {
                c = get();
                if (c == -1) {
                    row.error = "quoted field opened on line " + std::to_string(opened) +
                                " is never closed";
                    row.fields.push_back(std::move(field));
                    return true;
                }
                if (c == '"') {
                    if (peek() == '"') {
                        get();
                        field.push_back('"');
                        continue;
                    }
                    break;
                }
                if (c == '\n' || (c == '\r' && peek() != '\n')) ++line_;
                field.push_back(static_cast<char>(c));
            }
            c = get();
            if (c != delimiter_ && c != '\n' && c != '\r' && c != -1) {
                row.error = "text after the closing quote of field " +
                            std::to_string(row.fields.size() + 1);
                if (c != -1) skip_line();
                return true;
            }
        } else {
            while (c != delimiter_ && c != '\n' && c != '\r' && c != -1) {
                if (c == '"') {
                    row.error = "quote inside unquoted field " +
                                std::to_string(row.fields.size() + 1) +
                                " (quote the field and double the quote)";
                    skip_line();
                    return true;
                }
                field.push_back(static_cast<char>(c));
                c = get();
            }
        }
        row.fields.push_back(std::move(field));
        field.clear();
        if (c == delimiter_) continue;
        if (c == '\r' && peek() == '\n') get();
        if (c != -1) ++line_;
        return true;
    }
}

void write_csv_row(std::ostream& out, std::span<const std::string> fields) {
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) out << ',';
        first = false;
        // An empty field is written bare. The field 5" wide becomes "5"" wide", and one with a
        // space at either end is quoted although the reader would keep that space anyway.
        const bool quote = f.find_first_of(",\"\r\n") != std::string::npos ||
                           (!f.empty() && (f.front() == ' ' || f.back() == ' '));
        if (!quote) {
            out << f;
            continue;
        }
        out << '"';
        for (char ch : f) {
            if (ch == '"') out << '"';
            out << ch;
        }
        out << '"';
    }
    out << "\r\n";
}

}  // namespace tools
