// The sampler base through a tbreader~: units, range rounding, scale modes,
// reports, and the range following the buffer.
#include "reader_support.h"
#include "tonbank_version.h"

#include <sstream>

#include <functional>
#include <limits>
#include <thread>
#include <string>
#include <vector>

using namespace rdtest;
using tbtest::console_texts;

namespace {

class Sampler : public tbtest::HostTest {};

typedef std::vector<std::string> lines;

float mgmin(t_object *x)
{
    float v = -1;
    obj(x)->mg_min(v);
    return v;
}

float mgmax(t_object *x)
{
    float v = -1;
    obj(x)->mg_max(v);
    return v;
}

float scale_of(t_object *x)
{
    return obj(x)->scale(1.0f) - obj(x)->scale(0.0f);
}

}  // namespace

TEST_F(Sampler, RangeLimitsRoundToFramesInEachUnit)
{
    hostsim::buffer_create("snd", 88200, 1);
    struct Case {
        int units;
        float value;
        bool ismax;
        int frame;
    };
    const Case cases[] = {
        {0, 10.5f, false, 11},     {0, 10.49f, false, 10},
        {0, -3.0f, false, 0},      {0, -0.4f, false, 0},
        {0, 1e30f, false, 88200},  // start limited to the end
        {2, 1000.0f, false, 44100}, {3, 0.5f, false, 22050},
        {1, 0.25f, false, 22050},  {0, 100.4f, true, 100},
        {0, 1e9f, true, 88200},    {1, 2.0f, true, 88200},
        {2, 500.0f, true, 22050},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + std::to_string(c.value) +
                     (c.ismax ? " max" : " min"));
        t_object *x = make("1 snd");
        tbreader *r = obj(x);
        r->m_units(tonbank::tb_unit(c.units));
        if (c.ismax)
            r->m_max(c.value);
        else
            r->m_min(c.value);
        r->m_units(tonbank::unit_frames);
        EXPECT_EQ(c.ismax ? mgmax(x) : mgmin(x), float(c.frame));
        hostsim::free_object(x);
    }
}

TEST_F(Sampler, RangeEndStaysAboveTheStartAndInsideTheBuffer)
{
    hostsim::buffer_create("snd", 1000, 1);
    t_object *x = make("1 snd @units 0");
    tbreader *r = obj(x);
    r->m_min(300);
    r->m_max(200);   // below the start: the start
    EXPECT_EQ(mgmax(x), 300.0f);
    r->m_max(5000);  // beyond the buffer: its end
    EXPECT_EQ(mgmax(x), 1000.0f);
    r->m_min(2000);  // beyond the end: the end
    EXPECT_EQ(mgmin(x), 1000.0f);
}

TEST_F(Sampler, MillisecondsAndReportedLimits)
{
    hostsim::buffer_create("snd", 88200, 1);
    t_object *x = make("1 snd");
    obj(x)->m_min(1000.0f);
    EXPECT_NEAR(mgmin(x), 1000.0f, 1e-3f);
    obj(x)->m_units(tonbank::unit_frames);
    EXPECT_EQ(mgmin(x), 44100.0f);
}

TEST_F(Sampler, NoUsableBufferIgnoresLimits)
{
    t_object *x = make("1 none");
    // before any buffer: the end stands for the whole buffer
    EXPECT_EQ(mgmax(x), (1000.0f / 44100.0f) * 1073741824.0f);
    obj(x)->m_units(tonbank::unit_frames);
    obj(x)->m_min(10.0f);
    EXPECT_EQ(mgmin(x), 0.0f);
    // units 1 without frames: factor 0, limits ignored
    hostsim::buffer_create("none", 0, 1);
    obj(x)->m_units(tonbank::unit_buffer);
    EXPECT_EQ(scale_of(x), 0.0f);
    obj(x)->m_min(0.5f);
    obj(x)->m_max(0.5f);
    obj(x)->m_units(tonbank::unit_frames);
    EXPECT_EQ(mgmin(x), 0.0f);
    // the range is the buffer's, clamped when the buffer was found
    EXPECT_EQ(mgmax(x), 0.0f);
}

