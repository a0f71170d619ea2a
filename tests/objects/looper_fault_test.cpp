// tblooper~ under buffer changes and extreme input while it plays: every
// engine, with and without a crossfade zone, against buffers that are
// replaced, resized, invalidated and removed between vectors.  Nothing may
// be read outside the buffer (the sanitizer builds check that), every
// output sample stays finite, and without a buffer the audio is silent.
#include "looper_fixture.h"

#include <cmath>
#include <limits>
#include <random>

using looper::Looper;

namespace {

class LooperFaults : public tbtest::HostTest {};

const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Each of the seven setups plays 1000 steps. A step makes one random change, runs one vector of
// random speeds and then checks every output sample, so a failure is reported at the step that
// caused it.
TEST_F(LooperFaults, SurvivesBufferChangesAndExtremeInputWhilePlaying)
{
    const char *setups[] = {
        "loop 0", "loop 1", "loop 2",
        "loop 1; xfade 0; xzone 7", "loop 1; xfade 1; xzone 7",
        "loop 1; xfade 2; xzone 7", "loop 1; xfade 3; xzone 7",
    };
    // The tiny sizes lie below and around the four frames that 4-point interpolation takes. The
    // draws below use % 8, so the count must stay in step with this list.
    const int frames[] = {0, 1, 2, 3, 4, 5, 64, 1000};
    // Fourteen entries, matching the % 14 below. They include 2^31 and 2^53, where int conversion
    // and whole-frame steps in a double run out.
    const double speeds[] = {1,    -1,    0.5,  0,     3.7,   -250,  std::nan(""),
                             kInf, -kInf, 1e30, -1e30, 2147483648.0, 9007199254740992.0,
                             5e-324};
    const char *msgs[] = {"min 2", "max 3", "max 60", "all", "pos 1e30",
                          "posmod -7.5", "posmod 1e30", "pos -1", "reset",
                          "xzone 1e30", "xzone 3", "xfade 2", "interp 0",
                          "interp 2", "interp 1", "stop", "start", "min -1e30",
                          "max 1e30", "posmod nan"};
    // A fixed seed makes a failure repeatable. The generator runs on from setup to setup, so each
    // one meets different changes.
    std::mt19937 rng(7);
    for (const char *setup : setups) {
        SCOPED_TRACE(setup);
        hostsim::reset();
        looper::make_buffer("fb", 100, 2, [](int k, int c) { return (float)(k + c); });
        Looper lp;
        ASSERT_TRUE(lp.create("2 fb @units 0", 2));
        lp.sends(setup);
        lp.dsp(64);
        lp.send("start");
        // Tracks whether the name is bound: resizing and invalidating need a buffer, and the
        // silence check applies only without one.
        bool present = true;
        for (int step = 0; step < 1000; ++step) {
            // Values 4 and 5 both reach the default, so a third of the steps send a message and
            // the rest touch the buffer.
            switch (rng() % 6) {
            case 0: {
                const int f = frames[rng() % 8], ch = 1 + rng() % 8;
                looper::make_buffer("fb", f, ch, [](int k, int c) { return (float)(k - c); });
                present = true;
                break;
            }
            case 1:
                if (present) hostsim::buffer_resize("fb", frames[rng() % 8], 1 + rng() % 8);
                break;
            case 2:
                // An invalid buffer still counts as present, so its output is only required to be
                // finite.
                if (present) hostsim::buffer_set_valid("fb", rng() % 2);
                break;
            case 3:
                hostsim::unbind("fb");
                present = false;
                break;
            default:
                lp.send(msgs[rng() % (sizeof msgs / sizeof *msgs)]);
                break;
            }
            double *in = hostsim::signal_input(lp.x, 0);
            for (int i = 0; i < 64; ++i) in[i] = speeds[rng() % 14];
            hostsim::run_vector();
            hostsim::run_clocks();
            for (int o = 0; o <= 2; ++o) {
                const double *v = hostsim::signal_output(lp.x, o);
                ASSERT_NE(v, nullptr);
                for (int i = 0; i < 64; ++i) {
                    ASSERT_TRUE(std::isfinite(v[i])) << "step " << step << " outlet " << o;
                    // Outlets 0 and 1 are audio. Outlet 2 is the position, which needs only to be
                    // finite.
                    if (!present && o < 2) {
                        ASSERT_EQ(v[i], 0);
                    }
                }
            }
        }
    }
}
