// The multichannel forms mc.tbreader~, mc.tblooper~ and mc.tbcapture~:
// the same samples on one multichannel cord as the plain forms give on one
// cord per channel, the recorder's channel count following its cord, and
// a plain inlet given a multichannel cord taking its first channel.
#include "reader_support.h"
#include "multichannel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using rdtest::fill;
using tbtest::atoms;

t_object *make(const std::string &cls, const std::string &args)
{
    t_object *x = hostsim::new_object(cls, atoms(args));
    EXPECT_NE(x, nullptr) << cls << " " << args;
    return x;
}

void send(t_object *x, const std::string &msgs) { tbtest::send_messages(x, msgs); }

// Every sample of an outlet's channels over the vectors run, and the
// bits of two such records compared (NaN included).
struct Record {
    std::vector<std::vector<double>> chans;
    void take(t_object *x, int outlet, int nchans, bool mc, int vs)
    {
        chans.resize(size_t(nchans));
        for (int c = 0; c < nchans; ++c) {
            const double *v = mc ? hostsim::signal_output(x, outlet, c)
                                 : hostsim::signal_output(x, outlet + c);
            ASSERT_NE(v, nullptr) << "channel " << c;
            chans[size_t(c)].insert(chans[size_t(c)].end(), v, v + vs);
        }
    }
};

bool same_bits(const std::vector<double> &a, const std::vector<double> &b)
{
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Alike, and not silence (which any two silent objects would share).
void expect_same(const Record &plain, const Record &mc)
{
    ASSERT_EQ(plain.chans.size(), mc.chans.size());
    for (size_t c = 0; c < plain.chans.size(); ++c) {
        EXPECT_TRUE(same_bits(plain.chans[c], mc.chans[c])) << "channel " << c + 1;
        EXPECT_GT(std::count_if(mc.chans[c].begin(), mc.chans[c].end(),
                                [](double v) { return v != 0; }),
                  0)
            << "channel " << c + 1;
    }
}

// What x sent from its control outlets, outlet numbers shifted by `shift`
// (the plain form's audio outlets beyond the first).
std::vector<std::string> controls(t_object *x, int shift)
{
    std::vector<std::string> v;
    for (const std::string &t : tbtest::outlet_texts(x)) {
        const size_t sp = t.find(' ');
        v.push_back(std::to_string(std::stoi(t.substr(0, sp)) - shift) + t.substr(sp));
    }
    return v;
}

float sample(int f, int c) { return std::sin(0.37f * float(f) + float(c)) * float(c + 1); }

class McForms : public tbtest::HostTest {
protected:
    void SetUp() override
    {
        tbtest::HostTest::SetUp();
        hostsim::set_audio_params(44100, vs);
    }
    // Runs vectors, the input of vector v sample n being in(v, n).
    template <class In, class Take>
    void run(int vectors, const std::vector<double *> &feeds, In in, Take take)
    {
        for (int v = 0; v < vectors; ++v) {
            for (double *feed : feeds)
                for (int n = 0; n < vs; ++n) feed[n] = in(v, n);
            hostsim::run_vector();
            hostsim::run_clocks();
            take();
        }
    }
    const int vs = 16;
};

// Each player twice, plain and multichannel, on the same 8-channel buffer
// with the same settings and input: every channel and every control
// output alike.
TEST_F(McForms, PlayersGiveOnOneCordWhatThePlainFormsGiveOnOnePerChannel)
{
    struct Case {
        const char *cls, *args, *msgs;
        int extra;   // signal outlets after the audio (the looper's position)
        double speed0, step;
    } cases[] = {
        {"tbreader~", "8 snd", "units 0; interp 1; start", 0, 3, 1.3},
        {"tbreader~", "8 snd @loop 1", "units 0; interp 2; start", 0, -5, 2.7},
        {"tblooper~", "8 snd", "units 0; min 10; max 90; xzone 6; start", 1, 1.5, 0},
        {"tblooper~", "8 snd @loop 2", "units 0; min 20; max 60; xfade 3; xzone 9; "
                                       "xshape 1; start", 1, -2.25, 0},
        {"tblooper~", "8 snd @loop 0", "units 0; interp 0; start", 1, 0.8, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.args + ": " + c.msgs);
        hostsim::reset();
        hostsim::set_audio_params(44100, vs);
        tbtest::load_library();
        fill("snd", 128, 8, sample);
        t_object *p = make(c.cls, c.args);
        t_object *m = make(std::string("mc.") + c.cls, c.args);
        ASSERT_TRUE(p && m);
        EXPECT_EQ(hostsim::outlet_count(m), hostsim::outlet_count(p) - 7);
        EXPECT_TRUE(hostsim::outlet_is_multichannel(m, 0));
        hostsim::dsp_start();
        send(p, c.msgs);
        send(m, c.msgs);
        Record rp, rm, pp, pm;
        run(40, {hostsim::signal_input(p, 0), hostsim::signal_input(m, 0)},
            [&](int v, int n) { return c.speed0 + c.step * (v * vs + n); },
            [&] {
                rp.take(p, 0, 8, false, vs);
                rm.take(m, 0, 8, true, vs);
                if (c.extra) {
                    pp.take(p, 8, 1, false, vs);
                    pm.take(m, 1, 1, false, vs);
                }
            });
        EXPECT_EQ(hostsim::signal_output_channels(m, 0), 8);
        expect_same(rp, rm);
        expect_same(pp, pm);
        EXPECT_EQ(controls(p, 7), controls(m, 0));
    }
}

TEST_F(McForms, ChansZeroPlaysTheBufferChannelsAsTheChainIsBuilt)
{
    fill("snd", 64, 8, sample);
    t_object *m = make("mc.tblooper~", "snd @chans 0 @xfade 3 @xzone 1");
    t_object *p8 = make("tblooper~", "8 snd @xfade 3 @xzone 1");
    t_object *p2 = make("tblooper~", "2 snd @xfade 3 @xzone 1");
    for (t_object *x : {m, p8, p2}) send(x, "start");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        t_object *p = round == 0 ? p8 : p2;
        const int n = round == 0 ? 8 : 2;
        hostsim::dsp_start();
        EXPECT_EQ(hostsim::signal_output_channels(m, 0), n);
        Record rp, rm;
        run(20, {hostsim::signal_input(p, 0), hostsim::signal_input(m, 0)},
            [](int, int) { return 1.25; },
            [&] {
                rp.take(p, 0, n, false, vs);
                rm.take(m, 0, n, true, vs);
            });
        expect_same(rp, rm);
        // the buffer changes its channels: the next chain follows it
        fill("snd", 64, 2, sample);
        send(m, "reset");
        send(p2, "reset");
    }
}

