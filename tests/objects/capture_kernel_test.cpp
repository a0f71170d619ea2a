// tbcapture~ recording kernels: what one vector writes into the buffer,
// where the position goes, the range end, the mix modes, the channel
// layouts and the values that must never reach a buffer.
#include "capture_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace captest;

namespace {

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf_ = std::numeric_limits<double>::infinity();

struct VectorCase {
    const char *name;
    const char *setup;   // messages before "start", one per ';'
    std::vector<double> control;
    std::vector<double> input;
    std::vector<double> position;          // expected position outlet
    std::vector<std::pair<int, float>> written;   // frame, sample
    int recpos;
    int bangs;
    bool recording;   // after the vector
    int dirty;        // "dirty" messages the buffer received
};

void send_all(t_object *x, const std::string &setup)
{
    size_t at = 0;
    while (at < setup.size()) {
        size_t end = setup.find(';', at);
        if (end == std::string::npos) end = setup.size();
        std::string m = setup.substr(at, end - at);
        if (m.find_first_not_of(' ') != std::string::npos)
            hostsim::send_box(x, 0, tbtest::atoms(m));
        at = end + 1;
    }
}

}  // namespace

class CaptureVector : public CaptureTest,
                      public ::testing::WithParamInterface<VectorCase> {};

// Units in frames, range 0..10 unless set, vector of 4, mono buffer of 16
// frames, one input.
TEST_P(CaptureVector, RecordsOneVector)
{
    const VectorCase &c = GetParam();
    t_object *x = frames_recorder();
    send_all(x, c.setup);
    msg(x, "start");
    hostsim::clear_outlets();
    const long dirty = hostsim::buffer_dirty_count("b");

    EXPECT_EQ(run(x, {c.input, c.control}), c.position);

    std::vector<float> want(16, 0.f);
    for (const auto &w : c.written) want[w.first] = w.second;
    EXPECT_EQ(frames("b"), want);
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), c.recpos);
    EXPECT_EQ(bangs(x), c.bangs);
    EXPECT_EQ(tbtest::capture_probe::recording(obj(x)), c.recording);
    // marked modified after a recording vector, told at the clock tick
    // that follows; a stop at the range end is told with it
    EXPECT_EQ(hostsim::buffer_dirty_count("b") - dirty, c.dirty);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CaptureVector,
    ::testing::Values(
        VectorCase{"MessageModeWrapsWithLoop", "loop 1; pos 8", {0, 0, 0, 0},
                   {1, 2, 3, 4}, {8, 9, 0, 1},
                   {{8, 1}, {9, 2}, {0, 3}, {1, 4}}, 2, 1, true, 1},
        VectorCase{"MessageModeStopsWithoutLoop", "pos 8", {0, 0, 0, 0},
                   {1, 2, 3, 4}, {8, 9, 10, 10}, {{8, 1}, {9, 2}}, 10, 1,
                   false, 1},
        VectorCase{"SignalModeAppendPauses", "sigmode 1; pos 3",
                   {1, -1, -1, 1}, {1, 2, 3, 4}, {3, 4, 4, 4},
                   {{3, 1}, {4, 4}}, 5, 0, true, 1},
        VectorCase{"SignalModeWithoutAppendResets",
                   "sigmode 1; append 0; min 2; pos 5", {1, -1, -1, 1},
                   {1, 2, 3, 4}, {5, 2, 2, 2}, {{5, 1}, {2, 4}}, 3, 0, true, 1},
        VectorCase{"SignalModeNanControlRecords", "sigmode 1; pos 3",
                   {nan_, 0, -0.0, 2}, {1, 2, 3, 4}, {3, 4, 5, 6},
                   {{3, 1}, {4, 2}, {5, 3}, {6, 4}}, 7, 0, true, 1},
        VectorCase{"SignalModeWrapsMidVector", "sigmode 1; loop 1; pos 9",
                   {1, -1, 1, 1}, {1, 2, 3, 4}, {9, 0, 0, 1},
                   {{9, 1}, {0, 3}, {1, 4}}, 2, 1, true, 1},
        VectorCase{"ScaledRelativeToRange", "min 2; sclmode 1; pos 4",
                   {0, 0, 0, 0}, {1, 2, 3, 4}, {2, 3, 4, 5},
                   {{4, 1}, {5, 2}, {6, 3}, {7, 4}}, 8, 0, true, 1},
        VectorCase{"ScaledAsFractionOfRange", "min 2; sclmode 3; pos 8",
                   {0, 0, 0, 0}, {1, 2, 3, 4},
                   {0.75, 0.875, 1, 1}, {{8, 1}, {9, 2}}, 10, 1, false, 1},
        VectorCase{"UnknownMixModeMessageModeOnlyMoves", "mixmode 3; pos 1",
                   {1, 1, 1, 1}, {1, 2, 3, 4}, {1, 2, 3, 4}, {}, 5, 0, true, 1},
        VectorCase{"UnknownMixModeSignalModeHoldsPosition",
                   "mixmode -1; sigmode 1; pos 6", {1, 1, 1, 1}, {1, 2, 3, 4},
                   {6, 6, 6, 6}, {}, 6, 0, true, 1},
        VectorCase{"EmptyRangeWritesNothing", "min 5; max 5", {1, 1, 1, 1},
                   {1, 2, 3, 4}, {5, 5, 5, 5}, {}, 5, 0, true, 0},
        VectorCase{"PositionAtEndStopsBeforeWriting", "pos 10", {0, 0, 0, 0},
                   {1, 2, 3, 4}, {10, 10, 10, 10}, {}, 10, 1, false, 1}),
    [](const ::testing::TestParamInfo<VectorCase> &i) {
        return std::string(i.param.name);
    });

