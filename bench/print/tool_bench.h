// Data-tool commands timed as a user runs them, on the benchmark guide (guide_on_disk.h).
#pragma once

#include <string>
#include <vector>

namespace bench_print {

// A figure: its name and the command, to which --dir (the guide) and --output (a file of the
// system's temporary folder) are added.
struct ToolRun {
    std::string name;
    std::vector<std::string> command;
};

// Registers every run (three timed iterations each, reporting `ratio`: its time over the first
// run's, measured first in the same run, and `operators`) and runs the benchmarks; the exit
// status for main().
int run_tool_benchmarks(int argc, char** argv, const std::vector<ToolRun>& runs);

}  // namespace bench_print
