// Every playback kernel member, with its fast and vector paths, against a
// plain scalar form written from the definition of the interpolation: one
// sample at a time, every frame mapped into the range, no shortcuts.  The
// samples must be bit-identical over random positions (inside and outside
// the range, near its ends, huge and non-finite), speeds, layouts and
// ranges, with samples as audio holds them and over the float range.
#include "kernel_adapters.h"
#include "tbvoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

typedef tbvoice::Element Element;
typedef tbvoice::t_sample t_sample;
typedef void (*kernelfn)(const Element *, int, int, int, int, int,
                         t_sample *const *, t_sample *const *, bool);

// ---- reference -------------------------------------------------------------

struct Ref {
    const std::vector<float> &s;
    int bchans, rstart, rend;
    bool wrap;

    int rlen() const { return rend - rstart; }
    float at(int64_t frame, int c) const { return s[size_t(frame * bchans + c)]; }

    int64_t map(int64_t q) const
    {
        if (wrap) {
            int64_t r = (q - rstart) % rlen();
            if (r < 0) r += rlen();
            return rstart + r;
        }
        return q < rstart ? rstart : q > rend - 1 ? rend - 1 : q;
    }
    // frame and fraction; outside the 32-bit range (and NaN) the nearest
    // range end with fraction 0
    void split(double p, int64_t &k, float &f) const
    {
        const float x = float(p);
        if (x >= -2147483648.0f && x < 2147483648.0f) {
            k = int32_t(x);
            f = x - float(int32_t(x));
        } else {
            k = x >= 2147483648.0f ? rend - 1 : rstart;
            f = 0;
        }
    }
    double play1(double p, int c) const
    {
        if (rend == rstart) return at(rstart, c);
        int64_t k;
        if (p >= rstart && p < rend)
            k = int64_t(p);
        else
            k = p >= rend ? rend - 1 : rstart;
        return at(k, c);
    }
    double play2(double p, int c, bool one) const
    {
        if (rlen() <= 1) return play1(p, c);
        int64_t k;
        float f;
        split(p, k, f);
        const float a = at(map(k), c), b = at(map(k + 1), c);
        if (one) return double(a) + double(f) * (double(b) - double(a));
        return a + f * (b - a);
    }
    double play4(double p, int c, bool one) const
    {
        if (rlen() <= 1) return play1(p, c);
        if (rlen() <= 3) return play2(p, c, one);
        int64_t k;
        float f;
        split(p, k, f);
        const float a = at(map(k - 1), c), b = at(map(k), c),
                    cc = at(map(k + 1), c), d = at(map(k + 2), c);
        if (one) {
            const float amdf = float((double(a) - double(d)) * double(f));
            const float cmb = float(double(cc) - double(b));
            const float bma = float(double(b) - double(a));
            const float t = cmb * (3.0f * f - 1.0f) + (amdf + bma);
            return double(b) + double(f * (cmb - t * (f - 1.0f) * 0.5f));
        }
        const float t = (cc - b) * (3.0f * f - 1.0f) + ((a - d) * f + (b - a));
        return b + f * ((cc - b) - t * (f - 1.0f) * 0.5f);
    }
};

// ---- members ---------------------------------------------------------------

struct Member {
    const char *name;
    int fam;      // 1, 2, 4
    int B, O;     // fixed counts, -1 at run time
    kernelfn fn;
};

