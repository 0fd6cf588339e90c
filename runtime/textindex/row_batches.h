// Batches of rows handed from one thread to another through a queue of bounded length: the
// reader waits while it is full, the writer while it is empty. Either side can give up, and the
// other then stops waiting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rt::isam {

struct IndexedRow {
    std::int64_t pos;
    std::string text;
};

class RowBatches {
  public:
    using Batch = std::vector<IndexedRow>;
    explicit RowBatches(std::size_t most) : most_(most) {}

    // Queues a batch, waiting while `most` are queued; false when the other side gave up.
    bool push(Batch batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return abandoned_ || queued_.size() < most_; });
        if (abandoned_) return false;
        queued_.push_back(std::move(batch));
        changed_.notify_all();
        return true;
    }
    // Takes the next batch, waiting for one; false once every batch is taken and no more will
    // come, or when the other side gave up.
    bool pop(Batch& batch) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return abandoned_ || ended_ || !queued_.empty(); });
        if (abandoned_ || queued_.empty()) return false;
        batch = std::move(queued_.front());
        queued_.pop_front();
        changed_.notify_all();
        return true;
    }
    // No more batches will come.
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // One side gave up: the other stops waiting and its calls fail.
    void abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        changed_.notify_all();
    }

    bool abandoned() {
        std::lock_guard lock(mutex_);
        return abandoned_;
    }

  private:
    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queued_;
    bool ended_ = false;
    bool abandoned_ = false;
};

}  // namespace rt::isam
