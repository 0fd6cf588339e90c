// A PDF file written object by object onto an Output as it is made, so that a long document
// needs no more memory than its largest object: only each object's place is kept, for the
// cross-reference table at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "print/formats/text_pages.h"

struct z_stream_s;

namespace labels {

class PdfDocument {
  public:
    explicit PdfDocument(print_formats::Output out);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // The number of a new object, to be written later (in any order) or referred to first.
    int reserve();
    // Writes object `n`: `body` is its dictionary or value.
    void object(int n, std::string_view body);
    // Writes object `n` as a stream of `data`, compressed; `dict` holds its other entries.
    void stream(int n, std::string_view data, std::string_view dict = {});
    // Writes the cross-reference table and trailer: the document ends.
    void finish(int root, int info);
    // False once a write has failed; the rest is then dropped.
    bool ok() const { return ok_; }

  private:
    void put(std::string_view bytes);

    print_formats::Output out_;
    std::uint64_t written_ = 0;
    std::vector<std::uint64_t> places_;  // by object number - 1; 0 while unwritten
    bool ok_ = true;
    std::unique_ptr<z_stream_s> zip_;  // made at the first stream
    std::string packed_;               // the compressed stream, room kept for the next
};

// A number as PDF writes it: up to three decimals, no trailing zeros.
std::string pdf_number(double v);
// `bytes` as a PDF literal string, in its parentheses.
std::string pdf_string(std::string_view bytes);

}  // namespace labels
