// What the commands that print listings share: the guide's files opened for a listing, and the
// output file or standard output they write to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tools {

// Opens GRADIO and FECHA in `dir`; on failure reports which file and why, closes what was opened
// and answers false.
bool open_listing_files(std::string_view cmd, const std::filesystem::path& dir);
// Closes both.
void close_listing_files();

// The output of a listing: standard output, or the file `path` (created or replaced; never one
// of the guide's own files in `dir`). On failure it is reported and fd() is negative.
class ListingOutput {
  public:
    ListingOutput(std::string_view cmd, const std::filesystem::path& dir, const std::string* path);
    ~ListingOutput();
    ListingOutput(const ListingOutput&) = delete;
    ListingOutput& operator=(const ListingOutput&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // Closes a file; false (reported) when its last writes failed there.
    bool close();

  private:
    std::string_view cmd_;
    int fd_;
    std::string name_ = "standard output";
    bool owned_ = false;
};

}  // namespace tools
