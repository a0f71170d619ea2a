/*
 * spsc.h - a bounded single-producer single-consumer ring of plain values.
 *
 * The ring is allocated once, with a capacity fixed at construction; after
 * that neither side allocates, locks or waits.  The producer writes the
 * slot and then publishes its index with a release store; the consumer
 * reads the index with an acquire load, copies the slot and frees it with
 * a release store.  Each index is written by one side only, so no
 * read-modify-write is needed on either side.
 *
 * Threads: Push/Full from the one producer thread; Front/Pop/Empty from the
 * one consumer thread.  T must be trivially copyable.
 */
#ifndef OBRIX_SOURCE_LOCKFREE_SPSC_H
#define OBRIX_SOURCE_LOCKFREE_SPSC_H

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace lockfree {

template <class T>
class SpscRing {
    static_assert(std::is_trivially_copyable<T>::value,
                  "ring elements are plain values");

public:
    // A ring for up to capacity values (made on the producer's thread).
    explicit SpscRing(size_t capacity) : slots(capacity + 1) {}

    // Producer: appends v; false (nothing appended) when the ring is full.
    bool Push(const T &v)
    {
        const size_t t = tail.load(std::memory_order_relaxed);
        const size_t nt = next(t);
        if (nt == head.load(std::memory_order_acquire)) return false;
        slots[t] = v;
        tail.store(nt, std::memory_order_release);
        return true;
    }

    // Consumer: the oldest value, or null when the ring is empty; valid
    // until Pop.
    const T *Front() const
    {
        const size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire)) return nullptr;
        return &slots[h];
    }
    // Consumer: drops the oldest value (after Front gave one).
    void Pop()
    {
        const size_t h = head.load(std::memory_order_relaxed);
        head.store(next(h), std::memory_order_release);
    }

    size_t Capacity() const { return slots.size() - 1; }

private:
    size_t next(size_t i) const { return i + 1 == slots.size() ? 0 : i + 1; }

    // The two indices apart, on cache lines of their own, by padding (the
    // ring may live in memory that is not aligned to a line).
    std::vector<T> slots;
    char pad0[64];
    std::atomic<size_t> head{0};   // consumer's
    char pad1[64];
    std::atomic<size_t> tail{0};   // producer's
    char pad2[64];

    SpscRing(const SpscRing &) = delete;
    SpscRing &operator=(const SpscRing &) = delete;
};

}  // namespace lockfree

#endif
