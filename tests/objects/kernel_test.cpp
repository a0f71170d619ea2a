// Playback kernels called directly: arithmetic, boundary rules, layouts,
// extreme positions, and equality of every fixed member with the general
// one.
#include "kernel_adapters.h"
#include "tbvoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

typedef tbvoice::Element Element;
typedef tbvoice::t_sample t_sample;
// The arguments are, in order: samples, range start, range end (exclusive), vector length, buffer
// channels, output channels, position vectors, output vectors, wrap. One type for all members lets
// the tests keep them in tables and loops.
typedef void (*kernelfn)(const Element *, int, int, int, int, int,
                         t_sample *const *, t_sample *const *, bool);

// The silence kernel of dsp/play.h in the argument list of the others.
template <int B, int O>
void silence(const Element *, int, int, int n, int, int ochans,
             t_sample *const *, t_sample *const *outv, bool)
{
    // Only the vector length, the output count and the outputs are passed on; silence needs
    // neither samples nor positions, so they are null here.
    tbdsp::play0<B, O>(nullptr, 0, 0, n, 0, ochans, nullptr, outv);
}

// An interleaved buffer of frames x chans samples.
struct Buf {
    // Channels of one frame lie side by side: in a stereo buffer frame 5, channel 1 is s[5 * 2 +
    // 1] = s[11]. All samples start at zero, so a test sets just the frames it cares about.
    int frames, chans;
    std::vector<Element> s;
    Buf(int fr, int ch) : frames(fr), chans(ch), s(size_t(fr) * ch, 0.0f) {}
    // The frame is widened before the multiplication, so large buffers do not overflow an int.
    // There is no bounds check; the caller keeps f and c inside the buffer.
    float &at(int f, int c) { return s[size_t(f) * chans + c]; }
    const Element *data() const { return s.data(); }
};

// Buffer with distinct, irregular values in every sample.
Buf noise(int frames, int chans, unsigned seed = 1)
{
    // The generator is seeded anew on each call, so equal arguments give equal buffers within a
    // run. ShortRangesFallBackToLinearAndNone relies on this when it builds the same buffer twice.
    Buf b(frames, chans);
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (auto &e : b.s) e = d(g);
    return b;
}

// Runs a kernel on positions; returns ochans output vectors.  The output
// vectors start filled with a marker so that unwritten samples show.  With
// share >= 0 the positions are handed in output vector share, as a host
// does that lets an outlet share memory with an inlet.
std::vector<std::vector<double>> run(kernelfn k, const Buf &b, int rstart,
                                     int rend, const std::vector<double> &pos,
                                     int ochans, bool wrap, int share = -1)
{
    // A share of -1, or one beyond the outputs, means that the positions get a vector of their
    // own.
    const bool inplace = share >= 0 && share < ochans;
    const int n = int(pos.size());
    // The marker 77 lies outside the -1 to 1 of the noise buffers and differs from the 0 of silent
    // outputs, so it cannot pass for a played sample.
    std::vector<std::vector<double>> out(size_t(ochans),
                                         std::vector<double>(pos.size(), 77.0));
    // The kernel takes a non-const pointer, so it works on a copy and the caller can use the same
    // positions for the next run.
    std::vector<double> p = pos;
    std::vector<t_sample *> ov;
    // The pointers stay valid because out gets its full size before this loop and is not resized
    // afterwards.
    for (auto &o : out) ov.push_back(o.data());
    // The positions replace the marker in this output, so a sample left unwritten there shows up
    // as a position instead of 77.
    if (inplace) std::copy(pos.begin(), pos.end(), out[size_t(share)].begin());
    t_sample *pv[1] = {inplace ? out[size_t(share)].data() : p.data()};
    k(b.data(), rstart, rend, n, b.chans, ochans, pv, ov.data(), wrap);
    return out;
}

// Bits are compared, not values: 0.0 and -0.0 count as different, and two NaNs with the same bits
// as equal. A caller that wants to exclude NaN has to check for it separately.
bool same_bits(const std::vector<std::vector<double>> &a,
               const std::vector<std::vector<double>> &b)
{
    if (a.size() != b.size()) return false;
    for (size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size()) return false;
        if (std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(double)))
            return false;
    }
    return true;
}

