/*
 * obqueue.h - outlet output: obrix_base_single's ToOut* (at once or
 * deferred), ToSys* (at once) and ToQueue* (deferred) are defined in
 * obqueue.cpp with the queue declared here.
 *
 * Signal handlers run on the audio thread, where the framework does not call
 * the host's outlet operations.  Output made while any signal handler runs
 * (InDSP()) is queued as MsgBundles in one process-wide lock-free queue and
 * sent from a host clock on the main thread, in the order queued, over all
 * objects.  Bundles, with their fifo nodes, come from a pool made when the
 * queue is started, and so do the atom blocks of messages longer than 8
 * atoms: queueing on an audio thread never allocates.  When the main thread
 * runs so late that the pool is used up, what an audio thread queues next
 * is dropped and counted (and the count posted at the next tick); other
 * threads make more bundles instead.
 *
 * Threads: New/Add/Free and Queue::Push from any thread; Send, QWork and the
 * clock tick on the main thread.
 */
#ifndef OBRIX_SOURCE_OBQUEUE_H
#define OBRIX_SOURCE_OBQUEUE_H

#include "obrix.h"
#include "lockfree/fifo.h"

// One queued outlet message.
class obrix_single::MsgBundle : public obrix_root_single,
                                public lockfree::FifoCell {
public:
    enum { inline_atoms = 8 };

    // The atoms of a long message queued on an audio thread (pooled).
    struct AtomBlock : obrix_root_single, lockfree::FifoCell {
        enum { size = 64 };
        atom a[size];
    };

    struct Msg {
        const obrix_base_single *target;   // object whose outlet sends
        int outlet;                        // 0 = leftmost
        const symbol *selector;
        int count;
        AtomBlock *block;   // count > 8 from an audio thread, else null
        union {
            atom inl[inline_atoms];   // count <= 8
            atom *heap;               // count > 8: owned array (or block)
        } a;
        const atom *Atoms() const
        {
            return count > inline_atoms ? a.heap : a.inl;
        }
    };

    MsgBundle() { Clear(); }
    ~MsgBundle() override { Release(); }

    // A spare bundle from the pool, message cleared; when the pool is used
    // up, a new one, except on an audio thread (null then).
    static MsgBundle *New();
    // Releases the message's atoms and returns the bundle to the pool.
    static void Free(MsgBundle *b);

    // Fills the message, copying the atoms; false (and nothing filled)
    // when an audio thread finds no atom block for a long message.
    bool Add(const obrix_base_single *target, int outlet,
             const symbol *selector, int count, const atom *atoms);
    // Sends the message through the target's outlet (main thread).
    void Send() const;

    const Msg &Message() const { return msg; }

private:
    void Clear();
    void Release();
    Msg msg;
};

// The queue proper with its reuse pool of spare bundles.
class QueueFifo : public obrix_root_single,
                  public lockfree::PooledFifo<obrix_single::MsgBundle> {
};

class Queue : public QueueFifo {
public:
    // Spares made when the queue starts: bundles (with their nodes), and
    // atom blocks for messages of 9 to 64 atoms.
    enum { spare_bundles = 4096, spare_blocks = 64 };

    Queue();
    ~Queue();

    // Enqueues and makes the clock tick soon (any thread).
    void Push(obrix_single::MsgBundle *b);
    bool Empty() const { return !Avail(); }

    // Atom blocks (any thread); null when none is spare.
    obrix_single::MsgBundle::AtomBlock *TakeBlock();
    void GiveBlock(obrix_single::MsgBundle::AtomBlock *b);

    // Output dropped because the pool was used up (any thread).
    void Dropped() { dropped.fetch_add(1, std::memory_order_relaxed); }
    long DroppedCount() const { return dropped.load(std::memory_order_relaxed); }
    // Dropped since the last call (main thread).
    long NewlyDropped();

private:
    lockfree::TypedFifo<obrix_single::MsgBundle::AtomBlock> blocks;
    std::atomic<long> dropped{0};
    long reported = 0;
};

// Process-wide queue state.
struct QVars {
    static Queue *queue;     // the one queue, made at library load
    static t_clock *qclk;    // the clock that empties it
};

// Makes the clock tick soon (any thread).
void Trigger();
// The clock routine (main thread).
void QTick(void *);
// Sends and frees every queued bundle; yields whether the queue still holds
// bundles (main thread).
bool QWork();

#endif
