/*
 * control.cpp - the control interface's state: reset and the main thread.
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {

void reset()
{
    Host &h = H();
    note_main_thread(true);
    h.registering = false;
    if (h.audio) h.audio->reset();
    /* object boxes first, newest first, through their free routine */
    while (!h.boxes.empty()) {
        auto last = std::prev(h.boxes.end());
        t_object *x = last->second;
        destroy_record(x);
        if (!h.boxes.empty() && std::prev(h.boxes.end())->second == x)
            h.boxes.erase(std::prev(h.boxes.end()));
    }
    while (!h.bindings.empty()) destroy_binding(h.bindings.begin()->first);
    /* records made with newobject and never freed by their maker: destroyed
     * as freeobject would (free routine, then release) */
    std::vector<t_object *> rest;
    {
        std::lock_guard<std::mutex> g(h.regm);
        for (auto &kv : h.live)
            if (kv.second == K_RECORD)
                rest.push_back(static_cast<t_object *>(const_cast<void *>(kv.first)));
    }
    for (t_object *x : rest)
        if (record_info(x)) destroy_record(x);
    /* references their owners did not free, and notifications queued */
    free_refs();
    for (_buffer_obj *o = h.modified_head.exchange(nullptr); o;
         o = o->next_modified.load())
        o->modified.store(false);
    if (h.audio) h.audio->reset();
    cancel_clocks();
    clear_deferred();
    scheduler_reset();
    h.time_ms.store(0.0);
    h.lockout.store(0);
    h.notice_names.store(0);
    h.notices_later.store(false);
    clear_console();
    clear_outlets();
}

bool on_main_thread()
{
    /* a thread running a vector is the audio thread for that time */
    if (internal::in_audio_thread()) return false;
    Host &h = H();
    std::lock_guard<std::mutex> g(h.mainm);
    return h.main_known && h.main_id == std::this_thread::get_id();
}

}  // namespace hostsim
