// Small guides for the listing tests: operators made from a few fields, written as GRADIO and
// FECHA in a temporary folder and opened as the program's files.
#pragma once

#include <string>
#include <vector>

#include "data/records.h"
#include "runtime/isam/fixture.h"
#include "tests/support/screen_test.h"

namespace listing_test {

// The three letters of suffix number i (AAA, AAB, ...).
std::string suffix(int i);

// An operator of zone `zone` with suffix number i; the other fields are made from i, with the
// street address chosen (GRA.DR "S") for even i and the postal address for odd i.
GradioRecord operator_record(char zone, int i);

// `n` operators of zone `zone`, suffixes 0..n-1.
std::vector<GradioRecord> zone_of(char zone, int n, int first = 0);

// The data files in a temporary folder, opened as GRADIO and FECHA, closed at the end.
class GuideFiles {
  public:
    // The records are stored in reverse order, so the listing's key order is what sorts them.
    // With `open_files` false the files are only written (for the data tool, which opens them).
    GuideFiles(const std::vector<GradioRecord>& guide, std::int32_t update_day,
               bool open_files = true);
    ~GuideFiles();
    GuideFiles(const GuideFiles&) = delete;
    GuideFiles& operator=(const GuideFiles&) = delete;

    const std::filesystem::path& dir() const { return tmp_.path(); }
    std::string printer_file() const { return (tmp_.path() / "spool").string(); }
    // The bytes of the data file GRADIO.DAT (to show that a listing leaves it untouched).
    std::string data_bytes() const;

  private:
    rt::TempDir tmp_;
};

// The bytes the printer received, read from `path`.
std::string printed(const std::string& path);

// The records in GRA_KEY_ZONA order (zone, then suffix, letters upper-cased).
std::vector<GradioRecord> in_key_order(std::vector<GradioRecord> guide);

}  // namespace listing_test
