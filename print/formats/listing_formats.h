// A guide listing in one of its formats, all from the one listing sequence (print/listing.h):
//  - raw: the printer's byte stream itself;
//  - text: the pages that stream makes on paper (printed_pages.h), as UTF-8 text;
//  - pdf: the same pages as a PDF document.
// For text and PDF the stream is read as it is made (through a pipe to a second thread that
// makes the pages), so memory stays flat whatever the size of the guide.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "print/formats/pdf_pages.h"
#include "print/listing.h"

namespace print_formats {

enum class Format { Raw, Text, Pdf };

// "raw", "text" or "pdf"; nothing for another name.
std::optional<Format> format_named(std::string_view name);

struct FormatOptions {
    Format format = Format::Raw;
    Paper paper = Paper::A4;  // PDF only
};

// What prints a listing on a printer device: returns "<file name>: <error text>" of a read that
// failed, or an empty text (as print_guide).
using ListingRun = std::function<std::string(rt::Printer&)>;

// Prints what `run` prints in `options`' format to the descriptor `fd` (not closed), called
// `name` in messages. Every problem goes to `report` as one line; true when all was printed and
// written.
bool print_as(const ListingRun& run, const FormatOptions& options, int fd, const std::string& name,
              const std::function<void(std::string_view)>& report);

// Prints `listing` from the open GRADIO and FECHA files to the descriptor `fd` (not closed),
// called `name` in messages. Every problem goes to `report` as one line; true when the whole
// guide was printed and written.
bool print_guide_as(const GuideListing& listing, const FormatOptions& options, int fd,
                    const std::string& name, const std::function<void(std::string_view)>& report);

}  // namespace print_formats