// ---- reference: the definitions written out plainly, every point mapped --

int64_t refmap(int64_t q, int rstart, int rend, bool wrap)
{
    // The wrapped form divides by this length, so the range must hold at least one frame when wrap
    // is set.
    const int64_t rlen = rend - rstart;
    if (wrap) {
        // The remainder takes the sign of the dividend, hence the correction after it. In the
        // range 5..15 frame 4 gives -1, which becomes 9 and so frame 14, the last of the range.
        int64_t r = (q - rstart) % rlen;
        if (r < 0) r += rlen;
        return rstart + r;
    }
    // Without wrap, frames beyond an end stay on the nearest frame; rend is exclusive, so the last
    // one is rend - 1.
    if (q < rstart) return rstart;
    if (q > rend - 1) return rend - 1;
    return q;
}

// k and f of the interpolating kernels for a position inside the 32-bit
// range.
void refsplit(double p, int64_t &k, float &f)
{
    // The position is rounded to float before it is split, and the fraction is taken from the
    // rounded value. Truncation goes towards zero: -0.75 gives k = 0 and f = -0.75, not k = -1 and
    // f = 0.25.
    const float x = float(p);
    k = int64_t(std::trunc(x));
    f = x - float(k);
}

// The flag one selects the arithmetic used when a single channel is played: differences in double,
// rounded to float at fixed points. With more channels everything stays in float. The two can
// differ in the last bits, so exact comparison needs the matching form.
double ref4(const Buf &b, int rstart, int rend, double p, int c, bool one,
            bool wrap)
{
    int64_t k;
    float f;
    refsplit(p, k, f);
    // Each of the four points is mapped on its own, since a range end may fall between them. For k
    // = 0 in a wrapped range 0..100 the first point is frame 99 and the others are frames 0 to 2.
    float a = b.s[size_t(refmap(k - 1, rstart, rend, wrap) * b.chans + c)];
    float bb = b.s[size_t(refmap(k, rstart, rend, wrap) * b.chans + c)];
    float cc = b.s[size_t(refmap(k + 1, rstart, rend, wrap) * b.chans + c)];
    float d = b.s[size_t(refmap(k + 2, rstart, rend, wrap) * b.chans + c)];
    if (one) {
        // The casts to float are part of the definition. Leaving one out, or changing the order of
        // the sums, can alter the last bits and break the exact comparison.
        float amdf = float((double(a) - double(d)) * double(f));
        float cmb = float(double(cc) - double(bb));
        float bma = float(double(bb) - double(a));
        float t = cmb * (3.0f * f - 1.0f) + (amdf + bma);
        // The last addition is done in double here, whereas the float form below adds first and
        // widens the result.
        return double(bb) + double(f * (cmb - t * (f - 1.0f) * 0.5f));
    }
    float cmb = cc - bb;
    float t = cmb * (3.0f * f - 1.0f) + ((a - d) * f + (bb - a));
    return double(bb + f * (cmb - t * (f - 1.0f) * 0.5f));
}

// Linear form with the same two arithmetics as ref4: for one played channel the interpolation runs
// in double throughout, otherwise in float. With f = 0 both give the sample a itself.
double ref2(const Buf &b, int rstart, int rend, double p, int c, bool one,
            bool wrap)
{
    int64_t k;
    float f;
    refsplit(p, k, f);
    float a = b.s[size_t(refmap(k, rstart, rend, wrap) * b.chans + c)];
    float bb = b.s[size_t(refmap(k + 1, rstart, rend, wrap) * b.chans + c)];
    if (one) return double(a) + double(f) * (double(bb) - double(a));
    return double(a + f * (bb - a));
}

