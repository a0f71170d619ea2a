// The main thread floods one playing object of each kind with every message
// and attribute while an audio thread runs their perform routines, both on
// one processor, once at normal priority and once with the audio thread at
// real-time priority (SCHED_FIFO, where the system permits it).  A perform
// routine that waited for a message handler would spin (processor time) or
// block (a switch the thread makes itself); at real-time priority a
// spinning one would starve the handler it waits for and the run would
// never end.  Every vector is measured in its own thread's processor time
// against the median of the same routine while no message arrives.
#include "rel_support.h"
#include "rt_measure.h"

#include "obrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(TB_RT_MEASURE)

obrix_hdr *hdr(t_object *x) { return reinterpret_cast<obrix_hdr *>(x); }

// One object's perform routine with vectors of its own.
struct Performer {
    t_object *x;
    obrix_dsp_single *d;
    std::vector<std::vector<double>> in, out;
    std::vector<double *> ins, outs;

    Performer(t_object *o, double input) : x(o)
    {
        d = dynamic_cast<obrix_dsp_single *>(hdr(o)->instance);
        const int nin = hostsim::signal_inlet_count(o);
        const int nout = d->CntOutSig();
        in.assign(size_t(nin), std::vector<double>(64, input));
        out.assign(size_t(nout), std::vector<double>(64, 0));
        for (auto &v : in) ins.push_back(v.data());
        for (auto &v : out) outs.push_back(v.data());
    }
    // One vector; what it cost (processor time, microseconds) and whether
    // the thread gave the processor up meanwhile.
    double run(bool &waited)
    {
        const rtm::Mark a = rtm::Mark::now();
        obrix_dsp_single::dspmeth64(hdr(x), nullptr, ins.data(),
                                    long(ins.size()), outs.data(),
                                    long(outs.size()), 64, 0, d);
        const rtm::Mark b = rtm::Mark::now();
        waited = b.waits != a.waits;
        return b.cpu_us - a.cpu_us;
    }
};

struct Phase {
    std::vector<std::vector<double>> cost;   // per object, per vector
    long waited = 0;
};

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Every message and attribute of the three objects, as messages at inlet
// 0, with the ones that stop an object followed by one that starts it
// again.
const std::vector<std::string> &reader_messages()
{
    static const std::vector<std::string> m = {
        "help", "print", "set fl", "refresh", "reset", "buffer fl",
        "getbuffer", "units 0", "units 1", "units 3", "units 2", "getunits",
        "sclmode 1", "sclmode 0", "getsclmode", "getscale", "stop", "bang",
        "stop", "start", "interp 0", "interp 2", "interp 1", "getinterp",
        "loop 1", "loop 0", "getloop", "getattributes", "getmethods", "set",
    };
    return m;
}

const std::vector<std::string> &looper_messages()
{
    static const std::vector<std::string> m = {
        "help", "print", "set fl", "refresh", "reset", "buffer fl",
        "getbuffer", "units 0", "units 1", "units 3", "units 2", "getunits",
        "sclmode 3", "sclmode 1", "sclmode 0", "getscale", "stop", "bang",
        "stop", "start", "interp 0", "interp 2", "interp 1", "all",
        "min 10", "max 900", "getmin", "getmax", "pos 100", "getpos",
        "posmod 5000", "loop 0", "loop 2", "loop 1", "xzone 50", "xfade 1",
        "xfade 3", "xfade 0", "xshape 1", "xshape 2", "xshape 0",
        "getxzone", "xzone 0", "getattributes", "getmethods", "start",
    };
    return m;
}

const std::vector<std::string> &capture_messages()
{
    static const std::vector<std::string> m = {
        "help", "print", "set fl", "refresh", "reset", "buffer fl",
        "units 0", "units 1", "units 2", "sclmode 2", "sclmode 0", "stop",
        "bang", "stop", "start", "pos 100", "getpos", "min 10", "max 900",
        "all", "draw", "draw 10", "loop 1", "mixmode 1", "mixmode 2",
        "mixmode 0", "sigmode 1", "sigmode 0", "append 0", "append 1",
        "getattributes", "getmethods", "start",
    };
    return m;
}

