// The message thread and the audio thread meeting in one object: messages
// that reallocate and rewrite what the signal routine reads hand it over
// through the object's hand-off, so the routine never waits, never sees a
// torn update, never reads a freed table, and the thread sanitizer finds no
// race.
#include "obqueue.h"
#include "rt_lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class ObjectConcurrency : public rt::RtTest {};

TEST_F(ObjectConcurrency, MessagesHammeringAnObjectNeverTearWhatItsSignalRoutineReads)
{
    t_object *x = hostsim::new_object("rt_hammer~", {});
    ASSERT_NE(x, nullptr);
    rt::hammer *h = rt::obj<rt::hammer>(x);
    hostsim::dsp_start();

    const int kMessages = 20000;
    std::atomic<bool> done(false);
    obrix_hdr *rec = reinterpret_cast<obrix_hdr *>(x);
    // The message thread: what the host does for a message at the inlet.
    std::thread messages([&] {
        t_symbol *fill = gensym("fill");
        t_symbol *gain = gensym("gain");
        for (int k = 0; k < kMessages; ++k) {
            t_atom a[2];
            a[0] = tbtest::i(1 + k % 300);   // a new table size each time
            a[1] = tbtest::f(k);
            obrix_base_single::cb_anything(rec, fill, 2, a);
            if (k % 16 == 0) {
                t_atom g = tbtest::f(1 + k % 3);
                obrix_base_single::cb_anything(rec, gain, 1, &g);
            }
        }
        done = true;
    });
    // The audio thread runs vectors meanwhile.
    long vectors = 0;
    while (!done.load() || vectors < 100) {
        hostsim::run_vector();
        ++vectors;
    }
    messages.join();

    EXPECT_EQ(h->fills, kMessages);
    EXPECT_EQ(h->vectors, vectors);
    EXPECT_EQ(h->torn, 0);
    // the last table reached the outlet whole
    hostsim::run_vector();
    const double *out = hostsim::signal_output(x, 0);
    ASSERT_NE(out, nullptr);
    const double want = (kMessages - 1) * h->gain;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], want) << i;
}

TEST_F(ObjectConcurrency, OutputQueuedFromAnotherThreadArrivesWhole)
{
    // Producers on other threads queue while the main thread empties the
    // queue with the clock: every message arrives once, in each producer's
    // order.
    t_object *x = hostsim::new_object("rt_probe~", {});
    ASSERT_NE(x, nullptr);
    const obrix_base_single *o = rt::obj(x);
    const int kPerThread = 5000;
    std::atomic<int> running(2);
    auto produce = [&](int id) {
        for (int k = 0; k < kPerThread; ++k) {
            atom a[10];
            obrix_single::SetInt(a[0], id);
            for (int j = 1; j < 10; ++j) obrix_single::SetInt(a[j], k);
            o->ToQueueAnything(2, gensym("m"), k % 2 ? 10 : 2, a);
        }
        --running;
    };
    std::thread p1(produce, 1), p2(produce, 2);
    while (running.load() > 0) hostsim::run_clocks();
    p1.join();
    p2.join();
    hostsim::run_clocks();
    EXPECT_TRUE(QVars::queue->Empty());

    int next[3] = {0, 0, 0};
    long bad = 0;
    for (const auto &m : hostsim::outlets()) {
        const int id = (int)m.atoms[0].a_w.w_long;
        const int k = (int)m.atoms[1].a_w.w_long;
        if (m.atoms.size() != (k % 2 ? 10u : 2u) || k != next[id]) ++bad;
        for (size_t j = 1; j < m.atoms.size(); ++j)
            if (m.atoms[j].a_w.w_long != k) ++bad;
        next[id] = k + 1;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(next[1], kPerThread);
    EXPECT_EQ(next[2], kPerThread);
}

}  // namespace