#define TB_MEMBERS(F, FN)                                          \
    {#FN "<1,1>", F, 1, 1, &tbkern::FN<1, 1>},                    \
    {#FN "<1,2>", F, 1, 2, &tbkern::FN<1, 2>},                    \
    {#FN "<2,1>", F, 2, 1, &tbkern::FN<2, 1>},                    \
    {#FN "<2,2>", F, 2, 2, &tbkern::FN<2, 2>},                    \
    {#FN "<4,4>", F, 4, 4, &tbkern::FN<4, 4>},                    \
    {#FN "<4,-1>", F, 4, -1, &tbkern::FN<4, -1>},                 \
    {#FN "<8,8>", F, 8, 8, &tbkern::FN<8, 8>},                    \
    {#FN "<-1,-1>", F, -1, -1, &tbkern::FN<-1, -1>}

const Member members[] = {
    TB_MEMBERS(1, st_play1),
    TB_MEMBERS(2, st_play2),
    TB_MEMBERS(4, st_play4),
    {"st_play1<1,4>", 1, 1, 4, &tbkern::st_play1<1, 4>},
    {"st_play1<1,-1>", 1, 1, -1, &tbkern::st_play1<1, -1>},
    {"st_play2<1,4>", 2, 1, 4, &tbkern::st_play2<1, 4>},
    {"st_play2<1,-1>", 2, 1, -1, &tbkern::st_play2<1, -1>},
};

// Positions of one vector: ramps at random speeds through the whole range
// and beyond its ends, positions on and next to the ends, whole frames,
// and values the 32-bit frame cannot hold.
std::vector<double> positions(std::mt19937 &g, int n, int rstart, int rend)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> p(static_cast<size_t>(n));
    const double lo = rstart - 6, hi = rend + 6;
    const int kind = int(u(g) * 5);
    double x = lo + u(g) * (hi - lo);
    const double speed = (u(g) - 0.5) * (u(g) < 0.3 ? 40 : 3);
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case 0:   // ramp
            p[size_t(i)] = x;
            x += speed;
            break;
        case 1:   // anywhere near the range
            p[size_t(i)] = lo + u(g) * (hi - lo);
            break;
        case 2: {   // on and beside the ends
            const double e[] = {double(rstart), double(rend), double(rend - 1),
                                double(rend - 2), double(rstart + 1)};
            p[size_t(i)] = e[int(u(g) * 5)] + (u(g) < 0.5 ? 0 : u(g) * 2 - 1);
            break;
        }
        case 3:   // whole frames
            p[size_t(i)] = std::floor(lo + u(g) * (hi - lo));
            break;
        default: {   // mostly a ramp inside, with extreme values mixed in
            const double odd[] = {std::nan(""), INFINITY, -INFINITY, 3e9,
                                  -3e9, 2147483648.0, -2147483649.0,
                                  16777217.0, -0.75, -1.5};
            p[size_t(i)] = u(g) < 0.15 ? odd[int(u(g) * 10)]
                                       : rstart + std::fmod(std::fabs(x), rend - rstart + 1);
            x += speed;
            break;
        }
        }
    }
    return p;
}

bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Samples as audio holds them, and samples over most of the float range
// (tiny, subnormal and large magnitudes side by side), where a step taken
// in the wrong precision or order shows at once.
float audio_sample(std::mt19937 &g)
{
    return float(std::uniform_real_distribution<double>(0, 1)(g) * 2 - 1);
}

float wide_sample(std::mt19937 &g)
{
    std::uniform_real_distribution<double> u(0, 1);
    if (u(g) < 0.05) return 0.0f;
    const double mag = std::ldexp(1.0 + u(g), int(u(g) * 210) - 150);
    return float(u(g) < 0.5 ? -mag : mag);
}

struct SampleKind {
    const char *name;
    float (*draw)(std::mt19937 &);
};

const SampleKind sample_kinds[] = {
    {"audio samples", &audio_sample},
    {"samples over the float range", &wide_sample},
};

TEST(KernelReference, EveryMemberMatchesThePlainFormBitForBit)
{
    for (const SampleKind &kind : sample_kinds) {
        SCOPED_TRACE(kind.name);
        std::mt19937 g(20261222);
        std::uniform_real_distribution<double> u(0, 1);
        int checked = 0;
        for (const Member &m : members) {
            for (int trial = 0; trial < 300; ++trial) {
                const int bc = m.B > 0 ? m.B : 1 + int(u(g) * 5);
                const int oc = m.O > 0 ? m.O : 1 + int(u(g) * 5);
                const int frames = 1 + int(u(g) * (u(g) < 0.3 ? 8 : 300));
                int rstart = int(u(g) * frames);
                int rend = rstart + int(u(g) * (frames - rstart + 1));
                if (rend > frames) rend = frames;
                if (rstart >= frames) rstart = frames - 1;
                if (rend < rstart) rend = rstart;
                const bool wrap = u(g) < 0.5;
                const int n = 1 + int(u(g) * 70);

                std::vector<float> s(size_t(frames) * bc);
                for (auto &v : s) v = kind.draw(g);
                std::vector<Element> es(s.begin(), s.end());
                std::vector<double> p = positions(g, n, rstart, rend);
                // the position vector doubles as output 0 in some trials
                const bool inplace = u(g) < 0.25;
                std::vector<std::vector<double>> out(size_t(oc),
                                                     std::vector<double>(size_t(n), -7));
                if (inplace) out[0] = p;
                std::vector<double *> outv;
                for (auto &o : out) outv.push_back(o.data());
                t_sample *posv[1] = {inplace ? out[0].data() : p.data()};

                m.fn(es.data(), rstart, rend, n, bc, oc, posv, outv.data(), wrap);

                const Ref ref{s, bc, rstart, rend, wrap};
                const int np = bc < oc ? bc : oc;
                for (int c = 0; c < oc; ++c)
                    for (int i = 0; i < n; ++i) {
                        const double x = p[size_t(i)];
                        double want = 0;
                        if (c < np)
                            want = m.fam == 1   ? ref.play1(x, c)
                                   : m.fam == 2 ? ref.play2(x, c, np == 1)
                                                : ref.play4(x, c, np == 1);
                        const double got = out[size_t(c)][size_t(i)];
                        ASSERT_TRUE(same(got, want))
                            << m.name << " bchans " << bc << " ochans " << oc
                            << " range " << rstart << ".." << rend << " wrap "
                            << wrap << " position " << x << " channel " << c
                            << ": " << got << " instead of " << want;
                        ++checked;
                    }
            }
        }
        EXPECT_GT(checked, 100000);
    }
}

}  // namespace
