// Many producers and consumers moving elements through the lock-free fifo:
// every element arrives exactly once, and each consumer sees the elements
// of one producer in the order they were put.  Every thread gives up at a
// deadline, so a lost element fails the test (naming what was lost or
// duplicated) instead of hanging it.
#include "lockfree/fifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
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
// Far beyond what the run needs even under the thread sanitizer on a busy
// machine; reached only when elements are lost.
const auto kDeadline = std::chrono::seconds(120);

// The first few numbers of a list, for a failure message.
std::string firsts(const std::vector<long> &v)
{
    std::string s;
    for (size_t i = 0; i < v.size() && i < 10; ++i)
        s += (i ? " " : "") + std::to_string(v[i]);
    if (v.size() > 10) s += " ...";
    return s;
}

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
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    std::atomic<bool> late(false);
    auto past_deadline = [&] {
        if (late.load(std::memory_order_relaxed)) return true;
        if (std::chrono::steady_clock::now() < until) return false;
        late.store(true);
        return true;
    };

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            const long per = kElements / kProducers;
            const long first = p * per;
            const long count = p == kProducers - 1 ? kElements - first : per;
            for (long k = 0; k < count; ++k) {
                Item *it;
                while (!(it = spare.dequeue())) {
                    if (past_deadline()) return;
                    std::this_thread::yield();
                }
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
                    if (past_deadline()) return;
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

    EXPECT_FALSE(late.load()) << "the elements did not all arrive in time";
    std::vector<long> lost, duplicated;
    for (long k = 0; k < kElements; ++k) {
        const int n = seen[size_t(k)].load(std::memory_order_relaxed);
        if (n == 0) lost.push_back(k);
        if (n > 1) duplicated.push_back(k);
    }
    EXPECT_TRUE(lost.empty())
        << lost.size() << " lost: " << firsts(lost);
    EXPECT_TRUE(duplicated.empty())
        << duplicated.size() << " duplicated: " << firsts(duplicated);
    EXPECT_EQ(disorder.load(), 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.dequeue(), nullptr);

    // (after a failure, what is left goes back too: a fifo is empty when
    // it is destroyed)
    while (Item *it = queue.dequeue()) spare.enqueue(it);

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
