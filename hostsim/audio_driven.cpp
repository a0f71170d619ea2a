/*
 * audio_driven.cpp - vectors run by an outside audio driver: an audio
 * server's real-time process callback calls in once per vector; and the
 * scheduler's jobs handed to that driver, run between two of its vectors.
 */
#include "audio.h"

#include <chrono>

using namespace hostsim::internal;
using namespace hostsim::audio;

namespace {

/* The driver's turn: the job the main thread handed over, if any, run on
 * this thread marked as the audio thread.  A load when there is none. */
void take_turn()
{
    Driven &d = A().driven;
    int s = d.state.load(std::memory_order_acquire);
    if (s != Driven::asked ||
        !d.state.compare_exchange_strong(s, Driven::taken, std::memory_order_acq_rel))
        return;
    run_job(d.job, d.job_arg);
    d.state.store(Driven::done, std::memory_order_release);
}

}  // namespace

namespace hostsim {

namespace audio {

bool run_on_driver(void (*fn)(void *), void *arg)
{
    Driven &d = A().driven;
    d.job = fn;
    d.job_arg = arg;
    d.state.store(Driven::asked, std::memory_order_release);
    /* a driver calls once a period: a few yields, then short sleeps, so
     * that the wait neither burns a processor nor adds much to it */
    for (int round = 0;; ++round) {
        int s = d.state.load(std::memory_order_acquire);
        if (s == Driven::done) {
            d.state.store(Driven::idle, std::memory_order_relaxed);
            return true;
        }
        if (s == Driven::asked && !d.attached.load(std::memory_order_seq_cst) &&
            d.state.compare_exchange_strong(s, Driven::idle, std::memory_order_acq_rel))
            return false;
        if (round < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

}  // namespace audio

bool audio_drive(void (*prepare)(void *), void *arg)
{
    /* the scheduler's turn comes between two vectors, before this one */
    take_turn();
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

void audio_turn() { take_turn(); }

void audio_driver(bool attached)
{
    A().driven.attached.store(attached, std::memory_order_seq_cst);
}

}  // namespace hostsim
