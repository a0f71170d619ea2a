/*
 * obplan.h - obrix_handoff: how the message side of one object hands what
 * its signal routine needs to the audio thread without either side waiting.
 *
 * The message side (handlers and updates, main thread) publishes a plan: a
 * complete, immutable copy of a plain record (kernel choice, range, scale,
 * modes ...).  The perform routine takes the newest plan with one atomic
 * load at the top of a vector and tells, with one plain release store at
 * its end, which plan that vector used.  A replaced plan is freed on the
 * main thread once the audio thread has used a newer one: its loads of the
 * plan pointer never go back to an older value, so it cannot read the old
 * plan again.  Memory the old plans point to (the looper's zone vectors)
 * is retired the same way.  Plans carry increasing numbers, which also
 * order the commands sent beside them (obrix_commands).
 *
 * Threads: Publish, Retire, Collect, Latest, Seq on the thread that holds
 * the object's critical region (the main thread, or the scheduler's, where
 * Publish frees nothing); Take and Done on the audio thread that runs the
 * object's perform routine.
 */
#ifndef OBRIX_SOURCE_OBPLAN_H
#define OBRIX_SOURCE_OBPLAN_H

#include "lockfree/spsc.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class obrix_handoff {
public:
    struct Plan {
        uint64_t seq;
        size_t size;
        // the record follows, aligned for any plain type
        alignas(16) unsigned char bytes[1];
    };

    obrix_handoff() {}
    // Frees every plan and everything retired (main thread, once the object
    // has left the signal chain).
    ~obrix_handoff();

    // Publishes a copy of the size bytes at record, unless the newest plan
    // holds the same bytes; true when a new plan was published.  Then
    // frees what the audio thread has passed, unless collect is false
    // (a thread where nothing may be freed: the next Collect does it).
    bool Publish(const void *record, size_t size, bool collect = true);
    // Main thread: frees mem (with release) once no plan published so far
    // is in use.
    void Retire(void *mem, void (*release)(void *));
    // Main thread: frees what the audio thread has passed.
    void Collect();
    // Main thread: the newest plan's bytes (null before the first).
    const void *Latest() const;
    // Main thread: the number of the newest plan (0 before the first).
    uint64_t Seq() const { return seq; }
    // Main thread: plans and blocks waiting for the audio thread.
    size_t Waiting() const { return retired.size() + later.size(); }

    // Audio thread: the newest plan, or null before the first.
    const Plan *Take() const { return cur.load(std::memory_order_acquire); }
    // Audio thread, at the end of a vector that used p.
    void Done(const Plan *p) { done.store(p->seq, std::memory_order_release); }

private:
    struct Later {
        uint64_t seq;   // freed once a plan newer than this one was used
        void *mem;
        void (*release)(void *);
    };
    static void FreePlan(Plan *p);

    std::atomic<Plan *> cur{nullptr};
    std::atomic<uint64_t> done{0};   // audio thread's
    uint64_t seq = 0;
    std::deque<Plan *> retired;   // oldest first
    std::deque<Later> later;      // oldest first

    obrix_handoff(const obrix_handoff &) = delete;
    obrix_handoff &operator=(const obrix_handoff &) = delete;
};

// Commands for what the signal routine owns, sent by the message side and
// applied by the signal routine at the top of its next vector, in the
// order sent.  Each command belongs to the plan published by the commit
// that sent it, and is applied only once the signal routine has that plan,
// so a message's new settings and its commands take effect in the same
// vector.  The ring is allocated at construction; commands that do not fit
// wait on the main thread until the next Flush.
//
// Threads: Send, Flush, Waiting, Outstanding on the main thread; Next, Pop,
// Applied on the audio thread.
template <class C>
class obrix_commands {
public:
    explicit obrix_commands(size_t capacity) : ring(capacity) {}

    // Main thread: queues c (it goes out at the next Flush).
    void Send(const C &c) {
        pending.push_back(c);
        ++sent;
    }
    // Main thread: commands sent that have not gone into the ring yet, the
    // newest last; the sender may fold a new command into them (the
    // signal routine must end in the same state) instead of sending it.
    std::vector<C> &Waiting() { return pending; }
    // Main thread: drops the waiting commands that drop(c) picks, where
    // later commands make them of no effect.
    template <class Pick>
    void DropWaiting(Pick drop) {
        size_t k = 0, kt = 0;
        for (size_t i = 0; i < pending.size(); ++i) {
            if (drop(pending[i])) continue;
            if (i < tagged) ++kt;
            pending[k++] = pending[i];
        }
        sent -= pending.size() - k;
        pending.resize(k);
        tagged = kt;
    }
    // Main thread: moves what waits into the ring as commands of the plan
    // numbered seq; false when some still wait.  While the ring holds half
    // its capacity that the signal routine has not applied (it runs no
    // vector, or messages flood it), the rest waits here, where the sender
    // can fold it, unless all is asked for.
    bool Flush(uint64_t seq, bool all = false) {
        uint64_t inring = pushed - applied.load(std::memory_order_acquire);
        size_t k = 0;
        for (; k < pending.size(); ++k) {
            if (!all && inring >= ring.Capacity() / 2) break;
            if (k >= tagged) pending[k].seq = seq;
            if (!ring.Push(pending[k])) break;
            ++pushed;
            ++inring;
        }
        pending.erase(pending.begin(), pending.begin() + long(k));
        tagged = pending.size();
        return pending.empty();
    }
    // Main thread: commands sent that the signal routine has not applied.
    uint64_t Outstanding() const {
        return sent - applied.load(std::memory_order_acquire);
    }

    // Audio thread: the next command of a plan numbered up to seq, or null.
    const C *Next(uint64_t seq) const {
        const C *c = ring.Front();
        return c && c->seq <= seq ? c : nullptr;
    }
    // Audio thread: done with the command Next gave.
    void Pop() {
        ring.Pop();
        ++done;
    }
    // Audio thread: makes the commands applied so far known, after what
    // they changed has been published.
    void Applied() { applied.store(done, std::memory_order_release); }

private:
    lockfree::SpscRing<C> ring;
    std::vector<C> pending;   // main thread
    size_t tagged = 0;        // pending commands already numbered
    uint64_t sent = 0;        // main thread
    uint64_t pushed = 0;      // main thread: into the ring
    uint64_t done = 0;        // audio thread
    std::atomic<uint64_t> applied{0};
};

#endif
