// Vector lanes for the playback kernels: blocks of several positions of
// the one-channel path, and the channels of one frame side by side for the
// many-channel path.  The interpolators of interp.h evaluate on these lanes
// exactly as on scalars (vector arithmetic of IEEE single and double
// precision rounds every lane as the scalar instruction does; no fused
// operations are used), so the samples are bit-identical.  The blocks are
// for positions in the fast region, where no tap needs wrapping or
// clamping; the caller checks.  Any thread.
//
//   TBPLAY_SSE2 (every x86-64 processor): block4<I, BC> computes four
//   positions, frames<NC, I> the NC channels (2, 4 or 8) of one position,
//   pairs2<I> two positions of a two-channel buffer.
//   TBPLAY_AVX2 (x86-64 GCC or Clang outside Windows): block8<I> computes
//   eight positions at a time of a one-channel buffer, framesblock<NC, I>
//   the NC channels (2, 4 or 8) of 8 / NC positions at a time; call them
//   only when have_avx2() is true.
#ifndef TONBANK_OBJECTS_DSP_PLAYVEC_H
#define TONBANK_OBJECTS_DSP_PLAYVEC_H

#include "interp.h"

#if defined(__SSE2__) || defined(_M_X64)
#define TBPLAY_SSE2 1
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace tbdsp {
namespace detail {
namespace vec {

// ---- SSE2 lanes ------------------------------------------------------------

// Four floats.
struct f32x4 {
    __m128 v;
    f32x4() = default;
    f32x4(__m128 x) : v(x) {}
    explicit f32x4(float x) : v(_mm_set1_ps(x)) {}
};
inline f32x4 operator+(const f32x4 &a, const f32x4 &b) { return _mm_add_ps(a.v, b.v); }
inline f32x4 operator-(const f32x4 &a, const f32x4 &b) { return _mm_sub_ps(a.v, b.v); }
inline f32x4 operator*(const f32x4 &a, const f32x4 &b) { return _mm_mul_ps(a.v, b.v); }

// Four doubles, as the low and high pair.
struct f64x4 {
    __m128d l, h;
};
inline f64x4 operator+(const f64x4 &a, const f64x4 &b)
{
    return {_mm_add_pd(a.l, b.l), _mm_add_pd(a.h, b.h)};
}
inline f64x4 operator-(const f64x4 &a, const f64x4 &b)
{
    return {_mm_sub_pd(a.l, b.l), _mm_sub_pd(a.h, b.h)};
}
inline f64x4 operator*(const f64x4 &a, const f64x4 &b)
{
    return {_mm_mul_pd(a.l, b.l), _mm_mul_pd(a.h, b.h)};
}

// Single-precision path: the channels of one frame.
struct lanes_sse2_float {
    typedef f32x4 F;
    typedef f32x4 W;
    static const f32x4 &up(const f32x4 &x) { return x; }
    static const f32x4 &down(const f32x4 &x) { return x; }
};

// One-channel path: four positions, wide steps in double precision.
struct lanes_sse2_double {
    typedef f32x4 F;
    typedef f64x4 W;
    static f64x4 up(const f32x4 &x)
    {
        return {_mm_cvtps_pd(x.v), _mm_cvtps_pd(_mm_movehl_ps(x.v, x.v))};
    }
    static f32x4 down(const f64x4 &x)
    {
        return _mm_movelh_ps(_mm_cvtpd_ps(x.l), _mm_cvtpd_ps(x.h));
    }
};

// ---- one channel, four positions -------------------------------------------

// The four positions p[0..3] rounded to single precision.
inline __m128 load4(const double *p)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)),
                         _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
}

// Whether every lane of x (widened to double) satisfies lo <= x < hi.
inline bool inside(__m128 x, double lo, double hi)
{
    const __m128d l = _mm_set1_pd(lo), h = _mm_set1_pd(hi);
    const __m128d x0 = _mm_cvtps_pd(x);
    const __m128d x1 = _mm_cvtps_pd(_mm_movehl_ps(x, x));
    const __m128d ok0 = _mm_and_pd(_mm_cmpge_pd(x0, l), _mm_cmplt_pd(x0, h));
    const __m128d ok1 = _mm_and_pd(_mm_cmpge_pd(x1, l), _mm_cmplt_pd(x1, h));
    return _mm_movemask_pd(_mm_and_pd(ok0, ok1)) == 3;
}

