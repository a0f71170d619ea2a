// tbcapture~ as an object: creation arguments, inlets and outlets, start
// and stop, position, append, draw, the range inlets, reset and the texts.
#include <algorithm>
#include "capture_fixture.h"

#include <cmath>
#include <limits>

using namespace captest;
using tbtest::console_texts;
using tbtest::outlet_texts;

namespace {

std::vector<std::string> assists(t_object *x, bool outlet, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(hostsim::assist(x, outlet, i));
    return out;
}

}  // namespace

// ---- creation ------------------------------------------------------------

TEST_F(CaptureTest, TwoChannelsGiveFiveInletsAndFourOutlets)
{
    t_object *x = make("2 buf");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(tbtest::capture_probe::in_channels(obj(x)), 2);
    EXPECT_EQ(hostsim::inlet_count(x), 5);
    EXPECT_EQ(hostsim::signal_inlet_count(x), 3);
    EXPECT_EQ(hostsim::outlet_count(x), 5);   // and the attribute outlet
    EXPECT_TRUE(hostsim::outlet_is_signal(x, 0));
    EXPECT_FALSE(hostsim::outlet_is_signal(x, 1));
    EXPECT_EQ(assists(x, true, 5),
              (std::vector<std::string>{"Current position of recording",
                                        "Starting point (rounded to frame)",
                                        "Ending point (rounded to frame)",
                                        "Bang on loop end/rollover",
                                        "Attributes"}));
        EXPECT_EQ(assists(x, false, 5),
              (std::vector<std::string>{"Messages/audio channel 1",
                                        "Audio channel 2",
                                        "On/Off/Fade/Mix signal (0..1)",
                                        "Starting point of recording",
                                        "Ending point of recording"}));
    EXPECT_EQ(console_texts(), std::vector<std::string>{});
}

TEST_F(CaptureTest, OldStyleArgumentsWorkAndAskForTheNewOrder)
{
    hostsim::buffer_create("buf", 100, 2);
    t_object *x = make("buf 2");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(tbtest::capture_probe::in_channels(obj(x)), 2);
    EXPECT_EQ(hostsim::inlet_count(x), 5);
    EXPECT_EQ(hostsim::outlet_count(x), 5);
    EXPECT_EQ(console_texts(),
              std::vector<std::string>{
                  "tbcapture~: old style command line detected - please "
                  "change to 'tbcapture~ [channels] [buffer]'"});
    msg(x, "print");
    EXPECT_EQ(console_texts().at(2),
              "bufname = 'buf', length = 2.268, channels = 2");
}

TEST_F(CaptureTest, ChannelCountArguments)
{
    struct Case {
        const char *args;
        int channels, inlets;
    };
    const Case cases[] = {
        {"", 1, 4},         {"buf", 1, 4},   {"3", 3, 6},
        {"2.9 buf", 2, 5},  {"0 buf", 0, 3}, {"1 buf 7 extra", 1, 4},
        {"252", 252, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        hostsim::reset();
        t_object *x = make(c.args);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(tbtest::capture_probe::in_channels(obj(x)), c.channels);
        EXPECT_EQ(hostsim::inlet_count(x), c.inlets);
        EXPECT_EQ(hostsim::signal_inlet_count(x), c.channels + 1);
        EXPECT_EQ(console_texts(), std::vector<std::string>{});
    }
    hostsim::reset();
    t_object *x = make("0 buf");
    EXPECT_EQ(hostsim::assist(x, false, 0), "On/Off/Fade/Mix signal (0..1)");
}

// ---- start, stop, append, pos -------------------------------------------

TEST_F(CaptureTest, DefaultStartContinuesWhereRecordingStopped)
{
    t_object *x = frames_recorder();
    msg(x, "start");
    run(x, {{1, 2, 3, 4}});
    msg(x, "stop");
    run(x, {{9, 9, 9, 9}});
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 4);
    msg(x, "bang");   // bang starts, too
    EXPECT_EQ(run(x, {{5, 6, 7, 8}}), (std::vector<double>{4, 5, 6, 7}));
    EXPECT_EQ(frames("b"), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0,
                                               0, 0, 0, 0, 0, 0}));
}

