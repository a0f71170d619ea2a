// Objects whose output crosses threads.  An object sends from its outlets
// only after its message handler has left the object's critical region,
// so:
//  - two message threads, each sending to one of two objects whose
//    attribute outlets feed each other, never deadlock (each would hold one
//    object while its output enters the other);
//  - an outlet that feeds a slow receiver, or a handler that posts to a
//    slow console, never holds up the object's signal routine.
#include "rel_support.h"
#include "rt_measure.h"

#include "obrix.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

obrix_hdr *hdr(t_object *x)
{
    return reinterpret_cast<obrix_hdr *>(x);
}

// One message as the host delivers it at inlet 0, from any thread.
void message(t_object *x, const char *sel, std::vector<t_atom> args = {})
{
    obrix_base_single::cb_anything(hdr(x), gensym(sel), short(args.size()),
                                   args.empty() ? nullptr : args.data());
}

class OutletConcurrency : public tbtest::HostTest {};

TEST_F(OutletConcurrency, TwoObjectsFeedingEachOtherFromTwoThreadsNeverDeadlock)
{
    rel::make_buffer("fe", 64, 1);
    t_object *a = hostsim::new_object("tblooper~", tbtest::atoms("1 fe"));
    t_object *b = hostsim::new_object("tblooper~", tbtest::atoms("1 fe"));
    ASSERT_TRUE(a && b);
    const int attr_a = hostsim::outlet_count(a) - 1;
    const int attr_b = hostsim::outlet_count(b) - 1;
    // each attribute outlet feeds the other object, as a patch cord does
    std::atomic<long> crossed(0);
    hostsim::set_outlet_sink([&](const hostsim::OutletMessage &m) {
        t_object *to = m.source == a && m.outlet == attr_a   ? b
                       : m.source == b && m.outlet == attr_b ? a
                                                             : nullptr;
        if (!to) return;
        std::vector<t_atom> args = m.atoms;
        obrix_base_single::cb_anything(hdr(to), gensym(m.selector.c_str()),
                                       short(args.size()),
                                       args.empty() ? nullptr : args.data());
        ++crossed;
    });

    const long kPerThread = 500000;   // a million messages in all
    std::atomic<long> sent_a(0), sent_b(0);
    // "getunits" to a answers "units 0" into b, "getloop" to b answers
    // "loop 0" into a
    std::thread t1([&] {
        for (long k = 0; k < kPerThread; ++k, ++sent_a) message(a, "getunits");
    });
    std::thread t2([&] {
        for (long k = 0; k < kPerThread; ++k, ++sent_b) message(b, "getloop");
    });
    // far beyond what a million messages take; reached only when stuck
    const auto until = Clock::now() + std::chrono::seconds(240);
    while (sent_a.load() + sent_b.load() < 2 * kPerThread) {
        if (Clock::now() > until) {
            std::fprintf(stderr,
                         "deadlock: the threads stopped after %ld and %ld "
                         "messages\n",
                         sent_a.load(), sent_b.load());
            std::fflush(stderr);
            std::_Exit(1);   // the threads cannot be joined
        }
        hostsim::clear_outlets();   // the host's record would grow
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    t1.join();
    t2.join();
    hostsim::set_outlet_sink(nullptr);
    EXPECT_EQ(crossed.load(), 2 * kPerThread);
    EXPECT_TRUE(tbtest::console_texts().empty());
}

// The perform routine of x, run on its own thread about every 0.2 ms until
// stop, each call measured by what it made its thread wait (rt_measure.h),
// not by the clock on the wall, which a busy machine stretches: how many
// calls spun longer than `late` or gave the processor up, and the longest
// (microseconds of the thread's processor time).
struct Timing {
    long vectors = 0, late = 0;
    double longest_us = 0;
};

Timing time_perform(t_object *x, int nin, int nout, const std::atomic<bool> &stop,
                    std::chrono::microseconds late)
{
    obrix_hdr *h = hdr(x);
    obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(h->instance);
    std::vector<std::vector<double>> in(size_t(nin), std::vector<double>(64, 1));
    std::vector<std::vector<double>> out(size_t(nout),
                                         std::vector<double>(64));
    std::vector<double *> ins, outs;
    for (auto &v : in) ins.push_back(v.data());
    for (auto &v : out) outs.push_back(v.data());
    Timing t;
    const double late_us = std::chrono::duration<double, std::micro>(late).count();
    while (!stop.load()) {
        const rtm::Mark a = rtm::Mark::now();
        obrix_dsp_single::dspmeth64(h, nullptr, ins.data(), nin, outs.data(),
                                    nout, 64, 0, d);
        const rtm::Mark b = rtm::Mark::now();
        const double took = b.cpu_us - a.cpu_us;
        t.longest_us = std::max(t.longest_us, took);
        if (took > late_us || b.waits != a.waits) ++t.late;
        ++t.vectors;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return t;
}

TEST_F(OutletConcurrency, SlowReceiversAndASlowConsoleNeverHoldUpTheSignalRoutine)
{
    rel::make_buffer("sr", 64, 1);
    t_object *x = hostsim::new_object("tblooper~", tbtest::atoms("1 sr"));
    ASSERT_NE(x, nullptr);
    message(x, "loop", {tbtest::i(1)});
    message(x, "start");
    hostsim::dsp_start();   // the signal set-up; the vectors run below
    const int attr = hostsim::outlet_count(x) - 1;

    // each answer and each console line takes the receiver 20 ms
    const auto slow = std::chrono::milliseconds(20);
    std::atomic<long> answers(0), lines(0);
    hostsim::set_outlet_sink([&](const hostsim::OutletMessage &m) {
        if (m.source != x || m.outlet != attr) return;
        std::this_thread::sleep_for(slow);
        ++answers;
    });
    hostsim::set_console_sink([&](const hostsim::ConsoleLine &) {
        std::this_thread::sleep_for(slow);
        ++lines;
    });

    std::atomic<bool> stop(false);
    Timing t;
    std::thread audio([&] {
        t = time_perform(x, hostsim::signal_inlet_count(x), 3, stop, slow / 2);
    });
    std::thread messages([&] {
        for (int k = 0; k < 20; ++k) {
            message(x, k % 2 ? "getloop" : "getunits");
            message(x, "print");   // posts the settings
        }
        stop = true;
    });
    // the main thread delivers what the signal routine queues
    while (!stop.load()) {
        hostsim::run_clocks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    messages.join();
    audio.join();
    hostsim::run_clocks();
    hostsim::set_outlet_sink(nullptr);
    hostsim::set_console_sink(nullptr);

    EXPECT_EQ(answers.load(), 20);
    EXPECT_GE(lines.load(), 20);
    EXPECT_GT(t.vectors, 20);
    // The routine never waited for a delivery: were it to wait for them,
    // spinning or blocking, 40 vectors or more would.  Preemption on a busy
    // machine costs the thread neither processor time nor a switch of its
    // own, so no vector may; where only the wall clock measures (a busy
    // machine stretches it), a few may.
    EXPECT_LE(t.late, rtm::kMeasuresWaits ? 0 : 3)
        << "longest " << t.longest_us << " us over " << t.vectors
        << " vectors";
    RecordProperty("longest_perform_us", int(t.longest_us));
}

}  // namespace
