#include "sources.h"

#include <cmath>

namespace tbrun {

namespace {

const double half_pi = 1.57079632679489661923;

// Taylor series on [0, pi/2) folded from the inside out:
// sin t = t (1 - t^2/(2*3) (1 - t^2/(4*5) (1 - ...))), up to t^23; the
// first omitted term is below 1e-20.
double sin_poly(double t)
{
    double t2 = t * t;
    double s = 1.0;
    for (int k = 23; k >= 3; k -= 2) s = 1.0 - s * t2 / (k * (k - 1));
    return t * s;
}

// cos t = 1 - t^2/(1*2) (1 - t^2/(3*4) (1 - ...)), up to t^24.
double cos_poly(double t)
{
    double t2 = t * t;
    double c = 1.0;
    for (int k = 24; k >= 2; k -= 2) c = 1.0 - c * t2 / (k * (k - 1));
    return c;
}

}  // namespace

double sine_of_cycles(double cycles)
{
    if (!std::isfinite(cycles)) return std::nan("");
    double f = cycles - std::floor(cycles);  // [0, 1), exact
    double x = f * 4.0;                      // exact
    double q = std::floor(x);
    double t = (x - q) * half_pi;  // [0, pi/2)
    switch (static_cast<int>(q)) {
    case 0: return sin_poly(t);
    case 1: return cos_poly(t);
    case 2: return 0.0 - sin_poly(t);  // +0 rather than -0 at half a cycle
    default: return 0.0 - cos_poly(t);
    }
}

void SignalSource::fill(double *out, int n, double samplerate)
{
    // One loop per kind (the kind never changes within a call), so the
    // common constant and ramp sources cost little next to the objects.
    // locals: out cannot alias them, so the loops vectorise
    const int64_t p0 = position;
    const double a = this->a, b = this->b;
    switch (kind) {
    case constant:
        for (int i = 0; i < n; ++i) out[i] = a;
        break;
    case sequence:
        for (int i = 0; i < n; ++i) {
            const int64_t p = p0 + i;
            out[i] = values.empty() ? 0.0
                     : p < static_cast<int64_t>(values.size())
                         ? values[static_cast<size_t>(p)]
                         : values.back();
        }
        break;
    case ramp:
        if (p0 + n <= (int64_t(1) << 53)) {
            // whole numbers below 2^53 add exactly in double: the same
            // values as converting each position, in a loop that vectorises
            const double d0 = static_cast<double>(p0);
            for (int i = 0; i < n; ++i)
                out[i] = a + (d0 + static_cast<double>(i)) * b;
        } else {
            for (int i = 0; i < n; ++i)
                out[i] = a + static_cast<double>(p0 + i) * b;
        }
        break;
    case line: {
        // START + (END - START) * p / length, END from the length on: the
        // last value is END exactly, whatever the rounding on the way.
        const double length = d > 0 ? d * samplerate : c;
        const double span = b - a;
        for (int i = 0; i < n; ++i) {
            const double p = static_cast<double>(p0 + i);
            out[i] = p >= length ? b : a + span * p / length;
        }
        break;
    }
    case sine:
        for (int i = 0; i < n; ++i)
            out[i] = b * sine_of_cycles(a * static_cast<double>(p0 + i) /
                                        samplerate);
        break;
    case samples:
        for (int i = 0; i < n; ++i) {
            const int64_t p = p0 + i;
            out[i] = p < static_cast<int64_t>(values.size())
                         ? values[static_cast<size_t>(p)]
                         : 0.0;
        }
        break;
    }
    if (n > 0) position = p0 + n;
}

}  // namespace tbrun