TEST_F(CaptureTest, StartWithoutAppendRestartsFromRangeStartInMessageMode)
{
    t_object *x = frames_recorder();
    msg(x, "min 2");
    msg(x, "append 0");
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 2);   // turning append off moves it at once
    msg(x, "pos 6");
    msg(x, "start");
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 2);
    run(x, {{1, 2, 3, 4}});
    msg(x, "start");   // again while recording: from the start again
    EXPECT_EQ(run(x, {{5, 6, 7, 8}}), (std::vector<double>{2, 3, 4, 5}));
}

// Turning append off moves the position to the range start at once, where
// no start would move it: the position outlet shows it at the next vector,
// and in signal mode the next recorded samples land there.
TEST_F(CaptureTest, TurningAppendOffMovesThePositionToTheRangeStart)
{
    t_object *x = frames_recorder();
    msg(x, "min 2");
    msg(x, "pos 6");
    EXPECT_EQ(run(x, {{0, 0, 0, 0}}), (std::vector<double>{6, 6, 6, 6}));
    msg(x, "append 0");
    EXPECT_EQ(run(x, {{0, 0, 0, 0}}), (std::vector<double>{2, 2, 2, 2}));

    hostsim::reset();
    t_object *y = frames_recorder();
    msg(y, "sigmode 1");
    msg(y, "min 2");
    msg(y, "pos 6");
    msg(y, "start");
    msg(y, "append 0");
    EXPECT_EQ(run(y, {{1, 2, 3, 4}, {1, 1, 1, 1}}),
              (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(frames("b"), (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0}));
}

TEST_F(CaptureTest, StartWithoutAppendKeepsPositionInSignalMode)
{
    t_object *x = frames_recorder();
    msg(x, "sigmode 1");
    msg(x, "append 0");
    msg(x, "pos 6");
    msg(x, "start");
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 6);
    EXPECT_EQ(run(x, {{1, 2, 3, 4}, {1, 1, 1, 1}}),
              (std::vector<double>{6, 7, 8, 9}));
}

TEST_F(CaptureTest, PositionConversionAndClamping)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double pos;
        int frame;
    };
    // range 2..10 in frames
    const Case cases[] = {
        {4.4, 4},   {4.5, 5},          {0, 2},          {1, 2},
        {-3, 2},    {10, 10},          {11, 10},        {1e30, 10},
        {-1e30, 2}, {2147483648.0, 10}, {-2147483649.0, 2}, {inf, 10},
        {-inf, 2},  {nan, 2},          {9.007199254740992e15, 10},
    };
    t_object *x = frames_recorder();
    msg(x, "min 2");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pos);
        msgf(x, "pos", c.pos);
        EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), c.frame);
    }
    hostsim::clear_outlets();
    msg(x, "pos 7");
    msg(x, "getpos");
    EXPECT_EQ(outlet_texts(x), std::vector<std::string>{"4 pos 7"});
}

TEST_F(CaptureTest, PositionInMillisecondsAndWithoutUnitFactor)
{
    hostsim::buffer_create("b", 88200, 1);
    t_object *x = make("b");
    msg(x, "pos 1000");   // milliseconds by default
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 44100);
    msg(x, "pos 0.01");   // 0.441 frames + 0.5 truncated
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 0);

    // buffer fractions without a buffer: no unit factor, the range start
    t_object *y = make("nobuffer");
    msg(y, "units 1");
    msg(y, "pos 0.5");
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(y)), 0);
}

