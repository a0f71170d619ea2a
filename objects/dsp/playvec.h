// Blocks of four samples of the one-channel interpolating kernels, with
// SSE2 (part of every x86-64 processor).  Each function computes exactly
// what the scalar kernel computes for the same four positions: the same
// operations in the same order and precision, lane by lane, so the samples
// are bit-identical (vector arithmetic of IEEE single and double precision
// rounds every lane as the scalar instruction does; no fused operations
// are used).  The caller has checked that all four positions lie in the
// fast region, where no frame needs wrapping or clamping.  Any thread.
#ifndef TONBANK_OBJECTS_DSP_PLAYVEC_H
#define TONBANK_OBJECTS_DSP_PLAYVEC_H

#if defined(__SSE2__) || defined(_M_X64)
#define TBPLAY_SSE2 1
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace tbdsp {
namespace detail {
namespace vec {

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

// Low and high pair of lanes widened to double.
inline __m128d lo2(__m128 v) { return _mm_cvtps_pd(v); }
inline __m128d hi2(__m128 v) { return _mm_cvtps_pd(_mm_movehl_ps(v, v)); }
// Two double pairs rounded to single precision, as one vector.
inline __m128 join(__m128d l, __m128d h)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(l), _mm_cvtpd_ps(h));
}

// The frame and fraction of each lane (positions inside the 32-bit range).
inline __m128 split4(__m128 x, int32_t *k)
{
    const __m128i ki = _mm_cvttps_epi32(x);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(k), ki);
    return _mm_sub_ps(x, _mm_cvtepi32_ps(ki));
}

// x: four positions from load4.
// 4-point, one channel: frames k - 1 .. k + 2 of channel 0 with stride bc.
// o[0..3] := interp4_dp(a, b, c, d, f) of each lane.
template <int BC>
inline void play4_block(const float *samples, int bc, __m128 x, double *o)
{
    alignas(16) int32_t k[4];
    const __m128 f = split4(x, k);
    __m128 a, b, c, d;
    if (BC == 1) {
        // four consecutive frames per lane, transposed
        a = _mm_loadu_ps(samples + k[0] - 1);
        b = _mm_loadu_ps(samples + k[1] - 1);
        c = _mm_loadu_ps(samples + k[2] - 1);
        d = _mm_loadu_ps(samples + k[3] - 1);
        _MM_TRANSPOSE4_PS(a, b, c, d);
    } else {
        const int64_t s = bc;
        const float *q0 = samples + k[0] * s, *q1 = samples + k[1] * s,
                    *q2 = samples + k[2] * s, *q3 = samples + k[3] * s;
        a = _mm_setr_ps(q0[-s], q1[-s], q2[-s], q3[-s]);
        b = _mm_setr_ps(q0[0], q1[0], q2[0], q3[0]);
        c = _mm_setr_ps(q0[s], q1[s], q2[s], q3[s]);
        d = _mm_setr_ps(q0[2 * s], q1[2 * s], q2[2 * s], q3[2 * s]);
    }
    const __m128d a0 = lo2(a), a1 = hi2(a), b0 = lo2(b), b1 = hi2(b);
    const __m128d d0 = lo2(d), d1 = hi2(d);
    const __m128d f0 = lo2(f), f1 = hi2(f);
    // (a - d) * f in double, rounded to single.  c - b and b - a taken in
    // double and rounded to single are exactly the single-precision
    // differences (double holds more than twice the bits of single, so the
    // double rounding is harmless): they are formed in single directly.
    const __m128 amdf = join(_mm_mul_pd(_mm_sub_pd(a0, d0), f0),
                             _mm_mul_pd(_mm_sub_pd(a1, d1), f1));
    const __m128 cmb = _mm_sub_ps(c, b);
    const __m128 bma = _mm_sub_ps(b, a);
    const __m128 one = _mm_set1_ps(1.0f);
    // t = cmb * (3f - 1) + (amdf + bma)
    const __m128 t = _mm_add_ps(
        _mm_mul_ps(cmb, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(3.0f), f), one)),
        _mm_add_ps(amdf, bma));
    // f * (cmb - t * (f - 1) * 0.5), then b added in double
    const __m128 r = _mm_mul_ps(
        f, _mm_sub_ps(cmb, _mm_mul_ps(_mm_mul_ps(t, _mm_sub_ps(f, one)),
                                      _mm_set1_ps(0.5f))));
    _mm_storeu_pd(o, _mm_add_pd(b0, lo2(r)));
    _mm_storeu_pd(o + 2, _mm_add_pd(b1, hi2(r)));
}