TEST_F(CaptureTest, IdleRecorderOutputsHeldPositionAndWritesNothing)
{
    t_object *x = frames_recorder();
    msg(x, "min 3");
    msg(x, "pos 1");   // clamped up to the range start
    const long dirty = hostsim::buffer_dirty_count("b");
    EXPECT_EQ(run(x, {{1, 2, 3, 4}, {1, 1, 1, 1}}),
              (std::vector<double>{3, 3, 3, 3}));
    EXPECT_EQ(frames("b"), std::vector<float>(16, 0.f));
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty);
}

TEST_F(CaptureTest, RecordingAcrossVectorsIsContinuous)
{
    t_object *x = frames_recorder();
    msg(x, "loop 1");
    msg(x, "start");
    const long dirty = hostsim::buffer_dirty_count("b");
    std::vector<double> pos;
    for (int v = 0; v < 3; ++v) {
        std::vector<double> in;
        for (int j = 0; j < 4; ++j) in.push_back(v * 4 + j + 1);
        for (double p : run(x, {in})) pos.push_back(p);
    }
    EXPECT_EQ(pos, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    std::vector<float> want(16, 0.f);
    for (int f = 0; f < 10; ++f) want[f] = f + 1;
    want[0] = 11;
    want[1] = 12;
    EXPECT_EQ(frames("b"), want);
    EXPECT_EQ(bangs(x), 1);
    EXPECT_EQ(hostsim::buffer_dirty_count("b") - dirty, 3);
}

// Recording vectors tell the buffer "dirty" at most once per clock tick:
// the vectors mark it owed and the tick that follows tells it, once for
// all of them.  A stop message still tells the buffer at once.
TEST_F(CaptureTest, DirtyIsSentOncePerClockTick)
{
    t_object *x = frames_recorder();
    msg(x, "loop 1");
    msg(x, "start");
    const long dirty = hostsim::buffer_dirty_count("b");
    for (int v = 0; v < 5; ++v) hostsim::run_vector();
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty);
    hostsim::run_clocks();
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty + 1);
    hostsim::run_clocks();   // nothing owed
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty + 1);
    hostsim::run_vector();
    hostsim::run_vector();
    hostsim::run_clocks();
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty + 2);
    msg(x, "min 3");
    msg(x, "max 3");   // empty range: nothing recorded from here
    hostsim::run_vector();
    hostsim::run_clocks();
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty + 2);
    msg(x, "stop");
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty + 3);
}

// A recorder freed while the shared clock is set: the tick touches nothing
// of it and tells no buffer.
TEST_F(CaptureTest, FreedRecorderLeavesNoPendingTick)
{
    t_object *x = frames_recorder();
    msg(x, "start");
    hostsim::run_vector();
    const long dirty = hostsim::buffer_dirty_count("b");
    hostsim::dsp_stop();
    hostsim::free_object(x);
    hostsim::run_clocks();
    EXPECT_EQ(hostsim::buffer_dirty_count("b"), dirty);
}

