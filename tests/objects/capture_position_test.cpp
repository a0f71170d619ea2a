// The recorder's position output: the closed form must give exactly the
// bits of the sequential single-precision chain s0, s0 + d, ..., for every
// start and step: random, dyadic and tie-prone steps, starts just below
// and at powers of two, moving up and toward zero, zeros, subnormal and
// non-finite values.
#include "dsp/recpos.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

const float inf_f = std::numeric_limits<float>::infinity();
const float nan_f = std::numeric_limits<float>::quiet_NaN();

// Runs both forms for m positions; reports the first differing sample.
::testing::AssertionResult same_as_chain(float s0, float d, int m)
{
    std::vector<double> fast(size_t(m) + 1, -7.0), ref(size_t(m) + 1, -7.0);
    tbrec::positions(fast.data(), m, s0, d);
    tbrec::positions_chain(ref.data(), m, s0, d);
    for (int j = 0; j <= m; ++j)
        if (std::memcmp(&fast[size_t(j)], &ref[size_t(j)], sizeof(double)))
            return ::testing::AssertionFailure()
                   << "s0 " << s0 << " (" << std::hexfloat << s0 << ") d " << d
                   << std::defaultfloat << " m " << m << ": sample " << j
                   << " is " << fast[size_t(j)] << ", chain "
                   << ref[size_t(j)];
    return ::testing::AssertionSuccess();
}

const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 65, 200, 512};

TEST(RecPositions, RandomStartsAndStepsMatchTheChain)
{
    std::mt19937 g(4242);
    std::uniform_real_distribution<float> u(0, 1);
    std::uniform_int_distribution<int> ex(-30, 30);
    for (int t = 0; t < 20000; ++t) {
        const float s0 = std::ldexp(u(g), ex(g)) * (g() % 4 == 0 ? -1 : 1);
        float d = std::ldexp(u(g), ex(g) - 10);
        if (g() % 3 == 0) d = -d;
        ASSERT_TRUE(same_as_chain(s0, d, lengths[g() % 13]));
    }
}

// The factors the recorder uses: units per frame at common sample rates
// (frames, fractions of a buffer, ms, s), from typical frame numbers.
TEST(RecPositions, UnitFactorsFromFrameNumbersMatchTheChain)
{
    const float rates[] = {44100.f, 48000.f, 96000.f, 22050.f, 1000.f};
    std::mt19937 g(17);
    for (float sr : rates) {
        const float factors[] = {1.f, 1000.f / sr, 1.f / sr, 1.f / 441000.f,
                                 1.f / 65536.f, 1.f / 12345.f};
        for (float f : factors)
            for (int t = 0; t < 300; ++t) {
                const int frame = t < 20 ? t : int(g() % (1u << 26));
                const float s0 = f * float(frame);
                for (int m : {64, 512})
                    ASSERT_TRUE(same_as_chain(s0, f, m));
            }
    }
}

// Dyadic steps are exact in both forms only while no value needs more
// than 24 bits; beyond that the chain rounds and stalls.
TEST(RecPositions, DyadicStepsMatchTheChain)
{
    for (int k = -30; k <= 30; ++k)
        for (float s0 : {0.f, -0.f, 1.f, 3.f, -5.f, 16777215.f, 16777216.f,
                         16777218.f, 33554430.f, -16777215.f, 1e-3f, 0.75f})
            for (int m : {2, 9, 64, 511}) {
                const float d = std::ldexp(1.f, k);
                ASSERT_TRUE(same_as_chain(s0, d, m));
                ASSERT_TRUE(same_as_chain(s0, -d, m));
                ASSERT_TRUE(same_as_chain(s0, 3 * d, m));
            }
}

// Steps whose fraction of the grid is exactly one half round by the
// parity of the position: the closed form must not be taken.
TEST(RecPositions, TieProneStepsMatchTheChain)
{
    for (int e = -20; e <= 26; ++e) {
        const float base = std::ldexp(1.f, e);
        const float ulp = std::ldexp(1.f, e - 23);
        for (float s0 : {base, base * 1.25f, base * 1.5f + ulp, base * 1.99f})
            for (float half : {0.5f, 1.5f, 2.5f, 7.5f, 0.25f, 0.75f})
                for (int m : {2, 3, 8, 64}) {
                    const float d = ulp * half;
                    ASSERT_TRUE(same_as_chain(s0, d, m));
                    ASSERT_TRUE(same_as_chain(s0, -d, m));
                    ASSERT_TRUE(same_as_chain(-s0, d, m));
                }
    }
}

// Starts just below a power of two cross into the next binade within a
// few steps, where the grid doubles; starts just above one going down
// reach the finer grid below.
TEST(RecPositions, StartsNearPowersOfTwoMatchTheChain)
{
    std::mt19937 g(99);
    std::uniform_real_distribution<float> u(0.01f, 3.f);
    for (int e = -24; e <= 30; ++e) {
        const float p = std::ldexp(1.f, e);
        const float ulp = std::ldexp(1.f, e - 23);
        for (int i = 0; i < 40; ++i) {
            const float below = std::nextafter(p, 0.f) - float(i % 5) * ulp / 2;
            const float above = p + float(i % 5) * ulp;
            const float d = ulp * u(g) * float(1 + i);
            for (int m : {2, 4, 64}) {
                ASSERT_TRUE(same_as_chain(below, d, m));
                ASSERT_TRUE(same_as_chain(above, -d, m));
                ASSERT_TRUE(same_as_chain(-below, -d, m));
                ASSERT_TRUE(same_as_chain(-above, d, m));
            }
        }
    }
}

TEST(RecPositions, ZerosSubnormalsAndNonFiniteValuesMatchTheChain)
{
    const float values[] = {0.f, -0.f, FLT_MIN, -FLT_MIN, 1e-40f, -1e-42f,
                            FLT_TRUE_MIN, FLT_MAX, -FLT_MAX, 3.3e38f,
                            inf_f, -inf_f, nan_f, 1.f, -1.f, 0.1f};
    for (float s0 : values)
        for (float d : values)
            for (int m : lengths) ASSERT_TRUE(same_as_chain(s0, d, m));
}

// The fast path is taken where it should be: whole frames, and steady
// recording at a non-dyadic factor inside one binade.
TEST(RecPositions, ClosedFormCoversTheUsualCases)
{
    double D;
    EXPECT_TRUE(tbrec::closed_form(0.f, 1.f, 64, D));
    EXPECT_EQ(D, 1.0);
    EXPECT_TRUE(tbrec::closed_form(1000000.f, 1.f, 512, D));
    const float ms = 1000.f / 44100.f;
    EXPECT_TRUE(tbrec::closed_form(ms * 300000.f, ms, 64, D));
    EXPECT_FALSE(tbrec::closed_form(nan_f, 1.f, 64, D));
    EXPECT_FALSE(tbrec::closed_form(1.f, inf_f, 64, D));
}

}  // namespace
