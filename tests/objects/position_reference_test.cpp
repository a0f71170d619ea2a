// The loop engines' positions against the plain sequential definition: the
// closed form o0 + j * d wherever closed_form() accepts a vector, and the
// whole position pass of each boundary rule.  Doubles must be identical
// bit for bit: random, dyadic and tie-prone speeds, starts just below and
// at powers of two, negative positions and non-finite values.
#include "dsp/loop.h"
#include "dsp/zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The chain o(j+1) = o(j) + s, j = 0 .. n.
std::vector<double> chain(double o0, double s, int n)
{
    std::vector<double> o(size_t(n) + 1);
    o[0] = o0;
    for (int j = 0; j < n; ++j) o[size_t(j) + 1] = o[size_t(j)] + s;
    return o;
}

// True when closed_form() accepts (o0, s, n); then the closed form must be
// the chain for every j = 0 .. n.
bool check_closed_form(double o0, double s, int n)
{
    double d = 0;
    if (!tbdsp::closed_form(o0, s, n, d)) return false;
    const std::vector<double> o = chain(o0, s, n);
    for (int j = 0; j <= n; ++j) {
        const double c = o0 + double(j) * d;
        EXPECT_TRUE(same(c, o[size_t(j)]))
            << "start " << o0 << " speed " << s << " n " << n << " j " << j
            << ": closed form " << c << ", chain " << o[size_t(j)];
        if (!same(c, o[size_t(j)])) return true;
    }
    return true;
}

TEST(PositionReference, ClosedFormIsTheSequentialChainWheneverItApplies)
{
    std::mt19937_64 g(20261223);
    std::uniform_real_distribution<double> u(0, 1);
    const int sizes[] = {1, 2, 7, 64, 513};
    int accepted = 0, tried = 0;
    const auto trial = [&](double o0, double s) {
        for (int n : sizes) {
            ++tried;
            if (check_closed_form(o0, s, n)) ++accepted;
        }
    };

    // random starts over many binades and speeds of every size
    for (int i = 0; i < 20000; ++i) {
        const double o0 = (u(g) < 0.1 ? -1 : 1) * std::ldexp(1 + u(g), int(u(g) * 40) - 4);
        const double s = (u(g) < 0.3 ? -1 : 1) * std::ldexp(1 + u(g), int(u(g) * 30) - 20);
        trial(o0, s);
    }
    // dyadic speeds (exact sums as long as no bit is lost)
    for (int i = 0; i < 5000; ++i) {
        const double o0 = std::floor(u(g) * 1e6) / 64;
        const double s = double(int64_t(u(g) * 4096) - 2048) / std::ldexp(1, int(u(g) * 12));
        trial(o0, s);
    }
    // tie-prone: the speed's last bit falls exactly half a step of the
    // start's binade, or a whole step plus a half
    for (int i = 0; i < 5000; ++i) {
        const int e = int(u(g) * 30);
        const double base = std::ldexp(1 + std::floor(u(g) * 1024) / 1024, e);
        const double step = std::ldexp(1, e - 52);
        const double s = (u(g) < 0.5 ? 0.5 : 1.5 + std::floor(u(g) * 8)) * step;
        trial(base, u(g) < 0.5 ? s : -s);
        trial(base + step, s);
    }
    // starts at and just below powers of two, going up across them
    for (int e = -3; e < 40; ++e) {
        const double p2 = std::ldexp(1, e);
        for (double below : {0.0, 1.0, 2.0, 5.0, 64.0, 1e3}) {
            const double o0 = p2 - below * std::ldexp(1, e - 53);
            for (double s : {1.0, 1.0123, 0.1987, -1.0, 3.0e-7, 0.5})
                trial(o0, s * std::ldexp(1, e - 8));
        }
    }
    EXPECT_GT(accepted, tried / 3) << "the fast form is hardly ever used";
}

