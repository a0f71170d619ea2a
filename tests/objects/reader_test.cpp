// tbreader~ in the substitute host: creation arguments, ports, texts,
// playing, and buffers that change under it.
#include "reader_support.h"

#include "describe/objects.h"
#include "mode_words.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace rdtest;
using tbtest::console_texts;

namespace {

// The tests here fill a host buffer with known values, create the box by its argument text, drive
// it with messages and run it one vector at a time. Since at() and vec() return what the outlets
// carried, each read also moves the host on by a vector, and changes to a buffer are seen by the
// next read. The playing tests send "start" or "bang" first, because a new object is silent.
class Reader : public tbtest::HostTest {};

// Whole console outputs are compared as one list, so an extra, missing or reordered line fails a
// test.
typedef std::vector<std::string> lines;

// Sample value of frame f in the test buffers: distinct per frame and channel.
float val(int f, int c)
{
    // Quarters are exact in single precision at these sizes, so results can be compared with
    // EXPECT_EQ: frame 10 gives 10.25 on channel 0 and 10.5 on channel 1. Frame 0 gives 0.25, not
    // 0, which keeps it apart from silence. The values are distinct for up to four channels; a
    // fifth would repeat channel 0 of the next frame.
    return float(f) + 0.25f * float(c + 1);
}

}  // namespace

// ---- creation --------------------------------------------------------------

