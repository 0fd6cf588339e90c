// The pages of a listing as UTF-8 text, for viewing and mailing: every line of a page (all 66,
// blank ones included, so a line stands where it stands on paper) ends with LF, and a form feed
// stands between two pages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "print/formats/printed_pages.h"

namespace print_formats {

// Where the text goes; false when the bytes could not be written.
using Output = std::function<bool(std::string_view bytes)>;

class TextPages final : public PageSink {
  public:
    explicit TextPages(Output out) : out_(std::move(out)) {}
    bool page(const Page& lines) override;

  private:
    Output out_;
    std::string text_;
    bool first_ = true;
};

// The text of one page, as TextPages writes it (without the form feed).
std::string page_text(const Page& lines);

}  // namespace print_formats