// Runs the three objects' perform routines every period on this thread:
// `idle` vectors first, then, with `flooding` raised, until the flood ends
// (and at least `least` vectors).
void audio_loop(std::vector<Performer> &ps, int idle, int least,
                std::atomic<bool> &flooding, const std::atomic<bool> &flooded,
                Phase &quiet, Phase &flood, long &vectors)
{
    quiet.cost.assign(ps.size(), {});
    flood.cost.assign(ps.size(), {});
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    const long period_ns = 1000000;   // 1 ms, about a 64-sample vector
    for (long v = 0;; ++v) {
        const bool in_flood = v >= idle;
        if (v == idle) flooding = true;
        if (in_flood && flooded.load() && v - idle >= least) break;
        Phase &p = in_flood ? flood : quiet;
        for (size_t k = 0; k < ps.size(); ++k) {
            bool waited = false;
            p.cost[k].push_back(ps[k].run(waited));
            if (waited) ++p.waited;
        }
        ++vectors;
        next.tv_nsec += period_ns;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

void flood_on_one_cpu(bool realtime)
{
    const int cpu = rtm::first_cpu();
    if (cpu < 0) GTEST_SKIP() << "no processor to pin the threads to";
    rel::make_buffer("fl", 1000, 2);
    t_object *r = hostsim::new_object("tbreader~", tbtest::atoms("2 fl"));
    t_object *l = hostsim::new_object("tblooper~", tbtest::atoms("2 fl"));
    t_object *c = hostsim::new_object("tbcapture~", tbtest::atoms("1 fl"));
    ASSERT_TRUE(r && l && c);
    tbtest::send_messages(r, "units 0; start");
    tbtest::send_messages(l, "units 0; loop 1; start");
    tbtest::send_messages(c, "loop 1; start");
    hostsim::dsp_start();   // the signal set-up; the vectors run below

    std::vector<Performer> ps;
    ps.emplace_back(r, 10.5);
    ps.emplace_back(l, 1.25);
    ps.emplace_back(c, 0.5);

    cpu_set_t before;
    sched_getaffinity(0, sizeof before, &before);
    ASSERT_TRUE(rtm::pin_to_cpu(cpu));

    std::atomic<bool> flooding(false), flooded(false), started(false);
    std::atomic<int> prio_error(0);
    Phase quiet, flood;
    long vectors = 0;
    std::thread audio([&] {
        rtm::pin_to_cpu(cpu);
        if (realtime) {
            sched_param sp;
            sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
            prio_error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
        }
        started = true;
        if (prio_error.load()) return;
        audio_loop(ps, 300, 500, flooding, flooded, quiet, flood, vectors);
    });
    while (!started.load()) std::this_thread::yield();
    if (prio_error.load()) {
        audio.join();
        sched_setaffinity(0, sizeof before, &before);
        GTEST_SKIP() << "SCHED_FIFO is not permitted here (error "
                     << prio_error.load() << ")";
    }

    // the flood: every message of each object, round after round, while
    // the main thread also delivers what the signal routines queue
    while (!flooding.load()) std::this_thread::yield();
    const std::vector<std::string> *lists[3] = {
        &reader_messages(), &looper_messages(), &capture_messages()};
    t_object *objs[3] = {r, l, c};
    long sent = 0;
    for (int round = 0; round < 40; ++round) {
        for (int k = 0; k < 3; ++k)
            for (const std::string &m : *lists[k]) {
                hostsim::send_box(objs[k], 0, tbtest::atoms(m));
                ++sent;
            }
        hostsim::run_clocks();
        hostsim::clear_console();
        hostsim::clear_outlets();
    }
    flooded = true;
    audio.join();
    sched_setaffinity(0, sizeof before, &before);
    hostsim::run_clocks();

    ASSERT_FALSE(quiet.cost.empty());
    EXPECT_GE(long(flood.cost[0].size()), 500);
    // No vector gave its processor up.  A routine that waited for handlers
    // would take more than 20 times what it takes while no message comes in
    // in most vectors of the flood; the few allowed here (one in twenty) are
    // what a loaded machine charges a thread now and then (interrupts and
    // cache refills on its processor), tens of microseconds, never a
    // handler's milliseconds.
    EXPECT_LE(flood.waited, rtm::kMeasuresWaits ? 0 : 3);
    const char *names[3] = {"reader", "looper", "capture"};
    for (size_t k = 0; k < ps.size(); ++k) {
        const double idle = median(quiet.cost[k]);
        const double bound = 20 * idle;
        long over = 0;
        double longest = 0;
        for (double us : flood.cost[k]) {
            if (us > bound) ++over;
            longest = std::max(longest, us);
        }
        EXPECT_LE(over, long(flood.cost[k].size() / 20))
            << names[k] << ": idle median " << idle
                           << " us, longest " << longest << " us over "
                           << flood.cost[k].size() << " vectors";
        ::testing::Test::RecordProperty(std::string(names[k]) + "_idle_median_ns",
                       int(idle * 1000));
        ::testing::Test::RecordProperty(std::string(names[k]) + "_longest_ns",
                       int(longest * 1000));
    }
    EXPECT_GT(sent, 1000);
}

#endif

class Flood : public tbtest::HostTest {};

TEST_F(Flood, EveryMessageWhileTheChainRunsOnOneProcessorNeverHoldsUpAVector)
{
#if defined(TB_RT_MEASURE)
    flood_on_one_cpu(false);
#else
    GTEST_SKIP() << "needs Linux thread measurements";
#endif
}

TEST_F(Flood, WithTheAudioThreadAtRealTimePriorityTheRunEndsAndNoVectorWaits)
{
#if defined(TB_RT_MEASURE)
    flood_on_one_cpu(true);
#else
    GTEST_SKIP() << "needs Linux thread measurements";
#endif
}

}  // namespace