TEST_F(CaptureTest, PositionBeyondEndWrapsOrStopsAtNextVector)
{
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        hostsim::reset();
        t_object *x = frames_recorder();
        msgf(x, "loop", loop ? 1 : 0);
        msg(x, "start");
        run(x, {{1, 2, 3, 4}});
        msg(x, "pos 50");
        EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 10);
        hostsim::clear_outlets();
        const std::vector<double> pos = run(x, {{5, 6, 7, 8}});
        EXPECT_EQ(bangs(x), 1);
        if (loop) {
            EXPECT_EQ(pos, (std::vector<double>{0, 1, 2, 3}));
            EXPECT_EQ(samples("b")[0], 5.f);
        } else {
            EXPECT_EQ(pos, (std::vector<double>{10, 10, 10, 10}));
            EXPECT_EQ(samples("b")[0], 1.f);
            EXPECT_FALSE(tbtest::capture_probe::recording(obj(x)));
        }
    }
}

// ---- redraw ----------------------------------------------------------------

TEST_F(CaptureTest, EveryStopRedrawsTheBuffer)
{
    t_object *x = frames_recorder();
    long d = hostsim::buffer_dirty_count("b");
    msg(x, "stop");   // idle: still redraws
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 1);
    msg(x, "start");   // starting does not
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 1);
    msg(x, "stop");
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 2);
    // a stop at the range end: told with what the vector wrote, at the
    // clock tick that follows
    msg(x, "pos 8");
    msg(x, "start");
    d = hostsim::buffer_dirty_count("b");
    run(x, {{1, 2, 3, 4}});
    EXPECT_FALSE(tbtest::capture_probe::recording(obj(x)));
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 1);
    run(x, {{1, 2, 3, 4}});   // idle vectors leave the buffer alone
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 1);
}

TEST_F(CaptureTest, DrawRedrawsNowOrSetsTheInterval)
{
    t_object *x = frames_recorder();
    const long d = hostsim::buffer_dirty_count("b");
    msg(x, "draw");
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 1);
    msg(x, "draw 12.7");
    EXPECT_EQ(tbtest::capture_probe::draw_interval(obj(x)), 12.f);
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), d + 1);
    msgf(x, "draw", -40.2);
    EXPECT_EQ(tbtest::capture_probe::draw_interval(obj(x)), -40.f);
    msg(x, "draw something");
    EXPECT_EQ(tbtest::capture_probe::draw_interval(obj(x)), 0.f);
    EXPECT_EQ(console_texts(), std::vector<std::string>{});
}

// ---- range inlets, unmatched messages, reset --------------------------------

TEST_F(CaptureTest, NumbersOnRangeInletsSetTheRange)
{
    for (int chans : {1, 2, 9}) {
        SCOPED_TRACE(chans);
        hostsim::reset();
        hostsim::buffer_create("b", 16, 1);
        t_object *x = make(std::to_string(chans) + " b");
        msg(x, "units 0");
        hostsim::clear_outlets();
        msg(x, "3.4", chans + 1);
        EXPECT_EQ(outlet_texts(x),
                  (std::vector<std::string>{"1 float 3", "2 float 16"}));
        hostsim::clear_outlets();
        msg(x, "12", chans + 2);   // an int, as a number box may send
        EXPECT_EQ(outlet_texts(x),
                  (std::vector<std::string>{"1 float 3", "2 float 12"}));
        EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 3);   // clamped into the new range
        EXPECT_EQ(console_texts(), std::vector<std::string>{});
    }
}

TEST_F(CaptureTest, UnmatchedMessagesAreDroppedSilently)
{
    // nine channels: the range inlets 10 and 11 are proxies, which carry
    // any message (the typed inlets below 10 take numbers only)
    t_object *x = frames_recorder("9 b");
    msg(x, "whatever 1 2");
    msg(x, "1.5");         // a number on the first inlet
    msg(x, "3", 1);        // on an audio inlet
    msg(x, "3", 9);        // on the control signal inlet
    msg(x, "min 1", 10);   // a selector on a range inlet
    msg(x, "1 2", 11);     // a list on a range inlet
    msg(x, "bang", 10);
    msg(x, "enable 0");    // listed in the help, handled by the host
    EXPECT_EQ(console_texts(), std::vector<std::string>{});
    EXPECT_EQ(outlet_texts(x), std::vector<std::string>{});
    EXPECT_FALSE(tbtest::capture_probe::recording(obj(x)));
}

