// The loop crossfade of tblooper~: fade tables, the zone computation in the
// four fade modes, the crossfading engine (gains, jumps, position outlet),
// validation of the settings, and a measured seam.
#include "looper_fixture.h"
#include "describe/objects.h"
#include "mode_words.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <cmath>
#include <limits>

using looper::Looper;
using tbtest::console_texts;

namespace {

class LooperXfade : public tbtest::HostTest {};

const double kPi = 3.141592653589793;

float ramp(int k, int c) { return (float)(1 + k) * (c ? -1.f : 1.f); }

}  // namespace

TEST_F(LooperXfade, FadeTablesRiseFromZeroToOneAndBalance)
{
    for (int t = 0; t < tbdsp::fade_shapes::count; ++t) {
        SCOPED_TRACE(t);
        const float *f = tblooper::fades().of(t);
        EXPECT_EQ(f[0], 0.f);
        EXPECT_EQ(f[512], 1.f);
        for (int i = 1; i <= 512; ++i) EXPECT_LE(f[i - 1], f[i]) << i;
        for (int i = 0; i <= 512; ++i) {
            const double a = f[i], b = f[512 - i];
            if (t == 1)
                EXPECT_NEAR(a * a + b * b, 1, 1e-6) << i;   // equal power
            else
                EXPECT_NEAR(a + b, 1, 1e-6) << i;           // equal gain
        }
    }
    const tbdsp::fade_tables &tab = tblooper::fades();
    EXPECT_EQ(tab.of(tbdsp::fade_linear::code)[256], 0.5f);
    EXPECT_EQ(tab.of(tbdsp::fade_linear::code)[100], 100.f / 512);
    EXPECT_EQ(tab.of(tbdsp::fade_quarter_sine::code)[256], (float)std::sqrt(0.5));
    EXPECT_EQ(tab.of(tbdsp::fade_half_sine::code)[256], 0.5f);
}

// Every fade mode of the table, by its word: where the zone lies, seen in
// the position the messages clamp to, the zone length printed, the jumps
// of the main reader and the output between the zones.
TEST_F(LooperXfade, ZoneFollowsFadeMode)
{
    struct Case {
        int frames;
        const char *mode;
        int min, max;
        float zone;
        int zmin, zmax;
        float zlen;
    } cases[] = {
        {1000, "keep loop", 100, 600, 100, 50, 650, 100},
        {1000, "keep loop", 0, 1000, 100, 0, 1000, 0},
        {1000, "keep loop", 20, 600, 100, 0, 620, 40},
        {1000, "keep loop", 100, 600, 0, 100, 600, 0},
        {1000, "keep loop length", 0, 500, 100, 0, 600, 100},
        {1000, "keep loop length", 700, 1000, 100, 600, 1000, 100},
        {1000, "keep loop length", 0, 800, 500, 0, 1000, 200},
        {998, "keep loop length", 0, 499, 1000, 0, 998, 499},   // rounding stays in the buffer
        {1000, "keep fade", 100, 150, 100, 25, 225, 100},
        {1000, "keep fade", 0, 50, 100, 0, 200, 100},
        {1000, "keep fade", 0, 1000, 900, 0, 1000, 500},
        {1000, "inside loop", 0, 1000, 100, 0, 1000, 100},
        {1000, "inside loop", 0, 100, 80, 0, 100, 50},
    };
    for (int i = 0; i < tbdesc::xfade_mode.count; ++i) {
        const char *word = tbdesc::xfade_values[i].help;
        bool covered = false;
        for (const auto &c : cases) covered |= std::string(c.mode) == word;
        EXPECT_TRUE(covered) << "no case for the fade mode \"" << word << "\"";
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " range "
                                        << c.min << ".." << c.max << " zone "
                                        << c.zone << " frames " << c.frames);
        hostsim::reset();
        looper::make_buffer("lb", c.frames, 1, ramp);
        Looper lp;
        ASSERT_TRUE(lp.create("1 lb @units 0", 1));
        lp.send("xfade " +
                std::to_string(tbtest::value_named(tbdesc::xfade_mode, c.mode)));
        lp.send("min " + std::to_string(c.min));
        lp.send("max " + std::to_string(c.max));
        lp.send("xzone " + std::to_string(c.zone));
        // the range that messages see is the one set
        EXPECT_EQ(lp.get("min"), c.min);
        EXPECT_EQ(lp.get("max"), c.max);
        EXPECT_EQ(lp.get("xzone"), c.zone);
        // the zone in effect is printed
        hostsim::clear_console();
        lp.send("print");
        char zone_line[64];
        std::snprintf(zone_line, sizeof zone_line, "loop crossfade zone = %.3f",
                      double(c.zlen));
        const auto printed = console_texts();
        EXPECT_NE(std::find(printed.begin(), printed.end(), zone_line),
                  printed.end());
        // the position clamps to the zone range
        lp.send("pos -1");
        EXPECT_EQ(lp.get("pos"), c.zmin);
        lp.send("pos 100000");
        EXPECT_EQ(lp.get("pos"), c.zmax);

        lp.send("start");
        EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), c.zlen > 0 ? tblooper::eng_crossfade
                                                 : tblooper::eng_loop);
        if (c.zlen <= 0) continue;

        // The looped material runs from zmin + zlen/2 to zmax - zlen/2: the
        // main reader jumps there, forward and backward, with a bang.
        const double A = c.zmin + c.zlen / 2, B = c.zmax - c.zlen / 2;
        lp.dsp(4);
        lp.send("pos " + std::to_string(B - 2));
        hostsim::clear_outlets();
        lp.run({1});
        EXPECT_EQ(lp.pos(), (std::vector<double>{B - 2, B - 1, A, A + 1}));
        EXPECT_EQ(lp.bangs(), 1);
        lp.send("pos " + std::to_string(A + 1));
        hostsim::clear_outlets();
        lp.run({-1});
        EXPECT_EQ(lp.pos(), (std::vector<double>{A + 1, A, B - 1, B - 2}));
        EXPECT_EQ(lp.bangs(), 1);
        // and between the zones the output is the main reader alone
        const double a = c.zmin + c.zlen, b = c.zmax - c.zlen;
        if (b - a >= 8) {
            const int mid = (int)std::floor((a + b) / 2) - 2;
            lp.send("pos " + std::to_string(mid));
            lp.run({1});
            EXPECT_EQ(lp.audio(),
                      (std::vector<double>{ramp(mid, 0), ramp(mid + 1, 0),
                                           ramp(mid + 2, 0), ramp(mid + 3, 0)}));
        }
        hostsim::dsp_stop();
    }
}

