// The recorder's contiguous mono frames eight at a time with AVX2, used
// only when the processor has it (checked once, when the module is
// loaded); the build itself targets processors without it.  Lane by lane
// the same IEEE operations in the same order and precision as mixsample()
// in recmix.h, so the results are bit-identical; no fused multiply-add is
// used (the functions are compiled for AVX2 alone).  [any-thread]
#include "recvec.h"

#ifdef TBREC_AVX2

#include <immintrin.h>

#include <limits>

namespace tbrec {
namespace vec {

const bool rec_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

namespace {

#define TB_AVX2 __attribute__((target("avx2")))

// Four stored samples from the inputs x, the old samples b and the control
// values g, lane by lane as mixsample<MIX>.
template <int MIX>
TB_AVX2 inline __m128 mix4(__m256d x, __m128 b, __m256d g)
{
    const __m256d absmask =
        _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d dmax =
        _mm256_set1_pd(std::numeric_limits<double>::max());
    const __m128 fabsmask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 fmax = _mm_set1_ps(std::numeric_limits<float>::max());
    x = _mm256_and_pd(
        x, _mm256_cmp_pd(_mm256_and_pd(x, absmask), dmax, _CMP_LE_OQ));
    __m256d v;
    if constexpr (MIX == mix_none) {
        (void)b;
        (void)g;
        v = x;
    } else if constexpr (MIX == mix_mixed) {
        const __m256d bd = _mm256_cvtps_pd(b);
        v = _mm256_add_pd(
            _mm256_mul_pd(x, g),
            _mm256_mul_pd(bd, _mm256_sub_pd(_mm256_set1_pd(1), g)));
    } else {
        (void)g;
        v = _mm256_add_pd(x, _mm256_cvtps_pd(b));
    }
    const __m128 r = _mm256_cvtpd_ps(v);
    return _mm_and_ps(r, _mm_cmple_ps(_mm_and_ps(r, fabsmask), fmax));
}

template <int MIX>
TB_AVX2 inline int frames8(float *q, const double *x, const double *g, int m)
{
    int j = 0;
    for (; j + 8 <= m; j += 8) {
        __m128 b0 = _mm_setzero_ps(), b1 = _mm_setzero_ps();
        __m256d g0 = _mm256_setzero_pd(), g1 = _mm256_setzero_pd();
        if constexpr (MIX != mix_none) {
            b0 = _mm_loadu_ps(q + j);
            b1 = _mm_loadu_ps(q + j + 4);
        }
        if constexpr (MIX == mix_mixed) {
            g0 = _mm256_loadu_pd(g + j);
            g1 = _mm256_loadu_pd(g + j + 4);
        }
        const __m128 r0 = mix4<MIX>(_mm256_loadu_pd(x + j), b0, g0);
        const __m128 r1 = mix4<MIX>(_mm256_loadu_pd(x + j + 4), b1, g1);
        _mm_storeu_ps(q + j, r0);
        _mm_storeu_ps(q + j + 4, r1);
    }
    return j;
}

}  // namespace

TB_AVX2 int mix_frames_avx2_none(float *q, const double *x, const double *g,
                                 int m)
{
    return frames8<mix_none>(q, x, g, m);
}

TB_AVX2 int mix_frames_avx2_mixed(float *q, const double *x, const double *g,
                                  int m)
{
    return frames8<mix_mixed>(q, x, g, m);
}

TB_AVX2 int mix_frames_avx2_added(float *q, const double *x, const double *g,
                                  int m)
{
    return frames8<mix_added>(q, x, g, m);
}

}  // namespace vec
}  // namespace tbrec

#endif