// There is no wrap argument because this kernel clamps in both modes. The position is truncated in
// double, without the rounding to float of refsplit, so large frame numbers stay exact. It has to
// be finite and fit 64 bits.
double ref1(const Buf &b, int rstart, int rend, double p, int c)
{
    const int64_t k = int64_t(std::trunc(p));
    int64_t fr = k < rstart ? rstart : (k >= rend ? rend - 1 : k);
    return b.s[size_t(fr * b.chans + c)];
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// ---- arithmetic ------------------------------------------------------------

TEST(PlayKernels, FourPointOnAnIntegerFrameGivesThatFrameExactly)
{
    Buf b = noise(32, 2);
    Buf m = noise(32, 1);
    // Each k leaves room for frames k - 1 to k + 2 inside the range, so the neighbours are real
    // noise values that must drop out completely when f is 0.
    for (int k : {1, 5, 17, 28}) {
        auto one = run(&tbkern::st_play4<1, 1>, m, 0, 32, {double(k)}, 1,
                       false);
        EXPECT_EQ(one[0][0], double(m.at(k, 0)));
        auto two = run(&tbkern::st_play4<2, 2>, b, 0, 32, {double(k)}, 2,
                       false);
        EXPECT_EQ(two[0][0], double(b.at(k, 0)));
        EXPECT_EQ(two[1][0], double(b.at(k, 1)));
    }
}

TEST(PlayKernels, FourPointOfTheSpikeAtOneAndAHalfIsNineSixteenths)
{
    // At 1.5 the split is k = 1 and f = 0.5, and the spike is the third point. That gives cmb = 1,
    // t = 0.5 and 0.5 * (1 + 0.5 * 0.5 * 0.5) = 0.5625 = 9/16. Every step is exact in binary, so
    // equality can be asked of both arithmetic paths.
    Buf mono(8, 1);
    mono.at(2, 0) = 1.0f;
    Buf stereo(8, 2);
    stereo.at(2, 0) = 1.0f;
    stereo.at(2, 1) = 1.0f;
    EXPECT_EQ(run(&tbkern::st_play4<1, 1>, mono, 0, 8, {1.5}, 1, false)[0][0],
              9.0 / 16.0);
    auto two = run(&tbkern::st_play4<2, 2>, stereo, 0, 8, {1.5}, 2, false);
    EXPECT_EQ(two[0][0], 9.0 / 16.0);
    EXPECT_EQ(two[1][0], 9.0 / 16.0);
}

TEST(PlayKernels, LinearAndNoInterpolationBetweenFrames)
{
    Buf b(16, 1);
    b.at(10, 0) = 1.0f;
    b.at(11, 0) = 2.0f;
    EXPECT_EQ(run(&tbkern::st_play2<1, 1>, b, 0, 16, {10.5}, 1, false)[0][0],
              1.5);
    EXPECT_EQ(run(&tbkern::st_play1<1, 1>, b, 0, 16, {10.5}, 1, false)[0][0],
              1.0);
    // Without interpolation the fraction is cut off, not rounded: 10.999 still reads frame 10.
    EXPECT_EQ(run(&tbkern::st_play1<1, 1>, b, 0, 16, {10.999}, 1, false)[0][0],
              1.0);
}

// The definitions written out plainly agree with the kernels for random
// positions in and around the range, in both arithmetic paths, clamped and
// wrapped.
TEST(PlayKernels, MatchThePlainDefinitionAroundTheRange)
{
    Buf b = noise(200, 2, 7);
    std::mt19937 g(3);
    std::uniform_real_distribution<double> d(-300.0, 500.0);
    std::vector<double> pos;
    for (int i = 0; i < 2000; ++i) pos.push_back(d(g));
    // These sit where a neighbour crosses a range end: at 117.99 the fourth point is frame 119,
    // the last one inside 20..120, and at 118.0 it is frame 120 and must be mapped. At 20.5 the
    // first point is frame 19, at 21.0 it is frame 20. -0.5 tests truncation towards zero.
    for (double p : {20.0, 20.5, 21.0, 119.0, 119.5, 117.0, 117.99, 118.0,
                     19.0, 19.99, -0.5, -1.0, 0.0, 140.0})
        pos.push_back(p);
    const int rs = 20, re = 120;
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrap" : "clamp");
        // One output and two outputs run different arithmetic, so the <2, 1> results are compared
        // with the form for one channel and the <2, 2> results with the other.
        auto o1 = run(&tbkern::st_play4<2, 1>, b, rs, re, pos, 1, wrap);
        auto o2 = run(&tbkern::st_play4<2, 2>, b, rs, re, pos, 2, wrap);
        auto l1 = run(&tbkern::st_play2<2, 1>, b, rs, re, pos, 1, wrap);
        auto l2 = run(&tbkern::st_play2<2, 2>, b, rs, re, pos, 2, wrap);
        auto n2 = run(&tbkern::st_play1<2, 2>, b, rs, re, pos, 2, wrap);
        for (size_t i = 0; i < pos.size(); ++i) {
            SCOPED_TRACE(std::to_string(pos[i]));
            // ASSERT stops at the first differing position, which the trace names, instead of
            // reporting thousands of them.
            ASSERT_EQ(o1[0][i], ref4(b, rs, re, pos[i], 0, true, wrap));
            ASSERT_EQ(l1[0][i], ref2(b, rs, re, pos[i], 0, true, wrap));
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(o2[c][i], ref4(b, rs, re, pos[i], c, false, wrap));
                ASSERT_EQ(l2[c][i], ref2(b, rs, re, pos[i], c, false, wrap));
                ASSERT_EQ(n2[c][i], ref1(b, rs, re, pos[i], c));
            }
        }
    }
}

