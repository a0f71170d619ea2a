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
    return HostState{&h.any_armed, &h.outlet_records, &h.console_lines, &h.time_ms};
}

void host_error(const std::string &text) { console_line(true, text); }

void mark_audio_thread(bool on) { t_audio = on; }

void vector_begins() { H().vectors_begun.fetch_add(1, std::memory_order_seq_cst); }
void vector_ends() { H().vectors_ended.fetch_add(1, std::memory_order_seq_cst); }
void set_samplerate(double sr) { H().samplerate.store(sr); }
bool in_audio_thread() { return t_audio; }

}  // namespace internal
}  // namespace hostsim
