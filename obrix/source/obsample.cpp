// The sample-vector operations (see obsample.h): blocks of eight, then the
// rest one by one.  The in-place forms avoid reloading through possibly
// aliased pointers.
#include "obsample.h"

namespace {

// f(i) for i = 0 .. n - 1, eight at a time.
template <class F>
inline void blocks(int n, F f)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        f(i);
        f(i + 1);
        f(i + 2);
        f(i + 3);
        f(i + 4);
        f(i + 5);
        f(i + 6);
        f(i + 7);
    }
    for (; i < n; ++i) f(i);
}

}  // namespace

void obrix_samples::ZeroSamples(t_sample *dst, int n) OBRIX_NONBLOCKING
{
    blocks(n, [=](int i) { dst[i] = 0; });
}

void obrix_samples::SetSamples(t_sample *dst, int n, t_sample v)
{
    blocks(n, [=](int i) { dst[i] = v; });
}

void obrix_samples::MulSamples(t_sample *dst, const t_sample *src,
                              t_sample mul, int n)
{
    if (dst == src)
        blocks(n, [=](int i) { dst[i] *= mul; });
    else
        blocks(n, [=](int i) { dst[i] = src[i] * mul; });
}

void obrix_samples::MulSamples(t_sample *dst, const t_sample *src,
                              const t_sample *mul, int n)
{
    if (dst == src)
        blocks(n, [=](int i) { dst[i] *= mul[i]; });
    else
        blocks(n, [=](int i) { dst[i] = src[i] * mul[i]; });
}

void obrix_samples::ScaleSamples(t_sample *dst, const t_sample *src,
                                t_sample mul, t_sample add, int n)
{
    // The product is rounded to double before the sum (no fused
    // multiply-add: the build sets -ffp-contract=off).
    if (dst == src)
        blocks(n, [=](int i) { dst[i] = dst[i] * mul + add; });
    else
        blocks(n, [=](int i) { dst[i] = src[i] * mul + add; });
}
