/*
 * Caps the problems printed at kShownProblems while counting them all, so that finish() can state
 * the remainder.
 */
#include "tools/problem_log.h"

#include "tools/options.h"

namespace tools {

// Counts and decides in one step, so call it once per problem: the 100th is shown, the 101st is
// not.
bool ProblemLog::shown() {
    return ++count_ <= kShownProblems;
}

void ProblemLog::report(std::string_view message) {
    if (shown()) tools::report(command_, message);
}

void ProblemLog::line(std::string_view text) {
    if (shown()) report_line(text);
}

void ProblemLog::finish() const {
    if (count_ <= kShownProblems) return;
    const std::size_t more = count_ - kShownProblems;
    tools::report(command_,
                  std::to_string(more) + (more == 1 ? " more problem" : " more problems") +
                      " (only the first " + std::to_string(kShownProblems) + " are shown)");
}

}  // namespace tools