// The two floats at a and the two at b, as one vector; two-float loads
// need no alignment (a frame is 4-byte aligned only).
inline __m128 pairs(const float *a, const float *b)
{
    return _mm_loadh_pi(
        _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(a)),
        reinterpret_cast<const __m64 *>(b));
}

// The taps q[0 .. T - 1] of four lanes: the taps of lane l start at
// base + k[l] * st and lie st floats apart (ST: 1 when st is known to be
// 1, else 0).  Adjacent taps, two or four, are loaded lane by lane at once
// and transposed.
template <int T, int ST>
inline void gather4(const float *base, const int32_t *k, int64_t st,
                    f32x4 *q)
{
    const float *s[4];
    #pragma GCC unroll 8
    for (int l = 0; l < 4; ++l) s[l] = base + (ST == 1 ? k[l] : k[l] * st);
    if (ST == 1 && T == 4) {
        __m128 a = _mm_loadu_ps(s[0]), b = _mm_loadu_ps(s[1]),
               c = _mm_loadu_ps(s[2]), d = _mm_loadu_ps(s[3]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        q[0] = a, q[1] = b, q[2] = c, q[3] = d;
    } else if (ST == 1 && T == 2) {
        // (a0 b0 a1 b1) and (a2 b2 a3 b3), deinterleaved
        const __m128 q01 = pairs(s[0], s[1]), q23 = pairs(s[2], s[3]);
        q[0] = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
        q[1] = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
    } else {
        #pragma GCC unroll 8
        for (int j = 0; j < T; ++j) {
            const int64_t o = j * st;
            q[j] = _mm_setr_ps(s[0][o], s[1][o], s[2][o], s[3][o]);
        }
    }
}

// o[0..3] := I's sample of each of the four positions x (from load4), one
// channel read with stride bc (BC: 1 when known to be 1, else 0).
template <class I, int BC>
inline void block4(const float *samples, int bc, __m128 x, double *o)
{
    alignas(16) int32_t k[4];
    const __m128i ki = _mm_cvttps_epi32(x);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(k), ki);
    const f32x4 f = _mm_sub_ps(x, _mm_cvtepi32_ps(ki));
    const int64_t st = BC == 1 ? 1 : bc;
    f32x4 q[I::taps];
    gather4<I::taps, BC>(samples - I::before * st, k, st, q);
    const f64x4 y = I::template eval<lanes_sse2_double>(q, f);
    _mm_storeu_pd(o, y.l);
    _mm_storeu_pd(o + 2, y.h);
}

// ---- many channels, one position -------------------------------------------

// The NC channels of the frame at q (NC 2 or 4).
template <int NC>
inline __m128 frame(const float *q)
{
    return NC == 4 ? _mm_loadu_ps(q)
                   : _mm_loadl_pi(_mm_setzero_ps(),   // 4-byte aligned only
                                  reinterpret_cast<const __m64 *>(q));
}

// Sample i of outputs 0 .. NC - 1 (NC 2, 4 or 8) := I's sample of each
// channel, from the frames s[0 .. taps - 1] and the fraction f; eight
// channels as two halves of four.
template <int NC, class I>
inline void frames(const float *const *s, float f, double *const *outv,
                   int i)
{
    enum { H = NC == 8 ? 2 : 1, W = NC == 8 ? 4 : NC };
    #pragma GCC unroll 2
    for (int h = 0; h < H; ++h) {
        f32x4 q[I::taps];
        #pragma GCC unroll 8
        for (int j = 0; j < I::taps; ++j) q[j] = frame<W>(s[j] + 4 * h);
        const __m128 y = I::template eval<lanes_sse2_float>(q, f32x4(f)).v;
        double *const *ov = outv + 4 * h;
        const __m128d l = _mm_cvtps_pd(y);
        _mm_storel_pd(ov[0] + i, l);
        _mm_storeh_pd(ov[1] + i, l);
        if (W == 4) {
            const __m128d hi = _mm_cvtps_pd(_mm_movehl_ps(y, y));
            _mm_storel_pd(ov[2] + i, hi);
            _mm_storeh_pd(ov[3] + i, hi);
        }
    }
}