TEST_F(LooperXfade, CrossfadeAtTheSeamMixesBothReaders)
{
    looper::make_buffer("lb", 1000, 2, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("2 lb @units 0", 2));
    lp.sends("xfade 3; xzone 100");
    lp.dsp(4);
    lp.send("pos 949");
    lp.send("start");
    hostsim::clear_outlets();
    lp.run({1});

    EXPECT_EQ(lp.pos(), (std::vector<double>{949, 50, 51, 52}));
    EXPECT_EQ(lp.bangs(), 1);
    // main reader at 949, 50, 51, 52; second reader at 49, 950, 951, 952;
    // main gains 0.51, 0.5, 0.51, 0.52 (linear shape)
    const double main[] = {949, 50, 51, 52}, second[] = {49, 950, 951, 952};
    const double g[] = {0.51, 0.5, 0.51, 0.52};
    for (int c = 0; c < 2; ++c) {
        const std::vector<double> out = lp.audio(c);
        ASSERT_EQ(out.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const double want = g[i] * ramp((int)main[i], c) +
                                (1 - g[i]) * ramp((int)second[i], c);
            EXPECT_NEAR(out[i], want, 1e-3) << "channel " << c << " sample " << i;
        }
    }

    // from position 100 on: the main reader alone
    for (int v = 0; v < 14; ++v) {
        lp.run({1});
        const std::vector<double> p = lp.pos(), out = lp.audio(0);
        for (int i = 0; i < 4; ++i) {
            if (p[i] >= 100)
                EXPECT_EQ(out[i], ramp((int)p[i], 0)) << p[i];
            else
                EXPECT_NE(out[i], ramp((int)p[i], 0)) << p[i];
        }
    }
    EXPECT_EQ(lp.pos()[3], 108);
}

// Every crossfade shape of the table, by its word, from the next vector
// on and without another engine: the gains of the main and the second
// reader at main index 261.12.
TEST_F(LooperXfade, ShapeChangesGainsFromTheNextVector)
{
    typedef double (*Gain)(double);
    const std::map<std::string, Gain> gain = {
        {"linear", [](double x) { return x; }},
        {"quarter sine", [](double x) { return std::sin(x * kPi / 2); }},
        {"half sine", [](double x) { return 0.5 * (1 + std::sin(kPi * x - kPi / 2)); }},
    };
    looper::make_buffer("lb", 1000, 1, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    lp.sends("xfade 3; xzone 100");
    lp.dsp(4);
    lp.send("start");
    const auto engine = tbtest::looper_probe::engine_of(lp.obj());
    tbtest::for_each_value(tbdesc::xshape_mode, gain, [&](int v, Gain g) {
        lp.send("xshape " + std::to_string(v));
        EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), engine);
        lp.send("pos 949");
        lp.run({1});
        EXPECT_NEAR(lp.audio()[0], g(0.51) * 950 + g(0.49) * 50, 0.02);
        EXPECT_EQ(lp.get("xshape"), v);
    });
}