TEST_F(Sampler, ScaleModes)
{
    hostsim::buffer_create("snd", 1000, 1);
    t_object *x = make("1 snd @units 0");
    tbreader *r = obj(x);
    r->m_min(200);
    r->m_max(600);
    struct Case {
        int mode;
        float at300;
    };
    const Case cases[] = {{0, 300.0f}, {1, 100.0f}, {2, 0.3f}, {3, 0.25f}};
    for (const Case &c : cases) {
        r->m_sclmode(tonbank::tb_sclmd(c.mode));
        EXPECT_FLOAT_EQ(r->scale(300.0f), c.at300) << c.mode;
    }
    // an empty range scales everything to 0
    r->m_max(200);
    r->m_sclmode(tonbank::scale_loop);
    EXPECT_EQ(r->scale(300.0f), 0.0f);
    EXPECT_EQ(r->scale(200.0f), 0.0f);
}

// An unknown mode keeps the factors and is reported at every update that
// recomputes the units (units, sclmode, refresh, set, signal set-up, a
// changed buffer), until it is corrected, always from the main thread,
// even when the signal routine is the one that meets the changed buffer.
TEST_F(Sampler, UnknownModesAreReportedAtEveryUnitsUpdateFromTheMainThread)
{
    hostsim::buffer_create("snd", 1000, 1);
    t_object *x = make("1 snd @units 0");
    const std::thread::id main = std::this_thread::get_id();
    bool elsewhere = false;
    hostsim::set_console_sink([&](const hostsim::ConsoleLine &) {
        if (std::this_thread::get_id() != main) elsewhere = true;
    });
    const lines unit{"tbreader~ - Unknown unit mode"};
    const lines both{"tbreader~ - Unknown unit mode", "tbreader~ - Unknown scale mode"};
    const lines scale{"tbreader~ - Unknown scale mode"};
    auto after = [&](const std::function<void()> &step) {
        hostsim::clear_console();
        step();
        return console_texts();
    };
    EXPECT_EQ(after([&] { msg(x, "units 7"); }), unit);
    EXPECT_EQ(scale_of(x), 1.0f);
    EXPECT_EQ(after([&] { msg(x, "sclmode 9"); }), both);
    EXPECT_EQ(scale_of(x), 1.0f);
    EXPECT_EQ(after([&] { msg(x, "units 7"); }), both);
    EXPECT_EQ(after([&] { msg(x, "refresh"); }), both);
    EXPECT_EQ(after([&] { msg(x, "set snd"); }), both);
    hostsim::set_audio_thread(hostsim::AudioThreadMode::own);
    hostsim::set_audio_params(44100, 4);
    EXPECT_EQ(after([&] { hostsim::dsp_start(); }), both);
    EXPECT_EQ(after([&] {
                  hostsim::run_vector();
                  hostsim::run_clocks();
              }),
              lines{}) << "no update, no notice";
    EXPECT_EQ(after([&] {
                  hostsim::buffer_resize("snd", 500, 1);
                  hostsim::run_vector();
                  hostsim::run_clocks();
              }),
              both);
    EXPECT_EQ(after([&] { msg(x, "units 3"); }), scale);
    EXPECT_EQ(after([&] { msg(x, "sclmode 0"); }), lines{});
    EXPECT_EQ(after([&] { msg(x, "refresh"); }), lines{});
    EXPECT_FLOAT_EQ(scale_of(x), 1.0f / 44100.0f);
    EXPECT_FALSE(elsewhere);
    hostsim::set_console_sink(nullptr);
}

TEST_F(Sampler, RangeFollowsAShorterBufferAndGrowsOnlyOnReset)
{
    hostsim::buffer_create("snd", 1000, 1);
    t_object *x = make("1 snd @units 0");
    EXPECT_EQ(mgmax(x), 1000.0f);
    hostsim::buffer_create("snd", 400, 1);
    msg(x, "refresh");
    EXPECT_EQ(mgmax(x), 400.0f);
    hostsim::buffer_create("snd", 2000, 1);
    msg(x, "refresh");
    EXPECT_EQ(mgmax(x), 400.0f);
    msg(x, "reset");
    EXPECT_EQ(mgmax(x), 2000.0f);
    EXPECT_EQ(mgmin(x), 0.0f);
}