TEST(PositionReference, ClosedFormRefusesWhatTheChainRoundsDifferently)
{
    // a tie: the chain from 2^52 + 1 at speed 0.5 rounds to even and so
    // alternates steps of 0 and 2, which no closed form gives
    const double o0 = 4503599627370497.0;   // 2^52 + 1
    double d;
    EXPECT_FALSE(tbdsp::closed_form(o0, 0.5, 8, d));
    const std::vector<double> o = chain(o0, 0.5, 2);
    EXPECT_EQ(o[1] - o[0], 1.0);
    EXPECT_EQ(o[2] - o[1], 0.0);

    // landing on a power of two from above: the last sum falls below it,
    // where the doubles are twice as dense, and rounds to lowb - u/2
    const double u = std::ldexp(1, 10 - 52);   // step of [1024, 2048)
    const std::vector<double> down = chain(1024 + 4 * u, -1.3 * u, 4);
    EXPECT_EQ(down[3], 1024 + u);
    EXPECT_EQ(down[4], 1024 - u / 2);
    EXPECT_FALSE(tbdsp::closed_form(1024 + 4 * u, -1.3 * u, 4, d));
    EXPECT_TRUE(tbdsp::closed_form(1024 + 4 * u, -1.3 * u, 3, d));

    // crossing a binade: the step doubles above 2^53
    EXPECT_FALSE(tbdsp::closed_form(9007199254740990.0, 1.0, 8, d));
    // starting on a power of two going down crosses into the finer binade
    EXPECT_FALSE(tbdsp::closed_form(1024.0, -0.25, 4, d));

    // zero, non-finite starts and speeds
    for (double o0 : {0.0, -0.0, inf, -inf, qnan, 5e-324})
        EXPECT_FALSE(tbdsp::closed_form(o0, 1.0, 4, d)) << o0;
    for (double s : {inf, -inf, qnan})
        EXPECT_FALSE(tbdsp::closed_form(100.0, s, 4, d)) << s;
}

// The plain definition of one vector of a moving engine.
struct Plain {
    int kind;   // 0 once, 1 loop, 2 back and forth
    double lo, hi;
    float dir;

    bool run(double &o, const std::vector<double> &spd, std::vector<double> &pos)
    {
        const double len = hi - lo;
        bool bang = false;
        for (size_t i = 0; i < spd.size(); ++i) {
            const double s = spd[i];
            if (!(hi > o)) {
                bang = true;
                if (kind == 0) o = hi;
                if (kind == 1) o = std::fmod(o - lo, len) + lo;
                if (kind == 2) o = hi - std::fmod(o - hi, len), dir = -dir;
                if (o != o) o = lo;
            } else if (o < lo) {
                bang = true;
                if (kind == 0) o = lo;
                if (kind == 1) o = std::fmod(o - lo, len) + hi;
                if (kind == 2) o = std::fmod(lo - o, len) + lo, dir = -dir;
                if (o != o) o = lo;
            }
            pos[i] = o;
            o = kind == 2 ? double(dir) * s + o : o + s;
        }
        return bang;
    }
};