// Two channels, two positions at a time: samples i, i + 1, ... of outputs
// 0 and 1 := I's sample of each channel at p[i], p[i + 1], ..., in pairs
// while both positions of a pair lie in [lo, hi) (I's fast region, two-
// channel frames); returns how many it computed (even, possibly 0).  The
// positions of a pair are read before its samples are written.
template <class I>
inline int pairs2(const float *samples, const double *p, double *const *outv,
                  int i0, int n, double lo, double hi)
{
    const __m128d l = _mm_set1_pd(lo), h = _mm_set1_pd(hi);
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128 x = _mm_cvtpd_ps(_mm_loadu_pd(p + i));
        const __m128d xd = _mm_cvtps_pd(x);
        if (_mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(xd, l),
                                       _mm_cmplt_pd(xd, h))) != 3)
            break;
        const __m128i ki = _mm_cvttps_epi32(x);
        const __m128 f2 = _mm_sub_ps(x, _mm_cvtepi32_ps(ki));
        const int32_t k0 = _mm_cvtsi128_si32(ki),
                      k1 = _mm_cvtsi128_si32(_mm_srli_si128(ki, 4));
        const float *s0 = samples + (int64_t(k0) - I::before) * 2,
                    *s1 = samples + (int64_t(k1) - I::before) * 2;
        f32x4 q[I::taps];
        #pragma GCC unroll 8
        for (int j = 0; j < I::taps; ++j) q[j] = pairs(s0 + 2 * j, s1 + 2 * j);
        const __m128 y =
            I::template eval<lanes_sse2_float>(q, f32x4(_mm_unpacklo_ps(f2, f2)))
                .v;
        _mm_storeu_pd(outv[0] + i0 + i,
                      _mm_cvtps_pd(_mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 0, 2, 0))));
        _mm_storeu_pd(outv[1] + i0 + i,
                      _mm_cvtps_pd(_mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 1, 3, 1))));
    }
    return i;
}

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif

// ---- AVX2: one channel, eight positions ------------------------------------
// Compiled for AVX2 function by function (the build targets processors
// without it) and used only when the processor has it.  Not on Windows: GCC
// there cannot keep 32-byte stack slots aligned, which 256-bit spills need.
#if defined(TBPLAY_SSE2) && (defined(__GNUC__) || defined(__clang__)) && \
    defined(__x86_64__) && !defined(_WIN32)
#define TBPLAY_AVX2 1
#include <immintrin.h>

#define TBPLAY_AVX2_FN __attribute__((target("avx2")))

