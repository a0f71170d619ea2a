// The position engines of tblooper~ without crossfade: positions, bangs,
// direction, the end of once mode, scaling of the position outlet, and
// non-finite speeds.  Range 0..100 of a 100-frame buffer whose frame k holds
// k, units in frames, no interpolation (so each audio sample names the frame
// read), vectors of 4 samples.
#include "looper_fixture.h"
#include "describe/objects.h"
#include "mode_words.h"

#include <cmath>
#include <cstring>
#include <limits>

using looper::Looper;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double qnan = std::numeric_limits<double>::quiet_NaN();

class LooperEngine : public tbtest::HostTest {
protected:
    Looper lp;
    // The loop mode by its help word (the mode table gives its value).
    void start(const char *loop, double pos, const char *extra = "")
    {
        start(tbtest::value_named(tbdesc::looper_loop_mode, loop), pos, extra);
    }
    void start(int loop, double pos, const char *extra = "")
    {
        looper::make_buffer("lb", 100, 1, [](int k, int) { return (float)k; });
        ASSERT_TRUE(lp.create("1 lb @units 0 @interp 0", 1));
        lp.sends(extra);
        lp.dsp(4);
        lp.send("loop " + std::to_string(loop));
        lp.send("pos " + std::to_string(pos));
        lp.send("start");
        hostsim::clear_outlets();
    }
};

// The frame the kernel without interpolation reads for a position.
double frame_read(double p)
{
    // A position may equal the range end, 100, although the last frame is 99, so the upper clamp
    // is needed: 99.5 and 100 both read frame 99.
    const double k = std::trunc(p);
    return k < 0 ? 0 : k > 99 ? 99 : k;
}

}  // namespace

TEST_F(LooperEngine, ExamplesGivePositionsBangsAndDirection)
{
    struct Case {
        const char *name;
        const char *loop;
        double start;
        double speed;
        std::vector<double> first;
        int bangs1;
        std::vector<double> second;
        int bangs2;
        float dir;
        bool playing;   // after the first vector
    } cases[] = {
        {"loop forward", "forward", 98, 1, {98, 99, 0, 1}, 1, {2, 3, 4, 5}, 0, 1, true},
        {"loop backward", "forward", 1, -1, {1, 0, 99, 98}, 1, {97, 96, 95, 94}, 0, 1, true},
        {"loop folds big steps", "forward", 0, 250, {0, 50, 0, 50}, 1, {0, 50, 0, 50}, 1, 1, true},
        {"loop half speed", "forward", 99.5, 0.5, {99.5, 0, 0.5, 1}, 1, {1.5, 2, 2.5, 3}, 0, 1, true},
        {"loop holds", "forward", 50, 0, {50, 50, 50, 50}, 0, {50, 50, 50, 50}, 0, 1, true},
        {"loop at end wraps once", "forward", 100, 0, {0, 0, 0, 0}, 1, {0, 0, 0, 0}, 0, 1, true},
        {"bidir forward", "bidirectional", 98, 1, {98, 99, 100, 99}, 1, {98, 97, 96, 95}, 0, -1, true},
        {"bidir backward", "bidirectional", 1, -1, {1, 0, 1, 2}, 1, {3, 4, 5, 6}, 0, -1, true},
        {"bidir big steps", "bidirectional", 0, 250, {0, 50, 0, 50}, 1, {0, 50, 100, 50}, 1, -1, true},
        {"bidir at end reflects", "bidirectional", 100, 0, {100, 100, 100, 100}, 1, {100, 100, 100, 100}, 1, 1, true},
        {"once forward", "off", 98, 1, {98, 99, 100, 100}, 1, {100, 100, 100, 100}, 0, 1, false},
        {"once backward", "off", 3, -2, {3, 1, 0, 0}, 1, {0, 0, 0, 0}, 0, 1, false},
        {"once from end", "off", 100, 5, {100, 100, 100, 100}, 1, {100, 100, 100, 100}, 0, 1, false},
        {"once holds", "off", 50, 0, {50, 50, 50, 50}, 0, {50, 50, 50, 50}, 0, 1, true},
    };
    for (int i = 0; i < tbdesc::looper_loop_mode.count; ++i) {
        const char *word = tbdesc::looper_loop_values[i].help;
        bool covered = false;
        for (const auto &c : cases) covered |= std::string(c.loop) == word;
        EXPECT_TRUE(covered) << "no case for the loop mode \"" << word << "\"";
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostsim::reset();
        lp = Looper();
        start(c.loop, c.start);

        lp.run({c.speed});
        EXPECT_EQ(lp.pos(), c.first);
        std::vector<double> want;
        for (double p : c.first) want.push_back(frame_read(p));
        EXPECT_EQ(lp.audio(), want);
        EXPECT_EQ(lp.bangs(), c.bangs1);
        EXPECT_EQ(tbtest::looper_probe::play_dir(lp.obj()), c.dir);
        EXPECT_EQ(tbtest::looper_probe::engine_of(lp.obj()) != tblooper::eng_off, c.playing);

        hostsim::clear_outlets();
        lp.run({c.speed});
        EXPECT_EQ(lp.pos(), c.second);
        want.clear();
        for (double p : c.second) want.push_back(c.playing ? frame_read(p) : 0);
        EXPECT_EQ(lp.audio(), want);
        EXPECT_EQ(lp.bangs(), c.bangs2);
    }
}

