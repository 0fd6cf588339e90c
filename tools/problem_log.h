// Problems reported one a line: the first kShownProblems in full, the rest only counted and
// said in one line at the end, so a file with a fault on every row cannot flood the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

constexpr std::size_t kShownProblems = 100;

class ProblemLog {
  public:
    // Lines are written as given (label:line: reason); `command` names the tool's subcommand in
    // the closing count.
    explicit ProblemLog(std::string_view command) : command_(command) {}
    // A line with the "guiaradio-data <command>: " prefix of report().
    void report(std::string_view message);
    // A line as it is.
    void line(std::string_view text);
    // Counts `n` problems that come after every one given so far (so none of them would be
    // shown) without their text, which a caller need not keep.
    void count_more(std::size_t n) { count_ += n; }
    std::size_t count() const { return count_; }
    // Says how many problems were not shown, if any.
    void finish() const;

  private:
    bool shown();
    std::string command_;
    std::size_t count_ = 0;
};

}  // namespace tools