TEST_F(Reader, CreationArgumentsGiveChannelsAndBuffer)
{
    // The outlets field counts signal outlets only, and warning tells whether the old style text
    // is expected.
    struct Case {
        const char *args;
        int outlets;
        const char *buffer;
        bool warning;
    };
    // A name followed by one number still gives that many channels, but with the warning. With a
    // second number behind it, as in "snd 2 3", the numbers are ignored without a warning and one
    // channel remains. An explicit 0 is kept and leaves no signal outlet.
    const Case cases[] = {
        {"", 1, "", false},
        {"2 drums", 2, "drums", false},
        {"drums 2", 2, "drums", true},
        {"drums 2.0", 2, "drums", true},
        {"snd 2 3", 1, "snd", false},
        {"3", 3, "", false},
        {"0 snd", 0, "snd", false},
        {"snd", 1, "snd", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        // The console is compared in full for every case, so lines from the case before must be
        // gone: "snd 2 3" expects none right after a case that warns.
        hostsim::reset();
        t_object *x = make(c.args);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(hostsim::outlet_count(x) - 1, c.outlets);   // + attribute outlet
        for (int o = 0; o < c.outlets; ++o) EXPECT_TRUE(hostsim::outlet_is_signal(x, o));
        // The test creates no buffer, yet the name is kept and reported. The console check below
        // also shows that creation does not complain about the missing buffer.
        EXPECT_EQ(bufname(x), c.buffer);
        const lines want =
            c.warning ? lines{"tbreader~: old style command line detected - please "
                              "change to 'tbreader~ [channels] [buffer]'"}
                      : lines{};
        EXPECT_EQ(console_texts(), want);
    }
}

TEST_F(Reader, AssistanceTexts)
{
    t_object *x = make("3 snd");
    EXPECT_EQ(hostsim::assist(x, false, 0), "Messages and Signal of playing position");
    // Outlet indices count from 0 while the texts count channels from 1.
    EXPECT_EQ(hostsim::assist(x, true, 0), "Audio signal channel 1");
    EXPECT_EQ(hostsim::assist(x, true, 2), "Audio signal channel 3");
}

TEST_F(Reader, SettingsPrintout)
{
    // Without a buffer the printout shows length and channels as zero, next to the default units
    // and interpolation.
    t_object *x = make("");
    hostsim::clear_console();
    msg(x, "print");
    EXPECT_EQ(console_texts(),
              (lines{"tbreader~ - current settings:",
                     "bufname = '', length = 0.000, channels = 0",
                     "out channels = 1, samples/unit = 44.100, interpolation = 4-point",
                     ""}));

    // The length is printed in the current units: 44100 frames at 44.1 samples per unit are
    // 1000.000, and after "units 0", at one sample per unit, 44100.000.
    hostsim::buffer_create("snd", 44100, 2);
    t_object *y = make("2 snd @interp 2");
    hostsim::clear_console();
    msg(y, "print");
    // An unknown mode number is not rejected; the second printout reports it as interpolation off.
    msg(y, "interp 7");
    msg(y, "units 0");
    msg(y, "print");
    EXPECT_EQ(console_texts(),
              (lines{"tbreader~ - current settings:",
                     "bufname = 'snd', length = 1000.000, channels = 2",
                     "out channels = 2, samples/unit = 44.100, interpolation = linear",
                     "",
                     "tbreader~ - current settings:",
                     "bufname = 'snd', length = 44100.000, channels = 2",
                     "out channels = 2, samples/unit = 1.000, interpolation = off",
                     ""}));
}

// ---- playing ---------------------------------------------------------------

TEST_F(Reader, SilentUntilStartedAndAfterStop)
{
    // With units 0 a position is a frame number, so position 10 must read frame 10 exactly.
    fill("snd", 100, 1, val);
    t_object *x = make("1 snd @units 0");
    EXPECT_TRUE(silent(vec(x, {10.0})));
    // A bang starts playing just as "start" does further down.
    msg(x, "bang");
    EXPECT_EQ(at(x, 10.0), val(10, 0));
    msg(x, "stop");
    EXPECT_TRUE(silent(vec(x, {10.0})));
    msg(x, "start");
    EXPECT_EQ(at(x, 20.0), val(20, 0));
}

// Every interpolation mode of the table, by its word, on a curve where the
// families differ: no interpolation holds the frame, linear draws the
// chord, 4-point the Catmull-Rom cubic through the four frames around.
TEST_F(Reader, EveryInterpolationModeReadsWithItsFamily)
{
    // The squares wrap at 97, which makes jumps that separate the families. Around 10.5 the frames
    // are 81, 3, 24 and 47: holding gives 3, the chord 13.5 and the cubic 7.1875.
    auto curve = [](int f, int) { return float(f * f % 97); };
    fill("snd", 100, 1, curve);
    t_object *x = make("1 snd @units 0");
    msg(x, "start");
    // The arguments are the four frames around the position, from one before to two after, and
    // then the fraction between the middle two.
    typedef double (*Family)(double, double, double, double, double);
    const std::map<std::string, Family> family = {
        {"off", [](double, double b, double, double, double) { return b; }},
        {"linear",
         [](double, double b, double c, double, double f) { return b + f * (c - b); }},
        {"4-point",
         [](double a, double b, double c, double d, double f) {
             // At fraction 0 this gives b and at 1 it gives c, so the curve passes through the
             // frames themselves.
             return b + 0.5 * f * (c - a + f * (2 * a - 5 * b + 4 * c - d +
                                               f * (3 * (b - c) + d - a)));
         }},
    };
    tbtest::for_each_value(tbdesc::interp_mode, family, [&](int v, Family fam) {
        msg(x, "interp " + std::to_string(v));
        for (double p : {10.5, 20.25, 41.75}) {
            // The positions are far enough from both ends that frames k - 1 to k + 2 all exist, so
            // the handling of the buffer's edges does not enter here.
            const int k = int(p);
            const double want = fam(curve(k - 1, 0), curve(k, 0), curve(k + 1, 0),
                                    curve(k + 2, 0), p - k);
            // The tolerance grows with the value but stays far below the gaps between families: at
            // 13.5 it is 0.0145.
            EXPECT_NEAR(at(x, p), want, 1e-3 * (1 + std::fabs(want))) << p;
        }
    });
    msg(x, "interp 5");   // unknown: no interpolation
    // The fraction is cut off, not rounded: 10.75 still reads frame 10.
    EXPECT_EQ(at(x, 10.75), curve(10, 0));
}

// Milliseconds convert with a single-precision factor: half a second at
// 44.1 kHz comes out a hair below frame 22050.
TEST_F(Reader, MillisecondPositionsRoundLikeTheFactor)
{
    // Each sample holds its own frame number, so the output tells directly which position was
    // read.
    fill("snd", 44100, 1, [](int f, int) { return float(f); });
    t_object *x = make("1 snd");
    msg(x, "start");
    msg(x, "interp 0");
    // In single precision 44.1 is about 44.0999985, so 500 ms becomes about 22049.99924, and
    // cutting the fraction leaves frame 22049.
    EXPECT_EQ(at(x, 500.0), 22049.0);
    msg(x, "interp 1");
    // Interpolation on this straight ramp gives the position itself. It is less than half a
    // single-precision step (1/512 here) away from 22050, so a result rounded to float is exactly
    // 22050.
    EXPECT_EQ(at(x, 500.0), 22050.0);
    msg(x, "units 3");
    msg(x, "interp 2");
    // In these units 0.5 means half of 44100 frames; that factor is exact in single precision, so
    // nothing is lost.
    EXPECT_EQ(at(x, 0.5), 22050.0);
}

// Every loop mode of the table, by its word: positions outside the buffer
// hold its first or last frame, or wrap around it.
TEST_F(Reader, EveryLoopModeClampsOrWraps)
{
    fill("snd", 100, 1, val);
    t_object *x = make("1 snd @units 0");
    msg(x, "start");
    struct Reads {
        int past_end, before_start;   // frames read at 150 and -20
    };
    // For 100 frames, clamping turns 150 into the last frame, 99, and -20 into 0; wrapping gives
    // 150 - 100 = 50 and -20 + 100 = 80.
    const std::map<std::string, Reads> reads = {{"clamped", {99, 0}},
                                                {"wrapped", {50, 80}}};
    tbtest::for_each_value(tbdesc::reader_loop_mode, reads, [&](int v, Reads r) {
        msg(x, "loop " + std::to_string(v));
        EXPECT_EQ(at(x, 150.0), val(r.past_end, 0));
        EXPECT_EQ(at(x, -20.0), val(r.before_start, 0));
    });
}

TEST_F(Reader, ChannelLayouts)
{
    fill("mono", 50, 1, val);
    fill("quad", 50, 4, val);
    // One object has more outlets than its buffer has channels, the other fewer. A surplus outlet
    // is silent and does not repeat the mono channel; a surplus channel is simply not heard.
    t_object *m = make("2 mono @units 0 @interp 2");
    t_object *q = make("3 quad @units 0");
    msg(m, "start");
    msg(q, "start");
    auto mo = vec(m, {7.0});
    EXPECT_EQ(mo[0][0], val(7, 0));
    for (double s : mo[1]) EXPECT_EQ(s, 0.0);
    auto qo = vec(q, {7.0});
    for (int c = 0; c < 3; ++c) EXPECT_EQ(qo[size_t(c)][0], val(7, c));
}

TEST_F(Reader, SetRebindsAndReportsMissingBuffers)
{
    fill("a", 50, 1, val);
    fill("b", 50, 1, [](int f, int) { return -float(f); });
    t_object *x = make("1 a @units 0");
    msg(x, "start");
    EXPECT_EQ(at(x, 3.0), val(3, 0));
    hostsim::clear_console();
    msg(x, "set b");
    // Playing goes on with the new buffer; no second "start" is needed.
    EXPECT_EQ(at(x, 3.0), -3.0);
    msg(x, "set");     // re-checks silently
    msg(x, "set 5");   // a number counts as no name
    EXPECT_TRUE(console_texts().empty());
    // Neither of the two messages above has dropped the binding to b.
    EXPECT_EQ(at(x, 3.0), -3.0);
    msg(x, "set nope");
    EXPECT_EQ(console_texts(), lines{"tbreader~ - can't find buffer nope"});
    EXPECT_TRUE(silent(vec(x, {3.0})));
    // The failed "set" kept the name and the playing state, so the buffer is picked up as soon as
    // it exists, without another message.
    fill("nope", 10, 1, val);   // appears later: plays
    EXPECT_EQ(at(x, 3.0), val(3, 0));
}

// ---- faults --------------------------------------------------------------

// The host replaces, resizes, invalidates and destroys the buffer while the
// object plays: it never reads what is gone, is silent while there is no
// usable buffer and plays again when one returns.
TEST_F(Reader, SurvivesBufferChangesWhilePlaying)
{
    fill("snd", 100, 2, val);
    t_object *x = make("2 snd @units 0 @loop 1");
    msg(x, "start");
    EXPECT_EQ(at(x, 10.0, 1), val(10, 1));

    hostsim::buffer_resize("snd", 20, 1);   // fewer frames and channels
    auto v = vec(x, {10.0});
    EXPECT_EQ(v[0][0], val(10, 0));
    for (double s : v[1]) EXPECT_EQ(s, 0.0);
    // the range end followed the buffer down: 50 wraps into 0..20
    EXPECT_EQ(at(x, 50.0), val(10, 0));

    // The name loses its buffer and later gets a new one. No message is sent in between, so the
    // object has to notice both by itself; frame 5 on channel 1 of the new one is 100 + 5 + 1 =
    // 106.
    hostsim::unbind("snd");
    EXPECT_TRUE(silent(vec(x, {10.0})));
    fill("snd", 30, 2, [](int f, int c) { return float(100 + f + c); });
    EXPECT_EQ(at(x, 5.0, 1), 106.0);

    // Here the buffer stays bound and only its valid state changes; its contents must play again
    // unchanged afterwards.
    hostsim::buffer_set_valid("snd", false);
    EXPECT_TRUE(silent(vec(x, {5.0})));
    hostsim::buffer_set_valid("snd", true);
    EXPECT_EQ(at(x, 5.0), 105.0);

    // Sizes below four have fewer frames than the default 4-point interpolation reads around a
    // position. The positions lie inside, before and far behind the buffer, and vec() repeats the
    // last one, 70, to the end of the vector.
    for (int frames : {0, 1, 3, 4, 64}) {
        SCOPED_TRACE(frames);
        hostsim::buffer_resize("snd", frames, 3);
        auto r = vec(x, {2.5, -1.0, 1e9, 70.0});
        if (frames == 0) {
            EXPECT_TRUE(silent(r));
        }
        for (auto &o : r)
            for (double s : o) EXPECT_TRUE(std::isfinite(s));
    }

    // The name now belongs to something that is not a buffer, which has to count as having none.
    hostsim::bind_plain("snd", "coll");
    EXPECT_TRUE(silent(vec(x, {5.0})));
    fill("snd", 10, 1, val);
    msg(x, "reset");
    EXPECT_EQ(at(x, 5.0), val(5, 0));
}

TEST_F(Reader, ExtremePositionsGiveTheRangeEnds)
{
    fill("snd", 20, 1, val);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char *mode : {"interp 0", "interp 1", "interp 2"}) {
        for (const char *loop : {"loop 0", "loop 1"}) {
            SCOPED_TRACE(std::string(mode) + ", " + loop);
            hostsim::reset();
            fill("snd", 20, 1, val);
            t_object *x = make("1 snd @units 0");
            msg(x, mode);
            msg(x, loop);
            msg(x, "start");
            // Huge positions hold the last frame even in the wrapping mode: 4294967296 modulo 20
            // would be frame 16, but frame 19 is expected.
            for (double p : {inf, 1e30, 4294967296.0, 9.3e18})
                EXPECT_EQ(at(x, p), val(19, 0)) << p;
            // Not-a-number goes with the low end and reads frame 0.
            for (double p : {-inf, -1e30, -4294967296.0, -9.3e18, nan})
                EXPECT_EQ(at(x, p), val(0, 0)) << p;
            EXPECT_EQ(at(x, 4.0), val(4, 0));   // finite again: plays at once
        }
    }
}