TEST_F(LooperEngine, SpeedChangesWithinAVector)
{
    start(1, 10);
    // Each speed takes effect after its own sample: 10, then 10+1, 11+2 and 13-4. The last speed,
    // 0.25, shows only in the next vector, which starts at 9.25.
    lp.run({1, 2, -4, 0.25});
    EXPECT_EQ(lp.pos(), (std::vector<double>{10, 11, 13, 9}));
    lp.run({0});
    EXPECT_EQ(lp.pos(), (std::vector<double>{9.25, 9.25, 9.25, 9.25}));
}

TEST_F(LooperEngine, EmptyRangeHoldsPositionWithoutBang)
{
    // Both ends are set before "pos 50" is sent. With no length there is nothing to wrap or
    // reflect in, so a speed of 3 must neither move the position nor count as reaching an end.
    start(1, 50, "min 50; max 50");
    for (int loop : {0, 1, 2}) {
        SCOPED_TRACE(loop);
        lp.send("loop " + std::to_string(loop));
        // Started anew for every mode; the clear that follows drops whatever these two messages
        // sent, so the bang count covers the vector alone.
        lp.send("start");
        hostsim::clear_outlets();
        lp.run({3});
        EXPECT_EQ(lp.pos(), (std::vector<double>{50, 50, 50, 50}));
        // Frame 50 and not 0: an empty range holds the sample, it doesn't stop the engine, not
        // even in once mode.
        EXPECT_EQ(lp.audio(), (std::vector<double>{50, 50, 50, 50}));
        EXPECT_EQ(lp.bangs(), 0);
        EXPECT_EQ(tbtest::looper_probe::play_pos(lp.obj()), 50);
    }
}

TEST_F(LooperEngine, StoppedOutputsSilenceAndScaledPosition)
{
    start(1, 25, "sclmode 2");   // fraction of the buffer
    // The outlet must go on reporting the held position, 25/100 = 0.25, while the audio is silent.
    lp.send("stop");
    lp.run({1});
    for (double p : lp.pos()) EXPECT_NEAR(p, 0.25, 1e-7);
    EXPECT_EQ(lp.audio(), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(tbtest::looper_probe::play_pos(lp.obj()), 25);   // stop keeps the position
    lp.send("start");
    lp.run({1});
    const std::vector<double> p = lp.pos();
    ASSERT_EQ(p.size(), 4u);
    // Playing resumes at frame 25 and moves one frame, 0.01 of the buffer, per sample. Scaled
    // values are compared with a tolerance because they needn't be exact.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], 0.25 + 0.01 * i, 1e-7);
}

TEST_F(LooperEngine, PositionOutletFollowsScaleMode)
{
    start(1, 18, "min 10; max 20; sclmode 3");   // fraction of the loop
    lp.run({1});
    const std::vector<double> p = lp.pos();
    // In a range of 10 to 20, position 18 is (18-10)/10 = 0.8. After 19 comes 20, which wraps to
    // 10 and so reads 0.
    const std::vector<double> want = {0.8, 0.9, 0, 0.1};
    ASSERT_EQ(p.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i], want[i], 1e-6);
    lp.send("sclmode 1");   // units from the range start
    lp.run({1});
    // The position has moved on to frame 12, which is 2 units from the start at 10. Changing the
    // scale alters the report and not the motion.
    EXPECT_EQ(lp.pos(), (std::vector<double>{2, 3, 4, 5}));
}