TEST_F(LooperXfade, SettingsAreValidated)
{
    looper::make_buffer("lb", 1000, 1, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));

    for (int bad : {5, -1, 3}) {
        SCOPED_TRACE(bad);
        lp.send("xshape 2");
        hostsim::clear_console();
        lp.send("xshape " + std::to_string(bad));
        EXPECT_EQ(console_texts(),
                  (std::vector<std::string>{
                      "tblooper~ - shape parameter invalid, set to linear"}));
        EXPECT_EQ(lp.get("xshape"), 0);
        EXPECT_EQ(tbtest::looper_probe::fade_table(lp.obj()), tblooper::fades().of(0));
    }
    lp.send("xshape 1");
    EXPECT_EQ(tbtest::looper_probe::fade_table(lp.obj()), tblooper::fades().of(1));

    for (const char *m : {"xfade -1", "xfade 4", "xfade 99"}) {
        lp.send("xfade 2");
        lp.send(m);
        EXPECT_EQ(lp.get("xfade"), 0) << m;
    }
    lp.send("xfade 3");
    EXPECT_EQ(lp.get("xfade"), 3);

    for (const char *m : {"xzone -10", "xzone nan", "xzone -inf"}) {
        lp.send("xzone 10");
        lp.send(m);
        EXPECT_EQ(lp.get("xzone"), 0) << m;
        EXPECT_EQ(tbtest::looper_probe::zone_len(lp.obj()), 0) << m;
    }

    // no unit factor (unit "buffer size" without a buffer): no zone
    Looper l2;
    ASSERT_TRUE(l2.create("1 nothere @units 1", 1));
    l2.send("xzone 0.1");
    EXPECT_EQ(l2.get("xzone"), 0);
}

TEST_F(LooperXfade, PrintReportsEffectiveZoneAndGetReportsRequested)
{
    looper::make_buffer("lb", 1000, 1, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    lp.sends("min 20; max 600; xzone 100");
    EXPECT_EQ(lp.get("xzone"), 100);
    hostsim::clear_console();
    lp.send("print");
    ASSERT_GE(console_texts().size(), 5u);
    EXPECT_EQ(console_texts()[4], "loop crossfade zone = 40.000");
}

TEST_F(LooperXfade, ZoneGoneWithBufferAndBackAgain)
{
    looper::make_buffer("lb", 1000, 1, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    lp.sends("min 100; max 600; xzone 100");
    lp.dsp(4);
    lp.send("start");
    EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), tblooper::eng_crossfade);
    // a shorter buffer: the range and the zone follow it down
    looper::make_buffer("lb", 300, 1, ramp);
    lp.run({1});
    EXPECT_EQ(lp.get("max"), 300);
    EXPECT_EQ(tbtest::looper_probe::zone_max(lp.obj()), 300);
    EXPECT_LE(tbtest::looper_probe::zone_min(lp.obj()), 100);
    // an empty buffer: nothing to compute, nothing read
    looper::make_buffer("lb", 0, 1, ramp);
    for (int v = 0; v < 3; ++v) {
        lp.run({1});
        for (double a : lp.audio()) EXPECT_EQ(a, 0);
    }
    looper::make_buffer("lb", 1000, 1, ramp);
    lp.run({1});
    lp.sends("max 600; min 100");
    EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), tblooper::eng_crossfade);
}

TEST_F(LooperXfade, NonFiniteSpeedsInTheZoneEngine)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[] = {std::nan(""), inf, -inf, 1e300, -1e300};
    for (double b : bad) {
        SCOPED_TRACE(b);
        hostsim::reset();
        looper::make_buffer("lb", 1000, 1, ramp);
        Looper lp;
        ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    lp.sends("min 100; max 600; xzone 100");
        lp.dsp(4);
        lp.send("pos 560");
        lp.send("start");
        for (int v = 0; v < 3; ++v) {
            lp.run({1, b, 1, b});
            for (double p : lp.pos()) {
                EXPECT_TRUE(p >= 50 && p <= 650) << p;
            }
            for (double a : lp.audio()) EXPECT_TRUE(std::isfinite(a));
        }
        lp.send("pos 300");
        lp.run({1});
        EXPECT_EQ(lp.pos(), (std::vector<double>{300, 301, 302, 303}));
    }
}

