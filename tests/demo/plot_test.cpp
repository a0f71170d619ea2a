// Pictures of tonbank-run's plot command: the document is well-formed SVG
// with one waveform band per channel whatever the samples and texts hold,
// and the crossfade zones it marks are those the looper itself uses.
#include "plot.h"
#include "xmlcheck.h"

#include "looper_fixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tbrun::PlotMark;
using tbrun::PlotRequest;

namespace {

// Counts places where the text occurs; the search moves on by one character, so overlapping
// matches count too.
int count(const std::string &s, const std::string &what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// Runs awkward windows, samples and texts through the renderer and checks the SVG as a document,
// then checks the sample count and scale labels on a plain request.
TEST(Plot, PicturesAreWellFormedWithOneBandPerChannel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> stereo;
    for (int f = 0; f < 3000; ++f) {
        stereo.push_back(std::sin(f * 0.01f));
        // The second channel holds a NaN at frame 7 and minus infinity at frame 8, and reaches 2.5
        // at frame 0. The first stays within 1, so the two lanes need different scales.
        stereo.push_back(f == 7 ? nan : f == 8 ? -inf : 2.5f * std::cos(f * 0.02f));
    }
    // from and count give the window in frames; bands is the number of polygons expected. That is
    // one per channel, or none when the window is empty.
    struct Case {
        const char *what;
        const float *samples;
        int64_t frames;
        int channels;
        int64_t from, count;
        int bands;
    } cases[] = {
        {"more frames than columns", stereo.data(), 3000, 2, 0, 3000, 2},
        {"a window of fewer frames than columns", stereo.data(), 3000, 2, 2990, 10, 2},
        {"one frame", stereo.data(), 3000, 2, 5, 1, 2},
        {"an empty window", stereo.data(), 3000, 2, 100, 0, 0},
        {"an empty buffer", nullptr, 0, 1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlotRequest r;
        // Holds the characters XML reserves plus the control character 0x01, which XML 1.0 doesn't
        // allow even when escaped, so the renderer has to deal with it for the document to parse.
        r.title = "take <&> \"quoted\" 'x'\x01";
        r.note = "lp & friends";
        r.samples = c.samples;
        r.frames = c.frames;
        r.channels = c.channels;
        r.from = c.from;
        r.count = c.count;
        // One mark of each kind used here. The last lies at frame 1e9, beyond the window in each
        // case, so its label must not appear.
        r.marks = {{PlotMark::zone, 10, 40, "zone"},
                   {PlotMark::range, 20, 0, "min"},
                   {PlotMark::seam, 25, 0, "seam <25>"},
                   {PlotMark::position, 1e9, 0, "far away"}};
        std::string svg = tbrun::render_plot_svg(r);
        xmlcheck::Result x = xmlcheck::check(svg);
        ASSERT_TRUE(x.ok) << x.error << "\n" << svg;
        EXPECT_EQ(x.root, "svg");
        EXPECT_EQ(x.elements["polygon"], c.bands);
        // These two checks search the whole document, labels included, so keep "nan" and "inf" out
        // of the titles, notes and mark texts above.
        EXPECT_EQ(svg.find("nan"), std::string::npos);
        EXPECT_EQ(svg.find("inf"), std::string::npos);
        EXPECT_NE(svg.find("take &lt;&amp;&gt; &quot;quoted&quot; &apos;x&apos;"), std::string::npos);
        EXPECT_EQ(svg.find("far away"), std::string::npos) << "a mark outside the window is drawn";
    }
    // The samples that cannot be drawn are counted; values beyond 1 widen
    // the scale instead of leaving the lane.
    PlotRequest r;
    r.samples = stereo.data();
    r.frames = 3000;
    r.channels = 2;
    r.count = 3000;
    std::string svg = tbrun::render_plot_svg(r);
    // Exactly the frames 7 and 8 of the second channel.
    EXPECT_NE(svg.find("2 non-finite samples not drawn"), std::string::npos);
    // Each lane has its own scale: only the louder channel widens.
    EXPECT_EQ(count(svg, ">+2.5<"), 1);
    // The sine channel keeps a scale of 1. A scale shared by both lanes would show +2.5 twice and
    // +1 not at all.
    EXPECT_EQ(count(svg, ">+1<"), 1);
}

// Draws the same samples twice, first with the request's default time unit and then counted in
// samples, and looks for the labels a user would read.
TEST(Plot, TimeAxisAndLanesSpeakTheUsersUnits)
{
    std::vector<float> two(2 * 44100);
    for (int f = 0; f < 44100; ++f) {
        two[2 * f] = std::sin(f * 0.05f);
        // The ramp ends at 44099/44100, just below 1, so the lane's upper label of 1 comes from
        // its fixed range and not from the data.
        two[2 * f + 1] = f / 44100.0f;  // a position from 0 to 1
    }
    PlotRequest r;
    r.samples = two.data();
    r.frames = 44100;
    r.channels = 2;
    r.count = 44100;
    r.lanes = {tbrun::PlotLane{"sound"}, tbrun::PlotLane{"position in loop", true, 0, 1}};
    // Frame 22050 is 500 ms at 44.1 frames per millisecond. By the same measure the 44100 frames
    // end at 1000 ms, the last tick expected below.
    r.marks = {{PlotMark::seam, 22050, 0, "seam 500 ms"}};
    std::string svg = tbrun::render_plot_svg(r);
    ASSERT_TRUE(xmlcheck::check(svg).ok);
    // Ticks at round milliseconds between the ends, and the unit named.
    for (const char *tick : {">0<", ">200<", ">400<", ">600<", ">800<", ">1000<"})
        EXPECT_NE(svg.find(tick), std::string::npos) << tick;
    EXPECT_NE(svg.find("time (ms)"), std::string::npos);
    // The renderer's drawing columns are its own matter and mustn't show up in the axis text.
    EXPECT_EQ(svg.find("columns"), std::string::npos);
    // The position lane is drawn from 0 to 1 and says so; both lanes named.
    for (const char *text : {">sound<", ">position in loop<", ">0.5<", ">1<"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // The legend says what a dashed line is.
    EXPECT_NE(svg.find("seam: where the loop jumps"), std::string::npos);

    // In samples, when the object counts in samples.
    r.frames_per_unit = 1;
    r.unit = "samples";
    // With one frame per unit the ticks are frame numbers: the window runs from 1000 to 1050 with
    // a tick every 10. The lanes stay from the first drawing.
    r.from = 1000;
    r.count = 50;
    svg = tbrun::render_plot_svg(r);
    for (const char *tick : {">1000<", ">1010<", ">1050<", "time (samples)"})
        EXPECT_NE(svg.find(tick), std::string::npos) << tick;
}

// Sends the same settings to a real looper and to place_loop_zone, and demands the same zone from
// both. If the looper's placement changes, the plot's must follow, or pictures would mark a zone
// that isn't the one heard.
TEST(Plot, MarkedZonesAreTheLoopersOwn)
{
    // The cases press on the limits: a range over the whole buffer, 20 frames before min for a
    // zone of 100, a range of 50 shorter than its zone, a zone of 1000 in 998 frames, and a
    // fractional zone of 77.5 on an odd range of 101.
    struct Case {
        int frames, mode, min, max;
        float zone;
    } cases[] = {
        {1000, 0, 100, 600, 100}, {1000, 0, 0, 1000, 100}, {1000, 0, 20, 600, 100},
        {1000, 1, 0, 500, 100},   {1000, 1, 700, 1000, 100}, {1000, 1, 0, 800, 500},
        {998, 1, 0, 499, 1000},   {1000, 2, 100, 150, 100}, {1000, 2, 0, 50, 100},
        {1000, 2, 0, 1000, 900},  {1000, 2, 990, 1000, 333}, {1000, 3, 0, 1000, 100},
        {1000, 3, 0, 100, 80},    {1000, 3, 0, 101, 77.5},  {88200, 0, 26460, 48510, 1764},
        {88200, 1, 26460, 48510, 30000},
    };
    tbtest::load_library();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " range " << c.min << ".."
                                        << c.max << " zone " << c.zone << " frames "
                                        << c.frames);
        // Each case starts from a reset host. The looper of the case before is already gone, since
        // lp lives inside the loop body.
        hostsim::reset();
        looper::make_buffer("pb", c.frames, 1, [](int k, int) { return (float)k; });
        looper::Looper lp;
        // The numbers sent below must mean frames, because place_loop_zone gets the same ones
        // together with the buffer's frame count.
        ASSERT_TRUE(lp.create("1 pb @units 0", 1));
        lp.send("xfade " + std::to_string(c.mode));
        lp.send("min " + std::to_string(c.min));
        lp.send("max " + std::to_string(c.max));
        lp.send("xzone " + std::to_string(c.zone));
        tbrun::ZonePlacement z;
        ASSERT_TRUE(tbrun::place_loop_zone(c.min, c.max, c.zone, c.mode, c.frames, z));
        // Compared exactly, without a tolerance: both sides are expected to arrive at the same
        // rounded values.
        EXPECT_EQ(z.zonemin, tbtest::looper_probe::zone_min(lp.obj()));
        EXPECT_EQ(z.zonemax, tbtest::looper_probe::zone_max(lp.obj()));
        EXPECT_EQ(z.zonelen, tbtest::looper_probe::zone_len(lp.obj()));
    }
    tbrun::ZonePlacement z;
    // An empty buffer has no place for a zone; the function reports that by returning false, and z
    // isn't read.
    EXPECT_FALSE(tbrun::place_loop_zone(0, 0, 10, 0, 0, z));
    hostsim::reset();
}
