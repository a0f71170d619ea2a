/*
 * clocks.cpp - clocks and scheduler time.  Ticks run on the scheduler
 * (scheduler.cpp), for the main thread that waits; clock_delay and gettime
 * on any thread.
 */
#include "kernel.h"

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#include <sanitizer/rtsan_interface.h>
#endif
#endif

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

void cancel_clocks()
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.clockm);
    for (ClockRec *c : h.clocks) c->armed.store(false);
    h.next_due.store(HUGE_VAL);
}

/* freeobject of a clock. */
void free_clock(ClockRec *r)
{
    Host &h = H();
    unregister_live(r);
    std::lock_guard<std::mutex> g(h.clockm);
    auto it = std::find(h.clocks.begin(), h.clocks.end(), r);
    if (it == h.clocks.end()) return;
    h.clocks.erase(it);
    r->armed.store(false);
    r->dead = true;
    if (h.running_clocks)
        h.clock_graveyard.push_back(r);   /* a tick may still hold it */
    else
        delete r;
}

}  // namespace kernel
}  // namespace hostsim

extern "C" {

t_clock *clock_new(void *owner, t_clockmethod fn)
{
    Host &h = H();
    ClockRec *c = new ClockRec;
    c->owner = owner;
    c->fn = fn;
    std::lock_guard<std::mutex> g(h.clockm);
    c->serial = ++h.clock_serial;
    h.clocks.push_back(c);
    if (h.clock_due.capacity() < h.clocks.size())
        h.clock_due.reserve(2 * h.clocks.size());
    register_live(c, K_CLOCK);
    return reinterpret_cast<t_clock *>(c);
}

/* Any thread, never blocks: atomic stores, and lowering next_due, which
 * only ever moves down here (a compare-and-swap that retries only while
 * another thread lowers it meanwhile). */
void clock_delay(t_clock *c, long ms)
{
    if (!c) return;
    Host &h = H();
    ClockRec *r = reinterpret_cast<ClockRec *>(c);
    double now = h.time_ms.load(std::memory_order_relaxed);
    const double due = now + double(ms < 0 ? 0 : ms);
    r->due.store(due, std::memory_order_relaxed);
    r->armed.store(true, std::memory_order_release);
    double next = h.next_due.load(std::memory_order_relaxed);
    while (due < next &&
           !h.next_due.compare_exchange_weak(next, due, std::memory_order_seq_cst)) {
    }
    h.any_armed.store(true, std::memory_order_seq_cst);
}

void clock_unset(t_clock *c)
{
    if (c) reinterpret_cast<ClockRec *>(c)->armed.store(false);
}

/* Scheduler time is simulated: it moves only with run_vector and
 * advance_time, never with the wall clock. */
long gettime(void)
{
    return long(std::floor(H().time_ms.load(std::memory_order_relaxed)));
}

}  // extern "C"

