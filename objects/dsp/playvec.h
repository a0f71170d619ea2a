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
//   positions, frames<NC, I> the NC channels (2 or 4) of one position.
//   TBPLAY_AVX2 (x86-64 GCC or Clang outside Windows): block8<I> computes
//   eight positions at a time of a one-channel buffer; call it only when
//   have_avx2() is true.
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

// The NC channels of the frame at q.
template <int NC>
inline __m128 frame(const float *q)
{
    return NC == 4 ? _mm_loadu_ps(q)
                   : _mm_loadl_pi(_mm_setzero_ps(),   // 4-byte aligned only
                                  reinterpret_cast<const __m64 *>(q));
}

// Sample i of outputs 0 .. NC - 1 := I's sample of each channel, from the
// frames s[0 .. taps - 1] and the fraction f.
template <int NC, class I>
inline void frames(const float *const *s, float f, double *const *outv,
                   int i)
{
    f32x4 q[I::taps];
    #pragma GCC unroll 8
    for (int j = 0; j < I::taps; ++j) q[j] = frame<NC>(s[j]);
    const __m128 y = I::template eval<lanes_sse2_float>(q, f32x4(f)).v;
    const __m128d l = _mm_cvtps_pd(y);
    _mm_storel_pd(outv[0] + i, l);
    _mm_storeh_pd(outv[1] + i, l);
    if (NC == 4) {
        const __m128d h = _mm_cvtps_pd(_mm_movehl_ps(y, y));
        _mm_storel_pd(outv[2] + i, h);
        _mm_storeh_pd(outv[3] + i, h);
    }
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

// Whether the processor has AVX2 (asked once).
bool have_avx2();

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

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif

#endif
