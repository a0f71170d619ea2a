// The signal path is real-time safe: after a warm-up, running each object
// through each of its modes, on every kernel layout (one, two, four and
// other channel counts, on buffers of as many or other channels), makes no
// allocation, takes no lock (nor tries one, nor spins on one), waits,
// yields or sleeps on nothing and reads or writes no file or console on the
// audio thread, also while the looper's bangs and the range reports are
// being queued, while the buffer changes under the objects (resized, given
// other channels, made invalid, replaced by another buffer~ record under the
// same name, replaced by an object of another kind and back), while the
// main thread runs its clocks late (up to a second of vectors behind), and
// while more output waits for the main thread than the deferred queue holds
// at first (from many objects in one vector, or from a few over a late
// clock).  The warm-up runs a whole cycle of buffer changes and of late
// clocks, so that what grows once (the queue's pool) has grown.
//
// The counters accumulate over every counted vector of every scenario and
// are checked once at the end, so one allocating vector anywhere fails the
// test; the scenarios where it happened are named.
#include "interpose.h"

#include "obqueue.h"
#include "tbtest.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// What happens to the buffer between the counted vectors.
enum Change { steady, resize, rechannel, invalid, rebind, other_kind, change_count };
const char *const change_names[change_count] = {
    "steady", "resize", "rechannel", "invalid", "re-bound", "another kind"};

struct Mode {
    const char *setup;   // messages, ';' separated
    double in0;          // signal inlet 0 (position, speed, audio) ...
    double step;         // ... plus this much per sample
    double in1;          // the recorder's control inlet
    bool bangs;          // the looper bangs at its range end
};

const std::vector<Mode> &reader_modes()
{
    static const std::vector<Mode> m = {
        {"units 0; interp 0; start", 100.5, 0.25, 0, false},
        {"units 0; interp 1; start", 100.5, -0.75, 0, false},
        {"units 0; interp 2; loop 1; start", 300.5, 1.5, 0, false},
        {"units 1; interp 1; loop 1; start", 0.5, 0.01, 0, false},
        {"units 2; sclmode 1; interp 2; start", 2, 0.02, 0, false},
        {"units 3; sclmode 2; start", 0.001, 0, 0, false},
        {"units 0; sclmode 3; min 10; max 40; loop 1; start", 20, 0.5, 0,
         false},
        // unknown modes: their reports are not posted from the signal
        // routine when a buffer change is found there
        {"units 7; sclmode 9; start", 100.5, 1, 0, false},
    };
    return m;
}

const std::vector<Mode> &looper_modes()
{
    static const std::vector<Mode> m = {
        {"units 0; sclmode 9; loop 1; start", 1, 0, 0, true},
        {"units 0; loop 0; start", 1, 0, 0, false},
        {"units 0; loop 1; min 10; max 40; start", 1.5, 0, 0, true},
        {"units 0; loop 2; min 10; max 40; start", 2.5, 0, 0, true},
        {"units 0; loop 1; min 10; max 40; interp 0; start", -1.25, 0, 0,
         true},
        {"units 0; loop 1; interp 1; sclmode 1; start", 7, 0, 0, true},
        {"units 0; loop 1; xzone 8; xfade 0; min 10; max 90; start", 1.5, 0,
         0, true},
        {"units 0; loop 1; xzone 8; xfade 1; xshape 1; min 10; max 90; start",
         3, 0, 0, true},
        {"units 0; loop 1; xzone 8; xfade 2; xshape 2; min 10; max 90; start",
         -2, 0, 0, true},
        {"units 0; loop 2; xzone 8; xfade 3; min 10; max 90; start", 1, 0, 0,
         true},
        {"units 0; sclmode 3; loop 1; interp 2; min 3; max 7; start", 1, 0, 0,
         true},
        {"units 1; sclmode 2; loop 1; min 0.25; max 0.5; start", 0.5, 0, 0,
         true},
        {"units 2; loop 1; start", 4, 0, 0, true},
        {"units 3; loop 2; xzone 0.0001; start", -3, 0, 0, true},
    };
    return m;
}