// ---- boundary rules -------------------------------------------------------

TEST(PlayKernels, ClampedReadsHoldTheRangeEnds)
{
    Buf b = noise(100, 1);
    const int rs = 10, re = 50;
    // The first four lie at or past the end and must give frame 49, the last three lie before the
    // start and must give frame 10. 9.0 is a whole number on purpose: its fourth point is frame
    // 11, which has no effect only because f is 0.
    const std::vector<double> pos = {50.0, 50.5, 60.25, 1000.0, 9.0, 3.0, -7.25};
    for (kernelfn k : {&tbkern::st_play4<1, 1>, &tbkern::st_play2<1, 1>,
                       &tbkern::st_play1<1, 1>}) {
        auto o = run(k, b, rs, re, pos, 1, false);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(o[0][size_t(i)], b.at(49, 0)) << i;
        for (int i = 4; i < 7; ++i) EXPECT_EQ(o[0][size_t(i)], b.at(10, 0)) << i;
    }
}

TEST(PlayKernels, WrappedReadsTurnAroundTheRange)
{
    Buf b = noise(100, 1, 5);
    // 100.25 reads as 0.25; -0.75 has k = 0, f = -0.75 and frame 99 before 0
    auto w = run(&tbkern::st_play4<1, 1>, b, 0, 100, {100.25, 0.25, -0.75}, 1,
                 true);
    // Both positions are exact in float and leave the same fraction 0.25, so the samples must be
    // equal, not just close.
    EXPECT_EQ(w[0][0], w[0][1]);
    // The expected sample is worked out in the single-channel arithmetic, with frame 99 as the
    // point before frame 0.
    float a = b.at(99, 0), bb = b.at(0, 0), c = b.at(1, 0), d = b.at(2, 0);
    float f = -0.75f;
    float amdf = float((double(a) - double(d)) * double(f));
    float cmb = float(double(c) - double(bb));
    float bma = float(double(bb) - double(a));
    float t = cmb * (3.0f * f - 1.0f) + (amdf + bma);
    EXPECT_EQ(w[0][2], double(bb) + double(f * (cmb - t * (f - 1.0f) * 0.5f)));

    // a position whose integer part is rstart - 1 interpolates between the
    // last frame of the range and its first
    Buf r(20, 1);
    r.at(5, 0) = 1.0f;
    r.at(14, 0) = 3.0f;
    // 4.5 has k = 4, which wraps to frame 14, and the next point is frame 5: 3 + 0.5 * (1 - 3) =
    // 2. 24.5 falls on the same two frames, and 15.0 wraps to frame 5.
    auto lw = run(&tbkern::st_play2<1, 1>, r, 5, 15, {4.5, 15.0, 24.5}, 1, true);
    EXPECT_EQ(lw[0][0], 2.0);
    EXPECT_EQ(lw[0][1], 1.0);
    EXPECT_EQ(lw[0][2], 2.0);
    // the kernel without interpolation always clamps
    auto nw = run(&tbkern::st_play1<1, 1>, r, 5, 15, {15.0}, 1, true);
    // 15.0 stays on the last frame 14 although wrap is set; wrapped it would read 1.0 from frame
    // 5.
    EXPECT_EQ(nw[0][0], 3.0);
}

