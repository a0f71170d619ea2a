// Objects created and destroyed while the signal chain plays and while their
// output is still queued: what they queued is delivered before they go,
// nothing reaches an object after it is gone, nothing they owned is left
// behind (host heap blocks here; every allocation under the leak
// sanitizer), and the queue's bundles and nodes are recycled rather than
// piling up.
#include "rel_support.h"

#include "obrix.h"
#include "obqueue.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

using rel::Kind;

// Outlet messages by source, checked against the objects alive.
struct Deliveries {
    std::set<t_object *> alive;
    bool creating = false;   // what an object sends while it is made
    long to_dead = 0;
    long delivered = 0;

    void watch()
    {
        hostsim::set_outlet_sink([this](const hostsim::OutletMessage &m) {
            if (!creating && !alive.count(m.source)) ++to_dead;
            ++delivered;
        });
    }
    t_object *make(const char *cls, const std::string &args)
    {
        creating = true;
        t_object *x = hostsim::new_object(cls, tbtest::atoms(args));
        creating = false;
        if (x) alive.insert(x);
        return x;
    }
    ~Deliveries() { hostsim::set_outlet_sink(nullptr); }
};

// A looping object that queues output in every vector: the looper bangs at
// each wrap of its 4-frame range; the recorder loops over 4 frames and its
// range is reported whenever a message changes it while signal processing
// runs.
const char *looping_setup(Kind k)
{
    return k == rel::looper    ? "units 0; loop 1; start"
           : k == rel::capture ? "units 0; loop 1; start"
                               : "units 0; start";
}

void sends(t_object *x, const std::string &msgs)
{
    tbtest::send_messages(x, msgs);
}

class Lifetime : public tbtest::HostTest,
                 public ::testing::WithParamInterface<Kind> {};

TEST_P(Lifetime, TenThousandObjectsDestroyedMidPlaybackWithOutputQueued)
{
    const Kind k = GetParam();
    rel::make_buffer("lb", 4, 2);
    // host heap blocks, the queue's spare bundles aside
    auto heap = [] { return hostsim::sysmem_live() - QVars::queue->Pooled(); };
    const long heap0 = heap();
    // earlier tests of this process may have filled the pool: what counts is
    // that this one does not make it grow
    const int pooled0 = QVars::queue->Pooled();
    // one object that plays throughout, beside the ones that come and go
    rel::Obj keep;
    ASSERT_TRUE(keep.create(rel::looper, 1, "lb"));
    sends(keep.x, "units 0; loop 1; start");

    Deliveries d;
    d.alive.insert(keep.x);
    d.watch();
    hostsim::dsp_start();

    const int kRounds = 10000;
    long queued_at_free = 0;
    size_t nodes_after_warmup = 0;
    for (int r = 0; r < kRounds; ++r) {
        rel::Obj o;
        o.kind = k;
        o.nch = 1 + r % 3;
        o.x = d.make(rel::classname(k), std::to_string(o.nch) + " lb");
        ASSERT_NE(o.x, nullptr);
        sends(o.x, looping_setup(k));
        hostsim::dsp_start();   // it joins the chain
        keep.feed_normal();
        o.feed_normal();
        hostsim::run_vector();
        // the recorder's range reports are queued by the signal routine
        // when the buffer changes under it
        if (k == rel::capture && r % 2) {
            rel::make_buffer("lb", 4, 2);
            hostsim::run_vector();
        }
        if (!QVars::queue->Empty()) ++queued_at_free;
        hostsim::free_object(o.x);   // output still queued
        d.alive.erase(o.x);
        // everything queued went out while it was destroyed
        ASSERT_TRUE(QVars::queue->Empty());
        if (r == 100) nodes_after_warmup = lockfree::fifo_nodes_made();
    }
    hostsim::run_clocks();
    EXPECT_EQ(d.to_dead, 0);
    if (k != rel::reader) {
        EXPECT_GT(queued_at_free, kRounds / 2);
    }
    // bundles and nodes are reused, not made anew for every object
    EXPECT_LE(lockfree::fifo_nodes_made(), nodes_after_warmup + 16);
    EXPECT_LE(QVars::queue->Pooled(), pooled0 + 64);
    hostsim::free_object(keep.x);
    // every host heap block the objects took is back
    EXPECT_EQ(heap(), heap0);
}

INSTANTIATE_TEST_SUITE_P(AllObjects, Lifetime,
                         ::testing::Values(rel::reader, rel::looper,
                                           rel::capture),
                         [](const ::testing::TestParamInfo<Kind> &i) {
                             return rel::kindname(i.param);
                         });

// The audio thread runs a looper that queues a bang in every vector while
// the main thread creates objects, makes them report their range (queued
// whenever it happens while the signal routine runs) and destroys them,
// 10,000 times: destruction delivers the queue while the audio thread
// keeps filling it.  Clean under the thread sanitizer, nothing delivered to
// a destroyed object.
TEST(LifetimeConcurrency, ObjectsDestroyedWhileTheAudioThreadQueuesOutput)
{
    tbtest::load_library();
    hostsim::reset();
    rel::make_buffer("cb", 4, 1);
    t_object *y = hostsim::new_object("tblooper~", tbtest::atoms("1 cb"));
    ASSERT_NE(y, nullptr);
    sends(y, "units 0; loop 1; start");
    hostsim::dsp_start();   // its signal set-up; the vectors are run below

    Deliveries d;
    d.alive.insert(y);
    d.watch();

    obrix_hdr *yh = reinterpret_cast<obrix_hdr *>(y);
    obrix_dsp_single *yo = dynamic_cast<obrix_dsp_single *>(yh->instance);
    ASSERT_NE(yo, nullptr);
    std::atomic<bool> stop(false);
    std::atomic<long> vectors(0);
    // The audio thread: the perform routine as the host calls it.
    std::thread audio([&] {
        std::vector<double> in(64, 1.0), o0(64), o1(64);
        double *ins[1] = {in.data()};
        double *outs[2] = {o0.data(), o1.data()};
        while (!stop.load(std::memory_order_relaxed)) {
            obrix_dsp_single::dspmeth64(yh, nullptr, ins, 1, outs, 2, 64, 0,
                                        yo);
            vectors.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });

    const int kRounds = 10000;
    long queued_at_free = 0;
    for (int r = 0; r < kRounds; ++r) {
        t_object *x = d.make(r % 2 ? "tblooper~" : "tbcapture~", "1 cb");
        ASSERT_NE(x, nullptr);
        sends(x, "units 0; max 3; all");
        if (r % 64 == 0) hostsim::run_clocks();
        if (!QVars::queue->Empty()) ++queued_at_free;
        hostsim::free_object(x);
        d.alive.erase(x);
    }
    stop = true;
    audio.join();
    hostsim::run_clocks();
    EXPECT_EQ(d.to_dead, 0);
    EXPECT_GT(vectors.load(), 0);
    EXPECT_GT(d.delivered, 0);
    EXPECT_GT(queued_at_free, 0);
    hostsim::free_object(y);
    EXPECT_TRUE(QVars::queue->Empty());
    hostsim::reset();
}

}  // namespace