// Linear, one channel: frames k and k + 1 of channel 0 with stride bc.
// o[0..3] := interp2_dp(a, b, f) of each lane.
template <int BC>
inline void play2_block(const float *samples, int bc, __m128 x, double *o)
{
    alignas(16) int32_t k[4];
    const __m128 f = split4(x, k);
    __m128 a, b;
    if (BC == 1) {
        // (a0 b0 a1 b1) and (a2 b2 a3 b3), deinterleaved; two-float loads
        // need no alignment (a frame is 4-byte aligned only)
        const __m128 q01 = _mm_loadh_pi(
            _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(
                                              samples + k[0])),
            reinterpret_cast<const __m64 *>(samples + k[1]));
        const __m128 q23 = _mm_loadh_pi(
            _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(
                                              samples + k[2])),
            reinterpret_cast<const __m64 *>(samples + k[3]));
        a = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
        b = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
    } else {
        const int64_t s = bc;
        const float *q0 = samples + k[0] * s, *q1 = samples + k[1] * s,
                    *q2 = samples + k[2] * s, *q3 = samples + k[3] * s;
        a = _mm_setr_ps(q0[0], q1[0], q2[0], q3[0]);
        b = _mm_setr_ps(q0[s], q1[s], q2[s], q3[s]);
    }
    const __m128d a0 = lo2(a), a1 = hi2(a);
    _mm_storeu_pd(o, _mm_add_pd(a0, _mm_mul_pd(lo2(f), _mm_sub_pd(lo2(b), a0))));
    _mm_storeu_pd(o + 2,
                  _mm_add_pd(a1, _mm_mul_pd(hi2(f), _mm_sub_pd(hi2(b), a1))));
}

// Many-channel kernels: the channels of one frame side by side in one
// vector (2 or 4 channels, all played), interpolated with the fraction f
// in single precision, and widened into sample i of the outputs.
template <int NC>
inline __m128 frame(const float *q)
{
    return NC == 4 ? _mm_loadu_ps(q)
                   : _mm_loadl_pi(_mm_setzero_ps(),   // 4-byte aligned only
                                  reinterpret_cast<const __m64 *>(q));
}

template <int NC>
inline void put(__m128 y, double *const *outv, int i)
{
    const __m128d l = _mm_cvtps_pd(y);
    _mm_storel_pd(outv[0] + i, l);
    _mm_storeh_pd(outv[1] + i, l);
    if (NC == 4) {
        const __m128d h = _mm_cvtps_pd(_mm_movehl_ps(y, y));
        _mm_storel_pd(outv[2] + i, h);
        _mm_storeh_pd(outv[3] + i, h);
    }
}

// interp4_sp of every channel
template <int NC>
inline void frames4(const float *sa, const float *sb, const float *sc,
                    const float *sd, float f, double *const *outv, int i)
{
    const __m128 a = frame<NC>(sa), b = frame<NC>(sb), c = frame<NC>(sc),
                 d = frame<NC>(sd), vf = _mm_set1_ps(f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 cmb = _mm_sub_ps(c, b);
    const __m128 t = _mm_add_ps(
        _mm_mul_ps(cmb, _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(3.0f), vf), one)),
        _mm_add_ps(_mm_mul_ps(_mm_sub_ps(a, d), vf), _mm_sub_ps(b, a)));
    const __m128 y = _mm_add_ps(
        b, _mm_mul_ps(vf, _mm_sub_ps(cmb, _mm_mul_ps(_mm_mul_ps(t, _mm_sub_ps(vf, one)),
                                                     _mm_set1_ps(0.5f)))));
    put<NC>(y, outv, i);
}

// interp2_sp of every channel
template <int NC>
inline void frames2(const float *sa, const float *sb, float f,
                    double *const *outv, int i)
{
    const __m128 a = frame<NC>(sa), b = frame<NC>(sb);
    put<NC>(_mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(b, a))), outv,
            i);
}

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif

// Eight positions at a time with AVX2 (play_avx2.cpp), for one-channel
// buffers: play4_avx2 and play2_avx2 compute o[i] for i = 0, 1, ... in
// blocks of eight while a whole block lies in [lo, hi) (the fast region of
// the kernel) and return how many they computed (a multiple of 8, possibly
// 0).  Call them only when have_avx2() is true.
// Not on Windows: GCC there cannot keep 32-byte stack slots aligned, which
// 256-bit spills need.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define TBPLAY_AVX2 1
namespace tbdsp {
namespace detail {
namespace vec {
bool have_avx2();
int play4_avx2(const float *s, const double *p, double *o, int n, double lo,
               double hi);
int play2_avx2(const float *s, const double *p, double *o, int n, double lo,
               double hi);
}  // namespace vec
}  // namespace detail
}  // namespace tbdsp
#endif

#endif
