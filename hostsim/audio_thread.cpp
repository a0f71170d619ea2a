/*
 * audio_thread.cpp - where the vectors of the chain run: on the calling
 * thread marked as the audio thread, on an audio thread of the host's own
 * that the caller waits for, or freely on a thread of their own
 * (audio_start); and the perform routines of one vector.
 */
#include "audio.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace hostsim::internal;
using namespace hostsim::audio;

namespace hostsim {
namespace audio {

/* CPUs this process may run on. */
int usable_cpus()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    unsigned n = std::thread::hardware_concurrency();
    return n ? int(n) : 1;
}

/* The audio thread of AudioThreadMode::own: waits for a vector, runs it,
 * reports.  Where the process has more than one CPU, both sides first spin
 * for a short while on the counters (a vector is handed over in well under
 * a microsecond when the two follow each other closely, as in an offline
 * run); on one CPU a spin would only delay the thread it waits for, so both
 * sleep on the condition variable at once.  Every change of a counter is
 * followed by taking the mutex and a notification, so a sleeper never
 * misses it. */
struct AudioThread {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<uint64_t> requested{0}, done{0};
    Chain *chain = nullptr;   /* published by the release store of requested */
    void (*prepare)(void *) = nullptr;   /* likewise */
    void *prepare_arg = nullptr;
    /* instead of a vector, a job between two vectors (likewise) */
    void (*job)(void *) = nullptr;
    void *job_arg = nullptr;
    const bool may_spin = usable_cpus() > 1;
    std::thread th;

    /* Spins until pred() holds or about spin_us microseconds passed. */
    template <class Pred>
    static bool spin(Pred pred, int spin_us)
    {
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(spin_us);
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (pred()) return true;
                pause();
            }
            if (std::chrono::steady_clock::now() >= until) return pred();
        }
    }
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    template <class Pred>
    void wait(Pred pred, int spin_us)
    {
        if (pred() || (may_spin && spin(pred, spin_us))) return;
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, pred);
    }
    void signal()
    {
        { std::lock_guard<std::mutex> lk(m); }
        cv.notify_all();
    }

    void loop()
    {
        uint64_t seen = 0;
        for (;;) {
            wait([&] { return requested.load(std::memory_order_acquire) > seen; },
                 200);
            seen = requested.load(std::memory_order_acquire);
            if (job)
                run_job(job, job_arg);
            else
                run_marked(chain, prepare, prepare_arg);
            done.store(seen, std::memory_order_release);
            signal();
        }
    }

    void run(Chain *c, void (*prep)(void *), void *arg)
    {
        chain = c;
        prepare = prep;
        prepare_arg = arg;
        const uint64_t r = requested.load(std::memory_order_relaxed) + 1;
        requested.store(r, std::memory_order_release);
        signal();
        wait([&] { return done.load(std::memory_order_acquire) == r; }, 100);
        chain = nullptr;
        prepare = nullptr;
    }

    void run_between(void (*fn)(void *), void *arg)
    {
        job = fn;
        job_arg = arg;
        run(nullptr, nullptr, nullptr);
        job = nullptr;
    }
};


hostsim::AudioThreadMode thread_from_env()
{
    const char *e = std::getenv("TONBANK_AUDIO_THREAD");
    return e && std::strcmp(e, "own") == 0 ? hostsim::AudioThreadMode::own
                                           : hostsim::AudioThreadMode::caller;
}

Audio &A()
{
    static Audio *a = new Audio;
    return *a;
}

void run_job(void (*fn)(void *), void *arg)
{
    const bool was = in_audio_thread();
    mark_audio_thread(true);
    fn(arg);
    mark_audio_thread(was);
}

void run_marked(Chain *c, void (*prepare)(void *), void *arg)
{
    const bool was = in_audio_thread();
    mark_audio_thread(true);
    if (prepare && c) prepare(arg);
    process(c);
    mark_audio_thread(was);
}

/* Inlet m's vector: the feed plus each source in turn (the same sums as
 * copying the feed and adding the sources one by one). */
void gather(ObjSig *os, int m, long vs)
{
    double *__restrict in = os->ins[size_t(m)];
    const double *__restrict feed = os->feeds[size_t(m)];
    const auto &srcs = os->sources[size_t(m)];
    if (srcs.empty()) {
        // a short vector copies faster than the call of memcpy
        if (vs <= 8)
            for (long i = 0; i < vs; ++i) in[i] = feed[i];
        else
            std::memcpy(in, feed, size_t(vs) * sizeof(double));
        return;
    }
    const double *__restrict s0 = srcs[0];
    for (long i = 0; i < vs; ++i) in[i] = feed[i] + s0[i];
    for (size_t k = 1; k < srcs.size(); ++k) {
        const double *__restrict sk = srcs[k];
        for (long i = 0; i < vs; ++i) in[i] += sk[i];
    }
}

/* One vector: each entry's inputs made where it has any to make, its
 * routine called, its outputs silenced when the object is disabled. */
void process(Chain *c)
{
    if (!c) return;
    ++c->vectors;
    if (c->replan.load(std::memory_order_relaxed)) take_replans(c);
    const long vs = long(c->vs);
    const size_t bytes = size_t(vs) * sizeof(double);
    for (const Perf &p : c->perfs) {
        if (ObjSig *os = p.gather)
            for (int m : os->gathered) gather(os, m, vs);
        p.fn(p.x, &c->hdr, p.ins, p.nin, p.outs, p.nout, vs, p.flags, p.user);
        /* a disabled object does not write its outputs: they are silent */
        if (reinterpret_cast<const t_pxobject *>(p.x)->z_disabled)
            for (long k = 0; k < p.nout; ++k) std::memset(p.outs[k], 0, bytes);
    }
}

}  // namespace audio
}  // namespace hostsim