TEST_F(LooperXfade, LongerPerformCallsGiveTheSameSamples)
{
    // A call with more frames than the zone vectors hold is processed in
    // stretches with the same result as vectors of their size.
    looper::make_buffer("lb", 1000, 2, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("2 lb @units 0", 2));
    lp.sends("min 100; max 600; xzone 100");
    lp.dsp(4);
    lp.send("start");
    tblooper *o = lp.obj();
    ASSERT_EQ(tbtest::looper_probe::zone_block(o), 4);

    const int n = 19;
    std::vector<double> spd(n, 1.5), a0(n), a1(n), ps(n);
    std::vector<double> b0(n), b1(n), bp(n);
    spd[7] = -2;
    lp.send("pos 590");
    {
        double *in[1] = {spd.data()};
        double *out[3] = {a0.data(), a1.data(), ps.data()};
        o->RunEngine(&tblooper::engine_crossfade, n, in, out);
    }
    const double after = tbtest::looper_probe::play_pos(o);
    lp.send("pos 590");
    for (int off = 0; off < n; off += 4) {
        const int m = std::min(4, n - off);
        double *in[1] = {spd.data() + off};
        double *out[3] = {b0.data() + off, b1.data() + off, bp.data() + off};
        o->RunEngine(&tblooper::engine_crossfade, m, in, out);
    }
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a1, b1);
    EXPECT_EQ(ps, bp);
    EXPECT_EQ(tbtest::looper_probe::play_pos(o), after);
}

TEST_F(LooperXfade, ZoneVectorsFollowTheVectorSize)
{
    looper::make_buffer("lb", 1000, 1, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    EXPECT_EQ(tbtest::looper_probe::zone_block(lp.obj()), 0);   // no zone, no vectors
    lp.dsp(8);
    EXPECT_EQ(tbtest::looper_probe::zone_block(lp.obj()), 0);
    lp.send("xzone 50");
    EXPECT_EQ(tbtest::looper_probe::zone_block(lp.obj()), 8);
    hostsim::dsp_stop();
    lp.dsp(16);
    EXPECT_EQ(tbtest::looper_probe::zone_block(lp.obj()), 16);
    lp.sends("min 100; max 900; start");
    EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), tblooper::eng_crossfade);
    lp.run({1});
    EXPECT_EQ(tbtest::looper_probe::zone_block(lp.obj()), 16);
}

// The seam, measured: a loop of a sine whose period does not divide the
// loop length.  With a zone the largest step between neighbouring output
// samples stays within 1.5 times the sine's own; without one the jump at
// the seam shows.
TEST_F(LooperXfade, CrossfadeSmoothsTheSeam)
{
    const double period = 37.3;
    looper::make_buffer("lb", 3000, 1, [&](int k, int) {
        return (float)std::sin(2 * kPi * k / period);
    });
    double own = 0;
    for (int k = 0; k + 1 < 3000; ++k)
        own = std::max(own, std::fabs(std::sin(2 * kPi * (k + 1) / period) -
                                      std::sin(2 * kPi * k / period)));

    struct Run {
        double zone, speed, start;
        bool smooth;
    } runs[] = {
        {200, 1, 1800, true},
        {200, -1, 1200, true},
        {0, 1, 1800, false},
        {0, -1, 1200, false},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(testing::Message() << "zone " << r.zone << " speed " << r.speed);
        hostsim::reset();
        looper::make_buffer("lb", 3000, 1, [&](int k, int) {
            return (float)std::sin(2 * kPi * k / period);
        });
        Looper lp;
        ASSERT_TRUE(lp.create("1 lb @units 0", 1));
        lp.sends("min 1000; max 2000");
        lp.send("xzone " + std::to_string(r.zone));
        lp.dsp(64);
        lp.send("pos " + std::to_string(r.start));
        lp.send("start");
        hostsim::clear_outlets();
        std::vector<double> y;
        for (int v = 0; v < 40; ++v) {   // 2560 samples: two seams or more
            lp.run({r.speed});
            const std::vector<double> a = lp.audio();
            y.insert(y.end(), a.begin(), a.end());
        }
        EXPECT_GE(lp.bangs(), 2);
        double step = 0;
        for (size_t i = 1; i < y.size(); ++i)
            step = std::max(step, std::fabs(y[i] - y[i - 1]));
        if (r.smooth)
            EXPECT_LE(step, 1.5 * own);
        else
            EXPECT_GT(step, 1.5 * own);
    }
}

