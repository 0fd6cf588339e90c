// PrintedPages. Invariants: page_ always holds kPageLines lines, line_ is in 0..kPageLines-1,
// and page_ is blank unless printed_.
#include "print/formats/printed_pages.h"

namespace print_formats {

PrintedPages::PrintedPages(PageSink& sink) : sink_(sink), page_(kPageLines) {}

// Ends the current page for a line feed past the last line, a form feed and the end of the stream
// alike, leaving a blank page with the carriage at its start.
bool PrintedPages::next_page() {
    if (!printed_) {
        ++blank_pages_;
    } else {
        for (std::string& l : page_) {
            const auto end = l.find_last_not_of(' ');
            l.resize(end == std::string::npos ? 0 : end + 1);
        }
        const Page blank(kPageLines);
        // Held-back blank pages go first, to keep the order: two form feeds, then a printed page,
        // reach the sink as three pages.
        for (; blank_pages_ > 0 && !failed_; --blank_pages_, ++pages_) failed_ = !sink_.page(blank);
        if (!failed_) failed_ = !sink_.page(page_);
        ++pages_;
        page_.assign(kPageLines, std::string());
    }
    line_ = 0;
    col_ = 0;
    printed_ = false;
    return !failed_;
}

void PrintedPages::print(unsigned char b) {
    std::string& l = page_[static_cast<std::size_t>(line_)];
    // Pads when a byte arrives, not when the carriage moves: after a tab to column 8, an empty
    // line grows to 9 bytes.
    if (l.size() <= col_) l.resize(col_ + 1, ' ');
    if (b != ' ') {
        l[col_] = static_cast<char>(b);
        printed_ = true;
    }
    ++col_;
}

bool PrintedPages::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (failed_) return false;
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
            case 0x0D:
                col_ = 0;
                break;
            case 0x0A:
                col_ = 0;
                if (++line_ == kPageLines) next_page();
                break;
            case 0x0C:
                next_page();
                break;
            case 0x08:
                if (col_ > 0) --col_;
                break;
            case 0x09:
                // From column 3 to 8, and from 8 to 16: a tab moves on even from a stop.
                col_ = (col_ / 8 + 1) * 8;
                break;
            default:
                if (b >= 0x20 && b != 0x7F) print(b);
                break;
        }
    }
    return !failed_;
}

bool PrintedPages::finish() {
    if (printed_) next_page();
    return !failed_;
}

}  // namespace print_formats
