// The pages a printer makes of a listing's bytes.
//
// The byte stream a listing sends the printer is read as a dot-matrix printer on continuous
// paper of 66 lines a page reads it: a printable byte (code page 850) prints at the carriage's
// column and moves it one column on; CR returns the carriage; LF feeds one line and returns the
// carriage, and past the 66th line the paper is on the next page; FF feeds to the top of the
// next page and returns the carriage; BS steps back one column;
// HT goes to the next multiple of eight; SI and DC2 (condensed print on and off) and every other
// control byte print nothing and move nothing. Printing over a character (CR without LF) leaves
// the last one printed; a blank leaves what was there.
//
// A page is handed on when the paper leaves it. A page on which nothing was printed is handed
// on only when a printed page follows it: the feed past the final page's footer makes no page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace print_formats {

constexpr int kPageLines = 66;

// kPageLines lines of code page 850 bytes, without trailing blanks.
using Page = std::vector<std::string>;

class PageSink {
  public:
    virtual ~PageSink() = default;
    // Takes the next page; false when it cannot (its output failed), which ends the reading.
    virtual bool page(const Page& lines) = 0;
};

class PrintedPages {
  public:
    explicit PrintedPages(PageSink& sink);
    PrintedPages(const PrintedPages&) = delete;
    PrintedPages& operator=(const PrintedPages&) = delete;

    // Reads the next bytes of the stream. False once the sink has refused a page.
    bool feed(std::string_view bytes);
    // The end of the stream: hands on the last page if anything was printed on it.
    bool finish();
    // Pages handed on so far.
    int pages() const { return pages_; }

  private:
    bool next_page();
    void print(unsigned char b);

    PageSink& sink_;
    Page page_;
    int line_ = 0;
    std::size_t col_ = 0;
    bool printed_ = false;  // something printed on the current page
    bool failed_ = false;
    int blank_pages_ = 0;  // pages fed with nothing printed, not handed on yet
    int pages_ = 0;
};

}  // namespace print_formats
