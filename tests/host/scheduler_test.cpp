// Where the scheduler runs (main thread, timer thread, audio thread between
// vectors) and the main thread's queue of deferred calls.
#include "hosttest.h"

#include <atomic>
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

struct Where {
    const char *name;
    hostsim::SchedulerMode mode;
    hostsim::AudioThreadMode audio_thread;
    bool free_run;          // the chain runs on its own (audio_start)
    bool same_thread;       // the caller's thread runs the scheduler
    bool timer, audio;      // what that thread says it is
};

TEST_F(Scheduler, ClocksAndScheduledCallsRunWhereTheSchedulerRuns)
{
    using S = hostsim::SchedulerMode;
    using A = hostsim::AudioThreadMode;
    const Where table[] = {
        {"main", S::main, A::caller, false, true, false, false},
        {"timer thread", S::thread, A::caller, false, false, true, false},
        {"audio, caller's thread", S::audio, A::caller, false, true, false, true},
        {"audio, host's audio thread", S::audio, A::own, false, false, false, true},
        {"audio, running on its own", S::audio, A::caller, true, false, false, true},
    };
    for (const Where &w : table) {
        SCOPED_TRACE(w.name);
        hostsim::reset();
        hostsim::set_scheduler(w.mode);
        hostsim::set_audio_thread(w.audio_thread);
        ASSERT_NE(quiet_object(), nullptr);
        hostsim::dsp_start();
        if (w.free_run) {
            ASSERT_TRUE(hostsim::audio_start());
        }
        Seen tick, call;
        t_clock *c = clock_new(&tick, seen_tick);
        clock_delay(c, 0);
        EXPECT_EQ(hostsim::run_clocks(), 1);
        hostsim::scheduled([&] { call.note(); });
        if (w.free_run) hostsim::audio_stop();
        for (const Seen *s : {&tick, &call}) {
            EXPECT_EQ(s->count, 1);
            EXPECT_EQ(s->thread == std::this_thread::get_id(), w.same_thread);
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
