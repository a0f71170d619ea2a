// recpos: the recorder's position output, s0, s0 + d, s0 + d + d, ...
// accumulated in single precision one addition at a time, written as
// doubles.  The sequential chain is the definition; where it provably
// equals the arithmetic progression s0 + j * D, the positions are computed
// in closed form, four independent lanes at a time, which gives the same
// bits; [any-thread], allocating nothing.
//
// Two cases are exact:
//  - no rounding at all: s0 and d are multiples of 2^q and every value of
//    the progression fits into 24 bits above 2^q (whole frames, dyadic
//    factors from 0); then D = d;
//  - one binade: every value lies in [2^e, 2^(e+1)) of one sign, with grid
//    u = 2^(e-23), and the addition does not round a tie.  Every sum
//    s + d then rounds to s + D with D = fl(s0 + d) - s0, the same for all
//    steps; moving toward zero, every value stays at least one step u
//    above 2^e, so the exact sums never reach the finer grid below.
// Everything else (zero, subnormal or non-finite values, ties, crossing a
// binade) takes the chain for a few steps and tries once more, then takes
// the chain to the end of the vector.
#ifndef TONBANK_OBJECTS_DSP_RECPOS_H
#define TONBANK_OBJECTS_DSP_RECPOS_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "recvec.h"

