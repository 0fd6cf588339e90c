// Test support: data files made from record images in a temporary folder.
//
// For the tests of every layer that reads indexed files (screens, listings, the data tool).
// Failures throw std::runtime_error so a test stops with the reason.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/storage/layout.h"

namespace rt {

// A fresh, empty folder under the system's temporary folder, removed with its contents when the
// object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The byte image of a record struct (a plain struct of byte arrays, as in data/records.h).
template <typename Record>
std::string record_image(const Record& r) {
    static_assert(std::is_trivially_copyable_v<Record>);
    std::string s(sizeof(Record), '\0');
    std::memcpy(s.data(), &r, sizeof(Record));
    return s;
}

// Writes the data file of `layout` with all its key files into `dir` (replacing what is there);
// the records get positions 1, 2, ... in order.
void write_fixture(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::vector<std::string>& records);

template <typename Record>
void write_fixture(const FileLayout& layout, const std::filesystem::path& dir,
                   const std::vector<Record>& records) {
    std::vector<std::string> images;
    images.reserve(records.size());
    for (const Record& r : records) images.push_back(record_image(r));
    write_fixture(layout, dir, images);
}

}  // namespace rt
