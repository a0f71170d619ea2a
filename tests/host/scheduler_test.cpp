// Where the scheduler runs (main thread, timer thread, audio thread between
// vectors) and the main thread's queue of deferred calls.
#include "hosttest.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace hosttest;

namespace {

// Where a tick (or a scheduled call) ran.
struct Seen {
    int count = 0;
    std::thread::id thread;
    bool main = false, timer = false, audio = false;
    void note()
    {
        ++count;
        thread = std::this_thread::get_id();
        main = systhread_ismainthread() != 0;
        timer = systhread_istimerthread() != 0;
        audio = hostsim::on_audio_thread();
    }
};

void seen_tick(void *owner) { static_cast<Seen *>(owner)->note(); }

// A signal object that does nothing, so that a chain runs.
struct Quiet {
    t_pxobject z;
};
t_class *quiet_class = nullptr;
void quiet_perform(t_object *, t_object *, double **, long, double **, long, long,
                   long, void *)
{
}
void quiet_dsp64(Quiet *x, t_object *chain, short *, double, long, long)
{
    dsp_add64(chain, &x->z.z_ob, quiet_perform, 0, x);
}
void *quiet_new(t_symbol *, short, t_atom *)
{
    Quiet *x = static_cast<Quiet *>(newobject(quiet_class));
    z_dsp_setup(&x->z, 0);
    return x;
}
t_object *quiet_object()
{
    register_once(quiet_class, "quiet~", quiet_new, nullptr, sizeof(Quiet), [] {
        addmess(m(&quiet_dsp64), "dsp64", A_CANT, 0);
        z_add_signalmethod();
    });
    return hostsim::new_object("quiet~", {});
}

using Scheduler = HostTest;

// An outside driver: a thread of its own that runs the chain vector after
// vector with audio_drive, attached as the host's driver meanwhile.
class Driver {
public:
    explicit Driver(void (*prepare)(void *) = nullptr, void *arg = nullptr)
    {
        hostsim::audio_driver(true);
        th_ = std::thread([this, prepare, arg] {
            while (!stop_.load()) {
                hostsim::audio_drive(prepare, arg);
                std::this_thread::yield();
            }
        });
        id_ = th_.get_id();
    }
    ~Driver() { stop(); }
    void stop()
    {
        if (!th_.joinable()) return;
        hostsim::audio_driver(false);
        stop_ = true;
        th_.join();
    }
    std::thread::id id() const { return id_; }

private:
    std::atomic<bool> stop_{false};
    std::thread th_;
    std::thread::id id_;
};

enum Runs { by_caller, on_its_own, driven };

struct Where {
    const char *name;
    hostsim::SchedulerMode mode;
    hostsim::AudioThreadMode audio_thread;
    Runs runs;              // who runs the vectors meanwhile
    bool same_thread;       // the caller's thread runs the scheduler
    bool timer, audio;      // what that thread says it is
};

TEST_F(Scheduler, ClocksAndScheduledCallsRunWhereTheSchedulerRuns)
{
    using S = hostsim::SchedulerMode;
    using A = hostsim::AudioThreadMode;
    const Where table[] = {
        {"main", S::main, A::caller, by_caller, true, false, false},
        {"timer thread", S::thread, A::caller, by_caller, false, true, false},
        {"audio, caller's thread", S::audio, A::caller, by_caller, true, false, true},
        {"audio, host's audio thread", S::audio, A::own, by_caller, false, false, true},
        {"audio, running on its own", S::audio, A::caller, on_its_own, false, false, true},
        {"audio, an outside driver", S::audio, A::caller, driven, false, false, true},
        {"main, an outside driver", S::main, A::caller, driven, true, false, false},
    };
    for (const Where &w : table) {
        SCOPED_TRACE(w.name);
        hostsim::reset();
        hostsim::set_scheduler(w.mode);
        hostsim::set_audio_thread(w.audio_thread);
        ASSERT_NE(quiet_object(), nullptr);
        hostsim::dsp_start();
        if (w.runs == on_its_own) {
            ASSERT_TRUE(hostsim::audio_start());
        }
        std::unique_ptr<Driver> driver(w.runs == driven ? new Driver : nullptr);
        Seen tick, call;
        t_clock *c = clock_new(&tick, seen_tick);
        clock_delay(c, 0);
        EXPECT_EQ(hostsim::run_clocks(), 1);
        hostsim::scheduled([&] { call.note(); });
        if (w.runs == on_its_own) hostsim::audio_stop();
        const std::thread::id driving = driver ? driver->id() : std::thread::id();
        driver.reset();
        for (const Seen *s : {&tick, &call}) {
            EXPECT_EQ(s->count, 1);
            EXPECT_EQ(s->thread == std::this_thread::get_id(), w.same_thread);
            if (w.runs == driven && !w.same_thread) {
                EXPECT_EQ(s->thread, driving);
            }
            EXPECT_EQ(s->main, w.mode == S::main);
            EXPECT_EQ(s->timer, w.timer);
            EXPECT_EQ(s->audio, w.audio);
        }
        // the caller is the main thread again
        EXPECT_TRUE(systhread_ismainthread());
        EXPECT_FALSE(hostsim::on_audio_thread());
        freeobject(reinterpret_cast<t_object *>(c));
    }
}

// ---- an outside driver -------------------------------------------------------

// A signal object that marks its vectors and, in each, claims the buffer
// "dw", writes every frame and holds the claim a while (a bounded spin, no
// timing), longer while the main thread is handing the scheduler a job, to
// meet it; it notes a frame count that changed under its claim.
struct Probe {
    t_pxobject z;
    t_buffer_ref *ref;
};
t_class *probe_class = nullptr;
std::atomic<bool> in_vector{false}, handing{false}, job_seen{false}, unsteady{false};

void probe_perform(t_object *, t_object *, double **, long, double **, long, long,
                   long, void *user)
{
    in_vector = true;
    t_buffer_obj *o = buffer_ref_getobject(static_cast<Probe *>(user)->ref);
    if (float *p = buffer_locksamples(o)) {
        const t_atom_long n = buffer_getframecount(o);
        for (t_atom_long k = 0; k < n; ++k) p[k] = 1;
        for (int k = 0; k < 100; ++k) std::this_thread::yield();
        if (handing.load())
            for (long k = 0; k < 20000 && !job_seen.load(); ++k) std::this_thread::yield();
        if (buffer_getframecount(o) != n) unsteady = true;
        for (t_atom_long k = 0; k < n; ++k) p[k] = 2;
        buffer_unlocksamples(o);
    }
    in_vector = false;
}
void probe_dsp64(Probe *x, t_object *chain, short *, double, long, long)
{
    dsp_add64(chain, &x->z.z_ob, probe_perform, 0, x);
}
void *probe_new(t_symbol *, short, t_atom *)
{
    Probe *x = static_cast<Probe *>(newobject(probe_class));
    z_dsp_setup(&x->z, 0);
    x->ref = buffer_ref_new(&x->z.z_ob, gensym("dw"));
    return x;
}
void probe_free(Probe *x)
{
    z_dsp_free(&x->z);
    object_free(x->ref);
}
t_object *probe_object()
{
    register_once(probe_class, "probe~", probe_new,
                  reinterpret_cast<t_freemethod>(&probe_free), sizeof(Probe), [] {
                      addmess(m(&probe_dsp64), "dsp64", A_CANT, 0);
                      z_add_signalmethod();
                  });
    return hostsim::new_object("probe~", {});
}

// Where and when a scheduler job ran.
struct JobSeen {
    long count = 0, during_vector = 0, elsewhere = 0, not_audio = 0;
    std::thread::id expected;
    void note()
    {
        job_seen = true;
        ++count;
        if (in_vector.load()) ++during_vector;
        if (std::this_thread::get_id() != expected) ++elsewhere;
        if (!hostsim::on_audio_thread() || systhread_ismainthread()) ++not_audio;
    }
};
void job_tick(void *owner) { static_cast<JobSeen *>(owner)->note(); }

// With the scheduler on the audio thread and the chain driven from outside,
// clocks and scheduled calls run on the driving thread between two of its
// vectors, never during one (whether the driver runs vectors or only gives
// the scheduler its turn, as in periods it runs none); the main thread's
// buffer changes meanwhile wait for the claim of the vector in flight.
using DriverConcurrency = HostTest;

TEST_F(DriverConcurrency, AnOutsideDriverRunsTheSchedulerBetweenItsVectors)
{
    for (bool turns_only : {false, true}) {
        SCOPED_TRACE(turns_only ? "turns only" : "vectors");
        hostsim::reset();
        hostsim::set_scheduler(hostsim::SchedulerMode::audio);
        hostsim::buffer_create("dw", 64, 1);
        ASSERT_NE(probe_object(), nullptr);
        hostsim::dsp_start();
        unsteady = false;
        std::atomic<bool> stop{false};
        std::atomic<long> vectors{0};
        hostsim::audio_driver(true);
        std::thread driver([&] {
            while (!stop.load()) {
                if (turns_only) {
                    hostsim::audio_turn();
                } else if (hostsim::audio_drive(nullptr, nullptr)) {
                    ++vectors;
                }
                std::this_thread::yield();
            }
        });
        JobSeen seen;
        seen.expected = driver.get_id();
        t_clock *c = clock_new(&seen, job_tick);
        for (int k = 0; k < 50; ++k) {
            job_seen = false;
            handing = true;
            clock_delay(c, 0);
            EXPECT_EQ(hostsim::run_clocks(), 1);
            job_seen = false;
            hostsim::scheduled([&] { seen.note(); });
            handing = false;
            // a real wait: the vector in flight keeps the old frames
            hostsim::buffer_resize("dw", k % 2 ? 64 : 48, 1);
        }
        hostsim::audio_driver(false);
        stop = true;
        driver.join();
        EXPECT_EQ(seen.count, 100);
        EXPECT_EQ(seen.during_vector, 0);
        EXPECT_EQ(seen.elsewhere, 0);
        EXPECT_EQ(seen.not_audio, 0);
        EXPECT_FALSE(unsteady.load());
        if (!turns_only) {
            EXPECT_GT(vectors.load(), 50);
        }
        EXPECT_TRUE(systhread_ismainthread());
        EXPECT_FALSE(hostsim::on_audio_thread());
        freeobject(reinterpret_cast<t_object *>(c));
    }
}

// A driver that stops calling gives a job it has not taken back: it runs
// on the main thread, marked as the audio thread meanwhile.
TEST_F(DriverConcurrency, AJobHandedToADriverThatDetachesRunsOnTheMainThread)
{
    hostsim::set_scheduler(hostsim::SchedulerMode::audio);
    hostsim::buffer_create("dw", 16, 1);
    ASSERT_NE(probe_object(), nullptr);
    hostsim::dsp_start();
    hostsim::audio_driver(true);   // attached, but it never calls
    std::thread leaving([] {
        for (int k = 0; k < 1000; ++k) std::this_thread::yield();
        hostsim::audio_driver(false);
    });
    Seen call;
    hostsim::scheduled([&] { call.note(); });
    leaving.join();
    EXPECT_EQ(call.count, 1);
    EXPECT_EQ(call.thread, std::this_thread::get_id());
    EXPECT_TRUE(call.audio);
    EXPECT_TRUE(systhread_ismainthread());
}

// ---- defer and defer_low ---------------------------------------------------

std::vector<std::string> calls;

void record_call(void *ob, t_symbol *s, short argc, t_atom *argv)
{
    std::string text = static_cast<const char *>(ob);
    text += std::string(" ") + (s ? s->s_name : "-");
    for (short k = 0; k < argc; ++k)
        text += " " + std::to_string(argv[k].a_w.w_long);
    text += systhread_ismainthread() ? " (main)" : " (not main)";
    calls.push_back(text);
}

TEST_F(Scheduler, DeferRunsAtOnceOnTheMainThreadAndDeferLowAlwaysQueues)
{
    calls.clear();
    t_atom av[2] = {i(1), i(2)};
    defer(const_cast<char *>("a"), m(&record_call), gensym("now"), 2, av);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "a now 1 2 (main)");
    defer_low(const_cast<char *>("b"), m(&record_call), gensym("later"), 2, av);
    av[0] = i(9);   // the host copied the atoms
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(hostsim::deferred_waiting());
    EXPECT_EQ(hostsim::run_deferred(), 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], "b later 1 2 (main)");
    EXPECT_FALSE(hostsim::deferred_waiting());
}

