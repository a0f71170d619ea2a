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
        EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(xm)), tbtest::capture_probe::rec_pos(obj(xs))) << "trial " << trial;
        hostsim::dsp_stop();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Every recording kernel against the plain per-sample definition of one
// vector, bit for bit: buffer, positions, recording position, stop and
// bang, over random layouts, modes, ranges and inputs.  The position
// output may share memory with an audio input or with the control signal.

#include "dsp/reckernel.h"

namespace {

struct RefResult {
    int pos;
    bool recording, bang, marked;
};

// The definition: the vector in chunks up to the range end, one sample at
// a time, the position accumulated in single precision from the scaled
// frame at the start of each chunk.
RefResult reference_vector(float *data, int chns, int frames, int rngmin,
                           int rngmax, int scloffs, float sf, int ins,
                           const std::vector<std::vector<double>> &in,
                           double *out, int n, int pos, bool recording,
                           bool loop, bool sig, int mix, bool append)
{
    const int R = chns < ins ? chns : ins;
    const int fr = data && chns > 0 ? frames : 0;
    const int lo = rngmin > 0 ? rngmin : 0;
    const int hi = rngmax < fr ? rngmax : fr;
    auto scale = [&](int o) { return sf * (float(o) - scloffs); };
    auto mixed = [&](double x, float b, double g) {
        switch (mix) {
        case 0: return tbrec::mixsample<0>(x, b, g);
        case 1: return tbrec::mixsample<1>(x, b, g);
        default: return tbrec::mixsample<2>(x, b, g);
        }
    };
    const bool known = mix >= 0 && mix <= 2;
    RefResult r{pos, recording, false, false};
    int o = pos < lo ? lo : pos;
    int k = 0;
    if (recording && hi > lo) {
        // chunks up to the range end, each starting from the scaled frame
        while (k < n) {
            int m = hi - o;
            if (m <= 0) {
                r.bang = true;
                if (!loop) {
                    r.recording = false;
                    break;
                }
                o = lo;
                m = hi - lo;
            }
            if (m > n - k) m = n - k;
            float s = scale(o);
            for (int j = 0; j < m; ++j, ++k) {
                const double g = in[size_t(ins)][size_t(k)];
                if (sig && !known) {
                    out[k] = s;
                } else if (!sig || !(g < 0)) {
                    if (known)
                        for (int c = 0; c < R; ++c) {
                            float &e =
                                data[size_t(o) * size_t(chns) + size_t(c)];
                            e = mixed(in[size_t(c)][size_t(k)], e, g);
                        }
                    out[k] = s;
                    s = s + sf;
                    ++o;
                } else if (append) {
                    out[k] = s;
                } else {
                    o = lo;
                    s = scale(o);
                    out[k] = s;
                }
            }
        }
        r.pos = o;
        r.marked = true;
    }
    for (; k < n; ++k) out[k] = scale(o);
    return r;
}

TEST(RecKernels, EveryKernelMatchesTheDefinitionBitForBit)
{
    std::mt19937 g(777);
    std::uniform_real_distribution<double> u(0, 1);
    const int layouts[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {4, 1},
                              {4, 3}, {4, 4}, {3, 2}, {2, 3}, {1, 0},
                              {5, 5}};
    const float factors[] = {1.f, 1000.f / 44100.f, 1.f / 44100.f,
                             1.f / 300.f, 0.25f, 0.f};
    for (int t = 0; t < 6000; ++t) {
        const int C = layouts[t % 11][0], I = layouts[t % 11][1];
        const int frames = 1 + int(u(g) * 400);
        const int n = 1 + int(u(g) * 130);
        const bool sig = t % 2, append = u(g) < 0.5, loop = u(g) < 0.7;
        const int mix = int(u(g) * 5) - 1;   // -1 .. 3
        const int rngmin = int(u(g) * frames * 1.2) - 4;
        const int rngmax = rngmin + int(u(g) * frames) - 3;
        const int pos = rngmin + int(u(g) * (frames + 8)) - 4;
        const bool recording = u(g) < 0.9;
        const int scloffs = u(g) < 0.5 ? 0 : rngmin;
        const float sf = factors[g() % 6] * (u(g) < 0.1 ? 1e6f : 1.f);
        // an input vector may be the position output
        const int alias = int(u(g) * (I + 3)) - 2;   // -2, -1: none

        std::vector<float> buf(size_t(frames * C));
        for (auto &s : buf) s = float(u(g) * 2 - 1);
        std::vector<std::vector<double>> in(size_t(I + 1),
                                            std::vector<double>(size_t(n)));
        for (int c = 0; c < I; ++c)
            for (auto &s : in[size_t(c)]) {
                const double r = u(g);
                s = r < 0.02 ? NAN : r < 0.04 ? INFINITY : u(g) * 4 - 2;
            }
        for (auto &s : in[size_t(I)])
            s = u(g) < 0.03 ? NAN : u(g) * 1.6 - (sig ? 0.4 : 0);

        std::vector<float> rbuf = buf;
        std::vector<double> rout(static_cast<size_t>(n));
        const RefResult want =
            reference_vector(rbuf.data(), C, frames, rngmin, rngmax, scloffs,
                             sf, I, in, rout.data(), n, pos, recording, loop,
                             sig, mix, append);

        std::vector<std::vector<double>> vin = in;
        std::vector<double> own(static_cast<size_t>(n));
        std::vector<const double *> ptrs;
        for (auto &v : vin) ptrs.push_back(v.data());
        double *out = alias >= 0 ? vin[size_t(alias)].data() : own.data();

        int fixed;
        const tbrec::RecKernel k =
            tbrec::select(C, I, sig, mix, append, fixed);
        ASSERT_TRUE(fixed == -1 || fixed == C);
        tbrec::RecBlock b{buf.data(), C,   frames,  rngmin,   rngmax,
                          scloffs,    sf,  I,       ptrs.data(), out,
                          n,          pos, recording, loop,    false,
                          false};
        k(b);
        tbrec::scaled_positions(out, n, sf, scloffs);
        SCOPED_TRACE(testing::Message()
                     << "trial " << t << ": C " << C << " I " << I << " sig "
                     << sig << " mix " << mix << " append " << append
                     << " loop " << loop << " range " << rngmin << ".."
                     << rngmax << " pos " << pos << " n " << n << " sf "
                     << sf << " alias " << alias);
        ASSERT_EQ(std::memcmp(buf.data(), rbuf.data(),
                              buf.size() * sizeof(float)), 0);
        ASSERT_EQ(std::memcmp(out, rout.data(), size_t(n) * sizeof(double)),
                  0);
        EXPECT_EQ(b.pos, want.pos);
        EXPECT_EQ(b.recording, want.recording);
        EXPECT_EQ(b.bang, want.bang);
        EXPECT_EQ(b.marked, want.marked);
    }
}

}  // namespace