const std::vector<Mode> &capture_modes()
{
    static const std::vector<Mode> m = {
        {"units 0; loop 1; mixmode 0; start", 0.25, 0.001, 1, false},
        {"units 0; loop 1; mixmode 1; start", 0.25, 0, 0.5, false},
        {"units 0; loop 0; mixmode 2; max 100; start", 0.25, 0, 1, false},
        {"units 0; loop 1; min 10; max 20; start", 0.25, 0, 1, false},
        {"units 1; sclmode 1; loop 1; min 0.5; start", -0.5, 0, 1, false},
        {"units 2; sclmode 3; mixmode 2; loop 1; start", 0.1, 0, 0.25, false},
        {"units 0; sigmode 1; mixmode 1; loop 1", 0.25, 0, 0.5, false},
        {"units 0; sigmode 1; append 0; loop 1", 0.25, 0, 1, false},
        {"units 3; sigmode 1; append 1; loop 0", 0.25, 0, 1, false},
    };
    return m;
}

// Object channels, buffer channels: every fixed kernel (1, 2 and 4 buffer
// channels with their signal counts) and the general one.
struct Layout {
    int chans, bufchans;
};
const Layout layouts[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2},
                          {3, 4}, {4, 4}, {3, 3}, {5, 2}};

// How late the main thread runs its clocks, in vectors: at once, a little,
// a lot, about a second at 44.1 kHz and 64 samples a vector.
const int clock_lags[] = {1, 8, 100, 690};

void fill(t_buffer *b)
{
    if (!b) return;
    for (int i = 0; i < b->b_frames * b->b_nchans; ++i)
        b->b_samples[i] = float(i % 97) / 97.0f;
}

long total_counts()
{
    long n = 0;
    for (int f = 0; f < rtcheck::fn_count; ++f)
        n += rtcheck::count(rtcheck::Fn(f));
    return n;
}

struct Scenario {
    std::string name;
    long vectors = 0;
    long first_counted = -1;   // first vector that counted a call
};

class RealtimeSafety : public tbtest::HostTest {};

// The check itself: each kind of call it looks for, made on the audio
// thread inside a vector, is counted under its name; the same calls on the
// main thread are not.
FILE *null_out = nullptr;

void calls_of(void *arg)
{
    const rtcheck::Fn f = *static_cast<rtcheck::Fn *>(arg);
    static pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    static pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
    static pthread_rwlock_t rw = PTHREAD_RWLOCK_INITIALIZER;
    static pthread_spinlock_t spin;
    static sem_t sem;
    static bool once = [] {
        pthread_spin_init(&spin, 0);
        sem_init(&sem, 0, 1);
        return true;
    }();
    (void)once;
    timespec now{}, zero{};
    clock_gettime(CLOCK_REALTIME, &now);
    switch (f) {
    // through volatile pointers: a pair the compiler sees is left out
    case rtcheck::fn_malloc:
    case rtcheck::fn_free: {
        void *volatile p = malloc(16);
        free(p);
        break;
    }
    case rtcheck::fn_calloc: {
        void *volatile p = calloc(2, 8);
        free(p);
        break;
    }
    case rtcheck::fn_realloc: {
        void *volatile p = nullptr;
        p = realloc(p, 16);
        free(p);
        break;
    }
    case rtcheck::fn_aligned: {
        void *p = nullptr;
        if (posix_memalign(&p, 64, 64) == 0) free(p);
        break;
    }
    case rtcheck::fn_mmap: {
        void *p = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) munmap(p, 4096);
        break;
    }
    case rtcheck::fn_mutex_lock: pthread_mutex_lock(&m); pthread_mutex_unlock(&m); break;
    case rtcheck::fn_mutex_trylock:
        if (pthread_mutex_trylock(&m) == 0) pthread_mutex_unlock(&m);
        break;
    case rtcheck::fn_mutex_timedlock:
        if (pthread_mutex_timedlock(&m, &now) == 0) pthread_mutex_unlock(&m);
        break;
    case rtcheck::fn_spin:
        pthread_spin_lock(&spin);
        pthread_spin_unlock(&spin);
        break;
    case rtcheck::fn_cond_wait:
        pthread_mutex_lock(&m);
        pthread_cond_timedwait(&cv, &m, &now);
        pthread_mutex_unlock(&m);
        break;
    case rtcheck::fn_rwlock:
        if (pthread_rwlock_tryrdlock(&rw) == 0) pthread_rwlock_unlock(&rw);
        break;
    case rtcheck::fn_sem_wait:
        if (sem_trywait(&sem) == 0) sem_post(&sem);
        break;
    case rtcheck::fn_futex: {
        int word = 1;
        syscall(SYS_futex, &word, 1 /* FUTEX_WAKE */, 1, nullptr, nullptr, 0);
        break;
    }
    case rtcheck::fn_yield: sched_yield(); break;
    case rtcheck::fn_sleep: nanosleep(&zero, nullptr); break;
    case rtcheck::fn_file: {
        const int fd = open("/dev/null", O_RDONLY);
        if (fd >= 0) close(fd);
        break;
    }
    case rtcheck::fn_write: {
        static const char c = 0;
        const int fd = open("/dev/null", O_WRONLY);
        if (fd >= 0) {
            if (write(fd, &c, 1) < 0) break;
            close(fd);
        }
        break;
    }
    case rtcheck::fn_stdio: fputs("x", null_out); break;
    case rtcheck::fn_flush: fflush(null_out); break;
    default: break;
    }
}

