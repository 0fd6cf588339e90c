// What the commands that print listings share: the guide's files opened for a listing, and the
// output file or standard output they write to.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tools {

// The start of a listing command: the folder `dir` checked (guide_folder), GRADIO and FECHA opened
// there, and the output opened: standard output, or the file `path` (created or replaced; never
// one of the guide's own files). On failure it is reported and fd() is negative. The files are
// closed with the object.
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
    bool files_open_ = false;
};

}  // namespace tools
