// Bursts of messages between two vectors: whatever their number, they take
// effect at the next vector, as if each had been applied in turn; an object
// disabled meanwhile starts from what was sent; range changes fold as they
// apply in sequence; the recorder's modes hold from the next vector.
#include "capture_fixture.h"
#include "looper_fixture.h"

#include <string>
#include <vector>

using looper::Looper;

namespace {

class LooperBurst : public tbtest::HostTest {
protected:
    // A playing looper at speed 0 on a 2000-frame ramp (sample k = k / 2000),
    // in frames.
    void playing(Looper &l, const std::string &mode = "1")
    {
        looper::make_buffer("snd", 2000, 1,
                            [](int k, int) { return float(k) / 2000; });
        ASSERT_TRUE(l.create("1 snd", 1));
        l.sends("units 0; interp 0; loop " + mode);
        l.dsp(8);
        l.send("start");
        l.run({0});
    }
};

}  // namespace

TEST_F(LooperBurst, AThousandPositionsPlayFromTheLastAtTheNextVector)
{
    Looper l;
    playing(l);
    for (int i = 1; i <= 1000; ++i) l.send("pos " + std::to_string(i));
    l.run({0});
    EXPECT_EQ(l.pos(), std::vector<double>(8, 1000));
    EXPECT_FLOAT_EQ(float(l.audio()[0]), 1000.0f / 2000);
}

TEST_F(LooperBurst, StartsAndStopsEndingInStopAreSilentAtTheNextVector)
{
    Looper l;
    playing(l);
    l.send("pos 500");
    l.run({1});
    ASSERT_NE(l.audio()[0], 0);
    for (int i = 0; i < 101; ++i) l.send(i % 2 ? "start" : "stop");
    l.run({1});
    EXPECT_EQ(l.audio(), std::vector<double>(8, 0));
    EXPECT_EQ(tbtest::looper_probe::engine_of(l.obj()), int(tblooper::eng_off));
}

TEST_F(LooperBurst, ADisabledLooperEnabledAgainPlaysFromTheLastPosition)
{
    Looper l;
    playing(l);
    hostsim::set_disabled(l.x, true);
    for (int i = 1; i <= 100; ++i) {
        l.send("pos " + std::to_string(10 * i));
        l.run({0});
    }
    hostsim::set_disabled(l.x, false);
    l.run({0});
    EXPECT_EQ(l.pos(), std::vector<double>(8, 1000));
}

// Range changes while no chain runs: the position ends where the clamps in
// sequence put it, at the end of the last range (shown as is by back and
// forth; looping wraps its half-open range's end to the start).
TEST_F(LooperBurst, RangesSentWhileNoChainRunsClampInSequence)
{
    struct Case {
        const char *mode;
        double first;
    } cases[] = {{"2", 200}, {"0", 200}, {"1", 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("loop ") + c.mode);
        hostsim::reset();
        Looper l;
        looper::make_buffer("snd", 2000, 1, [](int, int) { return 0.5f; });
        ASSERT_TRUE(l.create("1 snd", 1));
        l.sends(std::string("units 0; loop ") + c.mode);
        l.sends("min 500; max 600; min 100; max 200; start");
        EXPECT_EQ(l.get("pos"), 200);
        l.dsp(8);
        l.run({0});
        EXPECT_EQ(l.pos()[0], c.first);
    }
}

// ---------------------------------------------------------------------------
// The recorder.

namespace {

class CaptureBurst : public captest::CaptureTest {
protected:
    // A mono recorder in frames on a 2000-frame buffer, vector size 8.
    t_object *recorder()
    {
        hostsim::buffer_create("b", 2000, 1);
        t_object *x = make("1 b");
        msg(x, "units 0");
        dsp(8);
        return x;
    }
    static std::vector<std::vector<double>> input(double audio, double ctl)
    {
        return {std::vector<double>(8, audio), std::vector<double>(8, ctl)};
    }
};

std::vector<double> from(double first, int step = 1)
{
    std::vector<double> v(8);
    for (int i = 0; i < 8; ++i) v[i] = first + i * step;
    return v;
}

}  // namespace

TEST_F(CaptureBurst, AThousandPositionsRecordFromTheLastAtTheNextVector)
{
    t_object *x = recorder();
    msg(x, "start");
    run(x, input(0.5, 0));
    for (int i = 1; i <= 1000; ++i) msg(x, "pos " + std::to_string(i));
    EXPECT_EQ(run(x, input(0.25, 0)), from(1000));
    EXPECT_EQ(samples("b")[1000], 0.25f);
    EXPECT_EQ(samples("b")[999], 0.0f);
}

TEST_F(CaptureBurst, StartsAndStopsEndingInStopRecordNothingFromTheNextVector)
{
    t_object *x = recorder();
    msg(x, "start");
    run(x, input(0.5, 0));
    for (int i = 0; i < 101; ++i) msg(x, i % 2 ? "start" : "stop");
    EXPECT_EQ(run(x, input(0.25, 0)), std::vector<double>(8, 8));
    EXPECT_EQ(samples("b")[8], 0.0f);
    EXPECT_FALSE(tbtest::capture_probe::recording(captest::CaptureTest::obj(x)));
}

TEST_F(CaptureBurst, RangesClampTheRecordingPositionInSequence)
{
    t_object *x = recorder();
    msg(x, "pos 0");
    for (const char *m : {"min 500", "max 600", "min 100", "max 200"}) msg(x, m);
    EXPECT_EQ(run(x, input(0, 0)), std::vector<double>(8, 200));
}

TEST_F(CaptureBurst, ModesOfABurstHoldFromTheNextVector)
{
    t_object *x = recorder();
    msg(x, "max 12");
    msg(x, "pos 8");
    msg(x, "start");
    // loop off ... on, mix none ... added, signal mode on ... off
    for (int i = 0; i < 101; ++i) {
        msg(x, std::string("loop ") + (i % 2 ? "0" : "1"));
        msg(x, "mixmode " + std::to_string(i % 3));
        msg(x, std::string("sigmode ") + (i % 2 ? "1" : "0"));
    }
    samples("b")[0] = 0.5f;
    // loop 1, mixmode 2 (added), message mode: frames 8 .. 11, then 0 .. 3
    EXPECT_EQ(run(x, input(0.25, -1)),
              (std::vector<double>{8, 9, 10, 11, 0, 1, 2, 3}));
    EXPECT_EQ(samples("b")[0], 0.75f);
    EXPECT_EQ(bangs(x), 1);
}

// Signal mode: a negative control sample goes back to the range start
// without append, and pauses with it, from the next vector after `append 1`
// (no other message needed).
TEST_F(CaptureBurst, AppendWhileRecordingHoldsAtTheNextVector)
{
    t_object *x = recorder();
    msg(x, "sigmode 1");
    msg(x, "append 0");
    msg(x, "min 100");
    msg(x, "start");
    std::vector<std::vector<double>> in = {
        std::vector<double>(8, 0.5), {1, 1, 1, 1, -1, -1, 1, 1}};
    EXPECT_EQ(run(x, in), (std::vector<double>{100, 101, 102, 103, 100, 100, 100, 101}));
    msg(x, "append 1");
    EXPECT_EQ(run(x, in), (std::vector<double>{102, 103, 104, 105, 106, 106, 106, 107}));
}
