// The hand-over between the search index build's reading thread and its trigram thread: every
// batch arrives in order, a full queue holds the reader back, and when either side gives up the
// other stops waiting instead of hanging.
#include "runtime/textindex/row_batches.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using rt::isam::RowBatches;

RowBatches::Batch batch_of(std::int64_t pos) {
    return {{pos, "TEXT  "}};
}

TEST(RowBatches, EveryBatchArrivesInOrderThroughAFullQueue) {
    RowBatches rows(2);
    std::vector<std::int64_t> got;
    std::thread taker([&] {
        RowBatches::Batch b;
        while (rows.pop(b)) got.push_back(b.at(0).pos);
    });
    for (std::int64_t i = 0; i < 500; ++i) ASSERT_TRUE(rows.push(batch_of(i)));
    rows.end();
    taker.join();
    ASSERT_EQ(got.size(), 500u);
    for (std::int64_t i = 0; i < 500; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

TEST(RowBatches, AGiverWaitingOnAFullQueueStopsWhenTheTakerGivesUp) {
    RowBatches rows(1);
    ASSERT_TRUE(rows.push(batch_of(1)));
    bool pushed = true;
    std::thread giver([&] { pushed = rows.push(batch_of(2)); });  // waits: the queue is full
    rows.abandon();
    giver.join();
    EXPECT_FALSE(pushed);
    EXPECT_TRUE(rows.abandoned());
}

TEST(RowBatches, ATakerWaitingOnAnEmptyQueueStopsWhenTheGiverGivesUp) {
    RowBatches rows(4);
    bool popped = true;
    std::thread taker([&] {
        RowBatches::Batch b;
        popped = rows.pop(b);
    });
    rows.abandon();
    taker.join();
    EXPECT_FALSE(popped);
}

}  // namespace
