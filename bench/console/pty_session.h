// A program on a pseudo terminal of 80x25 for the benchmarks: keys written to it, every output
// byte read back with the moment it arrived.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench_console {

using Clock = std::chrono::steady_clock;

class PtySession {
  public:
    // Starts argv in `dir` with the extra environment `env` (NAME, value) on a new terminal.
    // Throws std::runtime_error when it cannot start.
    PtySession(const std::vector<std::string>& argv, const std::string& dir,
               const std::vector<std::pair<std::string, std::string>>& env);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    void send(std::string_view bytes);
    // Reads until the output since `from` holds `text`; false after `timeout_ms`.
    bool read_until(std::string_view text, std::size_t from, int timeout_ms = 20000);
    // Reads until no byte has come for `quiet_ms`; the moment the last byte so far came.
    Clock::time_point read_until_quiet(int quiet_ms);
    // The moment the byte at `offset` of the output arrived.
    Clock::time_point arrival(std::size_t offset) const;
    const std::string& out() const { return out_; }

  private:
    bool read_some(int timeout_ms);

    int master_ = -1;
    pid_t pid_ = -1;
    std::string out_;
    std::vector<std::pair<std::size_t, Clock::time_point>> chunks_;  // start offset, arrival
};

}  // namespace bench_console
