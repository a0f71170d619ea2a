// The one- and two-channel message-mode recording paths (recording and
// position output in one loop) against signal mode, whose separate per-sample form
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

TEST_F(CaptureTest, MessageModeMatchesUngatedSignalModeBitForBit)
{
    std::mt19937 g(1222);
    std::uniform_real_distribution<double> u(0, 1);
    for (int trial = 0; trial < 120; ++trial) {
        hostsim::reset();
        // one or two channels, or a stereo buffer recorded from one input
        const int kind = trial % 3;
        const int chans = kind == 0 ? 1 : 2, ins = kind == 1 ? 2 : 1;
        const int nframes = 8 + int(u(g) * 300);
        const int vs = 1 << (2 + int(u(g) * 5));   // 4 .. 64
        hostsim::buffer_create("msg", nframes, chans);
        hostsim::buffer_create("sig", nframes, chans);
        for (int f = 0; f < nframes * chans; ++f)
            samples("msg")[f] = samples("sig")[f] = float(u(g) * 2 - 1);
        t_object *xm = make(std::to_string(ins) + " msg");
        t_object *xs = make(std::to_string(ins) + " sig");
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
            std::vector<std::vector<double>> in(
                static_cast<size_t>(ins + 1),
                std::vector<double>(static_cast<size_t>(vs)));
            for (int c = 0; c < ins; ++c)
                for (auto &s : in[size_t(c)]) {
                    const double r = u(g);
                    s = r < 0.03 ? NAN : r < 0.06 ? INFINITY : r < 0.08 ? 1e300
                                                                       : u(g) * 4 - 2;
                }
            for (auto &c : in[size_t(ins)]) c = u(g) * 1.5;   // never negative
            // both objects run in the same vector
            for (t_object *x : {xm, xs})
                for (int c = 0; c <= ins; ++c)
                    std::memcpy(hostsim::signal_input(x, c), in[size_t(c)].data(),
                                vs * sizeof(double));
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
