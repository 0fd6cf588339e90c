// What the commands that print listings share: the guide's files opened for a listing, and the
// output file or standard output they write to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// The output of a command that writes a document: standard output, or the file `path` (created or
// replaced; never one of the files of the guide's folder `dir`). On failure it is reported and
// fd() is negative. A file is closed with the object.
class OutputTarget {
  public:
    OutputTarget(std::string_view cmd, const std::filesystem::path& dir, const std::string* path);
    ~OutputTarget();
    OutputTarget(const OutputTarget&) = delete;
    OutputTarget& operator=(const OutputTarget&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // Closes a file; false (reported) when its last writes failed there.
    bool close();

  private:
    std::string_view cmd_;
    int fd_ = -1;
    std::string name_ = "standard output";
    bool owned_ = false;
};

// The start of a listing command: the folder `dir` checked (guide_folder), GRADIO and FECHA opened
// there, and the output opened (OutputTarget). On failure it is reported and fd() is negative.
// The files are closed with the object.
class ListingOutput {
  public:
    ListingOutput(std::string_view cmd, const std::filesystem::path& dir, const std::string* path);
    ~ListingOutput();
    ListingOutput(const ListingOutput&) = delete;
    ListingOutput& operator=(const ListingOutput&) = delete;

    int fd() const { return target_ ? target_->fd() : -1; }
    const std::string& name() const { return target_->name(); }
    // Closes a file; false (reported) when its last writes failed there.
    bool close() { return !target_ || target_->close(); }

  private:
    bool files_open_ = false;
    std::optional<OutputTarget> target_;  // opened once the guide's files are
};

}  // namespace tools
