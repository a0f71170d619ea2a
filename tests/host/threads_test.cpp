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

}  // namespace