TEST(PositionReference, EveryRuleGivesThePlainPositionsBangAndDirection)
{
    std::mt19937_64 g(7);
    std::uniform_real_distribution<double> u(0, 1);
    const double odd[] = {qnan, inf, -inf, 0.0, -0.0, 1e300};
    for (int t = 0; t < 30000; ++t) {
        const int kind = t % 3;
        const double lo = std::floor(u(g) < 0.2 ? 0 : u(g) * 70000);
        const double hi = lo + 1 + std::floor(u(g) * (u(g) < 0.3 ? 50 : 300000));
        const int n = 1 + int(u(g) * 130);
        const double span = hi - lo;
        double o0 = lo + (u(g) * 1.2 - 0.1) * span;
        if (u(g) < 0.1) o0 = u(g) < 0.5 ? lo : hi;
        const double s0 = (u(g) - 0.4) * (u(g) < 0.2 ? span : 3);
        std::vector<double> spd(static_cast<size_t>(n), s0);
        if (u(g) < 0.3) spd[size_t(u(g) * n)] = u(g) < 0.3 ? odd[int(u(g) * 6)] : s0 * 2;
        const float dir = u(g) < 0.5 ? 1.f : -1.f;

        Plain ref{kind, lo, hi, dir};
        std::vector<double> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
        double ow = o0, og = o0;
        const bool bw = ref.run(ow, spd, want);
        bool bg;
        float dg = dir;
        if (kind == 0) {
            tbdsp::once_rule r{lo, hi};
            bg = tbdsp::positions(r, og, spd.data(), got.data(), n);
        } else if (kind == 1) {
            tbdsp::loop_rule r{lo, hi, span};
            bg = tbdsp::positions(r, og, spd.data(), got.data(), n);
        } else {
            tbdsp::bidir_rule r{lo, hi, span, dir};
            bg = tbdsp::positions(r, og, spd.data(), got.data(), n);
            dg = r.dir;
        }
        ASSERT_EQ(bg, bw) << "rule " << kind << " trial " << t;
        ASSERT_TRUE(same(og, ow)) << "rule " << kind << " trial " << t;
        ASSERT_EQ(dg, ref.dir);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(same(got[size_t(i)], want[size_t(i)]))
                << "rule " << kind << " trial " << t << " sample " << i
                << ": " << got[size_t(i)] << " instead of " << want[size_t(i)];
    }
}

// One rule of each kind run through positions(), apart from the speeds and
// with the speed vector as the position vector, checked against Plain:
// positions, end, bang, direction.
void check_varying(int kind, double lo, double hi, float dir, double o0,
                   const std::vector<double> &spd, const char *what, int t)
{
    const int n = int(spd.size());
    Plain ref{kind, lo, hi, dir};
    std::vector<double> want(spd.size()), got(spd.size()), inplace = spd;
    double ow = o0;
    const bool bw = ref.run(ow, spd, want);
    const auto run = [&](auto &r, float &d) {
        double og = o0, og2 = o0;
        const float d0 = d;
        const bool bg = tbdsp::positions(r, og, spd.data(), got.data(), n);
        const float d1 = d;
        d = d0;
        const bool bg2 =
            tbdsp::positions(r, og2, inplace.data(), inplace.data(), n);
        ASSERT_EQ(d, d1);
        ASSERT_EQ(bg, bw) << what << " rule " << kind << " trial " << t;
        ASSERT_EQ(bg2, bw) << what << " rule " << kind << " trial " << t;
        ASSERT_TRUE(same(og, ow)) << what << " rule " << kind << " trial " << t;
        ASSERT_TRUE(same(og2, ow)) << what << " in place, trial " << t;
    };
    float dg = dir;
    if (kind == 0) {
        tbdsp::once_rule r{lo, hi};
        run(r, dg);
    } else if (kind == 1) {
        tbdsp::loop_rule r{lo, hi, hi - lo};
        run(r, dg);
    } else {
        tbdsp::bidir_rule r{lo, hi, hi - lo, dir};
        run(r, r.dir);
        dg = r.dir;
    }
    ASSERT_EQ(dg, ref.dir) << what << " trial " << t;
    for (int i = 0; i < n; ++i) {
        const double w = want[size_t(i)];
        ASSERT_TRUE(same(got[size_t(i)], w))
            << what << " rule " << kind << " trial " << t << " sample " << i
            << ": " << got[size_t(i)] << " instead of " << w;
        ASSERT_TRUE(same(inplace[size_t(i)], w))
            << what << " in place, trial " << t << " " << i;
    }
}

