// A small pool of threads over numbered tasks.
#include "runtime/storage/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace rt::isam {

void run_in_parallel(std::size_t n, const std::function<void(std::size_t)>& task,
                     std::size_t most) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) task(i);
    };
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>({hw, most, n}));
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < workers; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace rt::isam