TEST(PlayKernels, ShortRangesFallBackToLinearAndNone)
{
    Buf b = noise(10, 2, 9);
    const std::vector<double> pos = {2.0, 2.3, 3.7, 4.9, 1.5, 6.0};
    for (bool wrap : {false, true}) {
        // three frames: 4-point plays linear
        EXPECT_TRUE(same_bits(run(&tbkern::st_play4<2, 2>, b, 2, 5, pos, 2, wrap),
                              run(&tbkern::st_play2<2, 2>, b, 2, 5, pos, 2, wrap)));
        // The mono members are compared too because they use the single-channel arithmetic. Both
        // noise calls give the same buffer, as the seed is the same.
        EXPECT_TRUE(same_bits(run(&tbkern::st_play4<1, 1>, noise(10, 1), 2, 5,
                                  pos, 1, wrap),
                              run(&tbkern::st_play2<1, 1>, noise(10, 1), 2, 5,
                                  pos, 1, wrap)));
        // one frame: both play without interpolation
        auto none = run(&tbkern::st_play1<2, 2>, b, 4, 5, pos, 2, wrap);
        EXPECT_TRUE(same_bits(run(&tbkern::st_play4<2, 2>, b, 4, 5, pos, 2, wrap),
                              none));
        EXPECT_TRUE(same_bits(run(&tbkern::st_play2<2, 2>, b, 4, 5, pos, 2, wrap),
                              none));
        // The comparisons above only show that the kernels agree with each other; this ties them
        // to the one frame in the range.
        for (double v : none[1]) EXPECT_EQ(v, b.at(4, 1));
    }
}

TEST(PlayKernels, EmptyRangeHoldsEachChannelOfItsStartFrame)
{
    Buf b = noise(10, 2, 11);
    for (kernelfn k : {&tbkern::st_play4<2, 2>, &tbkern::st_play2<2, 2>,
                       &tbkern::st_play1<2, 2>, &tbkern::st_play4<-1, -1>}) {
        // With wrap set and a range length of 0 there is nothing to take a remainder of, so the
        // kernels must hold frame 6 before any mapping. 100.0 lies outside the buffer itself, and
        // NaN must not matter either.
        auto o = run(k, b, 6, 6, {0.0, 6.5, 100.0, -3.0, kNaN}, 2, true);
        for (double v : o[0]) EXPECT_EQ(v, b.at(6, 0));
        // Each output has to carry its own channel, not channel 0 repeated.
        for (double v : o[1]) EXPECT_EQ(v, b.at(6, 1));
    }
}

// ---- channel layouts ------------------------------------------------------

TEST(PlayKernels, ChannelLayouts)
{
    // All four points of each position lie inside 0..10: 7.0 reaches up to frame 9, the last one.
    const std::vector<double> pos = {1.0, 2.5, 3.25, 7.0};
    {   // mono buffer, two outputs: the second is silent
        Buf b = noise(10, 1, 2);
        auto o = run(&tbkern::st_play4<1, 2>, b, 0, 10, pos, 2, false);
        // With a mono buffer just one channel is played whatever the output count, so the first
        // output must match the <1, 1> member bit for bit.
        EXPECT_TRUE(same_bits({o[0]}, run(&tbkern::st_play4<1, 1>, b, 0, 10,
                                          pos, 1, false)));
        for (double v : o[1]) EXPECT_EQ(v, 0.0);
    }
    {   // stereo buffer, one output: channel 0 only, in the one-output path
        Buf b = noise(10, 2, 3);
        auto o = run(&tbkern::st_play4<2, 1>, b, 0, 10, pos, 1, false);
        for (size_t i = 0; i < pos.size(); ++i)
            EXPECT_EQ(o[0][i], ref4(b, 0, 10, pos[i], 0, true, false));
    }
    {   // four channels, three outputs: channels 0 to 2
        Buf b = noise(10, 4, 4);
        // The buffer channels are fixed at 4, while the output count of 3 is given at run time
        // through the -1.
        auto o = run(&tbkern::st_play4<4, -1>, b, 0, 10, pos, 3, false);
        ASSERT_EQ(o.size(), 3u);
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < pos.size(); ++i)
                EXPECT_EQ(o[size_t(c)][i], ref4(b, 0, 10, pos[i], c, false, false));
    }
    {   // more outputs than channels: the extra outputs are zero
        Buf b = noise(10, 2, 6);
        auto o = run(&tbkern::st_play2<-1, -1>, b, 0, 10, pos, 5, false);
        for (int c = 2; c < 5; ++c)
            for (double v : o[size_t(c)]) EXPECT_EQ(v, 0.0);
    }
    {   // silence fills every output given at run time
        Buf b = noise(10, 1);
        // The count passed in the call decides, not the one in the template: each member must
        // clear exactly three outputs. One that cleared fewer would leave the marker 77, and one
        // that cleared four would run past the three output pointers.
        for (kernelfn k : {&silence<-1, 1>, &silence<-1, 2>, &silence<-1, 4>,
                           &silence<-1, -1>}) {
            auto o = run(k, b, 0, 10, pos, 3, false);
            for (auto &v : o)
                for (double x : v) EXPECT_EQ(x, 0.0);
        }
    }
}

