// The one-channel message-mode recording path (recording and position
// output in one loop) against signal mode, whose separate per-sample form
// defines the same result when the control signal never goes negative:
// every sample recorded by the mix mode, the position advancing by one
// frame, the position output accumulated the same way.  Buffers and
// position outputs must be bit-identical, over random ranges, positions,
// vector sizes, scale modes, loop settings, inputs (NaN and infinity
// included) and control values.
#include "capture_fixture.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

using captest::CaptureTest;

TEST_F(CaptureTest, OneChannelMessageModeMatchesUngatedSignalModeBitForBit)
{
    std::mt19937 g(1222);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 60; ++trial) {
        hostsim::reset();
        const int nframes = 8 + int(u(g) * 300);
        const int vs = 1 << (2 + int(u(g) * 5));   // 4 .. 64
        hostsim::buffer_create("msg", nframes, 1);
        hostsim::buffer_create("sig", nframes, 1);
        for (int f = 0; f < nframes; ++f)
            samples("msg")[f] = samples("sig")[f] = float(u(g) * 2 - 1);
        t_object *xm = make("1 msg");
        t_object *xs = make("1 sig");
        ASSERT_NE(xm, nullptr);
        ASSERT_NE(xs, nullptr);
        const int lo = int(u(g) * nframes / 2);
        const int hi = lo + 1 + int(u(g) * (nframes - lo - 1));
        const int mix = int(u(g) * 3);
        const bool loop = u(g) < 0.7;
        const int sclmode = int(u(g) * 4);
        const int units = int(u(g) * 4);
        const int pos = lo + int(u(g) * (hi - lo));
        for (t_object *x : {xm, xs}) {
            msg(x, "units 0");
            msgf(x, "min", lo);
            msgf(x, "max", hi);
            msgf(x, "pos", pos);
            msg(x, "units " + std::to_string(units));
            msg(x, "sclmode " + std::to_string(sclmode));
            msg(x, "mixmode " + std::to_string(mix));
            msg(x, std::string("loop ") + (loop ? "1" : "0"));
        }
        msg(xs, "sigmode 1");
        dsp(vs);
        msg(xm, "start");
        msg(xs, "start");
        for (int v = 0; v < 8; ++v) {
            std::vector<double> in(static_cast<size_t>(vs)),
                ctl(static_cast<size_t>(vs));
            for (auto &s : in) {
                const double r = u(g);
                s = r < 0.03 ? NAN : r < 0.06 ? INFINITY : r < 0.08 ? 1e300
                                                                   : u(g) * 4 - 2;
            }
            for (auto &c : ctl) c = u(g) * 1.5;   // never negative
            // both objects run in the same vector
            for (t_object *x : {xm, xs}) {
                std::memcpy(hostsim::signal_input(x, 0), in.data(), vs * sizeof(double));
                std::memcpy(hostsim::signal_input(x, 1), ctl.data(), vs * sizeof(double));
            }
            hostsim::run_vector();
            hostsim::run_clocks();
            const std::vector<double> pm = position(xm), ps = position(xs);
            ASSERT_EQ(pm.size(), ps.size());
            for (size_t i = 0; i < pm.size(); ++i)
                ASSERT_EQ(std::memcmp(&pm[i], &ps[i], sizeof(double)), 0)
                    << "trial " << trial << " vector " << v << " sample " << i
                    << ": " << pm[i] << " against " << ps[i];
        }
        const std::vector<float> bm = frames("msg"), bs = frames("sig");
        ASSERT_EQ(std::memcmp(bm.data(), bs.data(), bm.size() * sizeof(float)), 0)
            << "trial " << trial;
        EXPECT_EQ(obj(xm)->RecPos(), obj(xs)->RecPos()) << "trial " << trial;
        hostsim::dsp_stop();
    }
}

}  // namespace
