// The sample-vector operations (see obsample.h): blocks of eight, then the
// rest one by one.  The in-place forms avoid reloading through possibly
// aliased pointers.
#include "obsample.h"

void obrix_samples::ZeroSamples(t_sample *dst, int n) OBRIX_NONBLOCKING
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        dst[i] = 0;
        dst[i + 1] = 0;
        dst[i + 2] = 0;
        dst[i + 3] = 0;
        dst[i + 4] = 0;
        dst[i + 5] = 0;
        dst[i + 6] = 0;
        dst[i + 7] = 0;
    }
    for (; i < n; ++i) dst[i] = 0;
}

void obrix_samples::SetSamples(t_sample *dst, int n, t_sample v)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        dst[i] = v;
        dst[i + 1] = v;
        dst[i + 2] = v;
        dst[i + 3] = v;
        dst[i + 4] = v;
        dst[i + 5] = v;
        dst[i + 6] = v;
        dst[i + 7] = v;
    }
    for (; i < n; ++i) dst[i] = v;
}

void obrix_samples::MulSamples(t_sample *dst, const t_sample *src,
                              t_sample mul, int n)
{
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] *= mul;
            dst[i + 1] *= mul;
            dst[i + 2] *= mul;
            dst[i + 3] *= mul;
            dst[i + 4] *= mul;
            dst[i + 5] *= mul;
            dst[i + 6] *= mul;
            dst[i + 7] *= mul;
        }
        for (; i < n; ++i) dst[i] *= mul;
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] * mul;
            dst[i + 1] = src[i + 1] * mul;
            dst[i + 2] = src[i + 2] * mul;
            dst[i + 3] = src[i + 3] * mul;
            dst[i + 4] = src[i + 4] * mul;
            dst[i + 5] = src[i + 5] * mul;
            dst[i + 6] = src[i + 6] * mul;
            dst[i + 7] = src[i + 7] * mul;
        }
        for (; i < n; ++i) dst[i] = src[i] * mul;
    }
}

void obrix_samples::MulSamples(t_sample *dst, const t_sample *src,
                              const t_sample *mul, int n)
{
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] *= mul[i];
            dst[i + 1] *= mul[i + 1];
            dst[i + 2] *= mul[i + 2];
            dst[i + 3] *= mul[i + 3];
            dst[i + 4] *= mul[i + 4];
            dst[i + 5] *= mul[i + 5];
            dst[i + 6] *= mul[i + 6];
            dst[i + 7] *= mul[i + 7];
        }
        for (; i < n; ++i) dst[i] *= mul[i];
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] * mul[i];
            dst[i + 1] = src[i + 1] * mul[i + 1];
            dst[i + 2] = src[i + 2] * mul[i + 2];
            dst[i + 3] = src[i + 3] * mul[i + 3];
            dst[i + 4] = src[i + 4] * mul[i + 4];
            dst[i + 5] = src[i + 5] * mul[i + 5];
            dst[i + 6] = src[i + 6] * mul[i + 6];
            dst[i + 7] = src[i + 7] * mul[i + 7];
        }
        for (; i < n; ++i) dst[i] = src[i] * mul[i];
    }
}

void obrix_samples::AddSamples(t_sample *dst, const t_sample *src,
                              const t_sample *add, int n)
{
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] += add[i];
            dst[i + 1] += add[i + 1];
            dst[i + 2] += add[i + 2];
            dst[i + 3] += add[i + 3];
            dst[i + 4] += add[i + 4];
            dst[i + 5] += add[i + 5];
            dst[i + 6] += add[i + 6];
            dst[i + 7] += add[i + 7];
        }
        for (; i < n; ++i) dst[i] += add[i];
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] + add[i];
            dst[i + 1] = src[i + 1] + add[i + 1];
            dst[i + 2] = src[i + 2] + add[i + 2];
            dst[i + 3] = src[i + 3] + add[i + 3];
            dst[i + 4] = src[i + 4] + add[i + 4];
            dst[i + 5] = src[i + 5] + add[i + 5];
            dst[i + 6] = src[i + 6] + add[i + 6];
            dst[i + 7] = src[i + 7] + add[i + 7];
        }
        for (; i < n; ++i) dst[i] = src[i] + add[i];
    }
}

void obrix_samples::ScaleSamples(t_sample *dst, const t_sample *src,
                                t_sample mul, t_sample add, int n)
{
    // The product is rounded to double before the sum (no fused
    // multiply-add: the build sets -ffp-contract=off).
    int i = 0;
    if (dst == src) {
        for (; i + 8 <= n; i += 8) {
            dst[i] = dst[i] * mul + add;
            dst[i + 1] = dst[i + 1] * mul + add;
            dst[i + 2] = dst[i + 2] * mul + add;
            dst[i + 3] = dst[i + 3] * mul + add;
            dst[i + 4] = dst[i + 4] * mul + add;
            dst[i + 5] = dst[i + 5] * mul + add;
            dst[i + 6] = dst[i + 6] * mul + add;
            dst[i + 7] = dst[i + 7] * mul + add;
        }
        for (; i < n; ++i) dst[i] = dst[i] * mul + add;
    } else {
        for (; i + 8 <= n; i += 8) {
            dst[i] = src[i] * mul + add;
            dst[i + 1] = src[i + 1] * mul + add;
            dst[i + 2] = src[i + 2] * mul + add;
            dst[i + 3] = src[i + 3] * mul + add;
            dst[i + 4] = src[i + 4] * mul + add;
            dst[i + 5] = src[i + 5] * mul + add;
            dst[i + 6] = src[i + 6] * mul + add;
            dst[i + 7] = src[i + 7] * mul + add;
        }
        for (; i < n; ++i) dst[i] = src[i] * mul + add;
    }
}
