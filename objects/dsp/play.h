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
// One driver (detail::play) serves every family; the family is an
// interpolator of interp.h, which says which frames around a position it
// reads and how it makes the sample of them.  Positions are mapped in one
// of two ways near and outside the range: wrapping (the reading wraps
// around the range; the caller's position is left alone) or clamping
// (positions before the range read its first frame, positions after it its
// last frame).  Positions whose frames all lie inside the range take a fast
// path without any mapping, on vector blocks where the processor allows
// (playvec.h): blocks of positions of one channel, and the channels of a
// 2-, 4- or 8-channel buffer side by side.  Positions whose integer part does not fit in 32 bits read
// the nearest range end (the last frame for large positive positions, the
// first frame for large negative ones), and NaN reads the first frame, so
// no position leads to undefined behaviour.
//
// Two arithmetic paths exist, chosen by the number of channels played:
// with one channel played the interpolation steps run partly in double
// precision (see interp.h), with two or more in single precision.  Every
// member of a family gives the same samples as the general member <-1, -1>
// for the same counts; the fixed members only let the compiler unroll the
// channel loops.
#ifndef TONBANK_OBJECTS_DSP_PLAY_H
#define TONBANK_OBJECTS_DSP_PLAY_H

#include <cstdint>

#include "interp.h"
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

// A position x (rounded to the interpolator's position type X) split into
// the frame k and the fraction f.  Outside the 32-bit range (and for NaN)
// the position becomes the nearest range end with fraction 0.
template <class X>
inline void split(X x, int rstart, int rlast, int64_t &k, float &f)
{
    if (x >= X(-2147483648.0) && x < X(2147483648.0)) {
        const int32_t ki = int32_t(x);
        k = ki;
        f = float(x - X(ki));
    } else if (x >= X(2147483648.0)) {
        k = rlast;
        f = 0;
    } else {   // large negative, -inf or NaN
        k = rstart;
        f = 0;
    }
}

// The frames of the T taps of an interpolator around frame k (tap B0 is
// frame k), mapped into [rstart, rstart + rlen) by wrapping (W) or into
// [rstart, rlast] by clamping.  Wrapping needs rlen >= T: then k is turned
// into the range once and every other tap at most once more.
template <int T, int B0, bool W>
inline void mapframes(int64_t k, int rstart, int rlast, int rlen, int64_t *q)
{
    if (W) {
        int64_t r = (k - rstart) % rlen;
        if (r < 0) r += rlen;
        #pragma GCC unroll 8
        for (int j = 0; j < T; ++j) {
            int64_t t = r + (j - B0);
            if (t < 0)
                t += rlen;
            else if (t >= rlen)
                t -= rlen;
            q[j] = rstart + t;
        }
    } else {
        #pragma GCC unroll 8
        for (int j = 0; j < T; ++j) {
            const int64_t t = k + (j - B0);
            q[j] = t < rstart ? rstart : (t > rlast ? rlast : t);
        }
    }
}

// Playing positions lie mostly inside the range: the code for them goes
// straight through.
inline bool likely(bool c)
{
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_expect(c, 1);
#else
    return c;
#endif
}

// The frames fr[0 .. taps - 1] that interpolator I reads for position p,
// and the fraction: directly in the fast region [lo, hi), mapped by
// wrapping (W) or clamping elsewhere.
template <class I, bool W>
inline float at(double p, int rstart, int rlast, int rlen, double lo,
                double hi, int64_t *fr)
{
    typedef typename I::position X;
    enum { T = I::taps, B0 = I::before };
    const X x = X(p);
    const double xd = x;
    if (likely(xd >= lo) && likely(xd < hi)) {
        const int32_t k = int32_t(x);
        #pragma GCC unroll 8
        for (int j = 0; j < T; ++j) fr[j] = int64_t(k) + (j - B0);
        return float(x - X(k));
    }
    int64_t k;
    float f;
    split(x, rstart, rlast, k, f);
    mapframes<T, B0, W>(k, rstart, rlast, rlen, fr);
    return f;
}

inline void fill(t_sample *o, int n, t_sample v)
{
    for (int i = 0; i < n; ++i) o[i] = v;
}

inline void zerofill(t_sample *const *outv, int from, int to, int n)
{
    for (int c = from; c < to; ++c) fill(outv[c], n, 0);
}

