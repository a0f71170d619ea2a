/*
 * obqueue.h - outlet output: obrix_base_single's ToOut* (at once or
 * deferred), ToSys* (at once) and ToQueue* (deferred) are defined in
 * obqueue.cpp with the queue declared here.
 *
 * Signal handlers run on the audio thread, where the framework does not call
 * the host's outlet operations.  Output made while any signal handler runs
 * (InDSP()) is queued as MsgBundles in one process-wide lock-free queue and
 * sent from a host clock on the main thread, in the order queued, over all
 * objects.  Bundles are recycled through a bounded pool, so queueing on the
 * audio thread allocates only when the pool is empty or a message has more
 * than 8 atoms.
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

    struct Msg {
        const obrix_base_single *target;   // object whose outlet sends
        int outlet;                        // 0 = leftmost
        const symbol *selector;
        int count;
        union {
            atom inl[inline_atoms];   // count <= 8
            atom *heap;               // count > 8: owned array
        } a;
        const atom *Atoms() const
        {
            return count > inline_atoms ? a.heap : a.inl;
        }
    };

    MsgBundle() { Clear(); }
    ~MsgBundle() override { Release(); }

    // A spare bundle from the pool, or a new one; message cleared.
    static MsgBundle *New();
    // Releases the message's atoms and returns the bundle to the pool.
    static void Free(MsgBundle *b);

    // Fills the message, copying the atoms.
    MsgBundle *Add(const obrix_base_single *target, int outlet,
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
class QueueFifo
    : public obrix_root_single,
      public lockfree::PooledFifo<obrix_single::MsgBundle, 2, 1> {
};

class Queue : public QueueFifo {
public:
    // Enqueues and makes the clock tick soon (any thread).
    void Push(obrix_single::MsgBundle *b);
    bool Empty() const { return !Avail(); }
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
