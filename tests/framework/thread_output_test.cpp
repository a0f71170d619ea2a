// Output and threads: what an object sends from a signal routine is queued
// and sent later on the main thread, whichever audio thread runs it; what a
// message handler sends on the main thread leaves before the host call
// returns, also while other objects' signal routines run on other threads.
#include "obqueue.h"
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class ThreadOutputConcurrency : public rt::RtTest {};

// Runs the perform routine of x's object n times on the calling thread,
// never more than 1000 vectors ahead of what has been delivered (so the
// queue's spares always suffice, however late the main thread runs).
void perform(t_object *x, long n, const std::atomic<long> &delivered)
{
    obrix_hdr *h = reinterpret_cast<obrix_hdr *>(x);
    obrix_dsp_single *d = rt::obj<obrix_dsp_single>(x);
    std::vector<double> in(64, 0.0), out(64, 0.0);
    double *ins[1] = {in.data()};
    double *outs[1] = {out.data()};
    for (long k = 0; k < n; ++k) {
        while (k - delivered.load() > 1000) std::this_thread::yield();
        obrix_dsp_single::dspmeth64(h, nullptr, ins, 1, outs, 1, 64, 0, d);
    }
}

TEST_F(ThreadOutputConcurrency, AudioThreadOutputIsQueuedAndMessageOutputLeavesAtOnce)
{
    t_object *a = hostsim::new_object("rt_ticker~", {});
    t_object *b = hostsim::new_object("rt_ticker~", {});
    t_object *c = hostsim::new_object("rt_ticker~", {});   // in no chain
    ASSERT_TRUE(a && b && c);
    hostsim::dsp_start();   // the signal set-up; the vectors run below

    // what each object sent, and on which thread
    std::mutex m;
    std::map<t_object *, long> delivered, off_main;
    std::atomic<long> ticks_a(0), ticks_b(0);   // vectors' output delivered
    const std::thread::id main_id = std::this_thread::get_id();
    hostsim::set_outlet_sink([&](const hostsim::OutletMessage &msg) {
        std::lock_guard<std::mutex> g(m);
        ++delivered[msg.source];
        // the vectors count up from 1, the messages below send negatives
        const bool tick = !msg.atoms.empty() && msg.atoms[0].a_w.w_float > 0;
        if (msg.source == a && tick) ++ticks_a;
        if (msg.source == b && tick) ++ticks_b;
        if (std::this_thread::get_id() != main_id) ++off_main[msg.source];
    });
    auto count = [&](t_object *x) {
        std::lock_guard<std::mutex> g(m);
        return delivered[x];
    };

    const long kVectors = 3000, kMessages = 3000;
    std::atomic<int> running(2);
    std::thread audio1([&] { perform(a, kVectors, ticks_a); --running; });
    std::thread audio2([&] { perform(b, kVectors, ticks_b); --running; });
    obrix_hdr *hc = reinterpret_cast<obrix_hdr *>(c);
    obrix_hdr *ha = reinterpret_cast<obrix_hdr *>(a);
    t_symbol *now = gensym("now");
    long late = 0;
    for (long k = 0; k < kMessages; ++k) {
        t_atom v = tbtest::f(-1.0 - double(k));
        // to an object in no chain, and to one whose routine is running
        obrix_hdr *to = k % 2 ? hc : ha;
        t_object *x = k % 2 ? c : a;
        const long before = count(x);
        obrix_base_single::cb_anything(to, now, 1, &v);
        if (count(x) == before) ++late;
        if (k % 64 == 0) hostsim::run_clocks();
    }
    while (running.load() > 0) hostsim::run_clocks();
    audio1.join();
    audio2.join();
    hostsim::run_clocks();
    hostsim::set_outlet_sink(nullptr);

    // the main thread's output left during its call
    EXPECT_EQ(late, 0);
    EXPECT_EQ(rt::obj<rt::ticker>(a)->indsp_in_message, 0);
    EXPECT_EQ(rt::obj<rt::ticker>(c)->indsp_in_message, 0);
    // every vector of both audio threads knew it was one, and what it sent
    // went through the queue to the main thread, none lost
    EXPECT_EQ(rt::obj<rt::ticker>(a)->indsp_in_signal, kVectors);
    EXPECT_EQ(rt::obj<rt::ticker>(b)->indsp_in_signal, kVectors);
    EXPECT_EQ(off_main[a] + off_main[b] + off_main[c], 0);
    EXPECT_EQ(delivered[a], kVectors + kMessages / 2);
    EXPECT_EQ(delivered[b], kVectors);
    EXPECT_EQ(delivered[c], kMessages / 2);
    EXPECT_TRUE(QVars::queue->Empty());
}

}  // namespace
