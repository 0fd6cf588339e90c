// The pages of a listing as a PDF document a person reads or prints on any printer: each page
// of the paper one page of A4 or Letter, its 66 lines spread over the page's height and its
// columns in condensed monospaced type (DejaVu Sans Mono, embedded) so that 127 columns fit the
// width, every character drawn as the printer prints it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "print/formats/printed_pages.h"
#include "print/formats/text_pages.h"

namespace print_formats {

enum class Paper { A4, Letter };

struct PaperSize {
    double width, height;  // points
};
PaperSize paper_size(Paper p);

// "a4" or "letter" (any case); nothing for another name.
std::optional<Paper> paper_named(std::string_view name);
// The paper the system is set up for: PAPERSIZE, else /etc/papersize, else A4.
Paper default_paper();

// Columns the type is condensed to on every paper.
constexpr int kPageColumns = 127;

class PdfPages final : public PageSink {
  public:
    // Throws std::runtime_error when the font cannot be found or used.
    PdfPages(Paper paper, Output out);
    ~PdfPages() override;
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    bool page(const Page& lines) override;
    // Ends the document (the font is embedded and the last bytes written). Empty when all went
    // well, else what failed.
    std::string finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace print_formats
