// Crossfade curves: the three fade tables (513 entries rising from 0 to 1),
// read by the one-channel linear play kernel.  Free functions over plain
// arrays; any thread.
#ifndef TONBANK_OBJECTS_DSP_FADE_H
#define TONBANK_OBJECTS_DSP_FADE_H

#include <cmath>

namespace tbdsp {

enum { fade_entries = 513, fade_top = 512 };

// Entry i of the linear, quarter-sine and half-sine table, x = i / 512 in
// single precision: x, sin(x pi/2) and (1 + sin(pi x - pi/2)) / 2, the
// sines in double precision rounded to float.  The main reader takes entry
// m and the second reader entry 512 - m, so the gains (linear, half sine)
// or their squares (quarter sine) sum to 1.
inline void fill_fades(float *lin, float *qsine, float *hsine)
{
    for (int i = 0; i < fade_entries; ++i) {
        const float x = 0.001953125f * float(i);
        lin[i] = x;
        qsine[i] = float(std::sin(double(x) * 1.5707963267948966));
        hsine[i] = float(0.5 * (1 + std::sin(3.141592653589793 * double(x) -
                                             1.5707963267948966)));
    }
}

}  // namespace tbdsp

#endif