TEST_F(RealtimeSafety, CheckCountsEachKindOfCallOnlyOnTheAudioThread)
{
    hostsim::buffer_create("rt", 64, 1);
    ASSERT_NE(hostsim::new_object("tbreader~", tbtest::atoms("1 rt")), nullptr);
    hostsim::dsp_start();
    null_out = fopen("/dev/null", "w");
    ASSERT_NE(null_out, nullptr);
    for (int k = 0; k < rtcheck::fn_count; ++k) {
        rtcheck::Fn f = rtcheck::Fn(k);
        SCOPED_TRACE(rtcheck::name(f));
        rtcheck::reset();
        rtcheck::start();
        calls_of(&f);   // main thread
        rtcheck::stop();
        EXPECT_EQ(rtcheck::count(f), 0);
        rtcheck::start();
        hostsim::run_vector(&calls_of, &f);
        rtcheck::stop();
        EXPECT_GE(rtcheck::count(f), 1);
    }
    rtcheck::reset();
    fclose(null_out);
}

struct Cls {
    const char *name;
    const std::vector<Mode> &modes;
};

// One scenario: `copies` objects of one class in one mode on one layout,
// the buffer changing as `change` says and the clocks run `lag` vectors
// late; warm-up first, then `counted` vectors counted.
struct Case {
    const char *cls;
    const Mode &mode;
    Layout lay;
    Change change;
    int lag;
    int copies;
    long counted;
};

struct Totals {
    std::vector<Scenario> counted;          // scenarios in which something counted
    std::vector<std::string> silent_loops;  // looping without output
    double longest_vector_us = 0;
    long scenarios = 0, vectors_counted = 0;
};

