// Playback kernels: free functions over plain arguments (interleaved float
// samples, a range of frames, channel counts, signal vectors of doubles),
// knowing nothing of the objects that call them.
//
// Every kernel reads n fractional frame positions from p and writes ochans
// output vectors: output c carries buffer channel c for c below
// min(bchans, ochans), the rest are zero.  Only frames of [rstart, rend) are
// read (frame rstart itself for an empty range).  p may be the same vector as
// any output: the position of sample i (of a block of samples) is read
// before sample i (that block) of any output is written, and no output
// written for sample i overwrites a later position.  The kernels keep no
// state and may run on any thread.
//
// Positions are mapped in one of two ways near and outside the range:
// wrapping (the reading wraps around the range; the caller's position is
// left alone) or clamping (positions before the range read its first frame,
// positions after it its last frame).  Positions well inside the range take
// a fast path without any mapping.  Positions whose integer part does not
// fit in 32 bits read the nearest range end (the last frame for large
// positive positions, the first frame for large negative ones), and NaN
// reads the first frame, so no position leads to undefined behaviour.
//
// Two arithmetic paths exist, chosen by the number of channels played:
// with one channel played the interpolation steps run partly in double
// precision (see below), with two or more in single precision.  Every member
// of a family gives the same samples as the general member <-1, -1> for the
// same counts; the fixed members only let the compiler unroll the channel
// loops.
#ifndef TONBANK_OBJECTS_DSP_PLAY_H
#define TONBANK_OBJECTS_DSP_PLAY_H

#include <cstdint>

#include "playvec.h"

