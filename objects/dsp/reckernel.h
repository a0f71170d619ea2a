// reckernel: the recording kernels of tbcapture~, one vector at a time.
//
// A kernel writes the incoming audio into the buffer at the recording
// position, advances the position inside the range [rngmin, rngmax)
// (clamped to the buffer), wraps or stops at the range end, and yields the
// position of every sample as runs (recpos.h): the kernel writes no
// position itself; the formatter of the position outlet's format turns the
// runs into positions after the kernel.  Message mode records every
// sample; signal mode gates each sample by the control signal: g >= 0 (NaN
// included) records, g < 0 pauses (append) or goes back to the range start
// (no append).  Buffer channel r < min(C, I) receives input r; other
// buffer channels and inputs are left alone.
//
// The kernels are free templates over plain values (RecBlock); C and I fix
// the buffer's channel count and the number of inputs (-1: read at run
// time), MIX the mix mode, SIG and APPEND the gating.  select() picks one
// once per update.  In-place safe: the run list may lie in the memory of
// any input vector; the run of a stretch of samples is written after every
// input of that stretch was read.  Audio thread (or any thread that owns
// the buffer and the vectors); nothing is allocated.
#ifndef TONBANK_OBJECTS_DSP_RECKERNEL_H
#define TONBANK_OBJECTS_DSP_RECKERNEL_H

#include "recmix.h"
#include "recpos.h"
#include "recvec.h"

#include <cstddef>
#include <cstdint>