TEST(PositionReference, VaryingSpeedGivesThePlainPositionsBitForBit)
{
    // speeds that change every sample: smooth, noisy, rounded to single
    // precision, dyadic, tie-prone and with odd values; starts anywhere in
    // the range, at its ends, at and near powers of two, and zero
    struct Kind {
        const char *what;
        double (*speed)(std::mt19937_64 &, int i, double base);
    };
    static const Kind kinds[] = {
        {"smooth", [](std::mt19937_64 &, int i, double b) {
             return b + 0.01 * std::sin(0.05 * i);
         }},
        {"noise", [](std::mt19937_64 &g, int, double b) {
             return b * std::uniform_real_distribution<double>(0.5, 1.5)(g);
         }},
        {"float", [](std::mt19937_64 &g, int, double b) {
             return double(float(b * std::uniform_real_distribution<double>(0.9, 1.1)(g)));
         }},
        {"dyadic", [](std::mt19937_64 &g, int, double) {
             return std::ldexp(double(int(g() % 64) - 16), -4);
         }},
        {"ties", [](std::mt19937_64 &g, int, double) {
             return g() % 2 ? 0.5 : std::ldexp(1, -34) * double(1 + 2 * (g() % 3));
         }},
        {"odd", [](std::mt19937_64 &g, int i, double b) {
             const double odd[] = {qnan, inf, -inf, 0.0, -0.0, 1e300, -b};
             return i % 37 == 5 ? odd[g() % 7] : b + 1e-3 * double(i % 5);
         }},
    };
    std::mt19937_64 g(26);
    std::uniform_real_distribution<double> u(0, 1);
    for (int t = 0; t < 12000; ++t) {
        const Kind &k = kinds[t % 6];
        const int kind = (t / 6) % 3;
        const double lo = std::floor(u(g) < 0.2 ? 0 : u(g) * 70000);
        const double hi = lo + 1 + std::floor(u(g) * (u(g) < 0.2 ? 50 : 300000));
        const int n = 1 + int(u(g) * 130);
        double o0 = lo + (u(g) * 1.1 - 0.05) * (hi - lo);
        const double r = u(g);
        if (r < 0.1) o0 = u(g) < 0.5 ? lo : hi;
        else if (r < 0.25) o0 = std::ldexp(1, int(u(g) * 18)) - (u(g) < 0.5 ? 0 : 1e-9);
        else if (r < 0.3) o0 = 4503599627370497.0;   // 2^52 + 1: ties
        const double base = (u(g) < 0.2 ? -1 : 1) * (0.1 + u(g) * 3);
        std::vector<double> spd(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) spd[size_t(i)] = k.speed(g, i, base);
        const float dir = u(g) < 0.5 ? 1.f : -1.f;
        check_varying(kind, lo, hi, dir, o0, spd, k.what, t);
        if (HasFatalFailure()) return;
    }
}

TEST(PositionReference, SpeedMayBeThePositionVector)
{
    // the engines pass the speed inlet, which may be the position outlet
    std::vector<double> v(64, 1.0123), plain(64);
    std::vector<double> spd = v;
    tbdsp::loop_rule r{0, 5000, 5000};
    double o1 = 1234.5, o2 = 1234.5;
    tbdsp::positions(r, o1, spd.data(), plain.data(), 64);
    tbdsp::positions(r, o2, v.data(), v.data(), 64);
    EXPECT_TRUE(same(o1, o2));
    for (int i = 0; i < 64; ++i) EXPECT_TRUE(same(v[size_t(i)], plain[size_t(i)]));
}