// The mix modes in double precision, rounded once when stored.  The values
// are chosen so that single-precision arithmetic would round differently.
TEST_F(CaptureTest, MixModesComputeInDoubleAndRoundOnce)
{
    struct Case {
        const char *setup;
        double input, control;
        float old;
        float want;
    };
    const float b3 = 0.2f, b4 = 0.6f;
    const Case cases[] = {
        {"mixmode 0", 0.1, 0, 0.5f, (float)0.1},
        {"mixmode 1", 1, 0.25, 0.5f, 0.625f},
        {"mixmode 1", 0.1, 1.0 / 3, b3, (float)(0.1 * (1.0 / 3) + (double)b3 * (1 - 1.0 / 3))},
        {"mixmode 1", 1, 1.5, 0.5f, 1.25f},   // control used outside 0..1
        {"mixmode 2", 0.5, 0, 0.25f, 0.75f},
        {"mixmode 2", 0.7, 0, b4, (float)(0.7 + (double)b4)},
        {"mixmode 1; sigmode 1", 1, 0.25, 0.5f, 0.625f},
        {"mixmode 2; sigmode 1", 0.5, 0, 0.25f, 0.75f},
    };
    // the double-rounded results differ from what float arithmetic gives
    ASSERT_NE((float)(0.7 + (double)b4), 0.7f + b4);
    ASSERT_NE(cases[2].want, 0.1f * (1.0f / 3) + b3 * (1 - 1.0f / 3));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.setup);
        hostsim::reset();
        t_object *x = frames_recorder();
        send_all(x, c.setup);
        for (int f = 0; f < 16; ++f) samples("b")[f] = c.old;
        msg(x, "start");
        run(x, {std::vector<double>(4, c.input),
                std::vector<double>(4, c.control)});
        std::vector<float> want(16, c.old);
        for (int f = 0; f < 4; ++f) want[f] = c.want;
        EXPECT_EQ(frames("b"), want);
    }
}