// Random changes of the buffer, the modes and the positions, one vector
// after each: every output finite, silence whenever there is no usable
// buffer (the sanitizer builds catch any read outside the buffer).
TEST_F(Reader, RandomBufferChangesNeverReadOutsideTheBuffer)
{
    // The fixed seed repeats the same run in the same build, so the step number printed on failure
    // can be found again.
    std::mt19937 g(2024);
    auto pick = [&](int n) { return int(g() % unsigned(n)); };
    // The small sizes lie around the four frames that 4-point interpolation needs, including an
    // empty buffer.
    const int frames[] = {0, 1, 2, 3, 4, 5, 64, 1000};
    const double inf = std::numeric_limits<double>::infinity();
    const double special[] = {std::numeric_limits<double>::quiet_NaN(), inf,
                              -inf, 1e30, -1e30, 2147483648.0, -2147483648.0,
                              9007199254740992.0, -0.0, 4.9e-324};
    fill("snd", 64, 2, val);
    // The objects share one buffer but differ in outlets, units, interpolation and loop mode, so
    // each change meets several ways of reading.
    std::vector<t_object *> xs = {make("1 snd @units 0"),
                                  make("2 snd @units 1 @interp 2 @loop 1"),
                                  make("3 snd @units 0 @interp 0"),
                                  make("4 snd @units 2 @loop 1")};
    for (t_object *x : xs) msg(x, "start");
    // False means that silence is required. True only drops that demand, since a buffer of zero
    // frames also sets it; the check for finite output applies at every step.
    bool usable = true;
    for (int step = 0; step < 3000; ++step) {
        switch (pick(9)) {
        case 0:
            hostsim::buffer_resize("snd", frames[pick(8)], 1 + pick(8));
            usable = true;
            break;
        case 1:
            fill("snd", frames[pick(8)], 1 + pick(8), val);
            usable = true;
            break;
        case 2:
            hostsim::unbind("snd");
            usable = false;
            break;
        case 3: {
            const bool valid = pick(2) != 0;
            // Without a buffer there is nothing to validate, so usable must stay as it was;
            // setting it to true here would lose the silence check for the following steps.
            if (hostsim::buffer_find("snd")) {
                hostsim::buffer_set_valid("snd", valid);
                usable = valid;
            }
            break;
        }
        case 4:
            hostsim::bind_plain("snd", "coll");
            usable = false;
            break;
        case 5: msg(xs[size_t(pick(4))], "reset"); break;
        case 6:
            msg(xs[size_t(pick(4))], "interp " + std::to_string(pick(4)));
            break;
        case 7:
            msg(xs[size_t(pick(4))], "loop " + std::to_string(pick(3)));
            break;
        default: msg(xs[size_t(pick(4))], "set snd"); break;
        }
        std::vector<double> pos(64);
        // About a quarter of the samples take a special value; the others spread over -1200 to
        // 1200 and so reach past both ends of even the largest buffer when units are frames.
        for (double &p : pos)
            p = pick(4) == 0 ? special[pick(10)]
                             : (double(g()) / 4294967296.0) * 2400.0 - 1200.0;
        // All inlets are filled before the single run below, so the four objects play the same
        // vector after the same change. Calling vec() for each would run a vector per object.
        for (t_object *x : xs) {
            if (!hostsim::dsp_running()) hostsim::dsp_start();
            std::copy(pos.begin(), pos.end(), hostsim::signal_input(x, 0));
        }
        hostsim::run_vector();
        for (t_object *x : xs) {
            // The last outlet is the attribute outlet and carries no signal.
            for (int o = 0; o < hostsim::outlet_count(x) - 1; ++o) {
                const double *v = hostsim::signal_output(x, o);
                ASSERT_NE(v, nullptr);
                for (int i = 0; i < 64; ++i) {
                    ASSERT_TRUE(std::isfinite(v[i])) << step;
                    if (!usable) {
                        ASSERT_EQ(v[i], 0.0) << step;
                    }
                }
            }
        }
    }
}