namespace tbdsp {
namespace detail {

typedef float Element;
typedef double t_sample;

// Compile-time count if given, else the run-time one.
template <int N>
inline int count(int rt)
{
    return N > 0 ? N : rt;
}

// Number of channels played, known at compile time when both counts are.
template <int B, int O>
struct played {
    enum { value = (B > 0 && O > 0) ? (B < O ? B : O) : -1 };
};

inline float smp(const Element *s, int64_t ix)
{
    return float(s[ix]);
}

// A position split into the frame k and the fraction f of the
// interpolating kernels.  x is the position rounded to single precision;
// outside the 32-bit range (and for NaN) the position becomes the nearest
// range end with fraction 0.
inline void split(float x, int rstart, int rlast, int64_t &k, float &f)
{
    if (x >= -2147483648.0f && x < 2147483648.0f) {
        int32_t ki = int32_t(x);
        k = ki;
        f = x - float(ki);
    } else if (x >= 2147483648.0f) {
        k = rlast;
        f = 0;
    } else {   // large negative, -inf or NaN
        k = rstart;
        f = 0;
    }
}

// Frame index q mapped into [rstart, rstart + rlen) by wrapping (W) or
// clamping.
template <bool W>
inline int64_t mapframe(int64_t q, int rstart, int rlast, int rlen)
{
    if (W) {
        int64_t r = (q - rstart) % rlen;
        if (r < 0) r += rlen;
        return rstart + r;
    }
    return q < rstart ? rstart : (q > rlast ? rlast : q);
}

// The 4-point interpolation of one channel, many-channel form: single
// precision throughout.
inline float interp4_sp(float a, float b, float c, float d, float f)
{
    const float cmb = c - b;
    const float t = cmb * (3.0f * f - 1.0f) + ((a - d) * f + (b - a));
    return b + f * (cmb - t * (f - 1.0f) * 0.5f);
}

// One-channel form: (a - d) * f, c - b and b - a are computed in double
// precision and rounded to single precision, b is added in double
// precision at the end.
inline double interp4_dp(float a, float b, float c, float d, float f)
{
    const double da = a, db = b, dc = c, dd = d, df = f;
    const float amdf = float((da - dd) * df);
    const float cmb = float(dc - db);
    const float bma = float(db - da);
    const float t = cmb * (3.0f * f - 1.0f) + (amdf + bma);
    return db + double(f * (cmb - t * (f - 1.0f) * 0.5f));
}

inline float interp2_sp(float a, float b, float f)
{
    return a + f * (b - a);
}

inline double interp2_dp(float a, float b, float f)
{
    const double da = a, db = b;
    return da + double(f) * (db - da);
}

inline void fill(t_sample *o, int n, t_sample v)
{
    for (int i = 0; i < n; ++i) o[i] = v;
}

inline void zerofill(t_sample *const *outv, int from, int to, int n)
{
    for (int c = from; c < to; ++c) fill(outv[c], n, 0);
}

// ---- no interpolation ------------------------------------------------------

template <int B, int O>
void play1(const Element *samples, int rstart, int rend, int n, int bchans,
           int ochans, const t_sample *p, t_sample *const *outv)
{
    const int bc = count<B>(bchans);
    const int oc = count<O>(ochans);
    const int np = played<B, O>::value > 0 ? int(played<B, O>::value)
                                           : (bc < oc ? bc : oc);
    if (n <= 0) return;
    if (np <= 0) {
        zerofill(outv, 0, oc, n);
        return;
    }
    if (rend <= rstart) {
        // empty range: hold frame rstart
        const Element *fr = samples + int64_t(rstart) * bc;
        for (int c = 0; c < np; ++c)
            fill(outv[c], n, t_sample(float(fr[c])));
    } else {
        const double lo = rstart, hi = rend;
        const int rlast = rend - 1;
        if (np == 1) {
            t_sample *o = outv[0];
            for (int i = 0; i < n; ++i) {
                const double x = p[i];
                int64_t k;
                if (x >= lo && x < hi)
                    k = int32_t(x);
                else
                    k = x >= hi ? rlast : rstart;   // NaN: range start
                o[i] = smp(samples, k * bc);
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const double x = p[i];
                int64_t k;
                if (x >= lo && x < hi)
                    k = int32_t(x);
                else
                    k = x >= hi ? rlast : rstart;
                const Element *fr = samples + k * bc;
                for (int c = 0; c < np; ++c) outv[c][i] = float(fr[c]);
            }
        }
    }
    zerofill(outv, np, oc, n);
}

// ---- linear ----------------------------------------------------------------

template <int B, int O, bool W>
void play2(const Element *samples, int rstart, int rend, int n, int bchans,
           int ochans, const t_sample *p, t_sample *const *outv)
{
    const int bc = count<B>(bchans);
    const int oc = count<O>(ochans);
    const int np = played<B, O>::value > 0 ? int(played<B, O>::value)
                                           : (bc < oc ? bc : oc);
    if (n <= 0) return;
    if (np <= 0) {
        zerofill(outv, 0, oc, n);
        return;
    }
    const int rlen = rend - rstart, rlast = rend - 1;
    // fast region: frames k and k + 1 inside the range
    const double lo = rstart, hi = double(rend) - 1;

    if (np == 1) {
        t_sample *o = outv[0];
#ifdef TBPLAY_AVX2
        const bool avx2 = B == 1 && vec::have_avx2();
#endif
        for (int i = 0; i < n; ++i) {
#ifdef TBPLAY_AVX2
            // eight positions at once where the processor can
            if (avx2 && i + 8 <= n) {
                const int m = vec::play2_avx2(samples, p + i, o + i,
                                               n - i, lo, hi);
                if (m > 0) {
                    i += m - 1;
                    continue;
                }
            }
#endif
#ifdef TBPLAY_SSE2
            // four positions at once when all lie in the fast region
            if (i + 4 <= n) {
                const __m128 x4 = vec::load4(p + i);
                if (vec::inside(x4, lo, hi)) {
                    vec::play2_block<B == 1 ? 1 : 0>(
                        samples, bc, x4, o + i);
                    i += 3;
                    continue;
                }
            }
#endif
            const float x = float(p[i]);
            const double xd = x;
            if (xd >= lo && xd < hi) {
                const int32_t k = int32_t(x);
                const float f = x - float(k);
                const Element *s = samples + int64_t(k) * bc;
                o[i] = interp2_dp(float(s[0]), float(s[bc]), f);
            } else {
                int64_t k;
                float f;
                split(x, rstart, rlast, k, f);
                const int64_t ka = mapframe<W>(k, rstart, rlast, rlen);
                const int64_t kb = mapframe<W>(k + 1, rstart, rlast, rlen);
                o[i] = interp2_dp(smp(samples, ka * bc), smp(samples, kb * bc),
                                  f);
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const float x = float(p[i]);
            const double xd = x;
            const Element *sa, *sb;
            float f;
            if (xd >= lo && xd < hi) {
                const int32_t k = int32_t(x);
                f = x - float(k);
                sa = samples + int64_t(k) * bc;
                sb = sa + bc;
            } else {
                int64_t k;
                split(x, rstart, rlast, k, f);
                sa = samples + mapframe<W>(k, rstart, rlast, rlen) * bc;
                sb = samples + mapframe<W>(k + 1, rstart, rlast, rlen) * bc;
            }
#ifdef TBPLAY_SSE2
            if ((B == 4 || B == 2) && np == B) {
                vec::frames2<B == 4 ? 4 : 2>(sa, sb, f, outv, i);
                continue;
            }
#endif
            for (int c = 0; c < np; ++c)
                outv[c][i] = interp2_sp(float(sa[c]), float(sb[c]), f);
        }
    }
    zerofill(outv, np, oc, n);
}

// ---- 4-point ---------------------------------------------------------------

template <int B, int O, bool W>
void play4(const Element *samples, int rstart, int rend, int n, int bchans,
           int ochans, const t_sample *p, t_sample *const *outv)
{
    const int bc = count<B>(bchans);
    const int oc = count<O>(ochans);
    const int np = played<B, O>::value > 0 ? int(played<B, O>::value)
                                           : (bc < oc ? bc : oc);
    if (n <= 0) return;
    if (np <= 0) {
        zerofill(outv, 0, oc, n);
        return;
    }
    const int rlen = rend - rstart, rlast = rend - 1;
    // fast region: frames k - 1 to k + 2 inside the range
    const double lo = double(rstart) + 1, hi = double(rend) - 2;

    if (np == 1) {
        t_sample *o = outv[0];
#ifdef TBPLAY_AVX2
        const bool avx2 = B == 1 && vec::have_avx2();
#endif
        for (int i = 0; i < n; ++i) {
#ifdef TBPLAY_AVX2
            // eight positions at once where the processor can
            if (avx2 && i + 8 <= n) {
                const int m = vec::play4_avx2(samples, p + i, o + i,
                                               n - i, lo, hi);
                if (m > 0) {
                    i += m - 1;
                    continue;
                }
            }
#endif
#ifdef TBPLAY_SSE2
            // four positions at once when all lie in the fast region
            if (i + 4 <= n) {
                const __m128 x4 = vec::load4(p + i);
                if (vec::inside(x4, lo, hi)) {
                    vec::play4_block<B == 1 ? 1 : 0>(
                        samples, bc, x4, o + i);
                    i += 3;
                    continue;
                }
            }
#endif
            const float x = float(p[i]);
            const double xd = x;
            if (xd >= lo && xd < hi) {
                const int32_t k = int32_t(x);
                const float f = x - float(k);
                const Element *s = samples + int64_t(k) * bc;
                o[i] = interp4_dp(float(s[-bc]), float(s[0]), float(s[bc]),
                                  float(s[2 * bc]), f);
            } else {
                int64_t k;
                float f;
                split(x, rstart, rlast, k, f);
                int64_t ia, ib, ic, id;
                if (W) {
                    // rlen >= 4: each neighbour needs at most one turn
                    ib = mapframe<true>(k, rstart, rlast, rlen) - rstart;
                    ia = ib - 1 < 0 ? ib - 1 + rlen : ib - 1;
                    ic = ib + 1 >= rlen ? ib + 1 - rlen : ib + 1;
                    id = ib + 2 >= rlen ? ib + 2 - rlen : ib + 2;
                    ia += rstart, ib += rstart, ic += rstart, id += rstart;
                } else {
                    ia = mapframe<false>(k - 1, rstart, rlast, rlen);
                    ib = mapframe<false>(k, rstart, rlast, rlen);
                    ic = mapframe<false>(k + 1, rstart, rlast, rlen);
                    id = mapframe<false>(k + 2, rstart, rlast, rlen);
                }
                o[i] = interp4_dp(smp(samples, ia * bc), smp(samples, ib * bc),
                                  smp(samples, ic * bc), smp(samples, id * bc),
                                  f);
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const float x = float(p[i]);
            const double xd = x;
            const Element *sa, *sb, *sc, *sd;
            float f;
            if (xd >= lo && xd < hi) {
                const int32_t k = int32_t(x);
                f = x - float(k);
                sb = samples + int64_t(k) * bc;
                sa = sb - bc;
                sc = sb + bc;
                sd = sc + bc;
            } else {
                int64_t k;
                split(x, rstart, rlast, k, f);
                int64_t ia, ib, ic, id;
                if (W) {
                    ib = mapframe<true>(k, rstart, rlast, rlen) - rstart;
                    ia = ib - 1 < 0 ? ib - 1 + rlen : ib - 1;
                    ic = ib + 1 >= rlen ? ib + 1 - rlen : ib + 1;
                    id = ib + 2 >= rlen ? ib + 2 - rlen : ib + 2;
                    ia += rstart, ib += rstart, ic += rstart, id += rstart;
                } else {
                    ia = mapframe<false>(k - 1, rstart, rlast, rlen);
                    ib = mapframe<false>(k, rstart, rlast, rlen);
                    ic = mapframe<false>(k + 1, rstart, rlast, rlen);
                    id = mapframe<false>(k + 2, rstart, rlast, rlen);
                }
                sa = samples + ia * bc;
                sb = samples + ib * bc;
                sc = samples + ic * bc;
                sd = samples + id * bc;
            }
#ifdef TBPLAY_SSE2
            if ((B == 4 || B == 2) && np == B) {
                vec::frames4<B == 4 ? 4 : 2>(sa, sb, sc,
                                             sd, f, outv, i);
                continue;
            }
#endif
            for (int c = 0; c < np; ++c)
                outv[c][i] = interp4_sp(float(sa[c]), float(sb[c]),
                                        float(sc[c]), float(sd[c]), f);
        }
    }
    zerofill(outv, np, oc, n);
}

}  // namespace detail

// A kernel with its family, layout and wrapping fixed: what a player stores
// once per update and calls once per vector.
typedef void (*kernel)(const float *samples, int rstart, int rend, int n,
                       int bchans, int ochans, const double *p,
                       double *const *outv);

// Silence: ochans zero vectors.
template <int B, int O>
void play0(const float *, int, int, int n, int, int ochans, const double *,
           double *const *outv)
{
    if (n <= 0) return;
    detail::zerofill(outv, 0, ochans, n);
}

// No interpolation (always clamps).
template <int B, int O>
void play1(const float *samples, int rstart, int rend, int n, int bchans,
           int ochans, const double *p, double *const *outv)
{
    detail::play1<B, O>(samples, rstart, rend, n, bchans, ochans, p, outv);
}

// Linear; ranges of one frame or less play without interpolation.
template <int B, int O, bool W>
void play2(const float *samples, int rstart, int rend, int n, int bchans,
           int ochans, const double *p, double *const *outv)
{
    if (rend - rstart <= 1)
        detail::play1<B, O>(samples, rstart, rend, n, bchans, ochans, p, outv);
    else
        detail::play2<B, O, W>(samples, rstart, rend, n, bchans, ochans, p,
                               outv);
}

// 4-point; ranges of three frames or less play linear or without
// interpolation.
template <int B, int O, bool W>
void play4(const float *samples, int rstart, int rend, int n, int bchans,
           int ochans, const double *p, double *const *outv)
{
    const int rlen = rend - rstart;
    if (rlen <= 1)
        detail::play1<B, O>(samples, rstart, rend, n, bchans, ochans, p, outv);
    else if (rlen <= 3)
        detail::play2<B, O, W>(samples, rstart, rend, n, bchans, ochans, p,
                               outv);
    else
        detail::play4<B, O, W>(samples, rstart, rend, n, bchans, ochans, p,
                               outv);
}

// The kernel of family fam (0 silence, 1 none, 2 linear, 4 4-point) for B
// buffer channels, O outputs and wrapping w.
template <int B, int O>
kernel pick(int fam, bool w)
{
    switch (fam) {
    case 0: return &play0<B, O>;
    case 2: return w ? &play2<B, O, true> : &play2<B, O, false>;
    case 4: return w ? &play4<B, O, true> : &play4<B, O, false>;
    default: return &play1<B, O>;
    }
}

// The member of family fam for the layout: fixed channel counts for the
// common layouts (key = buffer channels * 1000 + outputs), the general
// member for all others.
inline kernel select(int fam, bool w, int bchans, int ochans)
{
    const int64_t key = int64_t(bchans) * 1000 + ochans;
    switch (key) {
    case 1001: return pick<1, 1>(fam, w);
    case 1002: return pick<1, 2>(fam, w);
    case 2001: return pick<2, 1>(fam, w);
    case 2002: return pick<2, 2>(fam, w);
    case 4001:
    case 4002:
    case 4003: return pick<4, -1>(fam, w);
    case 4004: return pick<4, 4>(fam, w);
    default: return pick<-1, -1>(fam, w);
    }
}

}  // namespace tbdsp

#endif
