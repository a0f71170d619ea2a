// The signal path is real-time safe: after one warm-up vector, running each
// object through each of its modes, on every kernel layout (one, two, four
// and other channel counts, on buffers of as many or other channels), makes
// no allocation, takes no lock, waits on nothing and writes nothing on the
// audio thread, also while the looper's bangs and the range reports are
// being queued, while the buffer changes under the objects and while the
// main thread runs its clocks late (up to a second of vectors behind).
//
// The counters accumulate over every counted vector of every scenario and
// are checked once at the end, so one allocating vector anywhere fails the
// test; the scenarios where it happened are named.
#include "interpose.h"

#include "tbtest.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// What happens to the buffer between the counted vectors.
enum Change { steady, resize, rechannel, invalid, change_count };
const char *const change_names[change_count] = {"steady", "resize",
                                                "rechannel", "invalid"};

struct Mode {
    const char *setup;   // messages, ';' separated
    double in0;          // signal inlet 0 (position, speed, audio) ...
    double step;         // ... plus this much per sample
    double in1;          // the recorder's control inlet
    bool bangs;          // the looper bangs at its range end
};

const std::vector<Mode> &reader_modes()
{
    static const std::vector<Mode> m = {
        {"units 0; interp 0; start", 100.5, 0.25, 0, false},
        {"units 0; interp 1; start", 100.5, -0.75, 0, false},
        {"units 0; interp 2; loop 1; start", 300.5, 1.5, 0, false},
        {"units 1; interp 1; loop 1; start", 0.5, 0.01, 0, false},
        {"units 2; sclmode 1; interp 2; start", 2, 0.02, 0, false},
        {"units 3; sclmode 2; start", 0.001, 0, 0, false},
        {"units 0; sclmode 3; min 10; max 40; loop 1; start", 20, 0.5, 0,
         false},
        // unknown modes: their reports are not posted from the signal
        // routine when a buffer change is found there
        {"units 7; sclmode 9; start", 100.5, 1, 0, false},
    };
    return m;
}

const std::vector<Mode> &looper_modes()
{
    static const std::vector<Mode> m = {
        {"units 0; sclmode 9; loop 1; start", 1, 0, 0, true},
        {"units 0; loop 0; start", 1, 0, 0, false},
        {"units 0; loop 1; min 10; max 40; start", 1.5, 0, 0, true},
        {"units 0; loop 2; min 10; max 40; start", 2.5, 0, 0, true},
        {"units 0; loop 1; min 10; max 40; interp 0; start", -1.25, 0, 0,
         true},
        {"units 0; loop 1; interp 1; sclmode 1; start", 7, 0, 0, true},
        {"units 0; loop 1; xzone 8; xfade 0; min 10; max 90; start", 1.5, 0,
         0, true},
        {"units 0; loop 1; xzone 8; xfade 1; xshape 1; min 10; max 90; start",
         3, 0, 0, true},
        {"units 0; loop 1; xzone 8; xfade 2; xshape 2; min 10; max 90; start",
         -2, 0, 0, true},
        {"units 0; loop 2; xzone 8; xfade 3; min 10; max 90; start", 1, 0, 0,
         true},
        {"units 0; sclmode 3; loop 1; interp 2; min 3; max 7; start", 1, 0, 0,
         true},
        {"units 1; sclmode 2; loop 1; min 0.25; max 0.5; start", 0.5, 0, 0,
         true},
        {"units 2; loop 1; start", 4, 0, 0, true},
        {"units 3; loop 2; xzone 0.0001; start", -3, 0, 0, true},
    };
    return m;
}

const std::vector<Mode> &capture_modes()
{
    static const std::vector<Mode> m = {
        {"units 0; loop 1; mixmode 0; start", 0.25, 0.001, 1, false},
        {"units 0; loop 1; mixmode 1; start", 0.25, 0, 0.5, false},
        {"units 0; loop 0; mixmode 2; max 100; start", 0.25, 0, 1, false},
        {"units 0; loop 1; min 10; max 20; start", 0.25, 0, 1, false},
        {"units 1; sclmode 1; loop 1; min 0.5; start", -0.5, 0, 1, false},
        {"units 2; sclmode 3; mixmode 2; loop 1; start", 0.1, 0, 0.25, false},
        {"units 0; sigmode 1; mixmode 1; loop 1", 0.25, 0, 0.5, false},
        {"units 0; sigmode 1; append 0; loop 1", 0.25, 0, 1, false},
        {"units 3; sigmode 1; append 1; loop 0", 0.25, 0, 1, false},
    };
    return m;
}

// Object channels, buffer channels: every fixed kernel (1, 2 and 4 buffer
// channels with their signal counts) and the general one.
struct Layout {
    int chans, bufchans;
};
const Layout layouts[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2},
                          {3, 4}, {4, 4}, {3, 3}, {5, 2}};

// How late the main thread runs its clocks, in vectors: at once, a little,
// a lot, about a second at 44.1 kHz and 64 samples a vector.
const int clock_lags[] = {1, 8, 100, 690};

void fill(t_buffer *b)
{
    if (!b) return;
    for (int i = 0; i < b->b_frames * b->b_nchans; ++i)
        b->b_samples[i] = float(i % 97) / 97.0f;
}

