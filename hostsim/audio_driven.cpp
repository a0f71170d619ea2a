/*
 * audio_driven.cpp - vectors run by an outside audio driver: an audio
 * server's real-time process callback calls in once per vector.
 */
#include "audio.h"

using namespace hostsim::internal;
using namespace hostsim::audio;

namespace hostsim {

bool audio_drive(void (*prepare)(void *), void *arg)
{
    Chain *c = A().running;
    if (!c || A().free_run) return false;
    /* counted among the vectors in flight, as the free-running thread's
     * are: the main thread's buffer changes wait for it */
    vector_begins();
    run_marked(c, prepare, arg);
    vector_ends();
    advance_time(c->ms);
    return true;
}

}  // namespace hostsim
