/*
 * state.cpp - the kernel's one state and its registry of live host objects
 * (records, inlets, outlets), and the internal interface for MaxAudio.
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

void note_main_thread(bool force)
{
    Host &h = H();
    /* every control call comes here: known already costs one load */
    if (!force && h.main_known.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> g(h.mainm);
    if (force || !h.main_known) {
        h.main_id = std::this_thread::get_id();
        h.main_known = true;
    }
}

void register_live(const void *p, Kind k)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    h.live[p] = k;
}

void unregister_live(const void *p)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    h.live.erase(p);
}

bool is_live(const void *p, Kind k)
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.regm);
    auto it = h.live.find(p);
    return it != h.live.end() && it->second == k;
}

/* Each thread's counter is odd while it runs a vector: the vectors in
 * flight now are those whose counter is odd, and each has ended once its
 * counter has moved on. */
void wait_vectors()
{
    if (in_audio_thread()) return;
    Host &h = H();
    const int n = h.vec_high.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) {
        auto &seq = h.vec[i].seq;
        const uint64_t s = seq.load(std::memory_order_seq_cst);
        if (s & 1)
            while (seq.load(std::memory_order_seq_cst) == s) std::this_thread::yield();
    }
    if (h.vec_overflow.load(std::memory_order_seq_cst) > 0)
        while (h.vec_overflow.load(std::memory_order_seq_cst) > 0)
            std::this_thread::yield();
}

}  // namespace kernel
}  // namespace hostsim

namespace hostsim {
namespace internal {

ObjectInfo *record_info(const void *x)
{
    if (!x || !is_live(x, K_RECORD)) return nullptr;
    return static_cast<ObjectInfo *>(static_cast<const t_object *>(x)->o_inlet);
}

void set_audio_hooks(const AudioHooks *hooks) { H().audio = hooks; }

ClassInfo *current_class() { return H().current; }

namespace {
/* Read on every vector: the initial-exec model (MaxAPI is loaded with the
 * program, never later) spares the call that looks the variable up. */
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local bool t_audio = false;
/* this thread has been noted as main thread, or found another one */
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local bool t_noted = false;
}

void control_call()
{
    H().registering = false;
    if (!t_noted) {
        note_main_thread(false);
        t_noted = true;
    }
}

HostState host_state()
{
    Host &h = H();
    return HostState{&h.next_due, &h.modified_head, &h.outlet_records,
                     &h.console_lines, &h.time_ms};
}

void host_error(const std::string &text) { console_line(true, text); }

void mark_audio_thread(bool on) { t_audio = on; }

namespace {
/* This thread's counter of vectors in flight: an index into Host::vec, -1
 * before its first vector, -2 when the table was full.  Given back by
 * vector_thread_ends (a plain value: a thread-local destructor in a DLL runs
 * under the loader's lock on Windows). */
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local int t_vec = -1;

int take_vec_slot()
{
    Host &h = H();
    for (int i = 0; i < Host::vec_threads; ++i) {
        bool was = false;
        if (!h.vec[i].used.load(std::memory_order_relaxed) &&
            h.vec[i].used.compare_exchange_strong(was, true,
                                                  std::memory_order_acq_rel)) {
            int high = h.vec_high.load(std::memory_order_relaxed);
            while (high < i + 1 &&
                   !h.vec_high.compare_exchange_weak(high, i + 1,
                                                     std::memory_order_acq_rel)) {
            }
            return i;
        }
    }
    return -2;
}
}  // namespace

/* No lock, no allocation: a thread's first vector takes a free counter
 * with a few compare-and-swaps. */
void vector_begins()
{
    Host &h = H();
    if (t_vec == -1) t_vec = take_vec_slot();
    if (t_vec >= 0) {
        auto &seq = h.vec[t_vec].seq;
        seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    } else {
        h.vec_overflow.fetch_add(1, std::memory_order_seq_cst);
    }
}

void vector_ends()
{
    Host &h = H();
    if (t_vec >= 0) {
        auto &seq = h.vec[t_vec].seq;
        seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_seq_cst);
    } else if (t_vec == -2) {
        h.vec_overflow.fetch_sub(1, std::memory_order_seq_cst);
    }
}

void vector_thread_ends()
{
    if (t_vec >= 0) H().vec[t_vec].used.store(false, std::memory_order_release);
    t_vec = -1;
}
void set_samplerate(double sr) { H().samplerate.store(sr); }
bool in_audio_thread() { return t_audio; }

}  // namespace internal
}  // namespace hostsim
