// Objects whose output crosses threads.  An object sends from its outlets
// only after its message handler has left the object's critical region,
// so:
//  - two message threads, each sending to one of two objects whose
//    attribute outlets feed each other, never deadlock (each would hold one
//    object while its output enters the other);
//  - an outlet that feeds a slow receiver, or a handler that posts to a
//    slow console, never holds up the object's signal routine.
#include "rel_support.h"

#include "obrix.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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

// A receiver the test holds: each call waits at the gate until the test
// lets it go.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    long entered = 0;

    void pass()
    {
        std::unique_lock<std::mutex> lk(m);
        ++entered;
        cv.notify_all();
        cv.wait(lk, [&] { return open; });
    }
    // Until `n` calls have come; false when they have not after a bound far
    // beyond what they take (reached only when stuck).
    bool entered_at_least(long n)
    {
        std::unique_lock<std::mutex> lk(m);
        return cv.wait_for(lk, std::chrono::seconds(120), [&] { return entered >= n; });
    }
    void let_go()
    {
        {
            std::lock_guard<std::mutex> lk(m);
            open = true;
        }
        cv.notify_all();
    }
};

// While a receiver of the object's answers and the console are both held
// (each blocked inside a call the object's output made, on the threads
// that sent the messages), the signal routine runs vector after vector: it
// waits for neither, spinning or blocking, however long they take.  Then
// every answer and line arrives once they are let go.
TEST_F(OutletConcurrency, SlowReceiversAndASlowConsoleNeverHoldUpTheSignalRoutine)
{
    rel::make_buffer("sr", 64, 1);
    t_object *x = hostsim::new_object("tblooper~", tbtest::atoms("1 sr"));
    ASSERT_NE(x, nullptr);
    message(x, "loop", {tbtest::i(1)});
    message(x, "start");
    hostsim::dsp_start();   // the signal set-up; the vectors run below
    const int attr = hostsim::outlet_count(x) - 1;

    Gate receiver, console;
    std::atomic<long> answers(0), lines(0);
    hostsim::set_outlet_sink([&](const hostsim::OutletMessage &m) {
        if (m.source != x || m.outlet != attr) return;
        receiver.pass();
        ++answers;
    });
    hostsim::set_console_sink([&](const hostsim::ConsoleLine &) {
        console.pass();
        ++lines;
    });

    // the perform routine on a thread of its own, vector after vector
    std::atomic<bool> stop(false);
    std::atomic<long> vectors(0);
    std::mutex vm;
    std::condition_variable vcv;
    std::thread audio([&] {
        obrix_hdr *h = hdr(x);
        obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(h->instance);
        const int nin = hostsim::signal_inlet_count(x), nout = 3;
        std::vector<std::vector<double>> in(size_t(nin), std::vector<double>(64, 1));
        std::vector<std::vector<double>> out(size_t(nout), std::vector<double>(64));
        std::vector<double *> ins, outs;
        for (auto &v : in) ins.push_back(v.data());
        for (auto &v : out) outs.push_back(v.data());
        while (!stop.load()) {
            obrix_dsp_single::dspmeth64(h, nullptr, ins.data(), nin, outs.data(), nout,
                                        64, 0, d);
            {
                std::lock_guard<std::mutex> lk(vm);
                ++vectors;
            }
            vcv.notify_all();
            std::this_thread::yield();
        }
    });
    std::thread asking([&] {
        for (int k = 0; k < 20; ++k) message(x, k % 2 ? "getloop" : "getunits");
    });
    std::thread printing([&] {
        for (int k = 0; k < 20; ++k) message(x, "print");   // posts the settings
    });

    // both held now; the main thread, which would deliver what the routine
    // queues, stays away meanwhile (its delivery would meet the held sink)
    const bool held = receiver.entered_at_least(1) && console.entered_at_least(1);
    EXPECT_TRUE(held) << "the answer or the line never reached its receiver";
    bool ran = false;
    if (held) {
        std::unique_lock<std::mutex> lk(vm);
        const long v0 = vectors.load();
        ran = vcv.wait_for(lk, std::chrono::seconds(120),
                           [&] { return vectors.load() >= v0 + 200; });
    }
    EXPECT_TRUE(ran) << "the signal routine stopped at vector " << vectors.load()
                     << " while a receiver was held";
    EXPECT_EQ(answers.load(), 0);   // still held throughout
    EXPECT_EQ(lines.load(), 0);

    receiver.let_go();
    console.let_go();
    asking.join();
    printing.join();
    stop = true;
    audio.join();
    hostsim::run_clocks();
    hostsim::set_outlet_sink(nullptr);
    hostsim::set_console_sink(nullptr);
    EXPECT_EQ(answers.load(), 20);
    EXPECT_GE(lines.load(), 20);
}

}  // namespace