TEST_F(CaptureTest, ResetRestoresWholeBufferAndPosition)
{
    t_object *x = frames_recorder();
    msg(x, "min 3");
    msg(x, "pos 7");
    hostsim::clear_outlets();
    msg(x, "reset");
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 0);
    EXPECT_EQ(outlet_texts(x),
              (std::vector<std::string>{"1 float 0", "2 float 16"}));
}

TEST_F(CaptureTest, AttributesStoreWhatTheyAreGiven)
{
    t_object *x = frames_recorder();
    msg(x, "mixmode 7");
    msg(x, "loop 1");
    msg(x, "sigmode 1");
    msg(x, "append 0");
    hostsim::clear_outlets();
    for (const char *a : {"getmixmode", "getloop", "getsigmode", "getappend"})
        msg(x, a);
    EXPECT_EQ(outlet_texts(x),
              (std::vector<std::string>{"4 mixmode 7", "4 loop 1",
                                        "4 sigmode 1", "4 append 0"}));
    // attributes at creation
    hostsim::reset();
    hostsim::buffer_create("b", 16, 1);
    t_object *y = make("1 b @units 0 @loop 1 @pos 5 @mixmode 2");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(y)), 5);
    hostsim::clear_outlets();
    msg(y, "getloop");
    msg(y, "getmixmode");
    EXPECT_EQ(outlet_texts(y),
              (std::vector<std::string>{"4 loop 1", "4 mixmode 2"}));
}

// The mix and signal modes are stored only: no buffer re-check runs (no
// report about what the name is bound to) and no range goes out, even with
// a changed buffer waiting to be found; recording follows the new mode.
TEST_F(CaptureTest, MixAndSignalModesAreStoredWithoutAnUpdate)
{
    t_object *x = frames_recorder();
    hostsim::bind_plain("b", "coll");   // the name now names no buffer~
    for (const char *m : {"mixmode 2", "sigmode 1", "sigmode 0", "mixmode 0"}) {
        msg(x, m);
        EXPECT_EQ(console_texts(), std::vector<std::string>{}) << m;
        EXPECT_EQ(outlet_texts(x), std::vector<std::string>{}) << m;
    }

    hostsim::reset();
    t_object *y = frames_recorder();
    std::fill(samples("b"), samples("b") + 16, 1.0f);
    msg(y, "mixmode 2");   // added
    EXPECT_EQ(outlet_texts(y), std::vector<std::string>{});
    msg(y, "start");
    run(y, {{0.25, 0.25, 0.25, 0.25}});
    EXPECT_EQ(frames("b")[0], 1.25f);
}

// ---- texts -----------------------------------------------------------------

TEST_F(CaptureTest, SettingsPrintout)
{
    t_object *x = frames_recorder("3 b");
    msg(x, "sigmode 1");
    msg(x, "mixmode 2");
    msg(x, "sclmode 3");
    msg(x, "print");
    EXPECT_EQ(console_texts(),
              (std::vector<std::string>{
                  "tbcapture~ - current settings:",
                  "bufname = 'b', length = 16.000, channels = 1",
                  "in channels = 3, frames/unit = 1.000, scale mode = loop",
                  "sigmode = yes, append = yes, loop = no, mixmode = 2",
                  ""}));
    hostsim::clear_console();
    msg(x, "sclmode 9");   // reported by the update, printed as unknown
    msg(x, "print");
    const auto lines = console_texts();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3],
              "in channels = 3, frames/unit = 1.000, scale mode = unknown");
}