namespace tbrec {

namespace detail {

inline uint32_t bits(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Exponent of the lowest set bit of a finite, non-zero float.
inline int lowbit(float v)
{
    const uint32_t b = bits(v);
    const int ex = int((b >> 23) & 0xff);
    uint32_t mant = b & 0x7fffffu;
    int e = -149;
    if (ex != 0) {
        mant |= 0x800000u;
        e = ex - 150;
    }
    return e + __builtin_ctz(mant);
}

// 2^k as a double, for -1022 <= k <= 1023.
inline double pow2(int k)
{
    const uint64_t b = uint64_t(k + 1023) << 52;
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

}  // namespace detail

// Whether positions 1 .. m-1 from s0 in steps of d equal s0 + j * D
// computed in double; yields D.  m >= 2.
inline bool closed_form(float s0, float d, int m, double &D)
{
    if (!(std::fabs(s0) <= 3.4e38f) || !(std::fabs(d) <= 3.4e38f) ||
        m > (1 << 20))
        return false;
    const double last = double(m - 1);

    // no rounding anywhere
    {
        const int q0 = s0 != 0 ? detail::lowbit(s0) : 1000;
        const int qd = d != 0 ? detail::lowbit(d) : 1000;
        const int q = q0 < qd ? q0 : qd;
        if (q == 1000) {   // both zero: s0, then 0 with the sum's sign
            D = double(d);
            return true;
        }
        const double lim = detail::pow2(q + 24 < 127 ? q + 24 : 127);
        const double a = double(s0), b = last * double(d);
        if (std::fabs(a) < lim && std::fabs(b) < lim * 1048576.0 &&
            std::fabs(a + b) < lim) {
            D = double(d);
            return true;
        }
    }

    // one binade, no tie
    const uint32_t sb = detail::bits(s0);
    const int ex = int((sb >> 23) & 0xff);
    if (ex == 0) return false;   // zero or subnormal
    const double lo = detail::pow2(ex - 127), hi = 2 * lo;
    const double u = detail::pow2(ex - 150);
    const float s1 = s0 + d;
    const float step = s1 - s0;   // exact when s1 is in the binade
    const double a = std::fabs(double(s1));
    if (!(a >= lo && a < hi) || std::signbit(s1) != std::signbit(s0))
        return false;
    if (std::fabs(double(d) - double(step)) == u / 2) return false;   // tie
    const double cl = double(s0) + last * double(step);
    const double al = std::fabs(cl);
    if (!(al >= lo && al < hi) || std::signbit(cl) != std::signbit(s0))
        return false;
    const bool toward = step != 0 && std::signbit(step) != std::signbit(s0);
    if (toward && al < lo + u) return false;
    D = double(step);
    return true;
}

// out[j] = s0 + j * D for j = 1 .. m-1, four at a time.
inline void progression(double *out, int m, double s0, double D)
{
    int j = vec::progression(out, 1, m, s0, D);
    if (D == 1)
        for (; j < m; ++j) out[j] = s0 + double(j);
    else
        for (; j < m; ++j) out[j] = s0 + double(j) * D;
}

// Writes the m positions of the chain s0, s0 + d, ... to out; yields the
// chain's next value.
inline float positions(double *out, int m, float s0, float d)
{
    float s = s0;
    int j = 0;
    int tries = 0;
    while (j < m) {
        double D;
        if (tries < 2 && m - j >= 2 && closed_form(s, d, m - j, D)) {
            out[j] = double(s);
            progression(out + j, m - j, double(s), D);
            // the last value is exact in single precision
            return float(out[m - 1]) + d;
        }
        // The chain for a few steps (past a zero or a binade's end), then
        // one more try; after that (a tie, say) the chain to the end.
        ++tries;
        const int e = m - j < 8 || tries >= 2 ? m : j + 8;
        for (; j < e; ++j) {
            out[j] = double(s);
            s = s + d;
        }
    }
    return s;
}

// The output position of frame o, in single precision.
inline float scaled(float sclfact, int scloffs, int o)
{
    const float x = float(o) - float(scloffs);
    return sclfact == 1.0f ? x : sclfact * x;
}

// ---------------------------------------------------------------------------
// Runs: how the recording kernels yield the positions of a vector.
//
// A kernel describes the positions of its samples as consecutive runs, each
// stored in the output vector at the run's first sample (the samples after
// it are left for the formatter):
//   run_from    count samples recorded from frame: the chain starts at the
//               position of frame and advances one frame per sample;
//   run_on      count samples recorded, the chain continued from where the
//               previous run left it;
//   run_hold_at count samples at frame, nothing recorded;
//   run_hold    count samples where the previous run left the chain.
// A formatter then writes the positions of one output format over the runs,
// in place.  The runs cover the vector from sample 0 without a gap.

enum run_kind : uint32_t { run_from = 0, run_on = 1, run_hold_at = 2,
                           run_hold = 3 };

struct run {
    int32_t frame;
    uint32_t count;   // samples, times 4, plus the kind
};
static_assert(sizeof(run) == sizeof(double), "a run fills one sample");

inline void put_run(double *at, run_kind kind, int32_t frame, int count)
{
    const run r{frame, (uint32_t(count) << 2) | uint32_t(kind)};
    std::memcpy(at, &r, sizeof r);
}

// The position outlet's format: positions scaled by sclfact from scloffs
// (scaled()), the chain accumulated in single precision as positions()
// does it, written as doubles over the runs of n samples [any-thread].
inline void scaled_positions(double *out, int n, float sclfact, int scloffs)
{
    float s = 0;
    for (int k = 0; k < n;) {
        run r;
        std::memcpy(&r, out + k, sizeof r);
        const int m = int(r.count >> 2);
        switch (run_kind(r.count & 3)) {
        case run_from:
            s = positions(out + k, m, scaled(sclfact, scloffs, r.frame),
                          sclfact);
            break;
        case run_on: s = positions(out + k, m, s, sclfact); break;
        case run_hold_at:
            s = scaled(sclfact, scloffs, r.frame);
            for (int j = 0; j < m; ++j) out[k + j] = double(s);
            break;
        case run_hold:
            for (int j = 0; j < m; ++j) out[k + j] = double(s);
            break;
        }
        k += m > 0 ? m : n;   // a run of no samples ends the list
    }
}

// The definition: one single-precision addition per step.
inline float positions_chain(double *out, int m, float s0, float d)
{
    float s = s0;
    for (int j = 0; j < m; ++j) {
        out[j] = double(s);
        s = s + d;
    }
    return s;
}

}  // namespace tbrec

#endif