TEST(PositionReference, VectorsBetweenTheZonesTakeTheZonePassPositions)
{
    // the crossfading engine plays a vector that touches no zone as a plain
    // loop: its positions must be what the plain zone pass gives, with no
    // zone
    std::mt19937_64 g(9);
    std::uniform_real_distribution<double> u(0, 1);
    int fast = 0;
    for (int t = 0; t < 5000; ++t) {
        const int64_t lo = int64_t(u(g) * 1000), hi = lo + 200 + int64_t(u(g) * 100000);
        const float z = float(1 + std::floor(u(g) * 90));
        const tbdsp::zone_geometry geo(lo, hi, z);
        const int n = 1 + int(u(g) * 100);
        std::vector<double> spd(static_cast<size_t>(n), (u(g) - 0.5) * 4);
        const double o0 = double(lo) + u(g) * double(hi - lo);
        std::vector<double> p1(static_cast<size_t>(n)), p2(static_cast<size_t>(n)), zp(static_cast<size_t>(n)), zg(static_cast<size_t>(n));
        double o1 = o0, o2 = o0;
        bool bang = false;
        const bool inzone = tbdsp::zone_chain(geo, o1, spd.data(), p1.data(),
                                              zp.data(), zg.data(), n, bang);
        if (!tbdsp::ramp(geo, o2, spd.data(), p2.data(), n)) continue;
        ++fast;
        ASSERT_FALSE(inzone);
        ASSERT_FALSE(bang);
        ASSERT_TRUE(same(o1, o2));
        for (int i = 0; i < n; ++i) ASSERT_TRUE(same(p1[size_t(i)], p2[size_t(i)]));
    }
    EXPECT_GT(fast, 1000);
}

TEST(PositionReference, ZonePassIsThePlainPassInAndAroundTheZones)
{
    // starts anywhere in and near the zones (both sides of each seam, the
    // range ends), constant and varying speeds, zones of every length
    std::mt19937_64 g(12);
    std::uniform_real_distribution<double> u(0, 1);
    int fast = 0;
    for (int t = 0; t < 40000; ++t) {
        const int64_t lo = int64_t(u(g) * 5000), hi = lo + 20 + int64_t(u(g) * 20000);
        const float z = float(std::floor(1 + u(g) * double(hi - lo) / 2));
        const tbdsp::zone_geometry geo(lo, hi, z);
        const int n = 1 + int(u(g) * 80);
        const size_t len = static_cast<size_t>(n);
        std::vector<double> spd(len, (u(g) - 0.4) * (u(g) < 0.1 ? 300 : 3));
        if (u(g) < 0.2) spd[size_t(u(g) * n)] = spd[0] * 1.5;
        const double edges[] = {geo.lo, geo.a, geo.A, geo.b, geo.B, geo.hi};
        const double o0 = u(g) < 0.7 ? edges[int(u(g) * 6)] + (u(g) - 0.5) * 2 * z
                                     : geo.lo + u(g) * geo.len;
        std::vector<double> p1(len), p2(len), zp1(len, -9), zp2(len, -9), zg1(len, -9),
            zg2(len, -9);
        double o1 = o0, o2 = o0;
        bool b1 = false, b2 = false;
        const bool in1 = tbdsp::zone_chain(geo, o1, spd.data(), p1.data(), zp1.data(),
                                           zg1.data(), n, b1);
        const bool in2 = tbdsp::zone_pass(geo, o2, spd.data(), p2.data(), zp2.data(),
                                          zg2.data(), n, b2);
        double d;
        const tbdsp::zone_side start{geo, false}, end{geo, true};
        if (tbdsp::ramps(start, o0, spd.data(), n, d) ||
            tbdsp::ramps(end, o0, spd.data(), n, d))
            ++fast;
        ASSERT_EQ(in1, in2) << "trial " << t;
        ASSERT_EQ(b1, b2) << "trial " << t;
        ASSERT_TRUE(same(o1, o2)) << "trial " << t;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(same(p1[size_t(i)], p2[size_t(i)])) << "trial " << t << " " << i;
            if (in1) {
                ASSERT_TRUE(same(zp1[size_t(i)], zp2[size_t(i)])) << "trial " << t << " " << i;
                ASSERT_TRUE(same(zg1[size_t(i)], zg2[size_t(i)])) << "trial " << t << " " << i;
            }
        }
    }
    EXPECT_GT(fast, 4000);
}

}  // namespace
