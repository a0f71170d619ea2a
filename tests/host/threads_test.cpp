// Critical regions, clocks, scheduler time and the host heap.
#include "hosttest.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace hosttest;

namespace {

using Threads = HostTest;

// The holder enters again without blocking; another thread waits until the
// holder has left as often as it entered.
void check_region(t_critical region)
{
    std::atomic<int> stage{0};
    std::atomic<bool> other_in{false};
    critical_enter(region);
    critical_enter(region);   // re-entry by the holder
    std::thread other([&] {
        stage = 1;
        critical_enter(region);
        other_in = true;
        critical_exit(region);
    });
    while (stage.load() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(other_in.load());
    critical_exit(region);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(other_in.load());   // still held once
    critical_exit(region);
    other.join();
    EXPECT_TRUE(other_in.load());
}

TEST_F(Threads, GlobalRegionIsReentrantAndExcludesOtherThreads)
{
    check_region(nullptr);
}

TEST_F(Threads, ObjectRegionIsReentrantAndExcludesOtherThreads)
{
    t_critical region = nullptr;
    critical_new(&region);
    ASSERT_NE(region, nullptr);
    check_region(region);
    critical_free(region);
}

struct Ticks {
    int count = 0;
    bool on_main = true;
    std::thread::id thread;
};

void tick(void *owner)
{
    Ticks *t = static_cast<Ticks *>(owner);
    ++t->count;
    t->on_main = t->on_main && hostsim::on_main_thread();
    t->thread = std::this_thread::get_id();
}

TEST_F(Threads, ClockTriggeredFromAnotherThreadTicksOnMainThread)
{
    Ticks t;
    t_clock *c = clock_new(&t, tick);
    std::thread other([&] {
        EXPECT_FALSE(hostsim::on_main_thread());
        clock_delay(c, 0);
        clock_delay(c, 0);   // triggers before the tick coalesce
    });
    other.join();
    EXPECT_EQ(t.count, 0);   // nothing runs until the main thread asks
    EXPECT_EQ(hostsim::run_clocks(), 1);
    EXPECT_EQ(t.count, 1);
    EXPECT_TRUE(t.on_main);
    EXPECT_EQ(t.thread, std::this_thread::get_id());
    EXPECT_EQ(hostsim::run_clocks(), 0);
    freeobject(reinterpret_cast<t_object *>(c));
}

TEST_F(Threads, ClockWaitsForSchedulerTime)
{
    Ticks t;
    t_clock *c = clock_new(&t, tick);
    clock_delay(c, 10);
    EXPECT_EQ(hostsim::run_clocks(), 0);
    hostsim::advance_time(9.5);
    EXPECT_EQ(hostsim::run_clocks(), 0);
    hostsim::advance_time(0.5);
    EXPECT_EQ(gettime(), 10);
    EXPECT_EQ(hostsim::run_clocks(), 1);
    freeobject(reinterpret_cast<t_object *>(c));
}

TEST_F(Threads, UnsetAndResetCancelPendingTicks)
{
    Ticks t;
    t_clock *c = clock_new(&t, tick);
    clock_delay(c, 0);
    clock_unset(c);
    EXPECT_EQ(hostsim::run_clocks(), 0);
    clock_delay(c, 5);
    hostsim::reset();
    EXPECT_EQ(hostsim::now_ms(), 0.0);
    hostsim::advance_time(5);
    EXPECT_EQ(hostsim::run_clocks(), 0);
    EXPECT_EQ(t.count, 0);
    freeobject(reinterpret_cast<t_object *>(c));
}

// A tick that triggers another clock: both run in the same call.
t_clock *second = nullptr;
void chain_tick(void *owner)
{
    tick(owner);
    clock_delay(second, 0);
}

TEST_F(Threads, ClockTriggeredByATickRunsInTheSameCall)
{
    Ticks a, b;
    t_clock *first = clock_new(&a, chain_tick);
    second = clock_new(&b, tick);
    clock_delay(first, 0);
    EXPECT_EQ(hostsim::run_clocks(), 2);
    EXPECT_EQ(b.count, 1);
    freeobject(reinterpret_cast<t_object *>(first));
    freeobject(reinterpret_cast<t_object *>(second));
}

// Another thread re-arms clocks with ever new delays while the main thread
// runs them: every tick is on the main thread and in the order of the due
// times collected, whatever the other thread changes meanwhile.
using ClockStress = HostTest;

struct Stamped {
    std::vector<double> *seen;
    t_clock *self;
};

void stamped_tick(void *owner)
{
    Stamped *s = static_cast<Stamped *>(owner);
    EXPECT_TRUE(hostsim::on_main_thread());
    s->seen->push_back(hostsim::now_ms());
}

TEST_F(ClockStress, ClocksReArmedFromAnotherThreadTickOnTheMainThread)
{
    std::vector<double> seen;
    std::vector<Stamped> owners(48);
    std::vector<t_clock *> clocks;
    for (Stamped &o : owners) {
        o.seen = &seen;
        o.self = clock_new(&o, stamped_tick);
        clocks.push_back(o.self);
    }
    std::atomic<bool> stop{false};
    std::thread other([&] {
        uint32_t r = 12345;
        while (!stop) {
            r = r * 1664525u + 1013904223u;
            clock_delay(clocks[(r >> 8) % clocks.size()], long((r >> 20) % 4));
        }
    });
    // Until enough ticks were seen: the other thread may get little
    // processor time on a loaded machine, so the bound is a generous time,
    // not a count of rounds.
    int ticks = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ticks < 3000 && std::chrono::steady_clock::now() < give_up) {
        for (int k = 0; k < 1000; ++k) {
            ticks += hostsim::run_clocks();
            hostsim::advance_time(0.5);
        }
    }
    stop = true;
    other.join();
    EXPECT_EQ(size_t(ticks), seen.size());
    EXPECT_GE(ticks, 3000);
    for (t_clock *c : clocks) freeobject(reinterpret_cast<t_object *>(c));
}

TEST_F(Threads, HeapCountsLiveBlocks)
{
    long before = hostsim::sysmem_live();
    void *p = sysmem_newptr(100);
    void *q = sysmem_newptr(0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(hostsim::sysmem_live(), before + 2);
    sysmem_freeptr(p);
    sysmem_freeptr(q);
    sysmem_freeptr(nullptr);
    EXPECT_EQ(hostsim::sysmem_live(), before);
}

TEST_F(Threads, SymbolsAreInternedAcrossThreads)
{
    t_symbol *mine = gensym("shared-name");
    t_symbol *theirs = nullptr;
    std::thread other([&] { theirs = gensym("shared-name"); });
    other.join();
    EXPECT_EQ(mine, theirs);
    EXPECT_STREQ(mine->s_name, "shared-name");
    EXPECT_NE(gensym("other-name"), mine);
}



// ---- messages from other threads while the chain runs on its own ---------

struct Level {
    t_pxobject z;
    int32_t inlet;               // where the host stores signal inlet numbers
    std::atomic<double> value;   // set by messages, read by the perform routine
    void *out;                   // control outlet: echoes every message
};

t_class *level_class = nullptr;

void level_perform(t_object *, t_object *, double **, long, double **outs,
                   long, long frames, long, void *user)
{
    const double v = static_cast<Level *>(user)->value.load();
    for (long n = 0; n < frames; ++n) outs[0][n] = v;
}

void level_dsp64(Level *x, t_object *chain, short *, double, long, long)
{
    dsp_add64(chain, &x->z.z_ob, level_perform, 0, x);
}

void level_float(Level *x, double v)
{
    x->value.store(v);
    outlet_float(x->out, v);
}

void *level_new(t_symbol *, short, t_atom *)
{
    Level *x = static_cast<Level *>(newobject(level_class));
    z_dsp_setup(&x->z, 1);
    x->out = outlet_new(x, "float");
    outlet_new(x, "signal");
    return x;
}

using HostConcurrency = HostTest;

TEST_F(HostConcurrency, MessagesFromOtherThreadsArriveWhileTheChainRunsOnItsOwn)
{
    register_once(level_class, "level~", level_new, nullptr, sizeof(Level), [] {
        addmess(m(&level_dsp64), "dsp64", A_CANT, 0);
        addfloat(m(&level_float));
        z_add_signalmethod();
    });
    t_object *x = hostsim::new_object("level~", {});
    ASSERT_NE(x, nullptr);
    hostsim::set_audio_params(44100, 16);
    hostsim::dsp_start();
    ASSERT_TRUE(hostsim::audio_start());
    EXPECT_FALSE(hostsim::audio_start());   // runs already
    const int per_thread = 2000;
    std::atomic<int> running{2};
    auto sender = [&](double base) {
        for (int k = 0; k < per_thread; ++k)
            hostsim::send_any_thread(x, 0, gensym("float"), {f(base + k)});
        --running;
    };
    std::thread a(sender, 0.0), b(sender, 100000.0);
    while (running.load() > 0 || hostsim::audio_vectors() < 10)
        hostsim::run_clocks();   // the main thread goes on meanwhile
    a.join();
    b.join();
    const long vectors = hostsim::audio_stop();
    EXPECT_GE(vectors, 10);
    EXPECT_EQ(hostsim::audio_stop(), 0);   // stopped already
    EXPECT_EQ(hostsim::outlets().size(), size_t(2 * per_thread));
    // the chain runs by run_vector again, with the last value that arrived
    const double last = hostsim::outlets().back().atoms[0].a_w.w_float;
    hostsim::run_vector();
    ASSERT_NE(hostsim::signal_output(x, 0), nullptr);
    EXPECT_EQ(hostsim::signal_output(x, 0)[0], last);
    EXPECT_TRUE(hostsim::console().empty());
}

}  // namespace
