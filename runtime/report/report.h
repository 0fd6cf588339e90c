// Reports: structures printed to the printer device with page overflow.
//
// The printing rules:
//  1. open(): selects the device and switches it to binary mode, sets the body count to 0, the
//     line counter to 1 and the page counter to 0 (where the report has them), then starts a
//     page. Printing a structure of a report that is not open opens it first.
//  2. print(s) of S lines: if the page length L is not 0 and body count + S > L, prints the
//     footer when body count <= L, then starts a page. Then fills the structure, adds its image
//     to the device's buffer and adds S to the line counter and the body count.
//  3. Starting a page: page counter + 1, line counter 1, the header (fields filled first), line
//     counter header lines + 1, body count 0. Without a header only the counter steps.
//  4. Footer: padding P = L - body count (0 when L is 0 or body count > L); writes one 0D, then
//     P single 0A bytes, then the footer structure; adds P + footer lines to the line counter
//     and the body count. Without a footer nothing is printed. On a device that prints as it
//     receives, the buffer is handed over after each footer.
//  5. close() of an open report: the footer, the buffer handed over, the device back to normal
//     mode (it stays open for the next report), the report marked closed. Closing a report that
//     is not open does nothing.
// The bytes and their order are those of one write per structure; only the calls are fewer.
// A structure whose write fails (and is abandoned at the device) is not counted.
#pragma once

#include <cstdint>

#include "runtime/report/printer.h"
#include "runtime/report/structure.h"

namespace rt {

struct ReportSpec {
    Structure* header = nullptr;
    Structure* footer = nullptr;
    int page_length = 0;           // body lines of a page; 0 = no paging
    std::int16_t* page = nullptr;  // page counter variable
    std::int16_t* line = nullptr;  // line counter variable
};

class Report {
  public:
    // The device and the structures must outlive the report.
    Report(Printer& device, ReportSpec desc) : device_(device), spec_(desc) {}

    void open();
    // False when the structure was not written (the device failure was abandoned).
    bool print(Structure& s);
    void close();
    bool is_open() const { return open_; }
    int body_count() const { return body_; }

  private:
    void start_page();
    void footer();
    bool emit(Structure& s);
    void add_lines(int n);

    Printer& device_;
    ReportSpec spec_;
    bool open_ = false;
    int body_ = 0;
};

}  // namespace rt
