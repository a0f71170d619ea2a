// The playback kernels of dsp/play.h (B buffer channels, O outputs, -1 =
// given at run time) in one argument list with a wrap flag and position
// vectors, so that the kernel tests can hold any of them in one table.
#ifndef TONBANK_TESTS_SUPPORT_KERNEL_ADAPTERS_H
#define TONBANK_TESTS_SUPPORT_KERNEL_ADAPTERS_H

#include "tbvoice.h"

namespace tbkern {

typedef tbvoice::Element Element;
typedef tbvoice::t_sample t_sample;

inline const float *floats(const Element *s)
{
    static_assert(sizeof(Element) == sizeof(float), "a sample is a float");
    return reinterpret_cast<const float *>(s);
}

template <int B, int O>
void st_play1(const Element *samples, int rstart, int rend, int n, int bchans,
              int ochans, t_sample *const *posv, t_sample *const *outv, bool)
{
    tbdsp::play1<B, O>(floats(samples), rstart, rend, n, bchans, ochans,
                       posv[0], outv);
}

template <int B, int O>
void st_play2(const Element *samples, int rstart, int rend, int n, int bchans,
              int ochans, t_sample *const *posv, t_sample *const *outv,
              bool wrap)
{
    (wrap ? &tbdsp::play2<B, O, true> : &tbdsp::play2<B, O, false>)(
        floats(samples), rstart, rend, n, bchans, ochans, posv[0], outv);
}

template <int B, int O>
void st_play4(const Element *samples, int rstart, int rend, int n, int bchans,
              int ochans, t_sample *const *posv, t_sample *const *outv,
              bool wrap)
{
    (wrap ? &tbdsp::play4<B, O, true> : &tbdsp::play4<B, O, false>)(
        floats(samples), rstart, rend, n, bchans, ochans, posv[0], outv);
}

}  // namespace tbkern

#endif
