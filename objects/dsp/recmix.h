// recmix: what a recorded sample becomes, from the input x, the old buffer
// sample b and the control value g, by mix mode [any-thread].
#ifndef TONBANK_OBJECTS_DSP_RECMIX_H
#define TONBANK_OBJECTS_DSP_RECMIX_H

#include <cmath>
#include <limits>

namespace tbrec {

// Mix modes; mix_bad stands for every other value, which records nothing.
enum { mix_none = 0, mix_mixed = 1, mix_added = 2, mix_bad = 3 };

// The stored sample, computed in double and rounded to float once.  An
// input that is NaN or infinite counts as 0, and a result that is not
// finite is stored as 0, so the buffer never receives NaN or infinity.  The
// finiteness tests are comparisons (|v| <= largest finite value, false for
// NaN) so that the loops calling this vectorise.
template <int MIX>
inline float mixsample(double x, float b, double g)
{
    x = std::fabs(x) <= std::numeric_limits<double>::max() ? x : 0.0;
    double v;
    if constexpr (MIX == mix_mixed)
        v = x * g + static_cast<double>(b) * (1 - g);
    else if constexpr (MIX == mix_added)
        v = x + static_cast<double>(b);
    else {
        (void)b;
        (void)g;
        v = x;
    }
    const float r = static_cast<float>(v);
    return std::fabs(r) <= std::numeric_limits<float>::max() ? r : 0.f;
}

}  // namespace tbrec

#endif
