// What makes a guide look wrong on screen or on paper although its files are sound: records no
// look-up or listing shows, blank call signs, call signs that do not end with their zone and
// suffix, names that differ only by case or accents, texts (the statistics' too) holding a
// control character. (A date outside the valid range is damage, found by the file check.)
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/bulk/bulk.h"

namespace tools {

struct Warnings {
    rt::Status status;                                // a read failure of a data file
    const rt::FileLayout* failed = &gradio_layout();  // the file `status` is about
    std::vector<std::string> lines;  // "GRADIO.DAT: record 7 (QA3ABC): ...", at most a few per kind
    std::size_t count = 0;           // every warning found, shown or not
};

// Reads GRADIO.DAT of `dir`, and ESTADIST.DAT for its texts (no key file needed). Stops soon after
// `stop` is requested, with what it found so far.
Warnings guide_warnings(const std::filesystem::path& dir, std::stop_token stop = {});

}  // namespace tools