TEST_F(Scheduler, FromTheSchedulerDeferGoesFirstAndDeferLowLastAndBothRunOnMain)
{
    using S = hostsim::SchedulerMode;
    for (S mode : {S::thread, S::audio}) {
        SCOPED_TRACE(mode == S::thread ? "thread" : "audio");
        hostsim::reset();
        hostsim::set_scheduler(mode);
        calls.clear();
        t_atom one = i(1);
        // queued already before the scheduler runs
        defer_low(const_cast<char *>("first"), m(&record_call), nullptr, 1, &one);
        hostsim::scheduled([] {
            t_atom two = i(2), three = i(3);
            defer_low(const_cast<char *>("low"), m(&record_call), nullptr, 1, &two);
            defer(const_cast<char *>("high"), m(&record_call), nullptr, 1, &three);
            EXPECT_TRUE(calls.empty());   // nothing runs off the main thread
        });
        // scheduled ran the queue once the scheduler was done
        const std::vector<std::string> want = {"high - 3 (main)", "first - 1 (main)",
                                               "low - 2 (main)"};
        EXPECT_EQ(calls, want);
    }
}

// A tick that defers a call which arms another clock: run_clocks runs the
// call on the main thread and then the tick it armed.
t_clock *armed_by_call = nullptr;
void arm_call(void *, t_symbol *, short, t_atom *)
{
    calls.push_back(systhread_ismainthread() ? "call (main)" : "call (not main)");
    clock_delay(armed_by_call, 0);
}
void deferring_tick(void *)
{
    calls.push_back("tick");
    defer_low(nullptr, m(&arm_call), nullptr, 0, nullptr);
}
void late_tick(void *) { calls.push_back("late tick"); }

