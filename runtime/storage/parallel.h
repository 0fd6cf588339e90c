// Running independent pieces of whole-file work side by side (the key builds beside the search
// index, check's passes).
#pragma once

#include <cstddef>
#include <functional>

namespace rt::isam {

// Runs task(0) .. task(n - 1) in that order, at most `most` at once (and no more than the
// machine's processors), in threads of their own and the caller's; returns when all have ended.
void run_in_parallel(std::size_t n, const std::function<void(std::size_t)>& task,
                     std::size_t most = 4);

}  // namespace rt::isam