void run_scenario(const Case &r, Totals &t)
{
    ++t.scenarios;
    Scenario run;
    run.name = std::string(r.cls) + (r.copies > 1 ? " x" + std::to_string(r.copies) : "") +
               " " + std::to_string(r.lay.chans) + " ch on " +
               std::to_string(r.lay.bufchans) + " ch, " + r.mode.setup + ", " +
               change_names[r.change] + ", clocks " + std::to_string(r.lag) + " late";
    SCOPED_TRACE(run.name);

    hostsim::reset();
    fill(hostsim::buffer_create("rt", 256, r.lay.bufchans));
    std::vector<t_object *> objs;
    for (int c = 0; c < r.copies; ++c) {
        t_object *x = hostsim::new_object(
            r.cls, tbtest::atoms(std::to_string(r.lay.chans) + " rt"));
        ASSERT_NE(x, nullptr);
        tbtest::send_messages(x, r.mode.setup);
        objs.push_back(x);
    }
    hostsim::dsp_start();
    const bool control = std::string(r.cls).find("tbcapture~") != std::string::npos;
    for (t_object *x : objs) {
        const int nsig = hostsim::signal_inlet_count(x);
        for (int m = 0; m < nsig; ++m) {
            double *in = hostsim::signal_input(x, m);
            ASSERT_NE(in, nullptr);
            const bool ctl = control && m == nsig - 1;
            for (int i = 0; i < 64; ++i)
                in[i] = ctl ? r.mode.in1 : r.mode.in0 + r.mode.step * i;
        }
    }

    long k = 0;
    const int bc = r.lay.bufchans;
    auto vector = [&](bool count) {
        // the buffer changes before every 8th vector, and back
        if (k % 8 == 7) {
            const bool odd = k % 16 == 7;
            switch (r.change) {
            case steady: break;
            case resize: fill(hostsim::buffer_resize("rt", odd ? 200 : 256, bc)); break;
            case rechannel:
                fill(hostsim::buffer_resize("rt", 256, odd ? bc + 1 : bc));
                break;
            case invalid: hostsim::buffer_set_valid("rt", !odd); break;
            case rebind:
                // another buffer~ record under the name
                hostsim::unbind("rt");
                fill(hostsim::buffer_create("rt", odd ? 200 : 256, bc));
                break;
            case other_kind:
                if (odd)
                    hostsim::bind_plain("rt", "table");
                else
                    fill(hostsim::buffer_create("rt", 256, bc));
                break;
            default: break;
            }
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (count) rtcheck::start();
        hostsim::run_vector();
        if (count) rtcheck::stop();
        const double us = std::chrono::duration<double, std::micro>(
                              std::chrono::steady_clock::now() - t0)
                              .count();
        if (count) t.longest_vector_us = std::max(t.longest_vector_us, us);
        if ((k + 1) % r.lag == 0) {
            hostsim::run_clocks();
            hostsim::clear_outlets();
        }
        ++k;
    };
    // warm-up: a whole cycle of buffer changes and of late clocks, twice
    const long warm = 2 * std::max<long>(16, r.lag);
    for (long v = 0; v < warm; ++v) vector(false);
    hostsim::run_clocks();
    hostsim::clear_outlets();
    k = 0;
    size_t sent = 0;
    hostsim::set_outlet_sink([&sent](const hostsim::OutletMessage &) { ++sent; });
    for (long v = 0; v < r.counted; ++v) {
        const long before = total_counts();
        vector(true);
        if (run.first_counted < 0 && total_counts() != before) run.first_counted = v;
    }
    hostsim::run_clocks();
    hostsim::set_outlet_sink(nullptr);
    t.vectors_counted += r.counted;
    run.vectors = r.counted;
    if (run.first_counted >= 0) t.counted.push_back(run);
    if (r.mode.bangs && r.change == steady && sent == 0)
        t.silent_loops.push_back(run.name);
}

// Five thousand loopers, each banging in the first vector: more output
// than the queue's pool holds when the module loads, yet the pool was made
// ready at "dsp64" for every object in the chain, so nothing is taken from
// the allocator on the audio thread, not even in the first vector.  (Each
// test runs in a process of its own: the pool is the one the module made.)
TEST_F(RealtimeSafety, LooperCrowdAllocatesNothingFromItsFirstVector)
{
    const int loopers = 5000;
    ASSERT_LT(QVars::queue->Pooled(), loopers);
    fill(hostsim::buffer_create("crowd", 256, 1));
    std::vector<t_object *> objs;
    for (int k = 0; k < loopers; ++k) {
        objs.push_back(hostsim::new_object("tblooper~", tbtest::atoms("1 crowd")));
        ASSERT_NE(objs.back(), nullptr);
        tbtest::send_messages(objs.back(), "units 0; loop 1; min 0; max 20; start");
    }
    hostsim::watch_all_outputs(false);
    hostsim::dsp_start();
    for (t_object *x : objs) {
        double *speed = hostsim::signal_input(x, 0);
        ASSERT_NE(speed, nullptr);
        for (int i = 0; i < 64; ++i) speed[i] = 1;
    }
    const long made = QVars::queue->MadeOnAudioCount();
    rtcheck::reset();
    rtcheck::start();
    hostsim::run_vector();
    hostsim::run_vector();
    rtcheck::stop();
    for (int f = 0; f < rtcheck::fn_count; ++f)
        EXPECT_EQ(rtcheck::count(rtcheck::Fn(f)), 0) << rtcheck::name(rtcheck::Fn(f));
    EXPECT_EQ(QVars::queue->MadeOnAudioCount(), made);
    size_t bangs = 0;
    hostsim::set_outlet_sink([&bangs](const hostsim::OutletMessage &m) {
        if (m.selector == "bang") ++bangs;
    });
    hostsim::run_clocks();
    hostsim::set_outlet_sink(nullptr);
    EXPECT_EQ(bangs, size_t(2 * loopers));   // every looper, every vector
    EXPECT_EQ(tbtest::console_texts(), std::vector<std::string>{});
}

// The host's clock pass, run on the audio thread between vectors when the
// scheduler runs there, allocates and frees nothing of its own, however
// many clocks come up and whoever runs the vectors: the caller's thread,
// the host's own audio thread, or an outside driver.  The ticks here only
// arm their clocks again.
void rearm_tick(void *slot) { clock_delay(*static_cast<t_clock **>(slot), 1); }

TEST_F(RealtimeSafety, ClockPassOnTheAudioThreadAllocatesNothing)
{
    enum Runs { caller, own, driven };
    for (Runs runs : {caller, own, driven}) {
        SCOPED_TRACE(runs == caller ? "caller's thread" : runs == own ? "own thread" : "driven");
        hostsim::reset();
        hostsim::set_scheduler(hostsim::SchedulerMode::audio);
        hostsim::set_audio_thread(runs == own ? hostsim::AudioThreadMode::own
                                              : hostsim::AudioThreadMode::caller);
        fill(hostsim::buffer_create("rt", 64, 1));
        ASSERT_NE(hostsim::new_object("tbreader~", tbtest::atoms("1 rt")), nullptr);
        hostsim::dsp_start();
        std::vector<t_clock *> clocks(64);
        for (t_clock *&c : clocks) {
            c = clock_new(&c, rearm_tick);
            clock_delay(c, 0);
        }
        std::atomic<bool> stop{false};
        std::thread driver;
        if (runs == driven) {
            hostsim::audio_driver(true);
            driver = std::thread([&] {
                while (!stop.load()) {
                    hostsim::audio_drive(nullptr, nullptr);
                    std::this_thread::yield();
                }
            });
        }
        hostsim::run_clocks();   // the ticks' own first calls
        rtcheck::reset();
        rtcheck::start();
        int ticks = 0;
        for (int k = 0; k < 40; ++k) {
            if (runs != driven) hostsim::advance_time(1.5);
            ticks += hostsim::run_clocks();
        }
        rtcheck::stop();
        if (runs == driven) {
            hostsim::audio_driver(false);
            stop = true;
            driver.join();
        }
        EXPECT_GT(ticks, 64);
        for (rtcheck::Fn f : {rtcheck::fn_malloc, rtcheck::fn_calloc, rtcheck::fn_realloc,
                              rtcheck::fn_free, rtcheck::fn_aligned, rtcheck::fn_mmap})
            EXPECT_EQ(rtcheck::count(f), 0) << rtcheck::name(f);
        for (t_clock *c : clocks) freeobject(reinterpret_cast<t_object *>(c));
    }
    rtcheck::reset();
}

TEST_F(RealtimeSafety, AudioThreadNeitherAllocatesNorWaitsNorDoesIo)
{
    // the multichannel forms too: the same routines over one cord's
    // channels (the recorder's unconnected cord: one channel)
    const Cls classes[] = {{"tbreader~", reader_modes()},
                           {"tblooper~", looper_modes()},
                           {"tbcapture~", capture_modes()},
                           {"mc.tbreader~", reader_modes()},
                           {"mc.tblooper~", looper_modes()},
                           {"mc.tbcapture~", capture_modes()}};
    rtcheck::reset();
    Totals t;
    long idx = 0;
    for (const Cls &cls : classes)
        for (const Mode &mode : cls.modes)
            for (const Layout &lay : layouts) {
                const Change change = Change(idx % change_count);
                const int lag = clock_lags[(idx / 5) % 4];
                ++idx;
                run_scenario(Case{cls.name, mode, lay, change, lag, 1,
                                 std::max(200L, 2L * lag + 10)},
                             t);
            }
    // more output than the deferred queue holds at first: three bangs a
    // vector from each looper (a range of 20 frames at speed 1), from 4200
    // loopers in one vector, or from 8 over a clock 690 vectors late
    static const std::vector<Mode> wrap = {
        {"units 0; loop 1; min 0; max 20; start", 1, 0, 0, true}};
    run_scenario(Case{"tblooper~", wrap[0], {1, 1}, steady, 1, 4200, 10}, t);
    run_scenario(Case{"tblooper~", wrap[0], {2, 2}, steady, 690, 8, 2 * 690 + 10}, t);
    run_scenario(Case{"tblooper~", wrap[0], {1, 1}, rebind, 1, 4200, 10}, t);

    // every counted vector of every scenario, at once
    for (int f = 0; f < rtcheck::fn_count; ++f)
        EXPECT_EQ(rtcheck::count(rtcheck::Fn(f)), 0) << rtcheck::name(rtcheck::Fn(f));
    for (size_t i = 0; i < t.counted.size() && i < 20; ++i)
        ADD_FAILURE() << "calls counted in " << t.counted[i].name
                      << " from counted vector " << t.counted[i].first_counted;
    if (t.counted.size() > 20) ADD_FAILURE() << t.counted.size() << " scenarios counted calls";
    // the looping scenarios did queue output (and it arrived)
    for (const std::string &s : t.silent_loops) ADD_FAILURE() << "nothing was sent by " << s;
    RecordProperty("scenarios", int(t.scenarios));
    RecordProperty("vectors", int(t.vectors_counted));
    RecordProperty("longest_vector_us", int(t.longest_vector_us));
    std::printf("%ld scenarios, %ld counted vectors, longest vector %.0f us\n",
                t.scenarios, t.vectors_counted, t.longest_vector_us);
}

}  // namespace