TEST(PlayKernels, PositionsMayShareAnyOutputVector)
{
    // positions inside, across and outside the range, so that the vector
    // blocks, the scalar path and the mapped frames all see shared memory
    std::vector<double> pos;
    // A step of 1.7 from -3.0 leads to 126.2, past the 64 frames of the buffer. The 16 positions
    // after it stay inside, at 30.25 to 45.25, with all their neighbours in range.
    for (int i = 0; i < 77; ++i) pos.push_back(i * 1.7 - 3.0);
    for (int i = 0; i < 16; ++i) pos.push_back(30.25 + i);
    struct Case {
        kernelfn k;
        int bchans, ochans;
    };
    const Case cases[] = {
        {&tbkern::st_play4<1, 1>, 1, 1},   {&tbkern::st_play4<1, 2>, 1, 2},
        {&tbkern::st_play4<2, 1>, 2, 1},   {&tbkern::st_play4<2, 2>, 2, 2},
        {&tbkern::st_play4<4, 4>, 4, 4},   {&tbkern::st_play4<4, -1>, 4, 3},
        {&tbkern::st_play4<-1, -1>, 3, 5}, {&tbkern::st_play2<1, 1>, 1, 1},
        {&tbkern::st_play2<1, 2>, 1, 2},   {&tbkern::st_play2<2, 2>, 2, 2},
        {&tbkern::st_play2<4, 4>, 4, 4},   {&tbkern::st_play2<-1, -1>, 2, 3},
        {&tbkern::st_play1<1, 1>, 1, 1},   {&tbkern::st_play1<2, 2>, 2, 2},
        {&tbkern::st_play1<-1, -1>, 1, 3},
    };
    for (const Case &c : cases) {
        const Buf b = noise(64, c.bchans, 8);
        // Every output takes its turn at holding the positions. The expected samples come from the
        // same kernel with separate positions, so a difference can only come from the sharing: an
        // output written before the position in that place was read.
        for (bool wrap : {false, true})
            for (int share = 0; share < c.ochans; ++share)
                EXPECT_TRUE(same_bits(run(c.k, b, 0, 64, pos, c.ochans, wrap, share),
                                      run(c.k, b, 0, 64, pos, c.ochans, wrap)))
                    << "buffer channels " << c.bchans << ", outputs " << c.ochans
                    << ", positions in output " << share << ", wrap " << wrap;
    }
}

// ---- rounding and extreme positions ---------------------------------------

TEST(PlayKernels, PositionsRoundToSinglePrecisionOnlyWhenInterpolating)
{
    // 2^24 + 1 is the first whole number a float cannot hold and rounds to 2^24. The interpolating
    // kernels therefore read the 1.0 at 2^24, while the kernel without interpolation keeps the
    // double and reads the 2.0 one frame on. The 8 extra frames leave room for the points after
    // it.
    const int big = (1 << 24) + 8;
    Buf b(big, 1);
    b.at(1 << 24, 0) = 1.0f;
    b.at((1 << 24) + 1, 0) = 2.0f;
    const double p = double((1 << 24) + 1);
    EXPECT_EQ(run(&tbkern::st_play4<1, 1>, b, 0, big, {p}, 1, false)[0][0], 1.0);
    EXPECT_EQ(run(&tbkern::st_play2<1, 1>, b, 0, big, {p}, 1, false)[0][0], 1.0);
    EXPECT_EQ(run(&tbkern::st_play1<1, 1>, b, 0, big, {p}, 1, false)[0][0], 2.0);
}

