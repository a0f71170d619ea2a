/*
 * fifo.h - a lock-free intrusive multi-producer multi-consumer fifo after
 * Michael and Scott, with tagged pointers.
 *
 * A tagged pointer is a node pointer and a modification counter, read,
 * compared and replaced as one 16-byte unit by a double-width
 * compare-and-swap (CAS2).  Every successful replacement stores the old
 * counter + 1, so a pointer that was taken out and put back (ABA) no longer
 * compares equal.  All reads of shared words are atomic.
 *
 * The double-width compare-and-swap is the processor's: cmpxchg16b on
 * x86-64, which the build enables with -mcx16 (x86-64-v2).  A target without
 * a native 16-byte compare-and-swap is refused at compile time; there is no
 * fallback through locks.
 *
 * Nodes never return to the heap while the process runs: a dequeuer may
 * still read the link of a node that another thread has just taken out, so
 * released nodes go to a process-wide lock-free free list and are reused
 * from there.  The memory stays a node for ever, and the counters make the
 * stale reads harmless.
 *
 * Elements derive from FifoCell, which owns exactly one node at every
 * moment: enqueueing links the cell's own node, dequeueing hands the cell
 * the fifo's old dummy node in exchange, so moving elements allocates and
 * frees nothing.
 *
 * Every operation [any-thread], concurrently.
 */
#ifndef OBRIX_SOURCE_LOCKFREE_FIFO_H
#define OBRIX_SOURCE_LOCKFREE_FIFO_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#if !defined(__GCC_HAVE_SYNC_COMPARE_AND_SWAP_16)
#error "lockfree/fifo.h needs a native 16-byte compare-and-swap (on x86-64 build with -mcx16 or -march=x86-64-v2)"
#endif

namespace lockfree {

struct intrusive_fifo_node;

// A node pointer with its modification counter.
struct alignas(16) tagged_ptr {
    intrusive_fifo_node *ptr;
    uint64_t tag;
};

inline bool operator==(const tagged_ptr &a, const tagged_ptr &b)
{
    return a.ptr == b.ptr && a.tag == b.tag;
}
inline bool operator!=(const tagged_ptr &a, const tagged_ptr &b)
{
    return !(a == b);
}

namespace detail {
typedef unsigned __int128 u128;

inline u128 pack(const tagged_ptr &t)
{
    return (u128)(uintptr_t)t.ptr | ((u128)t.tag << 64);
}
inline tagged_ptr unpack(u128 v)
{
    tagged_ptr t;
    t.ptr = reinterpret_cast<intrusive_fifo_node *>((uintptr_t)(uint64_t)v);
    t.tag = (uint64_t)(v >> 64);
    return t;
}
}  // namespace detail

// Double-width compare-and-swap: when *addr equals expected, store desired
// and yield true; otherwise leave *addr and yield false.  Full barrier.
inline bool CAS2(tagged_ptr *addr, const tagged_ptr &expected,
                 const tagged_ptr &desired)
{
    static_assert(sizeof(tagged_ptr) == 16 && alignof(tagged_ptr) == 16,
                  "tagged pointers are 16-byte aligned pairs");
    return __sync_bool_compare_and_swap(
        reinterpret_cast<detail::u128 *>(addr), detail::pack(expected),
        detail::pack(desired));
}

// A tagged pointer in shared memory.
class atomic_ptr {
public:
    atomic_ptr() { v.ptr = nullptr; v.tag = 0; }

    // Atomic 16-byte read (a compare-and-swap that changes nothing).
    tagged_ptr load() const
    {
        detail::u128 *a =
            reinterpret_cast<detail::u128 *>(const_cast<tagged_ptr *>(&v));
        return detail::unpack(__sync_val_compare_and_swap(a, 0, 0));
    }

    // Replaces expected by (p, expected.tag + 1).
    bool cas(const tagged_ptr &expected, intrusive_fifo_node *p)
    {
        tagged_ptr d;
        d.ptr = p;
        d.tag = expected.tag + 1;
        return CAS2(&v, expected, d);
    }

    // Sets the pointer, counting one more replacement.
    void set(intrusive_fifo_node *p)
    {
        tagged_ptr cur = load();
        while (!cas(cur, p)) cur = load();
    }

private:
    tagged_ptr v;
};

struct FifoCell;

struct alignas(16) intrusive_fifo_node {
    atomic_ptr next;
    std::atomic<FifoCell *> data{nullptr};
    // link of the node free list
    std::atomic<intrusive_fifo_node *> freelink{nullptr};
};

// Nodes from the process-wide free list (or the standard heap when it is
// empty); released nodes go back to the list [any-thread].
intrusive_fifo_node *fifo_node_alloc();
void fifo_node_free(intrusive_fifo_node *n);
// Nodes made so far (for tests).
size_t fifo_nodes_made();

// Element base: owns exactly one node.
struct FifoCell {
    FifoCell() : node(fifo_node_alloc()) {}
    ~FifoCell() { fifo_node_free(node); }
    intrusive_fifo_node *node;

private:
    FifoCell(const FifoCell &) = delete;
    FifoCell &operator=(const FifoCell &) = delete;
};

// The untyped fifo.
class fifo_base {
public:
    fifo_base();
    ~fifo_base();   // the fifo must be empty

    void enqueue(FifoCell *c);
    FifoCell *dequeue();   // null when empty; never blocks
    // True when head and tail meet.  An element whose link is made but whose
    // tail move is pending may read as empty for a moment.
    bool empty() const;

private:
    // head and tail on their own cache lines, 16-byte aligned for CAS2
    struct alignas(64) ends_t {
        atomic_ptr head;
        alignas(64) atomic_ptr tail;
    };
    ends_t *ends;

    fifo_base(const fifo_base &) = delete;
    fifo_base &operator=(const fifo_base &) = delete;
};

template <class T>
class intrusive_fifo : public fifo_base {
public:
    void enqueue(T *c) { fifo_base::enqueue(c); }
    T *dequeue() { return static_cast<T *>(fifo_base::dequeue()); }
};

// Typed layer: Put, Get, Avail.
template <class T>
class TypedFifo {
public:
    void Put(T *c) { f.enqueue(c); }
    T *Get() { return f.dequeue(); }
    bool Avail() const { return !f.empty(); }

private:
    intrusive_fifo<T> f;
};

// A fifo with a reuse pool of spare elements, filled at set-up and topped
// up later (Reserve).  New takes a spare; when there is none it makes one
// where the caller allows it, otherwise it yields null.  Free always gives the element back
// to the pool, so the pool holds every element ever made and a steady
// pattern of output makes none after set-up.
template <class T>
class PooledFifo {
public:
    ~PooledFifo()
    {
        while (T *c = pool.Get()) delete c;
    }

    // Makes n more spares [main-thread] (at set-up).
    void Reserve(int n)
    {
        for (int k = 0; k < n; ++k) Free(new T);
    }

    void Put(T *c) { queue.Put(c); }
    T *Get() { return queue.Get(); }
    bool Avail() const { return queue.Avail(); }

    // A spare element; a new one when there is none and may_make; or null.
    T *New(bool may_make)
    {
        T *c = pool.Get();
        if (c)
            pooled.fetch_sub(1, std::memory_order_relaxed);
        else if (may_make)
            c = new T;
        return c;
    }
    // Back to the pool.
    void Free(T *c)
    {
        pooled.fetch_add(1, std::memory_order_relaxed);
        pool.Put(c);
    }
    int Pooled() const { return pooled.load(std::memory_order_relaxed); }

private:
    TypedFifo<T> queue, pool;
    std::atomic<int> pooled{0};
};

}  // namespace lockfree

#endif