// Every numeric message gets extreme values; the object stays usable and
// its outputs finite.
TEST_F(Reader, ExtremeMessageValuesAreHandled)
{
    fill("snd", 32, 2, val);
    t_object *x = make("2 snd");
    msg(x, "start");
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                             0.0, -0.0, 4.9e-324, 1e30, -1e30, 2147483648.0,
                             -2147483648.0, 9007199254740992.0};
    // These go out as integer atoms, the values above as floats, so both message types are
    // covered.
    const t_atom_long ints[] = {INT64_MAX, INT64_MIN, 2147483648LL, -1};
    for (const char *m : {"units", "sclmode", "interp", "loop"}) {
        for (double v : values) {
            hostsim::send(x, 0, gensym(m), {tbtest::f(v)});
            // The extreme value is also used as a position: it fills the vector from its second
            // sample on.
            for (auto &o : vec(x, {3.0, v}))
                for (double s : o) ASSERT_TRUE(std::isfinite(s)) << m << " " << v;
        }
        for (t_atom_long v : ints) {
            hostsim::send(x, 0, gensym(m), {tbtest::i(v)});
            for (auto &o : vec(x, {3.0}))
                for (double s : o) ASSERT_TRUE(std::isfinite(s)) << m << " " << v;
        }
    }
    // Ordinary settings have to work again after the extremes. The console is cleared only after
    // these two, so the check below covers just the valid messages that follow.
    msg(x, "units 0");
    msg(x, "sclmode 0");
    hostsim::clear_console();
    msg(x, "interp 2");
    msg(x, "loop 0");
    msg(x, "units 0");
    EXPECT_TRUE(console_texts().empty());
    // Halfway between frames 3 and 4 of channel 1, 3.5 and 4.5, linear interpolation gives 4.0;
    // the object is still playing from the "start" at the top.
    EXPECT_EQ(at(x, 3.5, 1), 4.0);
}
