/*
 * audio_bufref.cpp - the buffer reference interface of the audio library.
 * The name records and references are MaxAPI's (bufrefs.cpp, which also
 * lists the notifications); what the audio thread calls is here, without a
 * lock, an allocation or a wait.
 */
#include "internal.h"

using namespace hostsim::internal;

namespace {

/* Read on every claim: decided when MaxAPI was loaded, before this. */
const bool by_slot = claims_by_slot();

/* This thread's claim slot, -1 before its first claim, -2 when every slot
 * was taken (then it counts in the shared count). */
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local int t_slot = -1;
std::atomic<int> slots_taken{0};

inline int slot()
{
    if (t_slot == -1) {
        const int k = slots_taken.fetch_add(1, std::memory_order_relaxed);
        t_slot = k < claim_slots ? k : -2;
    }
    return t_slot;
}

/* Counts a claim on b, then reads what is published: the buffer~ record
 * when one is bound, or null (the claim is then released). */
inline t_buffer *claim(t_buffer_obj *b)
{
    const int k = by_slot ? slot() : -2;
    if (k >= 0) {
        auto &c = b->slot_claims[k];
        c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        /* ordered before the reads below for the host by its barrier on
         * every thread (claim_fence); here only the compiler must keep it */
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return b->buf.load(std::memory_order_acquire);
    }
    b->claims.fetch_add(1, std::memory_order_seq_cst);
    return b->buf.load(std::memory_order_seq_cst);
}

inline void release(t_buffer_obj *b)
{
    const int k = by_slot ? slot() : -2;
    if (k >= 0) {
        auto &c = b->slot_claims[k];
        c.store(c.load(std::memory_order_relaxed) - 1, std::memory_order_release);
        return;
    }
    b->claims.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace

extern "C" {

/* Not the audio thread. */
t_buffer_ref *buffer_ref_new(t_object *self, t_symbol *name)
{
    return bufref_new(self, name);
}

/* Not the audio thread. */
void buffer_ref_set(t_buffer_ref *x, t_symbol *name)
{
    if (x) bufref_set(x, name);
}

/* Any thread. */
t_buffer_obj *buffer_ref_getobject(t_buffer_ref *x)
{
    if (!x) return nullptr;
    t_buffer_obj *o = x->obj.load(std::memory_order_acquire);
    return o && o->buf.load(std::memory_order_acquire) ? o : nullptr;
}

/* Any thread. */
t_atom_long buffer_ref_exists(t_buffer_ref *x)
{
    return buffer_ref_getobject(x) ? 1 : 0;
}

/* The reference follows its name by itself: nothing to do but to say
 * whether it is one.  Not the audio thread. */
t_max_err buffer_ref_notify(t_buffer_ref *x, t_symbol *, t_symbol *, void *,
                            void *)
{
    return x && bufref_live(x) ? 0 : -1;
}

/* Any thread: counts the claim, then reads what is published. */
float *buffer_locksamples(t_buffer_obj *b)
{
    if (!b) return nullptr;
    if (claim(b) && b->valid.load(std::memory_order_acquire) != 0)
        if (float *s = b->samples.load(std::memory_order_relaxed)) return s;
    release(b);
    return nullptr;
}

/* Any thread; once for every claim that buffer_locksamples gave, on the
 * thread that took it. */
void buffer_unlocksamples(t_buffer_obj *b)
{
    if (b) release(b);
}

/* Any thread; what a claim holds while it is held, 0 when no buffer~ is
 * bound. */
t_atom_long buffer_getframecount(t_buffer_obj *b)
{
    return b ? b->frames.load(std::memory_order_acquire) : 0;
}

t_atom_long buffer_getchannelcount(t_buffer_obj *b)
{
    return b ? b->channels.load(std::memory_order_acquire) : 0;
}

t_atom_float buffer_getsamplerate(t_buffer_obj *b)
{
    return b ? b->samplerate.load(std::memory_order_acquire) : 0.0;
}

/* Any thread (no lock, no allocation): counted as the message "dirty";
 * the references get "buffer_modified" from the next run_clocks. */
t_max_err buffer_setdirty(t_buffer_obj *b)
{
    if (!b) return -1;
    t_max_err err = -1;
    if (claim(b)) {
        b->dirty.fetch_add(1, std::memory_order_relaxed);
        err = 0;
    }
    release(b);
    if (err == 0) buffer_modified_later(b);
    return err;
}

}  // extern "C"
