/*
 * scheduler.cpp - where the scheduler runs (SchedulerMode: the main thread,
 * a timer thread of the host's own, or the audio thread between vectors),
 * and the main thread's queue of deferred calls (defer, defer_low).
 *
 * The caller hands the scheduler its work and waits for it, so a run gives
 * the same results in every mode; only the thread differs.
 */
#include "kernel.h"

#include <condition_variable>
#include <deque>

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace {

/* This thread is the host's timer thread. */
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local bool t_timer = false;

hostsim::SchedulerMode scheduler_from_env()
{
    const char *e = std::getenv("TONBANK_SCHEDULER");
    if (e && std::strcmp(e, "thread") == 0) return hostsim::SchedulerMode::thread;
    if (e && std::strcmp(e, "audio") == 0) return hostsim::SchedulerMode::audio;
    return hostsim::SchedulerMode::main;
}

std::atomic<hostsim::SchedulerMode> &mode_var()
{
    static std::atomic<hostsim::SchedulerMode> *m =
        new std::atomic<hostsim::SchedulerMode>(scheduler_from_env());
    return *m;
}

/* The timer thread: runs one job at a time for a caller that waits. */
struct TimerThread {
    std::mutex m;
    std::condition_variable cv;
    const std::function<void()> *job = nullptr;
    uint64_t requested = 0, done = 0;

    void loop()
    {
        t_timer = true;
        std::unique_lock<std::mutex> lk(m);
        for (;;) {
            cv.wait(lk, [&] { return requested > done; });
            const std::function<void()> *j = job;
            const uint64_t r = requested;
            lk.unlock();
            (*j)();
            lk.lock();
            done = r;
            cv.notify_all();
        }
    }

    void run(const std::function<void()> &fn)
    {
        std::unique_lock<std::mutex> lk(m);
        job = &fn;
        const uint64_t r = ++requested;
        cv.notify_all();
        cv.wait(lk, [&] { return done == r; });
        job = nullptr;
    }
};

TimerThread &timer_thread()
{
    /* Never joined nor destroyed, as the audio thread of the host's own. */
    static TimerThread *t = [] {
        TimerThread *n = new TimerThread;
        std::thread([n] { n->loop(); }).detach();
        return n;
    }();
    return *t;
}

/* One call waiting for the main thread. */
struct Deferred {
    void *ob;
    method fn;
    t_symbol *s;
    std::vector<t_atom> atoms;
};

struct DeferQueue {
    std::mutex m;
    std::deque<Deferred> q;
    std::atomic<bool> waiting{false};
    std::deque<Deferred> *running = nullptr;   /* the batch being run */
};

DeferQueue &dq()
{
    static DeferQueue *d = new DeferQueue;
    return *d;
}

void queue_call(bool front, void *ob, method fn, t_symbol *s, short argc,
                t_atom *argv)
{
    Deferred d{ob, fn, s, {}};
    if (argc > 0 && argv) d.atoms.assign(argv, argv + argc);
    DeferQueue &q = dq();
    std::lock_guard<std::mutex> g(q.m);
    if (front)
        q.q.push_front(std::move(d));
    else
        q.q.push_back(std::move(d));
    q.waiting.store(true, std::memory_order_release);
}

void call(void *ob, method fn, t_symbol *s, short argc, t_atom *argv)
{
    method_as<void (*)(void *, t_symbol *, short, t_atom *)>(fn)(ob, s, argc, argv);
}

/* The scheduler's threads: the timer thread, and the audio thread when
 * the scheduler runs there. */
bool on_scheduler_thread() { return t_timer || in_audio_thread(); }

void run_fn(void *p) { (*static_cast<const std::function<void()> *>(p))(); }

}  // namespace