TEST_F(Sampler, ScaleAttributeFollowsTheSampleRate)
{
    hostsim::buffer_create("snd", 1000, 1);
    t_object *x = make("1 snd");
    EXPECT_FLOAT_EQ(scale_of(x), 1000.0f / 44100.0f);
    hostsim::set_audio_params(48000, 64);
    hostsim::dsp_start();
    EXPECT_FLOAT_EQ(scale_of(x), 1000.0f / 48000.0f);
}

TEST_F(Sampler, ExtremeRangeLimitsKeepARangeInsideTheBuffer)
{
    hostsim::buffer_create("snd", 1000, 1);
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf,
                            1e30f, -1e30f, 2147483648.0f, -2147483648.0f,
                            1e-45f, -0.0f};
    for (int units = 0; units < 4; ++units) {
        t_object *x = make("1 snd");
        tbreader *r = obj(x);
        r->m_units(tonbank::tb_unit(units));
        for (float a : values) {
            for (float b : values) {
                r->m_min(a);
                r->m_max(b);
                const float s = r->scale(1.0f) - r->scale(0.0f);
                const float lo = r->scale(0.0f), hi = r->scale(1000.0f);
                float mn, mx;
                r->mg_min(mn);
                r->mg_max(mx);
                ASSERT_GE(mn, lo) << units << " " << a << " " << b;
                ASSERT_LE(mx, hi) << units << " " << a << " " << b;
                ASSERT_LE(mn, mx) << units << " " << a << " " << b;
                ASSERT_GT(s, 0.0f);
            }
        }
        hostsim::free_object(x);
    }
}

// Positions scaled relative to the range (modes 1 and 3) follow a new range
// at once, by message or by reset; an unknown scale mode is not reported
// again for a range change.
TEST_F(Sampler, ScaledPositionsFollowTheRange)
{
    hostsim::buffer_create("snd", 1000, 1);
    t_object *x = make("1 snd @units 0");
    tbreader *r = obj(x);
    r->m_sclmode(tonbank::scale_loop);
    EXPECT_FLOAT_EQ(r->scale(250.0f), 0.25f);   // whole buffer
    r->m_min(200);
    r->m_max(600);
    EXPECT_FLOAT_EQ(r->scale(300.0f), 0.25f);
    EXPECT_EQ(r->scale(200.0f), 0.0f);
    r->m_sclmode(tonbank::scale_units_in_loop);
    r->m_min(100);
    EXPECT_FLOAT_EQ(r->scale(300.0f), 200.0f);
    msg(x, "reset");
    EXPECT_FLOAT_EQ(r->scale(300.0f), 300.0f);
    msg(x, "sclmode 9");
    hostsim::clear_console();
    r->m_min(50);
    EXPECT_EQ(console_texts(), lines{});
}

