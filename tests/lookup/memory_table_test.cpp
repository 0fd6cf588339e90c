// The page table's memory table: order, insertion at 1, reading and the out-of-range rule that
// the page routines rely on (a failed read leaves nothing current, so a delete deletes nothing).
#include "runtime/core/memory_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Entry {
    int POS = 0;
};

std::vector<int> contents(const rt::MemoryTable<Entry>& t) {
    std::vector<int> v;
    for (std::size_t i = 1; i <= t.count(); ++i) v.push_back(t.at(i).POS);
    return v;
}

class MemoryTableTest : public ::testing::Test {
  protected:
    void fill(std::initializer_list<int> values) {
        for (int v : values) {
            buffer.POS = v;
            table.append();
        }
    }
    Entry buffer;
    rt::MemoryTable<Entry> table{buffer};
};

TEST_F(MemoryTableTest, AppendAndInsertAtOneKeepOrder) {
    fill({2, 3});
    buffer.POS = 1;
    table.insert(1);
    EXPECT_EQ(contents(table), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(table.read(2));
    EXPECT_EQ(buffer.POS, 2);
}

TEST_F(MemoryTableTest, ReadOutsideTheTableFailsAndTheFollowingDeleteDeletesNothing) {
    struct Case {
        long n;
    };
    for (Case c : {Case{0}, Case{-12}, Case{4}, Case{100}}) {
        table.empty();
        fill({1, 2, 3});
        ASSERT_TRUE(table.read(1));  // something current before the failed read
        buffer.POS = 77;
        EXPECT_FALSE(table.read(c.n)) << c.n;
        EXPECT_EQ(buffer.POS, 77) << "the buffer is left as it was, n=" << c.n;
        table.remove_current();
        EXPECT_EQ(contents(table), (std::vector<int>{1, 2, 3})) << c.n;
    }
}

TEST_F(MemoryTableTest, DeleteRemovesOnlyTheEntryReadAndOnlyOnce) {
    fill({1, 2, 3});
    ASSERT_TRUE(table.read(2));
    table.remove_current();
    table.remove_current();  // nothing current any more
    EXPECT_EQ(contents(table), (std::vector<int>{1, 3}));
}

TEST_F(MemoryTableTest, WritesLeaveNoEntryCurrent) {
    fill({1, 2});
    ASSERT_TRUE(table.read(1));
    buffer.POS = 9;
    table.append();
    table.remove_current();
    ASSERT_TRUE(table.read(2));
    table.insert(1);
    table.remove_current();
    EXPECT_EQ(contents(table), (std::vector<int>{2, 1, 2, 9}));
}

// The page routines' pattern: append, then drop entry (count - PAGE_ROWS); the table grows to a
// page and then keeps its last PAGE_ROWS entries. Inserting at 1 and dropping PAGE_ROWS + 1
// keeps the first ones.
TEST_F(MemoryTableTest, SlidingPageKeepsAtMostPageRows) {
    constexpr long kPage = 3;
    for (int v = 1; v <= 5; ++v) {
        buffer.POS = v;
        table.append();
        table.read(static_cast<long>(table.count()) - kPage);
        table.remove_current();
    }
    EXPECT_EQ(contents(table), (std::vector<int>{3, 4, 5}));
    for (int v = 2; v >= 1; --v) {
        buffer.POS = v;
        table.insert(1);
        table.read(kPage + 1);
        table.remove_current();
    }
    EXPECT_EQ(contents(table), (std::vector<int>{1, 2, 3}));
}

}  // namespace
