// The printer stream a listing must produce, built here from the layout tables by hand (bytes
// placed at columns), never by the code under test.
#pragma once

#include <string>
#include <vector>

#include "data/records.h"

namespace listing_test {

// The set-up bytes before the first page: two line feeds and condensed print.
extern const std::string kSetup;
// The page footer after `padding` line feeds: 0D, the padding, then 0D 0A x6 0D.
std::string footer(int padding);

// `width` blanks with each text written from its 1-based column, then `end`.
struct At {
    int col;
    std::string bytes;
};
std::string columns(int width, const std::vector<At>& texts, const std::string& end);

std::string full_header(const std::string& date10, const std::string& page3);
std::string zone_header(char zone, const std::string& date10, const std::string& page3);
std::string full_line(const GradioRecord& r);
std::string zone_line(const GradioRecord& r);

// A whole listing of `records` (already in print order), 55 to a page, with `zone` (0 for the
// full listing) and the update date as the header prints it.
std::string listing(const std::vector<GradioRecord>& records, const std::string& date10,
                    char zone = 0);

// The stream of a full listing of `sorted` ended by Ctrl-Esc after line `n`: whole pages, then
// the lines of the last one and its padding, with no end line.
std::string interrupted_after(const std::vector<GradioRecord>& sorted, int n,
                              const std::string& date10);

// How many line feeds (0A) a stream holds.
int line_feeds(const std::string& stream);

}  // namespace listing_test