TEST_F(LooperXfade, ZoneTakingEffectInTheSignalRoutineFindsItsVectors)
{
    // Range 50..100 of a 100-frame buffer: no room for a keep-loop zone.
    looper::make_buffer("lb", 100, 1, ramp);
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    lp.sends("min 50; xzone 10");
    lp.dsp(4);
    lp.sends("pos 96; start");
    EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), tblooper::eng_loop);
    EXPECT_EQ(tbtest::looper_probe::zone_block(lp.obj()), 4);
    // The buffer grows while playing: the signal routine finds the change,
    // the zone now fits and the crossfading engine takes over there.
    looper::make_buffer("lb", 200, 1, ramp);
    lp.run({1});
    EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()), tblooper::eng_crossfade);
    EXPECT_EQ(tbtest::looper_probe::zone_min(lp.obj()), 45);
    EXPECT_EQ(tbtest::looper_probe::zone_max(lp.obj()), 105);
    lp.run({1});
    EXPECT_EQ(lp.pos(), (std::vector<double>{50, 51, 52, 53}));   // jumped at 100
    lp.sends("pos 98");
    lp.run({1});
    EXPECT_EQ(lp.pos(), (std::vector<double>{98, 99, 50, 51}));
    EXPECT_NEAR(lp.audio()[2], 0.5 * ramp(50, 0) + 0.5 * ramp(100, 0), 1e-4);
}

// Three results that follow from the zone placement and the position rules
// rather than from a fault: a position clamped into a zone range starts
// half a zone before the loop, behind the start seam, so the first sample
// jumps to the end zone; a keep-loop zone over the whole buffer can come
// out shorter than 0 (and so off) when half its length rounds up; once
// mode restarted at its end plays one vector of the end frame and bangs.
TEST_F(LooperXfade, ZoneEdgeResultsOfThePlacementRules)
{
    looper::make_buffer("lb", 1000, 1, ramp);
    Looper a, b;
    // settings at creation: the first update clamps position 0 to zonemin
    ASSERT_TRUE(a.create("1 lb @units 0 @min 100 @max 600 @xzone 101", 1));
    // the same as messages, range first: min clamps it to 100 before the
    // zone exists, and a zone change does not move the position
    ASSERT_TRUE(b.create("1 lb @units 0", 1));
    b.sends("min 100; max 600; xzone 101");
    EXPECT_EQ(tbtest::looper_probe::zone_min(a.obj()), 49);
    EXPECT_EQ(tbtest::looper_probe::play_pos(a.obj()), 49);
    EXPECT_EQ(tbtest::looper_probe::play_pos(b.obj()), 100);
    a.dsp(4);
    a.send("start");
    hostsim::clear_outlets();
    a.run({1});
    EXPECT_EQ(a.pos()[0], 49 + tbtest::looper_probe::zone_max(a.obj()) - 49 - 101);   // jumped by J
    EXPECT_EQ(a.bangs(), 1);
    hostsim::dsp_stop();

    // whole buffer, keep loop, 101 frames: half rounds up to 51, both ends
    // come back by 51, and the zone is 101 - 102 = -1
    Looper c;
    ASSERT_TRUE(c.create("1 lb @units 0 @xzone 101", 1));
    EXPECT_EQ(tbtest::looper_probe::zone_len(c.obj()), -1.f);
    EXPECT_EQ(tbtest::looper_probe::zone_min(c.obj()), 0);
    EXPECT_EQ(tbtest::looper_probe::zone_max(c.obj()), 1000);
    hostsim::clear_console();
    c.send("print");
    ASSERT_GE(console_texts().size(), 5u);
    EXPECT_EQ(console_texts()[4], "loop crossfade zone = -1.000");

    Looper d;
    ASSERT_TRUE(d.create("1 lb @units 0 @interp 0 @loop 0 @max 10 @pos 10", 1));
    d.dsp(4);
    hostsim::clear_outlets();
    d.send("start");
    d.run({1});
    EXPECT_EQ(d.audio(), std::vector<double>(4, ramp(9, 0)));
    EXPECT_EQ(d.pos(), std::vector<double>(4, 10));
    EXPECT_EQ(d.bangs(), 1);
    d.run({1});
    EXPECT_EQ(d.audio(), std::vector<double>(4, 0));
    EXPECT_EQ(d.bangs(), 1);
}