namespace tbdsp {
namespace detail {
namespace vec {

// Whether the processor has AVX2: asked once, while the module loads
// (play_avx2.cpp); read inline, so a kernel of a few samples pays no call.
extern const bool avx2_present;
inline bool have_avx2() { return avx2_present; }

// Eight floats, and eight doubles as the low and high four.
struct f32x8 {
    __m256 v;
    f32x8() = default;
    TBPLAY_AVX2_FN f32x8(__m256 x) : v(x) {}
    TBPLAY_AVX2_FN explicit f32x8(float x) : v(_mm256_set1_ps(x)) {}
};
struct f64x8 {
    __m256d l, h;
};
TBPLAY_AVX2_FN inline f32x8 operator+(const f32x8 &a, const f32x8 &b) { return _mm256_add_ps(a.v, b.v); }
TBPLAY_AVX2_FN inline f32x8 operator-(const f32x8 &a, const f32x8 &b) { return _mm256_sub_ps(a.v, b.v); }
TBPLAY_AVX2_FN inline f32x8 operator*(const f32x8 &a, const f32x8 &b) { return _mm256_mul_ps(a.v, b.v); }
TBPLAY_AVX2_FN inline f64x8 operator+(const f64x8 &a, const f64x8 &b)
{
    return {_mm256_add_pd(a.l, b.l), _mm256_add_pd(a.h, b.h)};
}
TBPLAY_AVX2_FN inline f64x8 operator-(const f64x8 &a, const f64x8 &b)
{
    return {_mm256_sub_pd(a.l, b.l), _mm256_sub_pd(a.h, b.h)};
}
TBPLAY_AVX2_FN inline f64x8 operator*(const f64x8 &a, const f64x8 &b)
{
    return {_mm256_mul_pd(a.l, b.l), _mm256_mul_pd(a.h, b.h)};
}

// Many-channel path: eight lanes (the channels of one to four positions),
// single precision throughout.
struct lanes_avx2_float {
    typedef f32x8 F;
    typedef f32x8 W;
    TBPLAY_AVX2_FN static const f32x8 &up(const f32x8 &x) { return x; }
    TBPLAY_AVX2_FN static const f32x8 &down(const f32x8 &x) { return x; }
};

// One-channel path: eight positions, wide steps in double precision.
struct lanes_avx2_double {
    typedef f32x8 F;
    typedef f64x8 W;
    TBPLAY_AVX2_FN static f64x8 up(const f32x8 &x)
    {
        return {_mm256_cvtps_pd(_mm256_castps256_ps128(x.v)),
                _mm256_cvtps_pd(_mm256_extractf128_ps(x.v, 1))};
    }
    TBPLAY_AVX2_FN static f32x8 down(const f64x8 &x)
    {
        return _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm256_cvtpd_ps(x.l)), _mm256_cvtpd_ps(x.h),
            1);
    }
};

// Whether v is a whole number that single precision holds exactly; a
// bound like that compares with a lane in single precision as the lane
// widened compares with it in double precision.
inline bool exact_sp(double v)
{
    return v >= -16777216.0 && v <= 16777216.0 && double(float(v)) == v;
}

// l in the low half, h in the high half.
TBPLAY_AVX2_FN inline __m256 join8(__m128 l, __m128 h)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(l), h, 1);
}

