// tblooper~ as an object: creation arguments, ports and their texts, help
// and settings texts, position and loop-mode messages, range reports.
#include "looper_fixture.h"

#include <cmath>
#include <cstring>

using looper::Looper;
using tbtest::atoms;
using tbtest::console_texts;

namespace {

class LooperObject : public tbtest::HostTest {};

bool has_line(const std::string &text)
{
    // Compares whole lines, so a text that is only part of a console line doesn't count.
    for (const auto &l : console_texts())
        if (l == text) return true;
    return false;
}

}  // namespace

TEST_F(LooperObject, CreationArgumentsSetChannelsAndBuffer)
{
    struct Case {
        const char *args;
        int audio;             // audio outlets
        const char *bufname;   // recorded name
        bool oldstyle;
    } cases[] = {
        {"", 1, "", false},
        {"2 lb", 2, "lb", false},
        {"lb 2", 2, "lb", true},
        {"lb 3 4", 1, "lb", false},
        {"0", 0, "", false},
        {"3.7 lb", 3, "lb", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        hostsim::clear_console();
        Looper lp;
        ASSERT_TRUE(lp.create(c.args, c.audio));
        // audio outlets, position, two range outlets, bang, attributes
        EXPECT_EQ(hostsim::outlet_count(lp.x), c.audio + 5);
        // The bound is inclusive because the position outlet, which follows the audio outlets,
        // carries a signal too. The next one, the first range outlet, is checked not to.
        for (int k = 0; k <= c.audio; ++k)
            EXPECT_TRUE(hostsim::outlet_is_signal(lp.x, k));
        EXPECT_FALSE(hostsim::outlet_is_signal(lp.x, c.audio + 1));
        EXPECT_EQ(hostsim::signal_inlet_count(lp.x), 1);
        EXPECT_EQ(hostsim::inlet_count(lp.x), 3);
        EXPECT_EQ(has_line("tblooper~: old style command line detected - "
                           "please change to 'tblooper~ [channels] [buffer]'"),
                  c.oldstyle);
        hostsim::clear_console();
        lp.send("print");
        ASSERT_GE(console_texts().size(), 2u);
        // The 12 characters are the 11 up to and including the opening quote plus the closing
        // quote. Including the closing quote makes a longer name that merely begins with the
        // expected one fail.
        EXPECT_EQ(console_texts()[1].substr(0, 12 + strlen(c.bufname)),
                  std::string("bufname = '") + c.bufname + "'");
    }
}

TEST_F(LooperObject, AssistanceTexts)
{
    Looper lp;
    // With two channels the fixed outlets begin at index 2. The bang outlet is then 5, the n + 3
    // that Looper::bangs() counts on.
    ASSERT_TRUE(lp.create("2", 2));
    EXPECT_EQ(hostsim::assist(lp.x, false, 0), "Signal of playing speed");
    EXPECT_EQ(hostsim::assist(lp.x, false, 1), "Starting point");
    EXPECT_EQ(hostsim::assist(lp.x, false, 2), "Ending point");
    EXPECT_EQ(hostsim::assist(lp.x, true, 0), "Audio signal channel 1");
    EXPECT_EQ(hostsim::assist(lp.x, true, 1), "Audio signal channel 2");
    EXPECT_EQ(hostsim::assist(lp.x, true, 2), "Position currently played");
    EXPECT_EQ(hostsim::assist(lp.x, true, 3), "Starting point (rounded to frame)");
    EXPECT_EQ(hostsim::assist(lp.x, true, 4), "Ending point (rounded to frame)");
    EXPECT_EQ(hostsim::assist(lp.x, true, 5), "Bang on loop end/rollover");
    EXPECT_EQ(hostsim::assist(lp.x, true, 6), "Attributes");
}

TEST_F(LooperObject, PrintShowsSettings)
{
    Looper lp;
    // With neither arguments nor a buffer, length and channels read 0, and the default unit is the
    // millisecond: 44100 frames a second are 44.100 a unit.
    ASSERT_TRUE(lp.create("", 1));
    hostsim::clear_console();
    lp.send("print");
    EXPECT_EQ(console_texts(),
              (std::vector<std::string>{
                  "tblooper~ - current settings:",
                  "bufname = '', length = 0.000, channels = 0",
                  "out channels = 1, frames/unit = 44.100, scale mode = units",
                  "loop = looping, interpolation = 4-point",
                  "loop crossfade zone = 0.000",
                  "",
              }));

    looper::make_buffer("lb", 1000, 2, [](int, int) { return 0.f; });
    Looper l2;
    // An interpolation of 9 is accepted at creation and printed as "off", not as an error.
    ASSERT_TRUE(l2.create("2 lb @units 0 @loop 2 @interp 9 @sclmode 3", 2));
    hostsim::clear_console();
    l2.send("print");
    EXPECT_EQ(console_texts(),
              (std::vector<std::string>{
                  "tblooper~ - current settings:",
                  "bufname = 'lb', length = 1000.000, channels = 2",
                  "out channels = 2, frames/unit = 1.000, scale mode = loop",
                  "loop = bidir, interpolation = off",
                  "loop crossfade zone = 0.000",
                  "",
              }));
    hostsim::clear_console();
    // Out-of-range modes are accepted as well: the loop line then says "unknown" and printing goes
    // on.
    l2.send("loop 7");
    l2.send("sclmode 9");
    l2.send("print");
    EXPECT_TRUE(has_line("loop = unknown, interpolation = off"));
}

// The steps build on each other, as the range stays from one to the next. Each change reports both
// ends, start first, even if only one was set.
TEST_F(LooperObject, RangeReportsStartThenEnd)
{
    looper::make_buffer("lb", 3000, 1, [](int, int) { return 0.f; });
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    struct Step {
        int inlet;   // -1: message on inlet 0
        const char *msg;
        double value;
        // Reports are rounded to whole frames, 10.5 to 11 and 100.4 to 100. An end of 50 below the
        // start is raised to the start, so the fourth step reports 100 twice. With one audio
        // outlet the range outlets are 2 and 3.
        std::vector<std::string> want;
    } steps[] = {
        {-1, "min 10.5", 0, {"2 float 11", "3 float 3000"}},
        {-1, "max 2000", 0, {"2 float 11", "3 float 2000"}},
        {1, "", 100.4, {"2 float 100", "3 float 2000"}},
        {2, "", 50, {"2 float 100", "3 float 100"}},
        {-1, "all", 0, {"2 float 0", "3 float 3000"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.msg);
        hostsim::clear_outlets();
        if (s.inlet < 0)
            lp.send(s.msg);
        else
            lp.send_in(s.inlet, s.value);
        EXPECT_EQ(tbtest::outlet_texts(lp.x), s.want);
    }
}

// "pos" clamps to 1000..2000. "posmod" takes the remainder by the range length and counts it from
// the start if the value is positive, from the end if negative: 2500 gives 1000+500, -250 gives
// 2000-250. Thus -1000, with remainder 0, lands on the end, 2000, and 0 on the start. Non-finite
// values go to the start.
TEST_F(LooperObject, PosClampsAndPosmodWraps)
{
    looper::make_buffer("lb", 3000, 1, [](int, int) { return 0.f; });
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0", 1));
    lp.sends("min 1000; max 2000");
    struct Case {
        const char *msg;
        double want;
    } cases[] = {
        {"pos 1500.25", 1500.25}, {"pos 5000", 2000},  {"pos -3", 1000},
        {"pos 2000", 2000},       {"posmod 2500", 1500}, {"posmod -250", 1750},
        {"posmod -1000", 2000},   {"posmod 0", 1000},  {"posmod 1e30", 1000 + std::fmod(1e30f, 1000.0)},
        {"pos nan", 1000},        {"posmod inf", 1000}, {"posmod -inf", 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.msg);
        lp.send(c.msg);
        EXPECT_EQ(tbtest::looper_probe::play_pos(lp.obj()), c.want);
        // The attribute outlet reports a float, so the expected value is narrowed in the same way
        // before an exact comparison.
        EXPECT_EQ(lp.get("pos"), (float)c.want);
    }
    // positions in units: milliseconds at 44100 Hz
    lp.send("units 2");
    // 30 ms are 30 * 44.1 = 1323 frames, which lies inside the range and is left as it is.
    lp.send("pos 30");
    EXPECT_NEAR(tbtest::looper_probe::play_pos(lp.obj()), 1323, 0.01);
    lp.send("posmod 50");   // 2205 frames wrap to 1205
    EXPECT_NEAR(tbtest::looper_probe::play_pos(lp.obj()), 1205, 0.01);
}

TEST_F(LooperObject, PosmodWithoutUnitFactorOrRangeIsSafe)
{
    // unit "buffer size" with no buffer: no unit factor
    Looper lp;
    // The unit is a fraction of a buffer that doesn't exist, so no value can be turned into frames
    // and the position must stay 0.
    ASSERT_TRUE(lp.create("1 nothere @units 1", 1));
    for (const char *m : {"posmod 0.5", "posmod -0.5", "pos 0.5"}) {
        SCOPED_TRACE(m);
        lp.send(m);
        EXPECT_EQ(tbtest::looper_probe::play_pos(lp.obj()), 0);
    }

    // empty range
    looper::make_buffer("lb", 100, 1, [](int, int) { return 0.f; });
    Looper l2;
    ASSERT_TRUE(l2.create("1 lb @units 0", 1));
    // The range length is 0 here, and a remainder by 0 would be NaN. Both signs must give the one
    // position there is, 40.
    l2.sends("min 40; max 40");
    l2.send("posmod 77");
    EXPECT_EQ(tbtest::looper_probe::play_pos(l2.obj()), 40);
    l2.send("posmod -77");
    EXPECT_EQ(tbtest::looper_probe::play_pos(l2.obj()), 40);
}

// The loop mode decides how the position moves once playing: it wraps,
// stops at the range end, or turns back; while stopped it does not move,
// and setting the mode sends nothing.  An unknown mode keeps the motion
// running; a mode message turns the direction forward again.  (Frame k
// holds k: the audio shows the frames read.)
TEST_F(LooperObject, LoopModeDecidesHowThePositionMovesWhenPlaying)
{
    struct Case {
        const char *mode;
        std::vector<double> positions, audio;
    };
    // With the range ending at 10, the modes without wrapping report position 10 but play frame 9.
    // The buffer has 100 frames, so it is the range end that limits the frame read.
    const Case cases[] = {
        {"loop 1", {8, 9, 0, 1}, {8, 9, 0, 1}},
        {"loop 0", {8, 9, 10, 10}, {8, 9, 9, 9}},
        {"loop 2", {8, 9, 10, 9}, {8, 9, 9, 9}},
    };
    typedef std::vector<double> v;
    Looper lp;
    // Runs two vectors. The first, before "start", must hold at 8 in silence; the second plays,
    // and its outputs are left for the caller to check.
    auto setup = [&](const char *mode) {
        hostsim::reset();
        looper::make_buffer("lb", 100, 1, [](int k, int) { return float(k); });
        lp = Looper();
        ASSERT_TRUE(lp.create("1 lb @units 0 @interp 0", 1));
        lp.sends("max 10; pos 8");
        lp.dsp(4);
        hostsim::clear_outlets();
        lp.send(mode);
        EXPECT_TRUE(tbtest::outlet_texts(lp.x).empty());
        lp.run({1});
        EXPECT_EQ(lp.pos(), (v{8, 8, 8, 8}));
        EXPECT_EQ(lp.audio(), (v{0, 0, 0, 0}));
        lp.send("start");
        lp.run({1});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        setup(c.mode);
        EXPECT_EQ(lp.pos(), c.positions);
        EXPECT_EQ(lp.audio(), c.audio);
    }

    setup("loop 2");
    // The vector before ended 8, 9, 10, 9, so the next position is 8 with the direction backward.
    // The mode message turns it forward, and the same four positions come again where 8, 7, 6, 5
    // would otherwise follow.
    lp.send("loop 7");
    EXPECT_EQ(lp.get("loop"), 7);
    lp.run({1});
    EXPECT_EQ(lp.pos(), (v{8, 9, 10, 9}));
    lp.send("stop");
    lp.run({1});
    // The held position is 8, where the last vector's step from 9 had led.
    EXPECT_EQ(lp.pos(), (v{8, 8, 8, 8}));
    EXPECT_EQ(lp.audio(), (v{0, 0, 0, 0}));
}

// A name re-bound to another buffer~ while playing is followed: the main
// thread learns of it from the host's notice (at once, before any vector
// runs or any clock ticks: the range end follows the shorter buffer and is
// reported), and the next vector plays the new buffer's samples.
TEST_F(LooperObject, FollowsItsNameReboundToAnotherBufferWhilePlaying)
{
    typedef std::vector<double> v;
    looper::make_buffer("lb", 100, 1, [](int k, int) { return float(k); });
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0 @interp 0", 1));
    lp.sends("pos 8");
    lp.dsp(4);
    lp.send("start");
    lp.run({1});
    EXPECT_EQ(lp.audio(), (v{8, 9, 10, 11}));

    hostsim::clear_outlets();
    hostsim::unbind("lb");
    looper::make_buffer("lb", 50, 1, [](int k, int) { return 100.f + k; });
    EXPECT_EQ(tbtest::outlet_texts(lp.x),
              (std::vector<std::string>{"2 float 0", "3 float 50"}));
    EXPECT_EQ(lp.get("max"), 50);
    lp.run({1});
    EXPECT_EQ(lp.audio(), (v{112, 113, 114, 115}));
}

// With audio off, a name re-bound to another buffer~ is followed from the
// host's notices alone, whatever names they carry: the range is reported
// and "getmax" answers the new buffer before any vector or clock.  A notice
// that changes nothing (the buffer~ marked dirty) reports nothing.
TEST_F(LooperObject, FollowsARebindingWithAudioOffWhateverTheNoticesAreNamed)
{
    for (auto names : {hostsim::NoticeNames::ours, hostsim::NoticeNames::other}) {
        SCOPED_TRACE(names == hostsim::NoticeNames::ours ? "ours" : "other");
        hostsim::reset();
        hostsim::set_notice_names(names);
        looper::make_buffer("lb", 100, 1, [](int, int) { return 0.f; });
        Looper lp;
        ASSERT_TRUE(lp.create("1 lb @units 0", 1));
        EXPECT_EQ(lp.get("max"), 100);

        hostsim::clear_outlets();
        hostsim::unbind("lb");
        looper::make_buffer("lb", 30, 1, [](int, int) { return 0.f; });
        EXPECT_EQ(tbtest::outlet_texts(lp.x),
                  (std::vector<std::string>{"2 float 0", "3 float 30"}));
        EXPECT_EQ(lp.get("max"), 30);

        // replaced in place by a shorter one: followed too
        hostsim::clear_outlets();
        hostsim::buffer_resize("lb", 20, 1);
        EXPECT_EQ(tbtest::outlet_texts(lp.x),
                  (std::vector<std::string>{"2 float 0", "3 float 20"}));

        // only the content changed: nothing to report
        hostsim::clear_outlets();
        hostsim::send_box(reinterpret_cast<t_object *>(hostsim::buffer_find("lb")),
                          0, tbtest::atoms("dirty"));
        hostsim::run_clocks();
        EXPECT_TRUE(tbtest::outlet_texts(lp.x).empty());
        EXPECT_EQ(lp.get("max"), 20);
    }
}

TEST_F(LooperObject, ResetRestoresRangePositionAndDirection)
{
    looper::make_buffer("lb", 100, 1, [](int, int) { return 0.f; });
    Looper lp;
    ASSERT_TRUE(lp.create("1 lb @units 0 @loop 2", 1));
    lp.sends("min 10; max 20");
    lp.dsp(4);
    lp.send("pos 19");
    lp.send("start");
    // The positions are 19, 20, 19, 18, which leaves the direction at -1 and gives "reset"
    // something to undo.
    lp.run({1});   // reflects at 20
    EXPECT_EQ(tbtest::looper_probe::play_dir(lp.obj()), -1);
    hostsim::clear_outlets();
    // One message must put back all three: the range to the whole buffer, the position to its
    // start and the direction to forward.
    lp.send("reset");
    EXPECT_EQ(tbtest::outlet_texts(lp.x),
              (std::vector<std::string>{"2 float 0", "3 float 100"}));
    EXPECT_EQ(tbtest::looper_probe::play_pos(lp.obj()), 0);
    EXPECT_EQ(tbtest::looper_probe::play_dir(lp.obj()), 1);
}

TEST_F(LooperObject, PositionBeforeABufferIsKeptThenClamped)
{
    Looper lp;
    ASSERT_TRUE(lp.create("1 later @units 0", 1));
    // Without a buffer there is no range to clamp to, so 50 is kept as given.
    lp.send("pos 50");
    EXPECT_EQ(lp.get("pos"), 50);
    looper::make_buffer("later", 20, 1, [](int, int) { return 0.f; });
    // Once the buffer is attached its 20 frames form the range, and the kept 50 is cut to the end,
    // 20, which is itself a valid position.
    lp.send("set later");
    EXPECT_EQ(lp.get("pos"), 20);
}

namespace {

// Settings changed many times while no chain runs the object (more than
// the plans it keeps for a signal routine that has not run) all reach the
// signal routine once the chain is set up: the first vector plays with
// the last of them.
TEST_F(LooperObject, ManySettingsWhileNoChainRunsTakeEffectAtTheFirstVector)
{
    looper::make_buffer("lm", 5000, 1, [](int k, int) { return (float)k; });
    looper::Looper lp;
    ASSERT_TRUE(lp.create("1 lm", 1));
    lp.sends("units 0; loop 1; start");
    // Six thousand messages go out before the first vector runs. Each "pos" lies 3 above the "min"
    // sent just before it, so it is always inside the range.
    for (int k = 0; k < 3000; ++k) {
        lp.send("min " + std::to_string(k % 1000));
        lp.send("pos " + std::to_string(k % 1000 + 3));
    }
    // These last values lie outside all those the loop has sent, so an outdated setting reaching
    // the first vector can't pass for the right one.
    lp.send("min 2000");
    lp.send("pos 2010");
    lp.dsp(4);
    lp.run({1});
    EXPECT_EQ(lp.pos(), (std::vector<double>{2010, 2011, 2012, 2013}));
    // At speed 1 from a whole frame, the default 4-point interpolation gives the frame's own
    // value, so the comparison can be exact.
    EXPECT_EQ(lp.audio(), (std::vector<double>{2010, 2011, 2012, 2013}));
}

}  // namespace