TEST_F(LooperEngine, NoBufferGivesSilence)
{
    start(1, 10);
    // The name is unbound while the engine plays. The vector then reports position 0, but the
    // stored position must stay at 10 and must not advance.
    hostsim::unbind("lb");
    lp.run({1});
    EXPECT_EQ(lp.audio(), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(lp.pos(), (std::vector<double>{0, 0, 0, 0}));
    // back with a new buffer of that name: plays on
    looper::make_buffer("lb", 100, 1, [](int k, int) { return (float)k; });
    // No "start" is sent again: the engine has stayed on and continues from the 10 it held before
    // the buffer went away.
    lp.run({1});
    EXPECT_EQ(lp.pos(), (std::vector<double>{10, 11, 12, 13}));
}

// Each mode meets each bad speed on a fresh object. The position must stay within 0..100, both
// ends included, as once and bidir modes can rest on the end itself.
TEST_F(LooperEngine, NonFiniteSpeedsLeaveADefinedPosition)
{
    const double bad[] = {qnan, inf, -inf, 1e300, -1e300, 1e30};
    for (int loop : {0, 1, 2}) {
        for (double b : bad) {
            SCOPED_TRACE("loop " + std::to_string(loop) + " speed " +
                         std::to_string(b));
            hostsim::reset();
            lp = Looper();
            start(loop, 50);
            // Three vectors, so that the position stored after a bad speed is also used as the
            // start of the next one.
            for (int v = 0; v < 3; ++v) {
                lp.run({1, b, 1, b});
                for (double p : lp.pos()) {
                    EXPECT_TRUE(std::isfinite(p));
                    EXPECT_GE(p, 0);
                    EXPECT_LE(p, 100);
                }
                for (double a : lp.audio()) EXPECT_TRUE(std::isfinite(a));
                EXPECT_TRUE(std::isfinite(tbtest::looper_probe::play_pos(lp.obj())));
            }
            // finite speeds again: normal motion within one vector
            lp.send("pos 20");
            // Needed for once mode, which may have reached its end and switched off; "pos" alone
            // wouldn't set it playing.
            lp.send("start");
            lp.run({1});
            // The bad speeds may have left the bidir direction either way, and "start" isn't
            // relied on to turn it forward. Only the step size is checked: 20 to 21 or 20 to 19.
            if (loop == 2)
                EXPECT_EQ(std::fabs(lp.pos()[1] - lp.pos()[0]), 1);
            else
                EXPECT_EQ(lp.pos(), (std::vector<double>{20, 21, 22, 23}));
        }
    }
}

// With nothing reading the position outlet the engines leave it unwritten:
// every audio outlet, the position, the bangs and the playing state stay
// exactly as with a reader, for every engine, with constant speeds (the
// closed form) and varying ones, in every way of sharing vectors.
TEST_F(LooperEngine, AudioIsTheSameWhetherOrNotThePositionOutletIsRead)
{
    struct Case {
        const char *name;
        const char *msgs;
        // The cycle runs on across vectors instead of starting again in each. With three speeds
        // and 64 samples, every vector begins one place further in the cycle.
        std::vector<double> speeds;   // per sample, cycled
    } cases[] = {
        {"loop 4-point constant", "units 0; loop 1; interp 1", {1.0123}},
        {"loop linear varying", "units 0; loop 1; interp 2", {0.7, 1.3, -2.5, 9.1}},
        {"bidir", "units 0; loop 2; interp 1", {3.3}},
        {"once to the end", "units 0; loop 0; interp 1", {2.9}},
        {"stopped", "units 0; loop 1; stop", {1}},
        {"crossfade zone", "units 0; loop 1; interp 1; xzone 64; xfade 3", {1.75}},
        {"crossfade varying", "units 0; loop 1; interp 1; xzone 30; xfade 1", {2, 1.5, 0.25}},
        {"milliseconds", "loop 1; interp 1; units 1", {1.0123}},
    };
    const hostsim::VectorSharing sharings[] = {hostsim::VectorSharing::separate,
                                               hostsim::VectorSharing::straight,
                                               hostsim::VectorSharing::crossed};
    for (const auto &c : cases)
        for (hostsim::VectorSharing how : sharings) {
            SCOPED_TRACE(std::string(c.name) + " sharing " +
                         std::to_string(int(how)));
            std::vector<double> got[2], bangs[2], posns[2];
            for (int read = 0; read < 2; ++read) {
                // The reset comes before the two host settings, so that each of the two runs
                // starts from the same state and differs only in whether the outputs are watched.
                hostsim::reset();
                hostsim::set_vector_sharing(how);
                hostsim::watch_all_outputs(read == 1);
                // The second channel is twice the first, so samples written to the wrong channel
                // would show, in particular when vectors are shared.
                looper::make_buffer("lb", 3000, 2, [](int k, int ch) {
                    return std::sin(0.05f * float(k)) * float(ch + 1);
                });
                Looper l;
                ASSERT_TRUE(l.create("2 lb", 2));
                l.send("pos 10");
                l.sends(c.msgs);
                l.send("start");
                l.sends(c.msgs);   // "stop" after the start
                l.dsp(64);
                size_t k = 0;
                for (int v = 0; v < 100; ++v) {
                    std::vector<double> spd(64);
                    for (double &s : spd) s = c.speeds[k++ % c.speeds.size()];
                    hostsim::clear_outlets();
                    l.run(spd);
                    for (int ch = 0; ch < 2; ++ch) {
                        // Audio of both channels is gathered: 100 vectors of 64 samples on 2
                        // channels make 12800 values a run. The position outlet is left out, since
                        // only the second run has a reader for it.
                        const std::vector<double> a = l.audio(ch);
                        got[read].insert(got[read].end(), a.begin(), a.end());
                    }
                    bangs[read].push_back(l.bangs());
                    posns[read].push_back(tbtest::looper_probe::play_pos(l.obj()));
                }
            }
            ASSERT_EQ(got[0].size(), got[1].size());
            // Compared bit by bit, with no tolerance: even 0.0 against -0.0 fails. A closed form
            // that rounds differently without a reader is thus caught at its first sample.
            for (size_t i = 0; i < got[0].size(); ++i)
                ASSERT_EQ(std::memcmp(&got[0][i], &got[1][i], sizeof(double)), 0)
                    << "sample " << i << ": " << got[0][i] << " vs " << got[1][i];
            EXPECT_EQ(bangs[0], bangs[1]);
            EXPECT_EQ(posns[0], posns[1]);
        }
}

// Vectors of a few samples take the positions and the reading in one pass:
// the audio and the position outlet are bit for bit those of the general
// kernel, which a looper with two outlets on the same one-channel buffer
// runs in the same chain, for each interpolation, loop mode and a range too
// short for the taps, with speeds that step over the ends, turn and go
// non-finite, with the speed's vector shared with the outputs or not.
TEST_F(LooperEngine, ShortVectorsGiveTheSamplesOfTheGeneralKernel)
{
    struct Case {
        const char *name;
        const char *msgs;
    } cases[] = {
        {"4-point loop", "loop 1; interp 1"},
        {"4-point bidir", "loop 2; interp 1"},
        {"4-point once", "loop 0; interp 1"},
        {"linear loop", "loop 1; interp 2"},
        {"linear bidir", "loop 2; interp 2"},
        {"no interpolation loop", "loop 1; interp 0"},
        {"4-point, range of 3 frames", "loop 1; interp 1; min 20; max 23"},
        {"linear, range of 1 frame", "loop 1; interp 2; min 20; max 21"},
    };
    const double speeds[] = {1.0123, 1.0123, 1.0123, 0.5, -3.25, 250, 2.5,
                             qnan,   0.75,   inf,    1.1, -0.4};
    const hostsim::VectorSharing sharings[] = {hostsim::VectorSharing::separate,
                                               hostsim::VectorSharing::straight};
    for (const auto &c : cases)
        for (hostsim::VectorSharing how : sharings)
            for (int vs : {1, 3, 7}) {
                SCOPED_TRACE(std::string(c.name) + ", vector " + std::to_string(vs) +
                             ", sharing " + std::to_string(int(how)));
                hostsim::reset();
                hostsim::set_vector_sharing(how);
                hostsim::watch_all_outputs(true);
                looper::make_buffer("lb", 300, 1, [](int k, int) {
                    return std::sin(0.05f * float(k)) + 0.001f * float(k % 7);
                });
                Looper one, two;   // one outlet: the short form; two: not
                ASSERT_TRUE(one.create("1 lb @units 0", 1));
                ASSERT_TRUE(two.create("2 lb @units 0", 2));
                for (Looper *l : {&one, &two}) {
                    l->sends(c.msgs);
                    l->send("pos 290");
                    l->send("start");
                }
                one.dsp(vs);
                two.vs = vs;
                for (int k = 0; k < 64 * 21;) {
                    double *in1 = hostsim::signal_input(one.x, 0);
                    double *in2 = hostsim::signal_input(two.x, 0);
                    for (int i = 0; i < vs; ++i, ++k)
                        // a non-finite speed now and then, mostly finite
                        in1[i] = in2[i] = k % 97 < 9 ? speeds[k % 97]
                                                     : speeds[(k / 7) % 7];
                    hostsim::run_vector();
                    hostsim::run_clocks();
                    const std::vector<double> a[2] = {one.audio(0), one.pos()},
                                              b[2] = {two.audio(0), two.pos()};
                    for (int o = 0; o < 2; ++o)
                        for (int i = 0; i < vs; ++i)
                            ASSERT_EQ(std::memcmp(&a[o][size_t(i)], &b[o][size_t(i)],
                                                  sizeof(double)), 0)
                                << (o ? "position " : "audio ") << k - vs + i << ": "
                                << a[o][size_t(i)] << " vs " << b[o][size_t(i)];
                }
            }
}
