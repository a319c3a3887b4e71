/*
 * Checks how values pass between threads: two tests race a writer against a reader through one
 * helper, and two check the order and capacity on a single thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "base/Mailbox.h"
#include "base/Ring.h"
#include "base/TripleBuffer.h"

namespace virela {
namespace {

using Record = std::array<int, 64>;
constexpr int kLast = 20'000;

// The reader must see whole records, in order, and the last one in the end.
template <typename Write, typename Read>
void expectWholeRecords(Write write, Read read) {
    // Joins on every way out, a failed assertion included, so the writer never outlives what its
    // references point to.
    const std::jthread writer([&] {
        Record record;
        for (int number = 1; number <= kLast; ++number) {
            record.fill(number);
            write(record);
        }
    });
    // Ends only once the last record arrives, so losing that one would hang the test.
    for (Record seen{}; seen[0] < kLast; std::this_thread::yield()) {
        const int before = seen[0];
        read(seen);
        ASSERT_GE(seen[0], before);
        // All 64 numbers must match: a mix of records 7 and 8 would count fewer.
        ASSERT_EQ(std::ranges::count(seen, seen[0]), std::ssize(seen));
    }
}

TEST(ThreadsHandOver, AMailboxNeverTears) {
    Mailbox<Record> mailbox;
    expectWholeRecords([&](const Record& record) { mailbox.post(record); },
                       [&](Record& seen) { mailbox.collect(seen); });
}

TEST(ThreadsHandOver, ATripleBufferNeverTears) {
    TripleBuffer<Record> buffer;
    expectWholeRecords([&](const Record& record) { buffer.publish(record); },
                       [&](Record& seen) { seen = buffer.latest(); });
}

TEST(HandOver, AMailboxOffersItsLatestRecordOnce) {
    Mailbox<int> mailbox;
    int seen = 0;
    mailbox.post(1);
    mailbox.edit([](int& value) { value += 10; });
    EXPECT_TRUE(mailbox.collect(seen));
    EXPECT_FALSE(mailbox.collect(seen));
    EXPECT_EQ(seen, 11);
    EXPECT_EQ(mailbox.posted(), 11);
}

TEST(HandOver, AFullRingDropsTheNewItem) {
    Ring<int, 3> ring;
    // A ring of size 3 holds two items: the third push is refused, then 1 and 2 come out.
    for (const int item : {1, 2, 3}) EXPECT_EQ(ring.push(item), item < 3);
    for (const std::optional<int> item : {std::optional(1), std::optional(2), std::optional<int>()})
        EXPECT_EQ(ring.pop(), item);
}

}  // namespace
}  // namespace virela
