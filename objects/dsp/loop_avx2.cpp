// The proved sweep of dsp/loop.h four samples per instruction with AVX2,
// used only when the processor has it (checked once, when the module is
// loaded); the build itself targets processors without it.  The candidate
// is formed differently from the SSE2 form, which does not matter: every
// position written is proved to be the chain's before it is written.
// No fused multiply-add is used (the function is compiled for AVX2 alone).
// [any-thread]
#include "loop.h"

#include <cstring>

#ifdef TBLOOP_AVX2

#include <immintrin.h>

namespace tbdsp {
namespace detail {

// Set while the module's static objects are made, before any thread can
// call a kernel.
const bool loop_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// One block of four speeds v from base: the running sums c within the
// block (q0, q0 + q1, ...: any order, the proof decides), the candidate
// positions pr (p0 .. p3) and the lanes proved to be the chain's (each
// candidate plus its speed gives the next, and every p1 .. p4 lies in the
// range).
struct block4 {
    __m256d c, pr, ok;
};
__attribute__((target("avx2"), always_inline)) inline block4
sweep_block(__m256d base, __m256d v, __m256d M, __m256d L, __m256d H)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d q = _mm256_sub_pd(_mm256_add_pd(v, M), M);
    __m256d c = _mm256_add_pd(
        q, _mm256_blend_pd(_mm256_permute4x64_pd(q, 0x90), zero, 1));
    c = _mm256_add_pd(c, _mm256_permute2f128_pd(c, c, 0x08));
    const __m256d p = _mm256_add_pd(base, c);   // p1 .. p4
    const __m256d pr = _mm256_blend_pd(_mm256_permute4x64_pd(p, 0x90),
                                       base, 1);   // p0 .. p3
    const __m256d ok = _mm256_and_pd(
        _mm256_cmp_pd(_mm256_add_pd(pr, v), p, _CMP_EQ_OQ),
        _mm256_and_pd(_mm256_cmp_pd(p, L, _CMP_GE_OQ),
                      _mm256_cmp_pd(p, H, _CMP_LT_OQ)));
    return block4{c, pr, ok};
}

__attribute__((target("avx2"))) int
sweep_avx2(double lo, double hi, double sign, double &o, const double *spd,
           double *pos, int n, double m)
{
    const __m256d M = _mm256_set1_pd(m), sg = _mm256_set1_pd(sign);
    const __m256d L = _mm256_set1_pd(lo), H = _mm256_set1_pd(hi);
    const bool fwd = sign == 1.0;
    __m256d base = _mm256_set1_pd(o);
    int i = 0;
    // Speeds apart from the positions: the whole vector written first and
    // proved after, with no branch per block; a failed proof gives 0 (the
    // chain then writes every sample again from the unchanged speeds).
    const bool apart = spd != pos;
    if (apart) {
        __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        const int m4 = n & ~3;
        for (; i < m4; i += 4) {
            __m256d v = _mm256_loadu_pd(spd + i);
            if (!fwd) v = _mm256_mul_pd(v, sg);
            const block4 b = sweep_block(base, v, M, L, H);
            all = _mm256_and_pd(all, b.ok);
            _mm256_storeu_pd(pos + i, b.pr);
            base = _mm256_add_pd(base, _mm256_permute4x64_pd(b.c, 0xff));
        }
        if (_mm256_movemask_pd(all) != 15) return 0;
        o = _mm256_cvtsd_f64(base);
        return i;
    }
    for (; i + 4 <= n; i += 4) {
        __m256d v = _mm256_loadu_pd(spd + i);
        if (!fwd) v = _mm256_mul_pd(v, sg);
        const block4 b = sweep_block(base, v, M, L, H);
        if (_mm256_movemask_pd(b.ok) != 15) break;
        _mm256_storeu_pd(pos + i, b.pr);
        // p4, by the same sum off the block's own chain
        base = _mm256_add_pd(base, _mm256_permute4x64_pd(b.c, 0xff));
    }
    o = _mm256_cvtsd_f64(base);
    return i;
}

__attribute__((target("avx2"))) bool constant_avx2(const double *spd, int n)
{
    const __m256i b0 = _mm256_set1_epi64x(0);
    __m256i s0 = _mm256_castpd_si256(_mm256_broadcast_sd(spd));
    __m256i diff = b0;
    int i = 0;
    for (; i + 4 <= n; i += 4)
        diff = _mm256_or_si256(
            diff, _mm256_xor_si256(
                      _mm256_loadu_si256(
                          reinterpret_cast<const __m256i *>(spd + i)),
                      s0));
    uint64_t d = uint64_t(_mm256_extract_epi64(diff, 0)) |
                 uint64_t(_mm256_extract_epi64(diff, 1)) |
                 uint64_t(_mm256_extract_epi64(diff, 2)) |
                 uint64_t(_mm256_extract_epi64(diff, 3));
    uint64_t first;
    std::memcpy(&first, spd, sizeof first);
    for (; i < n; ++i) {
        uint64_t bi;
        std::memcpy(&bi, spd + i, sizeof bi);
        d |= bi ^ first;
    }
    return d == 0 && spd[0] == spd[0];
}

__attribute__((target("avx2"))) void
progression_avx2(double *pos, int n, double o0, double d)
{
    const __m256d O = _mm256_set1_pd(o0), D = _mm256_set1_pd(d);
    const __m256d four = _mm256_set1_pd(4);
    __m256d j = _mm256_set_pd(3, 2, 1, 0);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_add_pd(O, _mm256_mul_pd(j, D));
        _mm256_storeu_pd(pos + i, x);
        j = _mm256_add_pd(j, four);
    }
    for (; i < n; ++i) pos[i] = o0 + double(i) * d;
}

}  // namespace detail
}  // namespace tbdsp

#endif