TEST_F(CaptureTest, SignalModeControlZeroInMixModeOneKeepsOldMaterial)
{
    t_object *x = frames_recorder();
    msg(x, "sigmode 1");
    msg(x, "mixmode 1");
    for (int f = 0; f < 16; ++f) samples("b")[f] = 0.5f;
    msg(x, "start");
    EXPECT_EQ(run(x, {{1, 2, 3, 4}, {0, 0, 0, 0}}),
              (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(frames("b"), std::vector<float>(16, 0.5f));
    EXPECT_EQ(tbtest::capture_probe::rec_pos(obj(x)), 4);
}

// Every kernel instance: buffer channel r < min(C, I) receives input r;
// the other buffer channels keep their samples, further inputs are ignored.
TEST_F(CaptureTest, ChannelLayoutsRecordOnlyMatchingChannels)
{
    const int layouts[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {4, 4},
                              {4, 1}, {4, 3}, {3, 2}, {2, 3}, {8, 5},
                              {1, 0}, {3, 3}};
    for (const auto &l : layouts) {
        const int C = l[0], I = l[1];
        SCOPED_TRACE(testing::Message() << "buffer " << C << ", inputs " << I);
        hostsim::reset();
        hostsim::buffer_create("b", 8, C);
        t_object *x = make(std::to_string(I) + " b");
        ASSERT_NE(x, nullptr);
        msg(x, "units 0");
        msg(x, "pos 2");
        dsp(4);
        for (int e = 0; e < 8 * C; ++e) samples("b")[e] = 9;
        msg(x, "start");
        std::vector<std::vector<double>> ins;
        for (int r = 0; r < I; ++r) {
            std::vector<double> v;
            for (int j = 0; j < 4; ++j) v.push_back(10 * (r + 1) + j);
            ins.push_back(v);
        }
        ins.push_back({0, 0, 0, 0});   // control
        EXPECT_EQ(run(x, ins), (std::vector<double>{2, 3, 4, 5}));
        std::vector<float> want(8 * C, 9.f);
        for (int f = 2; f < 6; ++f)
            for (int r = 0; r < std::min(C, I); ++r)
                want[f * C + r] = 10 * (r + 1) + (f - 2);
        EXPECT_EQ(frames("b"), want);
    }
}

// No NaN or infinity ever reaches the buffer: a non-finite input counts as
// silence, a result that is not finite is stored as 0; finite values that
// fit are stored exactly.
TEST_F(CaptureTest, NonFiniteValuesNeverReachTheBuffer)
{
    struct Case {
        const char *setup;
        double input, control;
        float old, want;
    };
    const Case cases[] = {
        {"mixmode 0", nan_, 0, 0.5f, 0.f},
        {"mixmode 0", inf_, 0, 0.5f, 0.f},
        {"mixmode 0", -inf_, 0, 0.5f, 0.f},
        {"mixmode 0", 1e300, 0, 0.5f, 0.f},   // no float holds it
        {"mixmode 0", -1e39, 0, 0.5f, 0.f},
        {"mixmode 0", FLT_MAX, 0, 0.5f, FLT_MAX},
        {"mixmode 0", -FLT_MAX, 0, 0.5f, -FLT_MAX},
        {"mixmode 0", 1.401298464324817e-45, 0, 0.5f, 1.401298464324817e-45f},
        {"mixmode 0", 1e-50, 0, 0.5f, 0.f},   // rounds to zero
        {"mixmode 2", nan_, 0, 0.5f, 0.5f},
        {"mixmode 2", inf_, 0, 0.5f, 0.5f},
        {"mixmode 2", FLT_MAX, 0, FLT_MAX, 0.f},   // overflows
        {"mixmode 1", nan_, 0.5, 0.5f, 0.25f},
        {"mixmode 1", 1, nan_, 0.5f, 0.f},
        {"mixmode 1", 1, inf_, 0.5f, 0.f},
        {"mixmode 1", 1, 1e300, 0.5f, 0.f},
        {"mixmode 2", 1, 0, std::numeric_limits<float>::quiet_NaN(), 0.f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.setup << " input " << c.input
                                        << " control " << c.control
                                        << " old " << c.old);
        hostsim::reset();
        t_object *x = frames_recorder();
        send_all(x, c.setup);
        for (int f = 0; f < 16; ++f) samples("b")[f] = c.old;
        msg(x, "start");
        run(x, {std::vector<double>(4, c.input),
                std::vector<double>(4, c.control)});
        for (int f = 0; f < 4; ++f) {
            EXPECT_TRUE(std::isfinite(samples("b")[f]));
            EXPECT_EQ(samples("b")[f], c.want) << "frame " << f;
        }
    }
}

TEST_F(CaptureTest, NegativeZeroInputIsStoredAsNegativeZero)
{
    t_object *x = frames_recorder();
    for (int f = 0; f < 16; ++f) samples("b")[f] = 1;
    msg(x, "start");
    run(x, {std::vector<double>(4, -0.0)});
    EXPECT_EQ(samples("b")[0], 0.f);
    EXPECT_TRUE(std::signbit(samples("b")[0]));
}

// The host replaces, resizes and destroys the buffer between vectors: the
// recorder follows the buffer it finds and writes only inside it.
TEST_F(CaptureTest, ShorterBufferClampsRangeAndRecordingContinues)
{
    t_object *x = frames_recorder();
    msg(x, "loop 1");
    msg(x, "pos 8");
    msg(x, "start");
    hostsim::buffer_resize("b", 6, 1);
    hostsim::clear_outlets();
    EXPECT_EQ(run(x, {{1, 2, 3, 4}}), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(frames("b"), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(bangs(x), 1);
    EXPECT_TRUE(tbtest::capture_probe::recording(obj(x)));
}

TEST_F(CaptureTest, BufferWithOtherChannelCountGetsMatchingKernel)
{
    t_object *x = frames_recorder();
    msg(x, "start");
    run(x, {{1, 2, 3, 4}});
    hostsim::buffer_create("b", 8, 2);   // replaced: stereo, all zero
    EXPECT_EQ(run(x, {{5, 6, 7, 8}}), (std::vector<double>{4, 5, 6, 7}));
    EXPECT_EQ(frames("b"), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 5, 0,
                                               6, 0, 7, 0, 8, 0}));
}

TEST_F(CaptureTest, DestroyedBufferSilencesOutputUntilItReturns)
{
    t_object *x = frames_recorder();
    msg(x, "start");
    run(x, {{1, 2, 3, 4}});
    hostsim::unbind("b");
    EXPECT_EQ(run(x, {{5, 6, 7, 8}}), (std::vector<double>{0, 0, 0, 0}));
    hostsim::buffer_create("b", 16, 1);
    // the range still ends at 10, the position holds where it stopped
    EXPECT_EQ(run(x, {{9, 10, 11, 12}}), (std::vector<double>{4, 5, 6, 7}));
    std::vector<float> want(16, 0.f);
    want[4] = 9, want[5] = 10, want[6] = 11, want[7] = 12;
    EXPECT_EQ(frames("b"), want);
    EXPECT_TRUE(tbtest::capture_probe::recording(obj(x)));
}

TEST_F(CaptureTest, InvalidBufferIsNotWritten)
{
    t_object *x = frames_recorder();
    msg(x, "start");
    hostsim::buffer_set_valid("b", false);
    EXPECT_EQ(run(x, {{1, 2, 3, 4}}), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(frames("b"), std::vector<float>(16, 0.f));
    hostsim::buffer_set_valid("b", true);
    run(x, {{1, 2, 3, 4}});
    EXPECT_EQ(samples("b")[0], 1.f);
}

// Random buffer changes between vectors of random modes: every vector
// stays inside the buffer (checked by the sanitizer builds) and the
// position output is finite and inside the buffer.
TEST_F(CaptureTest, RandomBufferChangesWhileRecording)
{
    std::mt19937 rng(12345);
    hostsim::buffer_create("b", 64, 1);
    t_object *x = make("2 b");
    msg(x, "units 0");
    msg(x, "loop 1");
    dsp(64);
    msg(x, "start");
    const int sizes[] = {0, 1, 3, 4, 64, 1000};
    std::vector<double> in(64), ctl(64);
    for (int step = 0; step < 3000; ++step) {
        switch (rng() % 6) {
        case 0:
            hostsim::buffer_create("b", sizes[rng() % 6], 1 + rng() % 8);
            break;
        case 1:
            hostsim::buffer_resize("b", sizes[rng() % 6], 1 + rng() % 8);
            break;
        case 2:
            hostsim::buffer_set_valid("b", rng() % 2);
            break;
        case 3:
            if (rng() % 4 == 0) hostsim::unbind("b");
            break;
        case 4:
            msgf(x, "mixmode", double(rng() % 4));
            msgf(x, "sigmode", double(rng() % 2));
            msgf(x, "append", double(rng() % 2));
            break;
        default:
            msgf(x, "pos", double(rng() % 1200));
            if (rng() % 3 == 0) msg(x, "all");
            if (rng() % 5 == 0) msg(x, "start");
            break;
        }
        for (int j = 0; j < 64; ++j) {
            in[j] = (rng() % 100) / 50.0 - 1;
            ctl[j] = (rng() % 3) - 1.0;
        }
        const std::vector<double> pos = run(x, {in, in, ctl});
        t_buffer *b = hostsim::buffer_find("b");
        const int frames = b ? b->b_frames : 0;
        for (double p : pos) {
            ASSERT_TRUE(std::isfinite(p));
            ASSERT_GE(p, 0);
            ASSERT_LE(p, std::max(frames, 0));
        }
        if (!b) hostsim::buffer_create("b", 64, 2);
    }
}

// Extreme numbers on every numeric message and in every signal, against
// buffers of a few frames: positions stay finite and inside the buffer,
// no sample of the buffer becomes NaN or infinite, and recording works
// normally again once the values are ordinary.
TEST_F(CaptureTest, ExtremeValuesKeepStateDefined)
{
    const double values[] = {nan_, inf_, -inf_, 0.0, -0.0, 4.9e-324,
                             1.4e-45, 1e30, -1e30, 2147483648.0,
                             -2147483648.0, 9007199254740992.0,
                             -9007199254740992.0, 9.2233720368547758e18,
                             -9.2233720368547758e18, 3, 0.5};
    const char *numeric[] = {"pos", "min", "max", "draw", "mixmode",
                             "loop", "sigmode", "append", "units",
                             "sclmode"};
    const int sizes[] = {0, 1, 2, 3, 4, 5, 64};
    for (int frames : sizes) {
        SCOPED_TRACE(testing::Message() << "frames " << frames);
        hostsim::reset();
        hostsim::buffer_create("b", frames, 1);
        t_object *x = make("1 b");
        dsp(4);
        msg(x, "units 0");
        msg(x, "loop 1");
        msg(x, "start");
        auto check = [&](const std::vector<double> &pos) {
            ASSERT_EQ(pos.size(), 4u);
            for (double p : pos) ASSERT_TRUE(std::isfinite(p));
            for (int f = 0; f < frames; ++f)
                ASSERT_TRUE(std::isfinite(samples("b")[f])) << "frame " << f;
        };
        for (const char *m : numeric)
            for (double v : values) {
                SCOPED_TRACE(testing::Message() << m << " " << v);
                msgf(x, m, v);
                hostsim::send(x, 0, gensym(m),
                              {tbtest::i(v != v ? 0
                                         : v >= 9.2e18 ? INT64_MAX
                                         : v <= -9.2e18 ? INT64_MIN
                                                        : (t_atom_long)v)});
                msgf(x, "float", v, 2);   // the range inlets
                msgf(x, "float", v, 3);
                check(run(x, {std::vector<double>(4, v),
                              std::vector<double>(4, v)}));
            }
        // ordinary settings again: records as usual
        for (const char *m : {"units 0", "sclmode 0", "mixmode 0",
                              "sigmode 0", "append 1", "loop 1", "all",
                              "pos 0", "start"})
            msg(x, m);
        if (frames >= 4) {
            EXPECT_EQ(run(x, {{1, 2, 3, 4}, {1, 1, 1, 1}}),
                      (std::vector<double>{0, 1, 2, 3}));
            EXPECT_EQ(samples("b")[3], 4.f);
        }
    }
}

// The host may hand the perform routine an output vector that is one of
// the input vectors: two recorders alike, one with separate vectors and
// one with its position output in the audio input or in the control
// signal, record the same samples and output the same positions.
TEST_F(CaptureTest, OutputSharingAnInputVectorChangesNothing)
{
    for (int share : {0, 1}) {
        for (const char *setup : {"mixmode 1", "sigmode 1; append 0"}) {
            SCOPED_TRACE(testing::Message() << setup << ", shared input "
                                            << share);
            hostsim::reset();
            hostsim::buffer_create("a", 300, 1);
            hostsim::buffer_create("c", 300, 1);
            t_object *xa = make("1 a"), *xc = make("1 c");
            for (t_object *x : {xa, xc}) {
                send_all(x, setup);
                msg(x, "units 0");
                msg(x, "loop 1");
            }
            dsp(64);
            msg(xa, "start");
            msg(xc, "start");
            const int n = 64;
            std::mt19937 g(3);
            std::uniform_real_distribution<double> u(-1, 1);
            for (int v = 0; v < 12; ++v) {
                std::vector<double> sig(n), ctl(n), pos(n);
                for (int j = 0; j < n; ++j) {
                    sig[j] = u(g);
                    ctl[j] = u(g) * 0.8 + 0.5;   // a few negative
                }
                std::vector<double> ia[2] = {sig, ctl}, ic[2] = {sig, ctl};
                double *ins_a[2] = {ia[0].data(), ia[1].data()};
                double *outs_a[1] = {pos.data()};
                double *ins_c[2] = {ic[0].data(), ic[1].data()};
                double *outs_c[1] = {ic[share].data()};
                for (auto &p : {std::make_pair(xa, 0), std::make_pair(xc, 1)}) {
                    obrix_hdr *h = reinterpret_cast<obrix_hdr *>(p.first);
                    obrix_dsp_single::dspmeth64(
                        h, nullptr, p.second ? ins_c : ins_a, 2,
                        p.second ? outs_c : outs_a, 1, n, 0,
                        static_cast<obrix_dsp_single *>(h->instance));
                }
                ASSERT_EQ(std::memcmp(pos.data(), ic[share].data(),
                                      sizeof(double) * n), 0)
                    << "vector " << v;
            }
            EXPECT_EQ(frames("a"), frames("c"));
            EXPECT_NE(frames("a"), std::vector<float>(300, 0.f));
            hostsim::run_clocks();
        }
    }
}
