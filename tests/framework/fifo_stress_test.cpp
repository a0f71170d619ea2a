// Many producers and consumers moving elements through the lock-free fifo:
// every element arrives exactly once, and each consumer sees the elements
// of one producer in the order they were put.
#include "lockfree/fifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define RT_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RT_TSAN 1
#endif
#endif

namespace {

#if defined(RT_TSAN)
const long kElements = 1000000;
#else
const long kElements = 10000000;
#endif
const int kProducers = 4;
const int kConsumers = 2;
const int kCells = 4096;

struct Item : lockfree::FifoCell {
    int producer = 0;
    long seq = 0;
};

// Elements travel producer -> queue -> consumer -> spare fifo -> producer,
// so both fifos have several threads at each end.
TEST(FifoStress, FourProducersTwoConsumersLoseAndDuplicateNothing)
{
    lockfree::intrusive_fifo<Item> queue, spare;
    std::vector<Item> cells(kCells);
    for (Item &c : cells) spare.enqueue(&c);

    std::vector<std::atomic<uint8_t>> seen(kElements);
    for (auto &s : seen) s.store(0, std::memory_order_relaxed);
    std::atomic<long> consumed(0);
    std::atomic<long> disorder(0);

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            const long per = kElements / kProducers;
            const long first = p * per;
            const long count = p == kProducers - 1 ? kElements - first : per;
            for (long k = 0; k < count; ++k) {
                Item *it;
                while (!(it = spare.dequeue())) std::this_thread::yield();
                it->producer = p;
                it->seq = first + k;
                queue.enqueue(it);
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&] {
            std::vector<long> last(kProducers, -1);
            while (consumed.load(std::memory_order_relaxed) < kElements) {
                Item *it = queue.dequeue();
                if (!it) {
                    std::this_thread::yield();
                    continue;
                }
                if (it->seq <= last[it->producer]) disorder.fetch_add(1);
                last[it->producer] = it->seq;
                seen[it->seq].fetch_add(1, std::memory_order_relaxed);
                spare.enqueue(it);
                consumed.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    for (std::thread &t : threads) t.join();

    long lost = 0, duplicated = 0;
    for (auto &s : seen) {
        const int n = s.load(std::memory_order_relaxed);
        if (n == 0) ++lost;
        if (n > 1) ++duplicated;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(duplicated, 0);
    EXPECT_EQ(disorder.load(), 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.dequeue(), nullptr);

    // Every cell is back, each with a node of its own.
    std::vector<lockfree::intrusive_fifo_node *> nodes;
    long back = 0;
    while (Item *it = spare.dequeue()) {
        ++back;
        nodes.push_back(it->node);
    }
    EXPECT_EQ(back, kCells);
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(std::adjacent_find(nodes.begin(), nodes.end()), nodes.end());
}

}  // namespace