// Positions outside the 32-bit range, infinities and NaN read the nearest
// range end (NaN: the range start), in every kernel and both modes.
TEST(PlayKernels, ExtremePositionsReadTheNearestRangeEnd)
{
    Buf b = noise(40, 2, 12);
    const int rs = 5, re = 30;
    const double hi[] = {kInf, 1e30, 2147483648.0, 4294967296.0,
                         9007199254740992.0, 9.3e18, 1e300};
    // Around -2^31 the next lower float is 256 further down, so -2147483904 is the first one
    // outside the 32-bit range; -2147483649 would round back into it. NaN stands in this list
    // because it reads the range start.
    const double lo[] = {-kInf, -1e30, -2147483904.0, -9007199254740992.0,
                         -9.3e18, kNaN, -1e300};
    // The seven high positions come first and the seven low ones after them; the loops below split
    // the results at index 7.
    std::vector<double> pos(std::begin(hi), std::end(hi));
    pos.insert(pos.end(), std::begin(lo), std::end(lo));
    const std::vector<kernelfn> ks = {
        &tbkern::st_play4<2, 2>, &tbkern::st_play4<2, 1>,
        &tbkern::st_play2<2, 2>, &tbkern::st_play2<2, 1>,
        &tbkern::st_play1<2, 2>, &tbkern::st_play4<-1, -1>};
    for (kernelfn k : ks) {
        for (bool wrap : {false, true}) {
            // The <2, 1> members have a single fixed output, so they must be called with one
            // output vector.
            const int oc = (k == &tbkern::st_play4<2, 1> ||
                            k == &tbkern::st_play2<2, 1>) ? 1 : 2;
            auto o = run(k, b, rs, re, pos, oc, wrap);
            for (int c = 0; c < oc; ++c) {
                // The expected frames are 29 and 5, the ends of the range and not of the 40-frame
                // buffer. Wrap mode has to give the same, as these positions have no usable frame
                // number to wrap.
                for (size_t i = 0; i < 7; ++i)
                    EXPECT_EQ(o[size_t(c)][i], b.at(re - 1, c)) << pos[i];
                for (size_t i = 7; i < pos.size(); ++i)
                    EXPECT_EQ(o[size_t(c)][i], b.at(rs, c)) << pos[i];
            }
        }
    }
}

TEST(PlayKernels, LargePositionsInsideThe32BitRangeStillWrapExactly)
{
    Buf b = noise(100, 1, 13);
    // 2e9 = 20000000 * 100: reads frame 0 of the range; 2e9 + 37 frame 37
    auto o = run(&tbkern::st_play1<1, 1>, b, 0, 100, {2e9}, 1, true);
    EXPECT_EQ(o[0][0], b.at(99, 0));   // no wrapping without interpolation
    // 2e9 is below 2^31 and exact in float, so these positions still go through the normal split
    // and wrap, and the negative one also leaves remainder 0.
    auto w = run(&tbkern::st_play2<1, 1>, b, 0, 100, {2000000000.0, -2000000000.0},
                 1, true);
    EXPECT_EQ(w[0][0], b.at(0, 0));
    EXPECT_EQ(w[0][1], b.at(0, 0));
}

// ---- every member gives the general member's samples ----------------------

namespace {

// The counts bchans and ochans are what both kernels are called with. Where the fixed member has a
// count in its template it must be the same number; where it has -1 the table can choose freely.
struct Member {
    const char *name;
    kernelfn fixed;
    kernelfn general;
    int bchans, ochans;
};

// The general member is the same kernel with both counts left to run time, and the name for the
// trace is put together from the arguments.
#define TB_MEMBER(F, B, O, BC, OC)                                           \
    Member{#F "<" #B "," #O "> " #BC "x" #OC, &tbkern::F<B, O>,             \
           &tbkern::F<-1, -1>, BC, OC}

}  // namespace