namespace tbrec {

// One vector of one recorder.
struct RecBlock {
    float *data;   // frames of chns interleaved channels, or null
    int chns;
    int frames;
    int rngmin, rngmax;   // range, end exclusive; may lie beyond the buffer
    int scloffs;          // position output: sclfact * (frame - scloffs)
    float sclfact;
    int ins;                    // audio inputs; in[ins] is the control
    const double *const *in;
    double *out;   // the run list (recpos.h) over n samples, or null: none
    int n;                      // vector size
    int pos;          // recording position (frames), read and written
    bool recording;   // read; cleared at the range end without loop
    bool loop;
    bool bang;        // out: the range end was met
    bool marked;      // out: the recording part ran (the buffer may differ)
};

typedef void (*RecKernel)(RecBlock &b);

namespace detail {

// Message mode: m consecutive frames from p, channel r from input r at
// k .. k + m - 1, control at the same samples.
template <int C, int RC, int MIX>
inline void rec_frames(float *p, int chns, int R, int m,
                       const double *const *in, int k, const double *gv)
{
    const int str = C >= 0 ? C : chns;
    const int rr = RC >= 0 ? RC : R;
    const double *const g = gv + k;
    if (str == 2 && rr == 2) {
        // both channels of stereo frames side by side
        const double *const x0 = in[0] + k, *const x1 = in[1] + k;
        int j = vec::mix_frames2<MIX>(p, x0, x1, g, m);
        for (; j < m; ++j) {
            p[2 * j] = mixsample<MIX>(x0[j], p[2 * j], g[j]);
            p[2 * j + 1] = mixsample<MIX>(x1[j], p[2 * j + 1], g[j]);
        }
        return;
    }
    for (int r = 0; r < rr; ++r) {
        const double *const x = in[r] + k;
        float *const q = p + r;
        if (str == 1) {
            int j = vec::mix_frames<MIX>(q, x, g, m);
            for (; j < m; ++j) q[j] = mixsample<MIX>(x[j], q[j], g[j]);
        } else {
            for (int j = 0; j < m; ++j) {
                float *const e = q + static_cast<ptrdiff_t>(j) * str;
                *e = mixsample<MIX>(x[j], *e, g[j]);
            }
        }
    }
}

// Signal mode: m samples from k, each gated by its control value; o and k
// advance, the runs go to po (if any).  Runs of recording samples go
// through the message-mode loops; the first run of the call starts the
// position chain at frame o, later ones continue it.
template <int C, int RC, int MIX, bool APPEND>
inline void rec_gated(float *data, int chns, int R, int m,
                      const double *const *in, const double *gv, double *po,
                      int &k, int &o, int lo)
{
    const int str = C >= 0 ? C : chns;
    const int end = k + m;
    bool first = true;
    while (k < end) {
        int e = k;
        while (e < end && !(gv[e] < 0)) ++e;
        if (e > k) {
            // inputs first: the run may overwrite them
            rec_frames<C, RC, MIX>(data + static_cast<ptrdiff_t>(o) * str,
                                   chns, R, e - k, in, k, gv);
            if (po) put_run(po + k, first ? run_from : run_on, o, e - k);
            o += e - k;
            k = e;
            first = false;
        }
        // pause (append) or back to the range start
        e = k;
        while (e < end && gv[e] < 0) ++e;
        if (e > k) {
            if (!APPEND) o = lo;
            if (po)
                put_run(po + k, APPEND && !first ? run_hold : run_hold_at, o,
                        e - k);
            k = e;
            first = false;
        }
    }
}

// The frames the next vector records when it goes on from o (up to n of
// them, before hi), asked of the caches now: their lines come in while
// other work runs, so that the next vector's stores do not wait for them.
// Changes nothing in memory.  (The instruction is written out: the
// compiler drops __builtin_prefetch in a loop of nothing else.)
inline void ahead(const float *data, int chns, int o, int hi, int n)
{
    int m = hi - o;
    if (m > n) m = n;
    if (m <= 0) return;
    const char *const p = reinterpret_cast<const char *>(
        data + static_cast<ptrdiff_t>(o) * chns);
    const ptrdiff_t bytes =
        static_cast<ptrdiff_t>(m) * chns * static_cast<ptrdiff_t>(sizeof(float));
#if defined(__x86_64__) || defined(__i386__)
    for (ptrdiff_t k = 0; k < bytes; k += 64)
        __asm__ volatile("prefetcht0 %0" : : "m"(p[k]));
    __asm__ volatile("prefetcht0 %0" : : "m"(p[bytes - 1]));
#else
    for (ptrdiff_t k = 0; k < bytes; k += 64) __builtin_prefetch(p + k, 1, 3);
    __builtin_prefetch(p + bytes - 1, 1, 3);
#endif
}

}  // namespace detail

template <int C, int I, int MIX, bool SIG, bool APPEND>
void record(RecBlock &b)
{
    // channels recorded: a constant where both counts are
    constexpr int RC = C >= 0 && I >= 0 ? (C < I ? C : I) : -1;
    const int chns = C >= 0 ? C : b.chns;
    const int ins = I >= 0 ? I : b.ins;
    const int R = RC >= 0 ? RC : (chns < ins ? chns : ins);

    // the range as it lies in the buffer's memory
    float *const data = b.data;
    const int frames = data && chns > 0 ? b.frames : 0;
    const int lo = b.rngmin > 0 ? b.rngmin : 0;
    const int hi = b.rngmax < frames ? b.rngmax : frames;

    const double *const *const in = b.in;
    const double *const gv = in[ins];
    double *const po = b.out;
    int n = b.n;
    int k = 0;
    bool bang = false;

    int o = b.pos;
    if (o < lo) o = lo;

    if (b.recording && hi > lo) {
        while (n > 0) {
            // the range end, tested once per chunk
            int m = hi - o;
            if (m <= 0) {
                if (b.loop) {
                    o = lo;
                    m = hi - lo;
                } else {
                    b.recording = false;
                }
                bang = true;
            }
            if (!b.recording) break;
            if (m > n) m = n;

            if constexpr (SIG) {
                if constexpr (MIX == mix_bad) {
                    // nothing recorded, the position held
                    if (po) put_run(po + k, run_hold_at, o, m);
                    k += m;
                } else {
                    detail::rec_gated<C, RC, MIX, APPEND>(
                        data, chns, R, m, in, gv, po, k, o, lo);
                }
            } else {
                if constexpr (MIX != mix_bad)
                    detail::rec_frames<C, RC, MIX>(
                        data + static_cast<ptrdiff_t>(o) * chns, chns, R, m,
                        in, k, gv);
                // after the inputs of the chunk were read
                if (po) put_run(po + k, run_from, o, m);
                k += m;
                o += m;
            }
            n -= m;
        }
        b.pos = o;
        b.marked = true;
        if constexpr (MIX != mix_bad)
            detail::ahead(data, chns, o >= hi && b.loop ? lo : o, hi, b.n);
    }

    if (n > 0 && po) {
        // not recording, empty range or stopped at the end: the position
        put_run(po + k, run_hold_at, o, b.n - k);
    }
    b.bang = bang;
}

namespace detail {

template <int C, int I>
RecKernel pick(bool sig, int mix, bool append)
{
    if (!sig) {
        switch (mix) {
        case mix_none: return &record<C, I, mix_none, false, false>;
        case mix_mixed: return &record<C, I, mix_mixed, false, false>;
        case mix_added: return &record<C, I, mix_added, false, false>;
        default: return &record<C, I, mix_bad, false, false>;
        }
    }
    switch (mix) {
    case mix_none:
        return append ? &record<C, I, mix_none, true, true>
                      : &record<C, I, mix_none, true, false>;
    case mix_mixed:
        return append ? &record<C, I, mix_mixed, true, true>
                      : &record<C, I, mix_mixed, true, false>;
    case mix_added:
        return append ? &record<C, I, mix_added, true, true>
                      : &record<C, I, mix_added, true, false>;
    default: return &record<C, I, mix_bad, true, false>;
    }
}

}  // namespace detail

// The kernel for any channel counts.
inline RecKernel select_any(bool sig, int mix, bool append)
{
    return detail::pick<-1, -1>(sig, mix, append);
}

// The kernel for a buffer of chns channels recorded from ins inputs, with
// fixed counts for the common layouts; fixed is the buffer channel count
// the kernel is made for, or -1 when it reads the count.
inline RecKernel select(int chns, int ins, bool sig, int mix, bool append,
                        int &fixed)
{
    fixed = chns;
    switch (static_cast<int64_t>(chns) * 1000 + ins) {
    case 1001: return detail::pick<1, 1>(sig, mix, append);
    case 1002: return detail::pick<1, 2>(sig, mix, append);
    case 2001: return detail::pick<2, 1>(sig, mix, append);
    case 2002: return detail::pick<2, 2>(sig, mix, append);
    case 4001:
    case 4002:
    case 4003: return detail::pick<4, -1>(sig, mix, append);
    case 4004: return detail::pick<4, 4>(sig, mix, append);
    default: fixed = -1; return select_any(sig, mix, append);
    }
}

}  // namespace tbrec

#endif