TEST_F(McForms, ChansIsRefusedOutOfRangeAndByThePlainForm)
{
    t_object *m = make("mc.tbreader~", "3");
    t_object *p = make("tbreader~", "3");
    send(m, "chans 1025; chans -1; chans 5; getchans");
    send(p, "chans 5; getchans");
    const std::vector<std::string> lines = tbtest::console_texts();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "error: mc.tbreader~ - chans 1025: use 1 to 1024 channels, "
                        "or 0 for the buffer's");
    EXPECT_EQ(lines[2], "error: tbreader~ - chans: the channels of tbreader~ are its "
                        "3 audio outlets, made at creation; mc.tbreader~ plays any "
                        "number on one outlet");
    EXPECT_EQ(tbtest::outlet_texts(m), std::vector<std::string>{"1 chans 5"});
    EXPECT_EQ(tbtest::outlet_texts(p), std::vector<std::string>{"3 chans 3"});
    t_object *big = make("mc.tblooper~", "1024");
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(hostsim::new_object("mc.tblooper~", atoms("1025")), nullptr);
}

// A recorder of each form records what a reader of its form plays, with
// the control signal gating and mixing; the buffers come out alike.
TEST_F(McForms, RecordingFromAnEightChannelCordIsWhatEightCordsRecord)
{
    fill("src", 256, 8, sample);
    fill("takep", 200, 8, [](int f, int c) { return 0.25f * float(f % 7 - c); });
    fill("takem", 200, 8, [](int f, int c) { return 0.25f * float(f % 7 - c); });
    t_object *rp = make("tbreader~", "8 src @units 0");
    t_object *rm = make("mc.tbreader~", "8 src @units 0");
    t_object *cp = make("tbcapture~", "8 takep @loop 1 @mixmode 1 @sigmode 1");
    t_object *cm = make("mc.tbcapture~", "takem @loop 1 @mixmode 1 @sigmode 1");
    for (int c = 0; c < 8; ++c) hostsim::connect_signal(rp, c, cp, c);
    hostsim::connect_signal(rm, 0, cm, 0);
    hostsim::dsp_start();
    EXPECT_EQ(hostsim::signal_input_channels(cm, 0), 8);
    for (t_object *x : {rp, rm, cp, cm}) send(x, "start");
    double *pos_p = hostsim::signal_input(rp, 0), *pos_m = hostsim::signal_input(rm, 0);
    double *g_p = hostsim::signal_input(cp, 8), *g_m = hostsim::signal_input(cm, 1);
    for (int v = 0; v < 30; ++v) {
        for (int n = 0; n < vs; ++n) {
            const int k = v * vs + n;
            pos_p[n] = pos_m[n] = 0.7 * k;
            g_p[n] = g_m[n] = k % 11 == 3 ? -1.0 : 0.1 * (k % 13);
        }
        hostsim::run_vector();
        hostsim::run_clocks();
    }
    t_buffer *bp = hostsim::buffer_find("takep"), *bm = hostsim::buffer_find("takem");
    EXPECT_EQ(std::memcmp(bp->b_samples, bm->b_samples, sizeof(float) * 200 * 8), 0);
    EXPECT_EQ(controls(cp, 0), controls(cm, 0));
    EXPECT_NE(tbtest::outlet_texts(cm), std::vector<std::string>{});   // it wrapped
}