// "help" of each object: the banner with the version, the arguments, one
// "Inlets:" and one "Outlets:" line (numbered from 1, every outlet named
// once, audio outlets as one, the attribute outlet last), then the messages, one per tab-led
// line, each attribute the object reports among them (not the read-only
// scale; the reader, which outputs no positions, leaves out the scale mode;
// the recorder names its buffer by "set"), and an empty line.  The exact texts are in the e2e
// transcripts.
TEST_F(Sampler, HelpNamesTheObjectItsOutletsAndItsAttributes)
{
    struct Case {
        const char *name, *args;
    };
    const Case cases[] = {
        {"tbcapture~", "1 snd"}, {"tbreader~", "1 snd"}, {"tblooper~", "1 snd"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hostsim::reset();
        t_object *x = hostsim::new_object(c.name, tbtest::atoms(c.args));
        ASSERT_NE(x, nullptr);
        hostsim::clear_console();
        hostsim::clear_outlets();
        hostsim::send_box(x, 0, tbtest::atoms("help"));
        hostsim::send_box(x, 0, tbtest::atoms("getattributes"));
        const lines text = console_texts();
        ASSERT_GE(text.size(), 7u);
        const std::string name = c.name;
        EXPECT_EQ(text[0], name + " - part of tonbank objects, version " +
                               TONBANK_VERSION);
        EXPECT_EQ(text[1], "Arguments: " + name + " [channels=1] [buffer]");
        EXPECT_EQ(text[2].rfind("Inlets: 1:", 0), 0u) << text[2];
        // "Outlets: 1:..., 2:..., N:Attributes", N the number of outlets
        const std::string outs = text[3];
        const int n = hostsim::outlet_count(x);
        for (int k = 1; k <= n; ++k) {
            const std::string item = (k == 1 ? "Outlets: " : ", ") +
                                     std::to_string(k) + ":";
            EXPECT_NE(outs.find(item), std::string::npos) << outs << " " << k;
        }
        EXPECT_EQ(outs.find(", " + std::to_string(n + 1) + ":"),
                  std::string::npos) << outs;
        EXPECT_EQ(outs.substr(outs.size() - 11), ":Attributes");
        EXPECT_EQ(text[4], "Methods:");
        for (size_t i = 5; i + 1 < text.size(); ++i)
            EXPECT_EQ(text[i].substr(0, 1), "\t") << text[i];
        EXPECT_EQ(text.back(), "");

        // every attribute but scale is on some line, as @name or name
        std::vector<std::string> attrs;
        for (const auto &m : hostsim::outlets())
            if (m.source == x && m.selector == "attributes")
                for (const atom &a : m.atoms)
                    if (a.a_type == A_SYM) attrs.push_back(a.a_w.w_sym->s_name);
        ASSERT_FALSE(attrs.empty());
        for (const std::string &a : attrs) {
            if (a == "scale") continue;
            bool listed = false;
            for (size_t i = 5; i + 1 < text.size(); ++i) {
                const std::string names = text[i].substr(1, text[i].find(':') - 1);
                std::istringstream words(names);
                std::string w;
                while (std::getline(words, w, '/')) {
                    w = w.substr(0, w.find(' '));
                    if (w == a || w == "@" + a) listed = true;
                }
            }
            EXPECT_TRUE(listed || (name == "tbcapture~" && a == "buffer") ||
                        (name == "tbreader~" && a == "sclmode"))
                << a;
        }
    }
}

// What an object posts, from a handler (held until its lock is left) or
// while it is made, reaches the host with the object, which the host's
// console shows and finds; an error carries no marking of ours.
TEST_F(Sampler, ConsoleLinesAreAboutTheirObject)
{
    for (const char *cls : {"tbreader~", "tblooper~", "tbcapture~"}) {
        SCOPED_TRACE(cls);
        hostsim::reset();
        hostsim::clear_console();
        t_object *x = hostsim::new_object(cls, tbtest::atoms("1 nosuch"));
        ASSERT_NE(x, nullptr);
        const std::string name = object_classname(x)->s_name;
        hostsim::send_box(x, 0, tbtest::atoms("set nosuch2"));
        hostsim::send_box(x, 0, tbtest::atoms("print"));
        ASSERT_GE(hostsim::console().size(), 3u);
        for (const auto &l : hostsim::console()) {
            SCOPED_TRACE(l.text);
            EXPECT_EQ(l.object, x);
            EXPECT_EQ(l.source, name);
            EXPECT_EQ(l.text.rfind("error", 0), std::string::npos);
        }
        hostsim::clear_console();
        EXPECT_EQ(hostsim::new_object(cls, tbtest::atoms("-1")), nullptr);
        ASSERT_EQ(hostsim::console().size(), 1u);
        EXPECT_TRUE(hostsim::console()[0].error);
        EXPECT_NE(hostsim::console()[0].object, nullptr);   // the one being made
        EXPECT_EQ(hostsim::console()[0].text.rfind(std::string(cls) + " - channel count", 0), 0u);
    }
}