// The taps q[0 .. T - 1] of eight lanes, adjacent, starting at base +
// k[l].
template <int T>
TBPLAY_AVX2_FN inline void gather8(const float *base, const int32_t *k,
                                   f32x8 *q)
{
    const float *s[8];
    #pragma GCC unroll 8
    for (int l = 0; l < 8; ++l) s[l] = base + k[l];
    if (T == 4) {
        // frames of lanes l and l + 4 in the two halves, transposed within
        // each half
        const __m256 r0 = join8(_mm_loadu_ps(s[0]), _mm_loadu_ps(s[4])),
                     r1 = join8(_mm_loadu_ps(s[1]), _mm_loadu_ps(s[5])),
                     r2 = join8(_mm_loadu_ps(s[2]), _mm_loadu_ps(s[6])),
                     r3 = join8(_mm_loadu_ps(s[3]), _mm_loadu_ps(s[7]));
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        q[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        q[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        q[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        q[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    } else if (T == 2) {
        // (a b) pairs of lanes l, l + 1 and l + 4, l + 5, deinterleaved
        const __m256 q01 = join8(pairs(s[0], s[1]), pairs(s[4], s[5]));
        const __m256 q23 = join8(pairs(s[2], s[3]), pairs(s[6], s[7]));
        q[0] = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
        q[1] = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
    } else {
        #pragma GCC unroll 8
        for (int j = 0; j < T; ++j)
            q[j] = _mm256_setr_ps(s[0][j], s[1][j], s[2][j], s[3][j], s[4][j],
                                  s[5][j], s[6][j], s[7][j]);
    }
}

// o[i] for i = 0, 1, ... := I's sample at p[i] of the one-channel buffer s,
// in blocks of eight while a whole block lies in [lo, hi) (I's fast
// region); returns how many it computed (a multiple of 8, possibly 0).
template <class I>
TBPLAY_AVX2_FN __attribute__((flatten)) int block8(const float *s,
                                                    const double *p, double *o,
                                                    int n, double lo, double hi)
{
    const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
    const bool sp = exact_sp(lo) && exact_sp(hi);
    const __m256 slo = _mm256_set1_ps(float(lo)), shi = _mm256_set1_ps(float(hi));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // the positions rounded to single precision
        const __m256 x = join8(_mm256_cvtpd_ps(_mm256_loadu_pd(p + i)),
                               _mm256_cvtpd_ps(_mm256_loadu_pd(p + i + 4)));
        bool in;
        if (sp) {
            const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(x, slo, _CMP_GE_OQ),
                                            _mm256_cmp_ps(x, shi, _CMP_LT_OQ));
            in = _mm256_movemask_ps(ok) == 0xff;
        } else {   // lo <= x < hi in double (false for NaN)
            const f64x8 xd = lanes_avx2_double::up(x);
            const __m256d ok0 = _mm256_and_pd(_mm256_cmp_pd(xd.l, vlo, _CMP_GE_OQ),
                                              _mm256_cmp_pd(xd.l, vhi, _CMP_LT_OQ));
            const __m256d ok1 = _mm256_and_pd(_mm256_cmp_pd(xd.h, vlo, _CMP_GE_OQ),
                                              _mm256_cmp_pd(xd.h, vhi, _CMP_LT_OQ));
            in = _mm256_movemask_pd(_mm256_and_pd(ok0, ok1)) == 0xf;
        }
        if (!in) break;
        const __m256i ki = _mm256_cvttps_epi32(x);
        int32_t k[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(k), ki);
        const f32x8 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(ki));
        f32x8 q[I::taps];
        gather8<I::taps>(s - I::before, k, q);
        const f64x8 y = I::template eval<lanes_avx2_double>(q, f);
        _mm256_storeu_pd(o + i, y.l);
        _mm256_storeu_pd(o + i + 4, y.h);
    }
    return i;
}

// NC channels (2, 4 or 8) of a buffer of NC channels, 8 / NC positions at
// a time: samples i, i + 1, ... of outputs 0 .. NC - 1 := I's sample of
// each channel at p[i], p[i + 1], ..., in blocks while every position of a
// block lies in [lo, hi) (I's fast region; I has two taps or more); returns
// how many it computed (a multiple of 8 / NC, possibly 0).  The positions
// of a block are read before its samples are written.  The lanes hold the
// channels of each position side by side, so every lane computes what the
// scalar path computes for its channel and position.
template <int NC, class I>
TBPLAY_AVX2_FN __attribute__((flatten)) int framesblock(
    const float *samples, const double *p, double *const *outv, int i0, int n,
    double lo, double hi)
{
    enum { P = 8 / NC, T = I::taps, all = (1 << P) - 1 };
    const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
    // the fraction of lane l's position, for the NC channels side by side
    const __m256i spread = NC == 2   ? _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)
                           : NC == 4 ? _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1)
                                     : _mm256_setzero_si256();
    int i = 0;
    for (; i + P <= n; i += P) {
        // the positions rounded to single precision, in the low P lanes
        __m128 x;
        if (P == 4)
            x = _mm256_cvtpd_ps(_mm256_loadu_pd(p + i));
        else if (P == 2)
            x = _mm_cvtpd_ps(_mm_loadu_pd(p + i));
        else
            x = _mm_cvtsd_ss(_mm_setzero_ps(), _mm_load_sd(p + i));
        // lo <= x < hi in double (false for NaN)
        const __m256d xd = _mm256_cvtps_pd(x);
        const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(xd, vlo, _CMP_GE_OQ),
                                         _mm256_cmp_pd(xd, vhi, _CMP_LT_OQ));
        if ((_mm256_movemask_pd(ok) & all) != all) break;
        const __m128i ki = _mm_cvttps_epi32(x);
        const __m128 f4 = _mm_sub_ps(x, _mm_cvtepi32_ps(ki));
        alignas(16) int32_t k[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(k), ki);
        const f32x8 f = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(f4),
                                                 spread);
        const float *s[P];
        #pragma GCC unroll 4
        for (int l = 0; l < P; ++l)
            s[l] = samples + (int64_t(k[l]) - I::before) * NC;
        f32x8 q[T];
        if (NC == 8) {
            #pragma GCC unroll 8
            for (int j = 0; j < T; ++j) q[j] = _mm256_loadu_ps(s[0] + 8 * j);
        } else if (NC == 4) {
            #pragma GCC unroll 8
            for (int j = 0; j < T; ++j)
                q[j] = join8(_mm_loadu_ps(s[0] + 4 * j),
                             _mm_loadu_ps(s[1 % P] + 4 * j));
        } else if (T == 4) {
            // each position's four frames of two channels are one load;
            // the frames, as 64-bit pairs, transposed across the positions
            const __m256d r0 = _mm256_castps_pd(_mm256_loadu_ps(s[0])),
                          r1 = _mm256_castps_pd(_mm256_loadu_ps(s[1 % P])),
                          r2 = _mm256_castps_pd(_mm256_loadu_ps(s[2 % P])),
                          r3 = _mm256_castps_pd(_mm256_loadu_ps(s[3 % P]));
            const __m256d t0 = _mm256_unpacklo_pd(r0, r1),
                          t1 = _mm256_unpackhi_pd(r0, r1),
                          t2 = _mm256_unpacklo_pd(r2, r3),
                          t3 = _mm256_unpackhi_pd(r2, r3);
            q[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
            q[1 % T] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
            q[2 % T] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
            q[3 % T] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
        } else if (T == 2) {
            // two frames of two channels per position, likewise
            const __m256d r02 = _mm256_castps_pd(join8(
                              _mm_loadu_ps(s[0]), _mm_loadu_ps(s[2 % P]))),
                          r13 = _mm256_castps_pd(join8(
                              _mm_loadu_ps(s[1 % P]), _mm_loadu_ps(s[3 % P])));
            q[0] = _mm256_castpd_ps(_mm256_unpacklo_pd(r02, r13));
            q[1 % T] = _mm256_castpd_ps(_mm256_unpackhi_pd(r02, r13));
        } else {
            #pragma GCC unroll 8
            for (int j = 0; j < T; ++j)
                q[j] = join8(pairs(s[0] + 2 * j, s[1 % P] + 2 * j),
                             pairs(s[2 % P] + 2 * j, s[3 % P] + 2 * j));
        }
        const __m256 y = I::template eval<lanes_avx2_float>(q, f).v;
        const __m128 ylo = _mm256_castps256_ps128(y),
                     yhi = _mm256_extractf128_ps(y, 1);
        const int o = i0 + i;
        if (NC == 2) {
            // (p0 p1 p2 p3) of channel 0, then of channel 1
            _mm256_storeu_pd(outv[0] + o, _mm256_cvtps_pd(_mm_shuffle_ps(
                                              ylo, yhi, _MM_SHUFFLE(2, 0, 2, 0))));
            _mm256_storeu_pd(outv[1] + o, _mm256_cvtps_pd(_mm_shuffle_ps(
                                              ylo, yhi, _MM_SHUFFLE(3, 1, 3, 1))));
        } else if (NC == 4) {
            // (p0 p1) of channels 0 and 1, then of 2 and 3
            const __m256d d01 = _mm256_cvtps_pd(_mm_unpacklo_ps(ylo, yhi)),
                          d23 = _mm256_cvtps_pd(_mm_unpackhi_ps(ylo, yhi));
            _mm_storeu_pd(outv[0] + o, _mm256_castpd256_pd128(d01));
            _mm_storeu_pd(outv[1] + o, _mm256_extractf128_pd(d01, 1));
            _mm_storeu_pd(outv[2] + o, _mm256_castpd256_pd128(d23));
            _mm_storeu_pd(outv[3] + o, _mm256_extractf128_pd(d23, 1));
        } else {
            #pragma GCC unroll 2
            for (int h = 0; h < 2; ++h) {
                const __m256d d = _mm256_cvtps_pd(h ? yhi : ylo);
                const __m128d a = _mm256_castpd256_pd128(d),
                              b = _mm256_extractf128_pd(d, 1);
                double *const *ov = outv + 4 * h;
                _mm_storel_pd(ov[0] + o, a);
                _mm_storeh_pd(ov[1] + o, a);
                _mm_storel_pd(ov[2] + o, b);
                _mm_storeh_pd(ov[3] + o, b);
            }
        }
    }
    return i;
}

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif

#endif