// R = the smaller of the buffer's and the cord's channels: buffer channel
// r gets cord channel r, the buffer's further channels keep what they
// hold, the cord's further channels are left out.
TEST_F(McForms, RecorderOfAnotherCountRecordsTheChannelsBothHave)
{
    struct Case {
        int cord, bufchans;
    } cases[] = {{3, 2}, {1, 4}, {4, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cord) + " into " + std::to_string(c.bufchans));
        hostsim::reset();
        hostsim::set_audio_params(44100, vs);
        tbtest::load_library();
        fill("src", 64, c.cord, [](int f, int ch) { return float(f + 100 * (ch + 1)); });
        fill("take", 32, c.bufchans, [](int, int) { return -9.0f; });
        t_object *r = make("mc.tbreader~", std::to_string(c.cord) + " src @units 0 @interp 0");
        t_object *cap = make("mc.tbcapture~", "take");
        hostsim::connect_signal(r, 0, cap, 0);
        hostsim::dsp_start();
        send(r, "start");
        send(cap, "start; print");
        const std::vector<std::string> lines = tbtest::console_texts();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "in channels = " + std::to_string(c.cord) +
                                ", frames/unit = 44.100, scale mode = units"),
                  lines.end());
        run(2, {hostsim::signal_input(r, 0)}, [this](int v, int n) { return double(v * vs + n); },
            [] {});
        const float *b = hostsim::buffer_find("take")->b_samples;
        for (int f = 0; f < 32; ++f)
            for (int ch = 0; ch < c.bufchans; ++ch)
                EXPECT_EQ(b[f * c.bufchans + ch],
                          ch < c.cord ? float(f + 100 * (ch + 1)) : -9.0f)
                    << "frame " << f << " channel " << ch;
    }
}

// Inlets without the host's multichannel flag (a plain recorder, the
// players' position and speed inlets) take the first channel of an MC cord.
TEST_F(McForms, PlainInletsTakeTheFirstChannelOfAMultichannelCord)
{
    fill("src", 64, 3, [](int f, int ch) { return float(f * (ch + 1)) * 0.25f; });
    fill("snd", 64, 1, sample);
    fill("take", 40, 1, [](int, int) { return 0.0f; });
    t_object *r = make("mc.tbreader~", "3 src @units 0 @interp 0");
    t_object *first = make("tbreader~", "1 src @units 0 @interp 0");
    t_object *cap = make("tbcapture~", "1 take");
    t_object *lm = make("mc.tblooper~", "1 snd");   // speed from the 3-channel cord
    t_object *lp = make("tblooper~", "1 snd");      // speed from channel 1 alone
    hostsim::connect_signal(r, 0, cap, 0);
    hostsim::connect_signal(r, 0, lm, 0);
    hostsim::connect_signal(first, 0, lp, 0);
    hostsim::dsp_start();
    EXPECT_EQ(hostsim::signal_input_channels(cap, 0), 1);
    EXPECT_EQ(hostsim::signal_input_channels(lm, 0), 1);
    for (t_object *x : {r, first, cap, lm, lp}) send(x, "start");
    Record rl, rp, rf;
    run(2, {hostsim::signal_input(r, 0), hostsim::signal_input(first, 0)},
        [this](int v, int n) { return 0.5 * (v * vs + n); },
        [&] {
            rl.take(lm, 0, 1, true, vs);
            rp.take(lp, 0, 1, false, vs);
            rf.take(first, 0, 1, false, vs);
        });
    expect_same(rp, rl);
    const float *b = hostsim::buffer_find("take")->b_samples;
    for (int f = 0; f < 32; ++f)
        EXPECT_EQ(b[f], float(rf.chans[0][size_t(f)])) << "frame " << f;
    EXPECT_NE(rf.chans[0][31], 0.0);
}

}  // namespace
