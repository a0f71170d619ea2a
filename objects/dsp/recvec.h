// recvec: the recorder's inner loops four samples at a time with SSE2 (the
// baseline of every x86-64 build, Windows included), so that they are wide
// whatever the compiler's vectoriser decides.  Lane by lane the same IEEE
// operations in the same order and precision as the scalar forms in
// recmix.h and recpos.h, so the results are bit-identical; intrinsics are
// never fused into multiply-adds.  [any-thread]
#ifndef TONBANK_OBJECTS_DSP_RECVEC_H
#define TONBANK_OBJECTS_DSP_RECVEC_H

#include "recmix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define TBREC_SSE2 1
#endif

// Mono frames eight at a time with AVX2 where the processor has it
// (recvec_avx2.cpp).  Not on Windows: GCC there cannot keep 32-byte stack
// slots aligned.
#if defined(TBREC_SSE2) && defined(__GNUC__) && defined(__x86_64__) && \
    !defined(_WIN32)
#define TBREC_AVX2 1
namespace tbrec {
namespace vec {
extern const bool rec_avx2;
int mix_frames_avx2_none(float *q, const double *x, const double *g, int m);
int mix_frames_avx2_mixed(float *q, const double *x, const double *g, int m);
int mix_frames_avx2_added(float *q, const double *x, const double *g, int m);
}  // namespace vec
}  // namespace tbrec
#endif

namespace tbrec {
namespace vec {

#ifdef TBREC_SSE2

// out[j] = s0 + j * D for j = j0 .. m-1 (D == 1: s0 + j); yields the first
// index not written.
inline int progression(double *out, int j0, int m, double s0, double D)
{
    int j = j0;
    const __m128d base = _mm_set1_pd(s0), step = _mm_set1_pd(D);
    const __m128d two = _mm_set1_pd(2), four = _mm_set1_pd(4);
    __m128d ja = _mm_set_pd(double(j + 1), double(j));
    __m128d jb = _mm_add_pd(ja, two);
    if (D == 1) {
        for (; j + 4 <= m; j += 4) {
            _mm_storeu_pd(out + j, _mm_add_pd(base, ja));
            _mm_storeu_pd(out + j + 2, _mm_add_pd(base, jb));
            ja = _mm_add_pd(ja, four);
            jb = _mm_add_pd(jb, four);
        }
    } else {
        for (; j + 4 <= m; j += 4) {
            _mm_storeu_pd(out + j, _mm_add_pd(base, _mm_mul_pd(ja, step)));
            _mm_storeu_pd(out + j + 2,
                          _mm_add_pd(base, _mm_mul_pd(jb, step)));
            ja = _mm_add_pd(ja, four);
            jb = _mm_add_pd(jb, four);
        }
    }
    return j;
}

// Lanes of x that are finite, the others 0 (NaN compares false).
inline __m128d finite_or_zero(__m128d x, __m128d absmask, __m128d dmax)
{
    return _mm_and_pd(x, _mm_cmple_pd(_mm_and_pd(x, absmask), dmax));
}

// Four buffer samples q[0..3] from the inputs in lanes (x0, x1) and the
// control values (g0, g1), lane by lane as mixsample<MIX>.
template <int MIX>
inline void mix4(float *q, __m128d x0, __m128d x1, __m128d g0, __m128d g1)
{
    const __m128d absmask =
        _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d dmax = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128 fabsmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 fmax = _mm_set1_ps(std::numeric_limits<float>::max());
    x0 = finite_or_zero(x0, absmask, dmax);
    x1 = finite_or_zero(x1, absmask, dmax);
    __m128d v0, v1;
    if constexpr (MIX == mix_none) {
        (void)g0;
        (void)g1;
        v0 = x0;
        v1 = x1;
    } else {
        const __m128 b = _mm_loadu_ps(q);
        const __m128d b0 = _mm_cvtps_pd(b);
        const __m128d b1 = _mm_cvtps_pd(_mm_movehl_ps(b, b));
        if constexpr (MIX == mix_mixed) {
            const __m128d one = _mm_set1_pd(1);
            v0 = _mm_add_pd(_mm_mul_pd(x0, g0),
                            _mm_mul_pd(b0, _mm_sub_pd(one, g0)));
            v1 = _mm_add_pd(_mm_mul_pd(x1, g1),
                            _mm_mul_pd(b1, _mm_sub_pd(one, g1)));
        } else {
            (void)g0;
            (void)g1;
            v0 = _mm_add_pd(x0, b0);
            v1 = _mm_add_pd(x1, b1);
        }
    }
    const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(v0), _mm_cvtpd_ps(v1));
    const __m128 ok = _mm_cmple_ps(_mm_and_ps(r, fabsmask), fmax);
    _mm_storeu_ps(q, _mm_and_ps(r, ok));
}

// Contiguous mono frames: q[j] = mixsample<MIX>(x[j], q[j], g[j]) for
// j < m, four at a time; yields the first index not written.
template <int MIX>
inline int mix_frames(float *q, const double *x, const double *g, int m)
{
    int j = 0;
#ifdef TBREC_AVX2
    if (rec_avx2) {
        if constexpr (MIX == mix_none) j = mix_frames_avx2_none(q, x, g, m);
        if constexpr (MIX == mix_mixed) j = mix_frames_avx2_mixed(q, x, g, m);
        if constexpr (MIX == mix_added) j = mix_frames_avx2_added(q, x, g, m);
    }
#endif
    for (; j + 4 <= m; j += 4)
        mix4<MIX>(q + j, _mm_loadu_pd(x + j), _mm_loadu_pd(x + j + 2),
                  _mm_loadu_pd(g + j), _mm_loadu_pd(g + j + 2));
    return j;
}

// Stereo frames, both channels recorded: q[2j + r] from input r at j,
// two frames at a time; yields the first frame not written.
template <int MIX>
inline int mix_frames2(float *q, const double *x0, const double *x1,
                       const double *g, int m)
{
    int j = 0;
    for (; j + 2 <= m; j += 2) {
        const __m128d a = _mm_loadu_pd(x0 + j), b = _mm_loadu_pd(x1 + j);
        const __m128d gg = _mm_loadu_pd(g + j);
        mix4<MIX>(q + 2 * j, _mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b),
                  _mm_unpacklo_pd(gg, gg), _mm_unpackhi_pd(gg, gg));
    }
    return j;
}

#else

inline int progression(double *, int j0, int, double, double) { return j0; }

template <int MIX>
inline int mix_frames(float *, const double *, const double *, int)
{
    return 0;
}

template <int MIX>
inline int mix_frames2(float *, const double *, const double *,
                       const double *, int)
{
    return 0;
}

#endif

}  // namespace vec
}  // namespace tbrec

#endif
