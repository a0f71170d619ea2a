/*
 * obplan.h - obrix_handoff: how the message side of one object hands what
 * its signal routine needs to the audio thread without either side waiting.
 *
 * The message side (handlers and updates, main thread) publishes plans: a
 * complete copy of a plain record (kernel choice, range, scale, modes ...)
 * together with the commands for the signal routine's transport
 * (obtransport.h) sent since the last plan.  The perform routine takes the
 * newest plan at the top of a vector with one atomic exchange (when one
 * came) and applies its commands, and tells, with a release store at the
 * end of the vector, which plan it used and where its transport is.
 *
 * Three slots of the record's size are made once: one the message side
 * writes, one waiting, one the signal routine reads; publishing swaps the
 * written slot with the waiting one, taking swaps the waiting slot with the
 * one read.  A plan that the signal routine never took (no chain runs it,
 * or several plans came within one vector) is simply replaced, and its
 * commands go with the next plan, folded into one delta: any number of
 * messages between two vectors takes effect at the next vector, as if
 * applied one by one, and nothing ever waits for room.
 *
 * Each plan carries two deltas: the commands since the last plan the
 * message side knows the signal routine has taken, and those of this plan
 * alone.  Whichever of the two plans it may have taken last, the signal
 * routine applies the one that starts where it is.
 *
 * Memory the plans point to (the looper's zone vectors) is retired and
 * freed on the main thread once the audio thread has used a newer plan.
 *
 * Threads: Init, Send, View, Publish, Retire, Collect, Latest, Seq on the
 * thread that holds the object's critical region (the main thread, or the
 * scheduler's, where Publish frees nothing and Collect is not called);
 * Take and Done on the audio thread that runs the object's perform
 * routine.
 */
#ifndef OBRIX_SOURCE_OBPLAN_H
#define OBRIX_SOURCE_OBPLAN_H

#include "obtransport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class obrix_handoff {
public:
    obrix_handoff() {}
    // Frees the slots and everything retired (main thread, once the object
    // has left the signal chain).
    ~obrix_handoff();

    // Main thread, once, before anything else: plans are records of size
    // bytes.  False when the slots could not be made.
    bool Init(size_t size);

    // Main thread: a command for the transport, sent with the next plan.
    void Send(const obrix_cmd &c) { pending.Then(c); }
    // Main thread: the transport as the signal routine published it, with
    // every command sent since applied.
    obrix_transport View() const;
    // Publishes a copy of the record with the commands sent since the last
    // plan, unless the record is the newest plan's and no command was
    // sent; true when a plan was published.  First frees what the audio
    // thread has passed (Collect), unless collect is false (a thread where
    // nothing may be freed: a later Collect does it).
    bool Publish(const void *record, bool collect = true);
    // Main thread: frees mem (with release) once no plan published so far
    // is in use.
    void Retire(void *mem, void (*release)(void *));
    // Main thread: frees what the audio thread has passed.
    void Collect();
    // Main thread: the newest plan's bytes (null before the first).
    const void *Latest() const { return seq ? last.data() : nullptr; }
    // Main thread: the number of the newest plan (0 before the first).
    uint64_t Seq() const { return seq; }
    // Main thread: blocks retired, waiting for the audio thread.
    size_t Waiting() const { return later.size(); }

    // Audio thread, at the top of a vector: takes the newest plan when one
    // came (fresh set), applying its commands to t when t is given; the
    // bytes of the plan in use, or null before the first.
    // Inline: a vector with no new plan costs one load.
    const void *Take(obrix_transport *t, bool &fresh) {
        fresh = false;
        if (mid.load(std::memory_order_relaxed) & fresh_bit) {
            TakeNew(t);
            fresh = true;
        }
        return applied ? slot(front)->bytes : nullptr;
    }
    // Audio thread, at the end of a vector: publishes t (when given) and
    // that the vector used the plan Take gave.
    void Done(const obrix_transport *t) {
        if (t) {
            pubpos.store(t->pos, std::memory_order_relaxed);
            pubdir.store(t->dir, std::memory_order_relaxed);
            pubrun.store(t->run, std::memory_order_relaxed);
        }
        done.store(applied, std::memory_order_release);
    }

private:
    struct Slot {
        uint64_t seq;
        uint64_t from;       // full applies after the plan numbered from - 1
        obrix_delta full;    // the commands since plan from - 1
        obrix_delta tail;    // the commands of this plan alone
        // the record follows, aligned for any plain type
        alignas(16) unsigned char bytes[1];
    };
    enum : unsigned { fresh_bit = 4, index_mask = 3 };
    // Take's exchange for the plan waiting, with its commands applied to t.
    void TakeNew(obrix_transport *t);
    Slot *slot(unsigned i) const {
        return reinterpret_cast<Slot *>(mem + i * stride);
    }

    struct Later {
        uint64_t seq;   // freed once a plan newer than this one was used
        void *mem;
        void (*release)(void *);
    };

    unsigned char *mem = nullptr;   // three slots
    size_t stride = 0, size = 0;
    std::atomic<unsigned> mid{1};   // the waiting slot, fresh_bit when new
    // published by the audio thread
    std::atomic<uint64_t> done{0};
    std::atomic<double> pubpos{0};
    std::atomic<float> pubdir{1};
    std::atomic<bool> pubrun{false};
    // audio thread
    unsigned front = 2;
    uint64_t applied = 0;   // the plan taken last
    // main thread
    unsigned back = 0;
    uint64_t seq = 0;
    uint64_t known = 0;    // the newest plan known taken (or replaced after)
    obrix_delta since;     // the commands of the plans after known
    obrix_delta pending;   // the commands not yet published
    std::vector<unsigned char> last;   // the newest plan's record
    std::deque<Later> later;           // oldest first

    obrix_handoff(const obrix_handoff &) = delete;
    obrix_handoff &operator=(const obrix_handoff &) = delete;
};

#endif