namespace hostsim {
namespace kernel {

/* Runs fn where the scheduler runs and waits for it (main thread); on a
 * thread of the scheduler already, at once. */
void on_scheduler(const std::function<void()> &fn)
{
    if (on_scheduler_thread()) {
        fn();
        return;
    }
    switch (mode_var().load(std::memory_order_relaxed)) {
    case SchedulerMode::main: fn(); break;
    case SchedulerMode::thread: timer_thread().run(fn); break;
    case SchedulerMode::audio: {
        Host &h = H();
        void *arg = const_cast<void *>(static_cast<const void *>(&fn));
        if (h.audio && h.audio->on_audio) {
            h.audio->on_audio(&run_fn, arg);
        } else {
            const bool was = in_audio_thread();
            mark_audio_thread(true);
            fn();
            mark_audio_thread(was);
        }
        break;
    }
    }
}

void drop_deferred(void *ob)
{
    DeferQueue &q = dq();
    std::lock_guard<std::mutex> g(q.m);
    q.q.erase(std::remove_if(q.q.begin(), q.q.end(),
                             [ob](const Deferred &d) { return d.ob == ob; }),
              q.q.end());
    if (q.q.empty()) q.waiting.store(false, std::memory_order_release);
    if (q.running)
        for (Deferred &d : *q.running)
            if (d.ob == ob) d.fn = nullptr;
}

void clear_deferred()
{
    DeferQueue &q = dq();
    std::lock_guard<std::mutex> g(q.m);
    q.q.clear();
    q.waiting.store(false, std::memory_order_release);
}

void scheduler_reset() { mode_var().store(scheduler_from_env()); }

}  // namespace kernel

void set_scheduler(SchedulerMode mode) { mode_var().store(mode); }

SchedulerMode scheduler_mode() { return mode_var().load(); }

void scheduled(const std::function<void()> &fn)
{
    internal::control_call();
    on_scheduler(fn);
    if (on_main_thread()) run_deferred();
}

int run_deferred()
{
    internal::control_call();
    DeferQueue &q = dq();
    if (!q.waiting.load(std::memory_order_acquire)) return 0;
    /* What is queued now, then what those calls queue, a bounded number of
     * rounds: other threads that keep queueing do not keep this thread
     * here (the rest runs at the next call). */
    int n = 0;
    for (int round = 0; round < 16; ++round) {
        std::deque<Deferred> batch;
        {
            std::lock_guard<std::mutex> g(q.m);
            batch.swap(q.q);
            q.waiting.store(false, std::memory_order_release);
        }
        if (batch.empty()) break;
        /* a deferred call may run the queue again (through scheduled() or
         * run_clocks): the inner run gives the outer batch back when done */
        std::deque<Deferred> *outer;
        {
            std::lock_guard<std::mutex> g(q.m);
            outer = q.running;
            q.running = &batch;
        }
        for (size_t k = 0;; ++k) {
            Deferred d;
            {
                /* an earlier call may have freed an object with calls in
                 * this batch: drop_deferred took them out */
                std::lock_guard<std::mutex> g(q.m);
                if (k == batch.size()) {
                    q.running = outer;
                    break;
                }
                d = std::move(batch[k]);
            }
            if (!d.fn) continue;
            call(d.ob, d.fn, d.s, short(d.atoms.size()),
                 d.atoms.empty() ? nullptr : d.atoms.data());
            ++n;
        }
    }
    return n;
}

bool deferred_waiting() { return dq().waiting.load(std::memory_order_acquire); }

}  // namespace hostsim

extern "C" {

void *defer(void *ob, method fn, t_symbol *s, short argc, t_atom *argv)
{
    if (!fn) return nullptr;
    if (on_scheduler_thread())
        queue_call(true, ob, fn, s, argc, argv);
    else
        call(ob, fn, s, argc, argv);
    return nullptr;
}

void *defer_low(void *ob, method fn, t_symbol *s, short argc, t_atom *argv)
{
    if (fn) queue_call(false, ob, fn, s, argc, argv);
    return nullptr;
}

short systhread_ismainthread(void) { return hostsim::on_main_thread() ? 1 : 0; }

short systhread_istimerthread(void) { return t_timer ? 1 : 0; }

}  // extern "C"
