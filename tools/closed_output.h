// Output into a pipe whose reader has gone (find ... | head -1) ends the tool as it ends the
// standard tools: at once, without a message, killed by SIGPIPE (the shell's status 141). The
// tool ignores SIGPIPE otherwise, so that a closed standard error never cuts an import short;
// each place that writes the output calls this when a write fails.
#pragma once

namespace tools {

// Ends the process by SIGPIPE when `fd` is a pipe or FIFO whose reader has gone; returns
// otherwise.
void end_if_reader_gone(int fd);

}  // namespace tools
