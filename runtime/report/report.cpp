// Reports: the paging rules over the printer device (see report.h).
#include "runtime/report/report.h"

namespace rt {

// Breaks a stream of structures into pages by counting body lines. print() is the main way in: it
// opens the report if needed, runs footer() and start_page() ahead of a structure that would
// overflow the page, and counts lines once the device has accepted the bytes. Paging is decided
// from the body count alone; the caller's line and page counters are updated beside it and may be
// absent.
void Report::add_lines(int n) {
    if (spec_.line) *spec_.line = static_cast<std::int16_t>(*spec_.line + n);
    body_ += n;
}

bool Report::emit(Structure& s) {
    return device_.put(s.fill());
}

void Report::open() {
    if (open_) return;
    device_.open();
    device_.set_raw(true);
    open_ = true;
    body_ = 0;
    if (spec_.line) *spec_.line = 1;
    if (spec_.page) *spec_.page = 0;
    start_page();
}

void Report::start_page() {
    // Stepped before the header goes out, because emit() formats the fields at that moment: a
    // header field reading this counter shows 1 on the first page, after open() set it to 0.
    if (spec_.page) *spec_.page = static_cast<std::int16_t>(*spec_.page + 1);
    if (spec_.line) *spec_.line = 1;
    if (spec_.header) {
        emit(*spec_.header);
        if (spec_.line) *spec_.line = static_cast<std::int16_t>(spec_.header->lines() + 1);
    }
    body_ = 0;
}

void Report::footer() {
    if (!spec_.footer) return;
    const int length = spec_.page_length;
    // With a page length of 60 and a body count of 57 the padding is 3; a footer of 2 lines then
    // adds 5 to both counts.
    const int padding = (length == 0 || body_ > length) ? 0 : length - body_;
    if (!device_.put("\x0D")) return;
    for (int i = 0; i < padding; ++i) {
        if (!device_.put("\x0A")) return;
    }
    if (!emit(*spec_.footer)) return;
    add_lines(padding + spec_.footer->lines());
    // A printer that prints as it receives gets each page as soon as it is complete.
    if (device_.prints_as_received()) device_.flush();
}

bool Report::print(Structure& s) {
    if (!open_) open();
    const int length = spec_.page_length;
    if (length != 0 && body_ + s.lines() > length) {
        if (body_ <= length) footer();
        start_page();
    }
    if (!emit(s)) return false;
    add_lines(s.lines());
    return true;
}

void Report::close() {
    if (!open_) return;
    footer();
    device_.flush();
    device_.set_raw(false);
    open_ = false;
}

}  // namespace rt