namespace hostsim {

namespace {

#if defined(__has_feature)
#if __has_feature(realtime_sanitizer)
#define HOSTSIM_RTSAN 1
#endif
#endif
#if defined(HOSTSIM_RTSAN)
#define HOSTSIM_PASS_CHECKED [[clang::nonblocking]]
using Unchecked = __rtsan::ScopedDisabler;
#else
#define HOSTSIM_PASS_CHECKED
struct Unchecked {
    Unchecked() {}
};
#endif

/* The clock list's lock, taken and given back outside the realtime
 * sanitizer's check: the other takers make and free clocks, on the main
 * thread (which waits while the pass runs) or in the ticks themselves. */
class ListLock {
public:
    explicit ListLock(std::mutex &m) : m_(m)
    {
        Unchecked u;
        m_.lock();
    }
    ~ListLock()
    {
        Unchecked u;
        m_.unlock();
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

private:
    std::mutex &m_;
};

/* One pass over the clocks due (on the scheduler); clocks that came up in
 * this call of run_clocks already do not tick again.  The pass itself
 * allocates, frees and waits for nothing, so that on the audio thread
 * (the scheduler there) it costs only the ticks: the realtime sanitizer
 * checks it, all but the ticks it calls (handlers of their own) and the
 * list's lock.  Clocks freed by a tick are deleted by run_clocks, on the
 * main thread. */
int clock_pass(uint64_t call) HOSTSIM_PASS_CHECKED
{
    Host &h = H();
    /* cleared before the scan: a clock_delay meanwhile sets it again */
    if (!h.any_armed.load(std::memory_order_relaxed) ||
        !h.any_armed.exchange(false, std::memory_order_seq_cst))
        return 0;
    /* likewise: a clock_delay after this lowers it again, one before it is
     * seen by the scans below */
    h.next_due.exchange(HUGE_VAL, std::memory_order_seq_cst);
    std::vector<ClockDue> &ready = h.clock_due;
    int ran = 0;
    h.running_clocks = true;
    for (;;) {
        double now = h.time_ms.load();
        ready.clear();
        {
            ListLock g(h.clockm);
            for (ClockRec *c : h.clocks) {
                if (c->call == call || !c->armed.load(std::memory_order_acquire))
                    continue;
                const double due = c->due.load(std::memory_order_relaxed);
                if (due <= now) ready.push_back(ClockDue{due, c->serial, c});
            }
        }
        if (ready.empty()) break;
        std::sort(ready.begin(), ready.end(), [](const ClockDue &a, const ClockDue &b) {
            return a.due != b.due ? a.due < b.due : a.serial < b.serial;
        });
        /* by index: a tick that makes a clock may move the list's room */
        for (size_t k = 0; k < ready.size(); ++k) {
            ClockRec *c = ready[k].c;
            c->call = call;
            if (c->dead || !c->armed.exchange(false)) continue;
            if (c->fn) {
                Unchecked u;
                c->fn(c->owner);
            }
            ++ran;
        }
    }
    h.running_clocks = false;
    {
        ListLock g(h.clockm);
        /* clocks still armed (not due yet, or armed again by a tick) */
        double next = HUGE_VAL;
        for (ClockRec *c : h.clocks)
            if (c->armed.load(std::memory_order_acquire))
                next = std::min(next, c->due.load(std::memory_order_relaxed));
        if (next < HUGE_VAL) {
            double cur = h.next_due.load(std::memory_order_relaxed);
            while (next < cur &&
                   !h.next_due.compare_exchange_weak(cur, next,
                                                     std::memory_order_seq_cst)) {
            }
            h.any_armed.store(true, std::memory_order_seq_cst);
        }
    }
    return ran;
}

/* The clocks freed by ticks, deleted (main thread). */
void bury_clocks()
{
    Host &h = H();
    std::vector<ClockRec *> graves;
    {
        std::lock_guard<std::mutex> g(h.clockm);
        if (h.clock_graveyard.empty()) return;
        graves.swap(h.clock_graveyard);
    }
    for (ClockRec *c : graves) delete c;
}

}  // namespace

/* The real host's scheduler runs due clocks by itself; here they run only
 * when the main thread asks, on the scheduler (SchedulerMode), while the
 * main thread waits.  Queued buffer notifications and deferred calls are
 * delivered first, on the main thread, and the calls the ticks defer
 * after them.  Each clock ticks at most once per call; clocks triggered by
 * a tick of this call (or by a call it deferred) run in it too.  Clocks
 * run in the order of their due times (then of creation) as they were
 * when the clocks were collected: other threads may arm them again
 * meanwhile. */
int run_clocks()
{
    internal::control_call();
    deliver_modified();
    run_deferred();
    Host &h = H();
    const uint64_t call = ++h.clock_calls;
    int ran = 0;
    for (;;) {
        int n = 0;
        /* nothing armed: the scheduler has nothing to do (and is not woken) */
        if (h.any_armed.load(std::memory_order_relaxed))
            on_scheduler([&] { n = clock_pass(call); });
        ran += n;
        bury_clocks();
        if (!run_deferred()) break;
    }
    return ran;
}

double now_ms() { return H().time_ms.load(); }

void advance_time(double ms)
{
    if (!(ms > 0)) return;
    /* only the thread that runs the vectors moves time: no exchange */
    Host &h = H();
    h.time_ms.store(h.time_ms.load(std::memory_order_relaxed) + ms,
                    std::memory_order_release);
}

}  // namespace hostsim
