/*
 * obqueue.h - outlet output: at once into a host outlet (obrix_output::
 * Sys*), and deferred through the queue declared here (obrix_output::
 * ToQueue); obrix_base_single's ToOut*, ToSys* and ToQueue* choose between
 * them and the held output of obdefer.h.  Queued output names its sender
 * as an obrix_target (obdefer.h).
 *
 * Signal handlers run on the audio thread, where the framework does not call
 * the host's outlet operations.  Output made while any signal handler runs
 * (InDSP()) is queued as MsgBundles in one process-wide lock-free queue and
 * sent from a host clock (on the scheduler: the main thread, the timer
 * thread or the audio thread between vectors), in the order queued, over
 * all objects.  Bundles, with their fifo nodes, come from a pool made when
 * the queue is started, and so do the atom blocks of messages of 9 to 64
 * atoms.  The message side keeps the pool ahead of the audio thread, on the
 * main thread only: at "dsp64" it holds room for every object in the chain
 * to queue its most (per_vector) for vectors_ahead vectors, and after each
 * tick twice the largest number of bundles a tick has delivered, so the
 * first vector, bursts and a steady pattern of output allocate nothing.
 * Only when the main thread does not run for long does the pool run out:
 * then a new bundle comes from the allocator, on any thread, so nothing
 * queued is lost; the main thread counts those made on an audio thread,
 * posts their number once it is back ahead, and gives what the pool holds
 * beyond its need back to the allocator.  Only a failed allocation drops
 * output; that is counted and posted at the next tick, for which the clock
 * is set.
 *
 * Threads: New/Add/Free and Queue::Push from any thread; Send, QWork and the
 * clock tick on the scheduler; TopUp, Expect and the reports on the main
 * thread.
 */
#ifndef OBRIX_SOURCE_OBQUEUE_H
#define OBRIX_SOURCE_OBQUEUE_H

#include "obatom.h"
#include "obdefer.h"
#include "lockfree/fifo.h"

#include <climits>

// One queued outlet message.
class MsgBundle : public obrix_root_single, public lockfree::FifoCell {
public:
    enum { inline_atoms = 8 };

    // The atoms of a long message queued on an audio thread (pooled).
    struct AtomBlock : obrix_root_single, lockfree::FifoCell {
        enum { size = 64 };
        atom a[size];
    };

    struct Msg {
        obrix_target target;   // object whose outlet sends
        int outlet;            // 0 = leftmost; -1 - what: a call for it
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
    // up, a new one from the allocator (null only when that fails).
    static MsgBundle *New();
    // Releases the message's atoms and returns the bundle to the pool.
    static void Free(MsgBundle *b);

    // Fills the message, copying the atoms (into a spare atom block on an
    // audio thread when one fits, else into a new array); false (and
    // nothing filled) when that allocation fails.
    bool Add(obrix_target target, int outlet, const symbol *selector,
             int count, const atom *atoms);
    // Sends the message through the target's outlet, or makes the call it
    // asks for (main thread).
    void Send() const;

    const Msg &Message() const { return msg; }

private:
    void Clear();
    void Release();
    Msg msg;
};

// The queue proper with its reuse pool of spare bundles.
class QueueFifo : public obrix_root_single,
                  public lockfree::PooledFifo<MsgBundle> {
};

class Queue : public QueueFifo {
public:
    // Spares made when the queue starts: bundles (with their nodes), and
    // atom blocks for messages of 9 to 64 atoms.
    enum { spare_bundles = 4096, spare_blocks = 64 };
    // What one object in the chain may queue in one vector (a report and a
    // call for the main thread), and for how many vectors the pool holds
    // room before a tick has emptied the queue.
    enum { per_vector = 2, vectors_ahead = 2 };
    // Top-ups of one epoch of the recent ticks.
    enum { epoch_ticks = 512 };
    // The most bundles one tick of the clock sends.
    enum { most_per_tick = 65536 };