long total_counts()
{
    long n = 0;
    for (int f = 0; f < rtcheck::fn_count; ++f)
        n += rtcheck::count(rtcheck::Fn(f));
    return n;
}

struct Scenario {
    std::string name;
    long vectors = 0;
    long first_counted = -1;   // first vector that counted a call
};

class RealtimeSafety : public tbtest::HostTest {};

TEST_F(RealtimeSafety, SignalRoutinesAllocateLockWaitAndWriteNothing)
{
    struct Cls {
        const char *name;
        const std::vector<Mode> &modes;
    };
    const Cls classes[] = {{"tbreader~", reader_modes()},
                           {"tblooper~", looper_modes()},
                           {"tbcapture~", capture_modes()}};

    rtcheck::reset();
    std::vector<Scenario> counted;   // scenarios in which something counted
    std::vector<std::string> silent_loops;   // looping without output
    double longest_vector_us = 0;
    long scenarios = 0, vectors_counted = 0;

    for (const Cls &cls : classes)
        for (const Mode &mode : cls.modes)
            for (const Layout &lay : layouts) {
                const long idx = scenarios++;
                const Change change = Change(idx % change_count);
                const int lag = clock_lags[(idx / 3) % 4];
                Scenario run;
                run.name = std::string(cls.name) + " " +
                           std::to_string(lay.chans) + " ch on " +
                           std::to_string(lay.bufchans) + " ch, " +
                           mode.setup + ", " + change_names[change] +
                           ", clocks " + std::to_string(lag) + " late";
                SCOPED_TRACE(run.name);

                hostsim::reset();
                fill(hostsim::buffer_create("rt", 256, lay.bufchans));
                t_object *x = hostsim::new_object(
                    cls.name, tbtest::atoms(std::to_string(lay.chans) + " rt"));
                ASSERT_NE(x, nullptr);
                tbtest::send_messages(x, mode.setup);
                hostsim::dsp_start();
                const int nsig = hostsim::signal_inlet_count(x);
                const bool control = std::string(cls.name) == "tbcapture~";
                for (int m = 0; m < nsig; ++m) {
                    double *in = hostsim::signal_input(x, m);
                    ASSERT_NE(in, nullptr);
                    const bool ctl = control && m == nsig - 1;
                    for (int i = 0; i < 64; ++i)
                        in[i] = ctl ? mode.in1 : mode.in0 + mode.step * i;
                }

                long k = 0;
                auto vector = [&](bool count) {
                    // the buffer changes before every 8th vector, and back
                    if (k % 8 == 7) {
                        const bool odd = k % 16 == 7;
                        switch (change) {
                        case steady: break;
                        case resize:
                            fill(hostsim::buffer_resize("rt", odd ? 200 : 256,
                                                        lay.bufchans));
                            break;
                        case rechannel:
                            fill(hostsim::buffer_resize(
                                "rt", 256, odd ? lay.bufchans + 1
                                               : lay.bufchans));
                            break;
                        case invalid:
                            hostsim::buffer_set_valid("rt", !odd);
                            break;
                        default: break;
                        }
                    }
                    const auto t0 = std::chrono::steady_clock::now();
                    if (count) rtcheck::start();
                    hostsim::run_vector();
                    if (count) rtcheck::stop();
                    const double us =
                        std::chrono::duration<double, std::micro>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
                    if (count) longest_vector_us = std::max(longest_vector_us, us);
                    if ((k + 1) % lag == 0) hostsim::run_clocks();
                    ++k;
                };
                // warm-up: one vector, plus one of each buffer change that
                // the counted vectors see
                vector(false);
                if (change != steady) {
                    k = 7;
                    vector(false);
                    k = 15;
                    vector(false);
                }
                hostsim::run_clocks();
                k = 0;
                const size_t outs_before = hostsim::outlets().size();
                const long n = std::max(200, 2 * lag + 10);
                for (long v = 0; v < n; ++v) {
                    const long before = total_counts();
                    vector(true);
                    if (run.first_counted < 0 && total_counts() != before)
                        run.first_counted = v;
                }
                hostsim::run_clocks();
                vectors_counted += n;
                run.vectors = n;
                if (run.first_counted >= 0) counted.push_back(run);
                if (mode.bangs && change == steady &&
                    hostsim::outlets().size() == outs_before)
                    silent_loops.push_back(run.name);
            }

    // every counted vector of every scenario, at once
    for (int f = 0; f < rtcheck::fn_count; ++f)
        EXPECT_EQ(rtcheck::count(rtcheck::Fn(f)), 0)
            << rtcheck::name(rtcheck::Fn(f));
    for (size_t i = 0; i < counted.size() && i < 20; ++i)
        ADD_FAILURE() << "calls counted in " << counted[i].name
                      << " from counted vector " << counted[i].first_counted;
    if (counted.size() > 20)
        ADD_FAILURE() << counted.size() << " scenarios counted calls";
    // the looping scenarios did queue output (and it arrived)
    for (const std::string &s : silent_loops)
        ADD_FAILURE() << "nothing was sent by " << s;
    RecordProperty("scenarios", int(scenarios));
    RecordProperty("vectors", int(vectors_counted));
    RecordProperty("longest_vector_us", int(longest_vector_us));
    std::printf("%ld scenarios, %ld counted vectors, longest vector %.0f us\n",
                scenarios, vectors_counted, longest_vector_us);
}

}  // namespace