TEST(PlayKernels, EveryMemberGivesTheGeneralMembersSamples)
{
    // The <4, -1> members are run with 1, 2, 3 and 6 outputs: one output takes the single-channel
    // arithmetic, and six are more than the buffer has channels, so the last two must be silent.
    const std::vector<Member> members = {
        TB_MEMBER(st_play1, 1, 1, 1, 1), TB_MEMBER(st_play2, 1, 1, 1, 1),
        TB_MEMBER(st_play4, 1, 1, 1, 1), TB_MEMBER(st_play1, 1, 2, 1, 2),
        TB_MEMBER(st_play2, 1, 2, 1, 2), TB_MEMBER(st_play4, 1, 2, 1, 2),
        TB_MEMBER(st_play1, 2, 1, 2, 1), TB_MEMBER(st_play2, 2, 1, 2, 1),
        TB_MEMBER(st_play4, 2, 1, 2, 1), TB_MEMBER(st_play1, 2, 2, 2, 2),
        TB_MEMBER(st_play2, 2, 2, 2, 2), TB_MEMBER(st_play4, 2, 2, 2, 2),
        TB_MEMBER(st_play1, 4, 4, 4, 4), TB_MEMBER(st_play2, 4, 4, 4, 4),
        TB_MEMBER(st_play4, 4, 4, 4, 4), TB_MEMBER(st_play1, 4, -1, 4, 1),
        TB_MEMBER(st_play2, 4, -1, 4, 2), TB_MEMBER(st_play4, 4, -1, 4, 3),
        TB_MEMBER(st_play4, 4, -1, 4, 1), TB_MEMBER(st_play1, 4, -1, 4, 6),
        TB_MEMBER(st_play1, 1, 4, 1, 4), TB_MEMBER(st_play2, 1, 4, 1, 4),
        TB_MEMBER(st_play1, 1, -1, 1, 3), TB_MEMBER(st_play2, 1, -1, 1, 1),
        Member{"silence<-1,1> 1x1", &silence<-1, 1>, &silence<-1, -1>, 1, 1},
        Member{"silence<-1,2> 2x2", &silence<-1, 2>, &silence<-1, -1>, 2, 2},
        Member{"silence<-1,4> 4x4", &silence<-1, 4>, &silence<-1, -1>, 4, 4},
    };
    struct Range { int rs, re; };
    // The lengths 4, 3, 2, 1 and 0 step through the fallbacks: 4-point needs four frames, linear
    // two, and an empty range holds its start frame. 46..50 ends with the buffer, so a read past
    // the range there would also leave the samples.
    const Range ranges[] = {{0, 50}, {7, 31}, {3, 7}, {3, 6}, {3, 5},
                            {3, 4}, {3, 3}, {46, 50}};
    std::mt19937 g(21);
    std::uniform_real_distribution<double> d(-70.0, 120.0);
    std::vector<double> pos;
    for (int i = 0; i < 300; ++i) pos.push_back(d(g));
    // In the range 7..31 the point before 7.0 lies outside and the one before 8.0 inside; at 29.0
    // the fourth point is already frame 31. The last three have no 32-bit frame number.
    for (double p : {0.0, 7.0, 8.0, 29.0, 30.0, 31.0, -0.5, 49.5, 1e12, kNaN,
                     -kInf})
        pos.push_back(p);
    for (const Member &m : members) {
        Buf b = noise(50, m.bchans, 31);
        for (const Range &r : ranges) {
            for (bool wrap : {false, true}) {
                SCOPED_TRACE(std::string(m.name) + " range " +
                             std::to_string(r.rs) + ".." + std::to_string(r.re) +
                             (wrap ? " wrap" : " clamp"));
                auto a = run(m.fixed, b, r.rs, r.re, pos, m.ochans, wrap);
                auto e = run(m.general, b, r.rs, r.re, pos, m.ochans, wrap);
                EXPECT_TRUE(same_bits(a, e));
                // same_bits accepts equal NaNs on both sides, so this checks that a NaN or
                // infinite position never reaches an output.
                for (auto &v : a)
                    for (double x : v) ASSERT_TRUE(std::isfinite(x));
            }
        }
    }
}