namespace {

AudioThread &audio_thread()
{
    Audio &a = A();
    if (!a.thread) {
        /* Never joined nor destroyed: it lives as long as the process (a
         * join at exit could deadlock on some platforms' loader lock). */
        a.thread = new AudioThread;
        a.thread->th = std::thread([t = a.thread] { t->loop(); });
        a.thread->th.detach();
    }
    return *a.thread;
}

}  // namespace

namespace hostsim {

void run_vector() { run_vector(nullptr, nullptr); }

void run_vector(void (*prepare)(void *), void *arg)
{
    internal::control_call();
    Audio &a = A();
    if (Chain *c = a.running) {
        if (a.free_run) {
            host_error("run_vector: the chain runs on its own (audio_start)");
            return;
        }
        if (c->perfs.empty() && !prepare)
            ++c->vectors;   /* nothing runs on the audio thread */
        else if (a.mode == AudioThreadMode::own)
            audio_thread().run(c, prepare, arg);
        else
            run_marked(c, prepare, arg);
        advance_time(c->ms);
        return;
    }
    advance_time(double(a.vs) * 1000.0 / a.sr);
}

long run_vectors(long max, void (*prepare)(void *), void *arg)
{
    if (max <= 0) return 0;
    internal::control_call();
    Audio &a = A();
    Chain *c = a.running;
    if (!c || a.free_run) {
        run_vector(prepare, arg);
        return 1;
    }
    const internal::HostState hs = internal::host_state();
    /* only this thread moves time: it is kept here and stored after each
     * vector, the same sums as advance_time makes */
    const double t0 = hs.time_ms->load(std::memory_order_relaxed);
    const double ms = c->ms;
    /* one loop per kind of vector, so that the empty one keeps time in a
     * register */
    auto batch = [hs, t0, ms, max](auto one) {
        double t = t0;
        long n = 0;
        for (;;) {
            one();
            if (ms > 0) {
                t += ms;
                hs.time_ms->store(t, std::memory_order_release);
            }
            if (++n == max || hs.next_due->load(std::memory_order_relaxed) <= t ||
                hs.notes->load(std::memory_order_relaxed) ||
                hs.outlet_records->load(std::memory_order_relaxed) ||
                hs.console_lines->load(std::memory_order_relaxed))
                return n;
        }
    };
    if (c->perfs.empty() && !prepare)   /* nothing runs on the audio thread */
        return batch([c] { ++c->vectors; });
    if (a.mode == AudioThreadMode::own)
        return batch([c, prepare, arg] { audio_thread().run(c, prepare, arg); });
    return batch([c, prepare, arg] { run_marked(c, prepare, arg); });
}

void set_audio_thread(AudioThreadMode mode) { A().mode = mode; }

AudioThreadMode audio_thread_mode() { return A().mode; }

bool audio_start()
{
    internal::control_call();
    Audio &a = A();
    Chain *c = a.running;
    if (!c || a.free_run) return false;
    FreeRun *fr = new FreeRun;
    a.free_run = fr;
    const double ms = c->ms;
    fr->th = std::thread([fr, c, ms] {
        /* only here do vectors run while the main thread may change
         * buffers: they are counted for it to wait for */
        uint64_t jobs = 0;
        while (!fr->stop.load(std::memory_order_acquire)) {
            vector_begins();
            run_marked(c, nullptr, nullptr);
            vector_ends();
            advance_time(ms);
            fr->vectors.fetch_add(1, std::memory_order_release);
            /* the scheduler's turn between two vectors */
            const uint64_t j = fr->jobs_asked.load(std::memory_order_acquire);
            if (j != jobs) {
                jobs = j;
                run_job(fr->job, fr->job_arg);
                fr->jobs_done.store(j, std::memory_order_release);
            }
        }
        vector_thread_ends();
    });
    return true;
}

long audio_vectors()
{
    FreeRun *fr = A().free_run;
    return fr ? fr->vectors.load(std::memory_order_acquire) : 0;
}

long audio_stop()
{
    Audio &a = A();
    FreeRun *fr = a.free_run;
    if (!fr) return 0;
    fr->stop.store(true, std::memory_order_release);
    fr->th.join();
    long n = fr->vectors.load();
    delete fr;
    a.free_run = nullptr;
    return n;
}

bool on_audio_thread() { return in_audio_thread(); }

namespace audio {

/* The scheduler in the audio interrupt: fn runs on the thread that runs the
 * vectors, between two of them, while the caller waits. */
void hook_on_audio(void (*fn)(void *), void *arg)
{
    Audio &a = A();
    if (a.running && !a.free_run &&
        a.driven.attached.load(std::memory_order_seq_cst) && run_on_driver(fn, arg))
        return;
    if (FreeRun *fr = a.free_run) {
        fr->job = fn;
        fr->job_arg = arg;
        const uint64_t j = fr->jobs_asked.load(std::memory_order_relaxed) + 1;
        fr->jobs_asked.store(j, std::memory_order_release);
        while (fr->jobs_done.load(std::memory_order_acquire) != j)
            std::this_thread::yield();
    } else if (a.mode == AudioThreadMode::own) {
        audio_thread().run_between(fn, arg);
    } else {
        run_job(fn, arg);
    }
}

}  // namespace audio

}  // namespace hostsim
