// The signal path is real-time safe: after one warm-up vector, running each
// object through each of its modes makes no allocation, takes no lock,
// waits on nothing and writes nothing on the audio thread, also while the
// looper's bangs and the range reports are being queued and while the
// buffer changes under the objects.
#include "interpose.h"

#include "tbtest.h"

#include <string>
#include <vector>

namespace {

struct Scenario {
    const char *cls;
    const char *setup;   // messages, ';' separated
    double in0;          // signal inlet 0 (position, speed, audio)
    double in1;          // the recorder's control inlet
    bool resize;         // the buffer changes size every 8th vector
    bool queues;         // output is queued in the counted vectors
};

const std::vector<Scenario> &scenarios()
{
    static const std::vector<Scenario> s = {
        {"tbreader~", "units 0; interp 0; start", 100.5, 0, false, false},
        {"tbreader~", "units 0; interp 1; start", 100.5, 0, false, false},
        {"tbreader~", "units 0; interp 2; loop 1; start", 300.5, 0, false,
         false},
        {"tbreader~", "units 1; interp 1; loop 1; start", 1.5, 0, true,
         false},
        {"tbreader~", "units 0; start", 100.5, 0, true, false},
        // unknown modes: their reports are not posted from the signal
        // routine when a buffer change is found there
        {"tbreader~", "units 7; start", 100.5, 0, true, false},
        {"tblooper~", "units 0; sclmode 9; loop 1; start", 1, 0, true, true},
        {"tblooper~", "units 0; loop 0; start", 1, 0, false, false},
        {"tblooper~", "units 0; loop 1; min 10; max 40; start", 1.5, 0,
         false, true},
        {"tblooper~", "units 0; loop 2; min 10; max 40; start", 2.5, 0,
         false, true},
        {"tblooper~", "units 0; loop 1; min 10; max 40; start", -1.25, 0,
         true, true},
        {"tblooper~", "units 0; loop 1; xzone 8; xfade 0; min 10; max 90; "
                      "start", 1.5, 0, false, true},
        {"tblooper~", "units 0; loop 1; xzone 8; xfade 1; xshape 1; min 10; "
                      "max 90; start", 3, 0, false, true},
        {"tblooper~", "units 0; loop 1; xzone 8; xfade 2; xshape 2; min 10; "
                      "max 90; start", -2, 0, false, true},
        {"tblooper~", "units 0; loop 1; xzone 8; xfade 3; min 10; max 90; "
                      "start", 1, 0, true, true},
        {"tblooper~", "units 0; sclmode 3; loop 1; interp 2; min 3; max 7; "
                      "start", 1, 0, false, true},
        {"tbcapture~", "units 0; loop 1; mixmode 0; start", 0.25, 1, false,
         true},
        {"tbcapture~", "units 0; loop 1; mixmode 1; start", 0.25, 0.5, false,
         true},
        {"tbcapture~", "units 0; loop 0; mixmode 2; max 100; start", 0.25, 1,
         false, false},
        {"tbcapture~", "units 0; loop 1; min 10; max 20; start", 0.25, 1,
         true, true},
        {"tbcapture~", "units 0; sigmode 1; mixmode 1; loop 1", 0.25, 0.5,
         false, false},
        {"tbcapture~", "units 0; sigmode 1; append 0; loop 1", 0.25, 1, true,
         true},
    };
    return s;
}

void sends(t_object *x, const std::string &msgs)
{
    tbtest::send_messages(x, msgs);
}

void fill(t_buffer *b)
{
    for (int i = 0; i < b->b_frames * b->b_nchans; ++i)
        b->b_samples[i] = float(i % 97) / 97.0f;
}

class RealtimeSafety : public tbtest::HostTest {};

TEST_F(RealtimeSafety, SignalRoutinesAllocateLockWaitAndWriteNothing)
{
    for (const Scenario &sc : scenarios()) {
        SCOPED_TRACE(std::string(sc.cls) + ": " + sc.setup);
        hostsim::reset();
        fill(hostsim::buffer_create("rt", 256, 2));
        t_object *x =
            hostsim::new_object(sc.cls, tbtest::atoms(std::string("2 rt")));
        ASSERT_NE(x, nullptr);
        sends(x, sc.setup);
        hostsim::dsp_start();
        const int nsig = hostsim::signal_inlet_count(x);
        for (int m = 0; m < nsig; ++m) {
            double *in = hostsim::signal_input(x, m);
            const double v = m == nsig - 1 && nsig > 1 ? sc.in1 : sc.in0;
            for (int i = 0; i < 64; ++i) in[i] = v;
        }
        long vectors = 0;
        auto vector = [&](bool count) {
            if (sc.resize && vectors % 8 == 7)
                fill(hostsim::buffer_resize("rt", vectors % 16 == 7 ? 200 : 256,
                                            2));
            if (count) rtcheck::start();
            hostsim::run_vector();
            if (count) rtcheck::stop();
            hostsim::run_clocks();
            ++vectors;
        };
        // warm-up: one vector, plus one of each buffer change the counted
        // vectors see (so the queue's spare bundles cover what they queue)
        vector(false);
        if (sc.resize) {
            vectors = 7;
            vector(false);
            vectors = 15;
            vector(false);
            vectors = 0;
        }
        const size_t outs_before = hostsim::outlets().size();
        for (int k = 0; k < 200; ++k) vector(true);
        for (int f = 0; f < rtcheck::fn_count; ++f)
            EXPECT_EQ(rtcheck::count(rtcheck::Fn(f)), 0)
                << rtcheck::name(rtcheck::Fn(f));
        // the scenarios that queue output did queue it
        if (sc.queues) {
            EXPECT_GT(hostsim::outlets().size(), outs_before);
        }
    }
}

}  // namespace