// The kernel of interpolator I: one driver for every family.  Positions
// whose taps all lie inside the range (frames rstart + before to rend - 1 -
// after) read the buffer directly; the others map each tap.  With one
// channel played the one-channel path runs, on blocks of positions where
// the processor can; with several, each position evaluates the channels
// side by side where the layout allows.
template <class I, int B, int O, bool W>
void play(const Element *samples, int rstart, int rend, int n, int bchans,
          int ochans, const t_sample *p, t_sample *const *outv)
{
    enum {
        T = I::taps,
        // the vector blocks read positions rounded to single precision
        blocks = sizeof(typename I::position) == sizeof(float)
    };

    const int rlen = rend - rstart;
    if (T > 1 && rlen < T) {
        typedef typename I::lower L;
        play<L, B, O, W && L::wraps>(samples, rstart, rend, n, bchans, ochans,
                                     p, outv);
        return;
    }
    const int bc = count<B>(bchans);
    const int oc = count<O>(ochans);
    const int np = played<B, O>::value > 0 ? int(played<B, O>::value)
                                           : (bc < oc ? bc : oc);
    if (n <= 0) return;
    if (np <= 0) {
        zerofill(outv, 0, oc, n);
        return;
    }
    // an empty range (no interpolation only) holds frame rstart
    const int rlast = rlen > 0 ? rend - 1 : rstart;
    // fast region: every tap inside the range
    const double lo = double(rstart) + I::before, hi = double(rend) - I::after;

    if (np == 1) {
        t_sample *o = outv[0];
#ifdef TBPLAY_AVX2
        const bool avx2 = blocks && B == 1 && vec::have_avx2();
#endif
        for (int i = 0; i < n; ++i) {
#ifdef TBPLAY_AVX2
            // eight positions at once where the processor can
            if (avx2 && i + 8 <= n) {
                const int m = vec::block8<I>(samples, p + i, o + i, n - i, lo,
                                             hi);
                if (m > 0) {
                    i += m - 1;
                    continue;
                }
            }
#endif
#ifdef TBPLAY_SSE2
            // four positions at once when all lie in the fast region
            if (blocks && i + 4 <= n) {
                const __m128 x4 = vec::load4(p + i);
                if (vec::inside(x4, lo, hi)) {
                    vec::block4<I, B == 1 ? 1 : 0>(samples, bc, x4, o + i);
                    i += 3;
                    continue;
                }
            }
#endif
            int64_t fr[T];
            const float f = at<I, W>(p[i], rstart, rlast, rlen, lo, hi, fr);
            float q[T];
            #pragma GCC unroll 8
            for (int j = 0; j < T; ++j) q[j] = samples[fr[j] * bc];
            o[i] = I::template eval<lanes_double>(q, f);
        }
    } else {
        // every channel of a 2-, 4- or 8-channel buffer played: the
        // channels of a frame side by side in vector lanes
        enum { NC = (B == 2 || B == 4 || B == 8) ? B : 2 };
        const bool lanes = NC == B && np == B;
#ifdef TBPLAY_AVX2
        // with AVX2, blocks of 8 / B positions, all channels at once
        const bool avx2 = lanes && blocks && T > 1 && vec::have_avx2();
#endif
        for (int i = 0; i < n; ++i) {
#ifdef TBPLAY_AVX2
            if (avx2 && i + 8 / NC <= n) {
                const int m = vec::framesblock<NC, I>(
                    samples, p + i, outv, i, n - i, lo, hi);
                if (m > 0) {
                    i += m - 1;
                    continue;
                }
            }
#endif
#ifdef TBPLAY_SSE2
            // two channels: pairs of positions in the fast region
            if (B == 2 && lanes && blocks && T > 1 && i + 2 <= n) {
                const int m = vec::pairs2<I>(samples, p + i, outv, i, n - i,
                                             lo, hi);
                if (m > 0) {
                    i += m - 1;
                    continue;
                }
            }
#endif
            int64_t fr[T];
            const float f = at<I, W>(p[i], rstart, rlast, rlen, lo, hi, fr);
#ifdef TBPLAY_SSE2
            // (a single tap of two channels copies faster one by one)
            if (lanes && (B != 2 || T > 1)) {
                const Element *s[T];
                #pragma GCC unroll 8
                for (int j = 0; j < T; ++j) s[j] = samples + fr[j] * bc;
                vec::frames<NC, I>(s, f, outv, i);
                continue;
            }
#endif
            for (int c = 0; c < np; ++c) {
                float q[T];
                #pragma GCC unroll 8
                for (int j = 0; j < T; ++j) q[j] = samples[fr[j] * bc + c];
                outv[c][i] = I::template eval<lanes_float>(q, f);
            }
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

// The kernel of interpolator I (interp.h); ranges shorter than its taps
// play with the lower family.
template <class I, int B, int O, bool W>
void play(const float *samples, int rstart, int rend, int n, int bchans,
          int ochans, const double *p, double *const *outv)
{
    detail::play<I, B, O, W>(samples, rstart, rend, n, bchans, ochans, p,
                             outv);
}

// No interpolation (always clamps).
template <int B, int O>
void play1(const float *samples, int rstart, int rend, int n, int bchans,
           int ochans, const double *p, double *const *outv)
{
    detail::play<interp_none, B, O, false>(samples, rstart, rend, n, bchans,
                                           ochans, p, outv);
}

// Linear; ranges of one frame or less play without interpolation.
template <int B, int O, bool W>
void play2(const float *samples, int rstart, int rend, int n, int bchans,
           int ochans, const double *p, double *const *outv)
{
    detail::play<interp_linear, B, O, W>(samples, rstart, rend, n, bchans,
                                         ochans, p, outv);
}

// 4-point; ranges of three frames or less play linear or without
// interpolation.
template <int B, int O, bool W>
void play4(const float *samples, int rstart, int rend, int n, int bchans,
           int ochans, const double *p, double *const *outv)
{
    detail::play<interp_cubic, B, O, W>(samples, rstart, rend, n, bchans,
                                        ochans, p, outv);
}

namespace detail {
// The kernel of the family in the list with code fam; no interpolation
// when none has it.
template <int B, int O>
kernel find(int, bool, family_list<>)
{
    return &tbdsp::play1<B, O>;
}
template <int B, int O, class I, class... R>
kernel find(int fam, bool w, family_list<I, R...>)
{
    if (fam != I::code) return find<B, O>(fam, w, family_list<R...>());
    return w && I::wraps ? &tbdsp::play<I, B, O, I::wraps>
                         : &tbdsp::play<I, B, O, false>;
}
}  // namespace detail

// The kernel of family fam (0 silence, else the code of an interpolator in
// families: 1 none, 2 linear, 4 4-point; any other code plays without
// interpolation) for B buffer channels, O outputs and wrapping w.
template <int B, int O>
kernel pick(int fam, bool w)
{
    if (fam == 0) return &play0<B, O>;
    return detail::find<B, O>(fam, w, families());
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
    case 8008: return pick<8, 8>(fam, w);
    default: return pick<-1, -1>(fam, w);
    }
}

}  // namespace tbdsp

#endif