    Queue();
    ~Queue();

    // Enqueues and makes the clock tick soon (any thread).
    void Push(MsgBundle *b);
    bool Empty() const { return !Avail(); }

    // Atom blocks (any thread); null when none is spare.
    MsgBundle::AtomBlock *TakeBlock();
    void GiveBlock(MsgBundle::AtomBlock *b);

    // Output dropped because an allocation failed (any thread).
    void Dropped() { dropped.fetch_add(1, std::memory_order_relaxed); }
    long DroppedCount() const { return dropped.load(std::memory_order_relaxed); }
    // Dropped since the last call (main thread).
    long NewlyDropped();
    // After a tick that delivered n bundles (any thread).
    void Delivered(long n);
    // Takes in the ticks since the last call: the most one of the recent
    // ticks (this epoch of epoch_ticks top-ups and the one before)
    // delivered is part of the need; makes spares until the pool holds the
    // need (Want), and gives back what it holds beyond twice that; posts,
    // once the allocations stopped, how many bundles an audio thread took
    // from the allocator (main thread).
    void TopUp();
    long MostDelivered() const { return most; }
    // One more (n > 0), the same (0) or one less (n < 0) object in the
    // signal chain, each
    // queueing at most per_vector a vector of vector_ms milliseconds; makes
    // room for them (main thread).
    void Expect(int n, double vector_ms);
    // True when the main thread has not been here (TopUp, Expect) for
    // longer than the pool holds room for: the vectors_ahead vectors of
    // the chain (any thread).
    bool MainLate() const;
    // The spares the pool should hold now.
    long Want() const;
    // Bundles made on an audio thread because the pool was used up.
    void MadeOnAudio() { made_on_audio.fetch_add(1, std::memory_order_relaxed); }
    long MadeOnAudioCount() const { return made_on_audio.load(std::memory_order_relaxed); }

private:
    lockfree::TypedFifo<MsgBundle::AtomBlock> blocks;
    std::atomic<long> dropped{0};
    long reported = 0;
    std::atomic<long> recent{0};   // the most one tick delivered lately
    // the most one tick delivered in this epoch, the one before, and of
    // both (main thread)
    long most_cur = 0, most_prev = 0, most = 0;
    long epoch = 0;   // top-ups in this epoch
    long expected = 0;           // objects in the chain (main thread)
    std::atomic<long> made_on_audio{0};
    long made_seen = 0, made_reported = 0;   // main thread
    // scheduler time of the main thread's last visit, and how long the
    // pool's room lasts
    std::atomic<double> main_ms{0}, ahead_ms{0};
    void Visited();
    long Fill();   // spares up to Want, which it returns (main thread)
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
// Sends and frees queued bundles, at most `most`; yields whether the queue
// still holds bundles, and adds the number sent to *sent when given (main
// thread).
bool QWork(long *sent = nullptr, long most = LONG_MAX);

namespace obrix_output {

// At once into a host outlet (null: nothing), under the host's output
// lock-out (main thread, or any thread sending at once).  A list longer
// than the host's 16-bit count is cut.
void SysBang(void *outlet);
void SysFloat(void *outlet, float f);
void SysAnything(void *outlet, const symbol *s, int argc, const atom *argv);
// Into the deferred queue (any thread): a message for outlet n of target,
// or, for n = -1 - what, the call target.fns->call(what).  Without memory
// for it, dropped, counted and reported at the next tick.
void ToQueue(obrix_target target, int n, const symbol *s, int argc,
             const atom *argv);
// Makes the queue and its clock (main thread, at load; once).
void StartQueue();
// An object joins (n = 1), set up again (0) or leaves (n = -1) the signal
// chain whose
// vectors last vector_ms milliseconds (main thread): the pool makes room
// for what it may queue.
void ExpectInChain(int n, double vector_ms);
bool QueueStarted();
// Sends everything queued (main thread).
void Flush();

}  // namespace obrix_output

#endif