TEST_F(Scheduler, RunClocksRunsWhatTicksDeferAndTheClocksThatArms)
{
    for (auto mode : {hostsim::SchedulerMode::main, hostsim::SchedulerMode::thread,
                      hostsim::SchedulerMode::audio}) {
        hostsim::reset();
        hostsim::set_scheduler(mode);
        calls.clear();
        t_clock *c = clock_new(nullptr, deferring_tick);
        armed_by_call = clock_new(nullptr, late_tick);
        clock_delay(c, 0);
        EXPECT_EQ(hostsim::run_clocks(), 2);
        const std::vector<std::string> want = {"tick", "call (main)", "late tick"};
        EXPECT_EQ(calls, want);
        freeobject(reinterpret_cast<t_object *>(c));
        freeobject(reinterpret_cast<t_object *>(armed_by_call));
    }
}

void object_call(void *, t_symbol *, short, t_atom *) { calls.push_back("object"); }

TEST_F(Scheduler, CallsDeferredForAnObjectFreedMeanwhileAreDropped)
{
    calls.clear();
    t_object *x = quiet_object();
    t_object *y = quiet_object();
    ASSERT_NE(x, nullptr);
    defer_low(x, m(&object_call), nullptr, 0, nullptr);
    defer_low(y, m(&object_call), nullptr, 0, nullptr);
    defer_low(x, m(&object_call), nullptr, 0, nullptr);
    hostsim::free_object(x);
    EXPECT_EQ(hostsim::run_deferred(), 1);   // y's only
    EXPECT_EQ(calls, std::vector<std::string>{"object"});
    hostsim::free_object(y);
}

}  // namespace
