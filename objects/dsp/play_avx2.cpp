// The one-channel 4-point and linear kernels, eight positions at a time
// with AVX2, used only when the processor has it (checked once at run
// time); the build itself targets processors without it.  Lane by lane the
// same operations in the same order and precision as the scalar kernels,
// so the samples are bit-identical; no fused multiply-add is used (the
// functions are compiled for AVX2 alone).  Any thread.
#include "play.h"

#ifdef TBPLAY_AVX2

#include <immintrin.h>

namespace tbdsp {
namespace detail {
namespace vec {

bool have_avx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

namespace {

#define TB_AVX2 __attribute__((target("avx2")))

TB_AVX2 inline __m256 load8(const double *p)
{
    const __m128 l = _mm256_cvtpd_ps(_mm256_loadu_pd(p));
    const __m128 h = _mm256_cvtpd_ps(_mm256_loadu_pd(p + 4));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(l), h, 1);
}

TB_AVX2 inline __m256d lo4(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}

TB_AVX2 inline __m256d hi4(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

TB_AVX2 inline __m256 join(__m256d l, __m256d h)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(l)),
                                _mm256_cvtpd_ps(h), 1);
}

// lo <= x < hi in double for all eight lanes (false for NaN)
TB_AVX2 inline bool inside(__m256 x, __m256d lo, __m256d hi)
{
    const __m256d x0 = lo4(x), x1 = hi4(x);
    const __m256d ok0 = _mm256_and_pd(_mm256_cmp_pd(x0, lo, _CMP_GE_OQ),
                                      _mm256_cmp_pd(x0, hi, _CMP_LT_OQ));
    const __m256d ok1 = _mm256_and_pd(_mm256_cmp_pd(x1, lo, _CMP_GE_OQ),
                                      _mm256_cmp_pd(x1, hi, _CMP_LT_OQ));
    return _mm256_movemask_pd(_mm256_and_pd(ok0, ok1)) == 0xf;
}

TB_AVX2 inline __m256 pair(const float *s, int32_t k0, int32_t k1)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + k0)),
                                _mm_loadu_ps(s + k1), 1);
}

// The same test in single precision, for bounds that single precision
// holds exactly (whole numbers up to 2^24): comparing the widened lane with
// the bound is then comparing the lane with the bound as a float.
TB_AVX2 inline bool inside_sp(__m256 x, __m256 lo, __m256 hi)
{
    const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(x, lo, _CMP_GE_OQ),
                                    _mm256_cmp_ps(x, hi, _CMP_LT_OQ));
    return _mm256_movemask_ps(ok) == 0xff;
}

inline bool exact_sp(double v)
{
    return v >= -16777216.0 && v <= 16777216.0 && double(float(v)) == v;
}

}  // namespace

TB_AVX2 int play4_avx2(const float *s, const double *p, double *o, int n,
                       double lo, double hi)
{
    const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
    const bool sp = exact_sp(lo) && exact_sp(hi);
    const __m256 slo = _mm256_set1_ps(float(lo)), shi = _mm256_set1_ps(float(hi));
    const __m256 one = _mm256_set1_ps(1.0f), three = _mm256_set1_ps(3.0f),
                 half = _mm256_set1_ps(0.5f);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = load8(p + i);
        if (sp ? !inside_sp(x, slo, shi) : !inside(x, vlo, vhi)) break;
        const __m256i ki = _mm256_cvttps_epi32(x);
        int32_t k[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(k), ki);
        const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(ki));
        // frames k-1 .. k+2 of lanes j and j+4, transposed within each half
        const __m256 r0 = pair(s - 1, k[0], k[4]), r1 = pair(s - 1, k[1], k[5]),
                     r2 = pair(s - 1, k[2], k[6]), r3 = pair(s - 1, k[3], k[7]);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
        const __m256 a = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 b = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 c = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 d = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));

        const __m256d a0 = lo4(a), a1 = hi4(a), b0 = lo4(b), b1 = hi4(b);
        const __m256d d0 = lo4(d), d1 = hi4(d);
        const __m256d f0 = lo4(f), f1 = hi4(f);
        // (a - d) * f in double, rounded to single.  c - b and b - a are
        // taken in double and rounded to single too, which gives exactly
        // the single-precision difference (double holds more than twice
        // the bits of single precision, so the double rounding is
        // harmless): they are formed in single precision directly.
        const __m256 amdf = join(_mm256_mul_pd(_mm256_sub_pd(a0, d0), f0),
                                 _mm256_mul_pd(_mm256_sub_pd(a1, d1), f1));
        const __m256 cmb = _mm256_sub_ps(c, b);
        const __m256 bma = _mm256_sub_ps(b, a);
        // t = cmb * (3f - 1) + (amdf + bma)
        const __m256 t = _mm256_add_ps(
            _mm256_mul_ps(cmb, _mm256_sub_ps(_mm256_mul_ps(three, f), one)),
            _mm256_add_ps(amdf, bma));
        // f * (cmb - t * (f - 1) * 0.5), then b added in double
        const __m256 r = _mm256_mul_ps(
            f, _mm256_sub_ps(cmb, _mm256_mul_ps(
                                      _mm256_mul_ps(t, _mm256_sub_ps(f, one)),
                                      half)));
        _mm256_storeu_pd(o + i, _mm256_add_pd(b0, lo4(r)));
        _mm256_storeu_pd(o + i + 4, _mm256_add_pd(b1, hi4(r)));
    }
    return i;
}

TB_AVX2 int play2_avx2(const float *s, const double *p, double *o, int n,
                       double lo, double hi)
{
    const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
    const bool sp = exact_sp(lo) && exact_sp(hi);
    const __m256 slo = _mm256_set1_ps(float(lo)), shi = _mm256_set1_ps(float(hi));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 x = load8(p + i);
        if (sp ? !inside_sp(x, slo, shi) : !inside(x, vlo, vhi)) break;
        const __m256i ki = _mm256_cvttps_epi32(x);
        int32_t k[8];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(k), ki);
        const __m256 f = _mm256_sub_ps(x, _mm256_cvtepi32_ps(ki));
        // frames k and k+1: (a b) pairs of lanes j, j+1 and j+4, j+5
        // two-float loads need no alignment (a frame is 4-byte aligned)
        const auto two = [s](int32_t k0) {
            return _mm_loadl_pi(_mm_setzero_ps(),
                                reinterpret_cast<const __m64 *>(s + k0));
        };
        const __m256 q01 = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadh_pi(
                two(k[0]), reinterpret_cast<const __m64 *>(s + k[1]))),
            _mm_loadh_pi(two(k[4]), reinterpret_cast<const __m64 *>(s + k[5])),
            1);
        const __m256 q23 = _mm256_insertf128_ps(
            _mm256_castps128_ps256(_mm_loadh_pi(
                two(k[2]), reinterpret_cast<const __m64 *>(s + k[3]))),
            _mm_loadh_pi(two(k[6]), reinterpret_cast<const __m64 *>(s + k[7])),
            1);
        const __m256 a = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 b = _mm256_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256d a0 = lo4(a), a1 = hi4(a);
        _mm256_storeu_pd(o + i, _mm256_add_pd(
                                    a0, _mm256_mul_pd(lo4(f), _mm256_sub_pd(lo4(b), a0))));
        _mm256_storeu_pd(o + i + 4, _mm256_add_pd(
                                        a1, _mm256_mul_pd(hi4(f), _mm256_sub_pd(hi4(b), a1))));
    }
    return i;
}

}  // namespace vec
}  // namespace detail
}  // namespace tbdsp

#endif
