// tblooper~: the signal routine, the speed-driven position engines and the
// crossfading engine, on the position, zone and fade functions of dsp/.
//
// Each engine turns the speed signal (input vector 0) into one position per
// sample, keeps it inside the range by its loop mode, has the play kernel
// read the buffer there into the audio outputs 0 .. N-1 and bangs outlet
// N+3 at most once per vector when a boundary was met.  The positions, in
// frames, go into output N, where the kernel reads them; scalepos() alone
// then turns them into the position outlet's values.  When nothing reads
// that outlet, the positions go into output 0 instead, read there in place,
// and output N is left unwritten.  Every speed sample is read before any
// output is written, so the speed input may share memory with any output
// vector.
//
// The engines are functions of their arguments alone: the plan (LooperSig),
// the transport they move, and the block of the vector (the vectors, the
// buffer claimed, the zone vectors' scratch pointers, and the bang they
// raise); the signal routine sends the bang.
//
// Non-finite positions: a NaN or infinite speed makes the position
// non-finite; the boundary rules catch it (a NaN counts as past the top) and
// every remainder that comes out non-finite restarts the position at the
// range start, so the engines carry on from a defined position.
#include "tblooper.h"

#include "describe/objects.h"

#include "dsp/fade.h"
#include "dsp/loop.h"
#include "dsp/play.h"
#include "dsp/zone.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

typedef tblooper::LooperSig Plan;
typedef tblooper::LoopBlock Block;
typedef tonbank::t_sample t_sample;

// Frames clamped into the plan's [zonemin, zonemax] as the transport's
// position; a NaN becomes zonemin.
void putpos(const Plan &p, obrix_transport &t, double x)
{
    t.pos = tblooper::clampinto(x, p.zonemin, p.zonemax);
}

// The position outlet: positions in frames to the scale mode, in place.
// A factor of exactly 1 needs no multiply (x * 1 is x).
void scalepos(const Plan &p, int n, t_sample *pos)
{
    if (p.sclfact == 1.0f) {
        const double add = double(-float(p.scloffs) * p.sclfact);
        for (int i = 0; i < n; ++i) pos[i] = pos[i] + add;
    } else
        tonbank::PlanArrScale(p, n, pos, pos);
}

void playat(const Plan &p, const obrix_transport &t, const Block &b, int n,
            t_sample *const *posv, t_sample *const *out)
{
    tbvoice::play(p, t.run, b, n, posv, out);
}

// A short vector in one pass: for each sample the rule's step and the
// reading of interpolator I (wrapping when W) in a one-channel buffer over
// the kernel range [rstart, rend), the same operations as the positions
// (tbdsp::positions, which takes short vectors sample by sample too) and
// the kernel (tbdsp::play) give, so the same samples; the positions into
// pos as well when it is given.  Speed sample i is read before sample i of
// any output is written.  Whether a boundary was met.
template <class Rule, class I, bool W>
bool shortpass(Rule &r, double &o, const t_sample *spd, t_sample *pos,
               t_sample *out, const float *smp, int rstart, int rend, int n)
{
    enum { T = I::taps };
    const int rlen = rend - rstart;
    const int rlast = rlen > 0 ? rend - 1 : rstart;
    const double lo = double(rstart) + I::before, hi = double(rend) - I::after;
    bool bang = false;
    double x = o;
    for (int i = 0; i < n; ++i) {
        const double s = spd[i];
        if (r.apply(x)) bang = true;
        if (pos) pos[i] = x;
        int64_t fr[T];
        const float f =
            tbdsp::detail::at<I, W>(x, rstart, rlast, rlen, lo, hi, fr);
        float q[T];
        #pragma GCC unroll 8
        for (int j = 0; j < T; ++j) q[j] = smp[fr[j]];
        out[i] = I::template eval<tbdsp::lanes_double>(q, f);
        x = r.step(x, s);
    }
    o = x;
    return bang;
}

// The one-pass form of a short vector when the plan's kernel has one and
// reads this buffer as the kernel would (one channel, one output, a range
// of at least the interpolator's taps); false, with nothing done,
// otherwise.
template <class Rule>
bool shortvector(const Plan &p, const obrix_transport &t, const Block &b,
                 Rule &rule, double &o, t_sample *pos, bool &bang)
{
    int lo, hi;
    if (!t.run || b.nouts != 1 || b.chans != p.kchans ||
        !tbvoice::kernel_range(p, b, lo, hi))
        return false;
    const t_sample *spd = b.in[0];
    t_sample *out = b.out[0];
    const int n = b.n;
    using namespace tbdsp;
    // The pass of the interpolator I, wrapping its taps at the range ends
    // or clamping them; false when the range is shorter than its taps.
    auto pass = [&](auto *tag, bool wrap) {
        using I = std::remove_pointer_t<decltype(tag)>;
        if (hi - lo < I::taps) return false;
        bang = wrap ? shortpass<Rule, I, true>(rule, o, spd, pos, out, b.data, lo, hi, n)
                    : shortpass<Rule, I, false>(rule, o, spd, pos, out, b.data, lo, hi, n);
        return true;
    };
    switch (p.shortk) {
    case tblooper::short_none_clamp:
        bang = shortpass<Rule, interp_none, false>(rule, o, spd, pos, out,
                                                   b.data, lo, hi, n);
        return true;
    case tblooper::short_linear_clamp:
    case tblooper::short_linear_wrap:
        return pass(static_cast<interp_linear *>(nullptr),
                    p.shortk == tblooper::short_linear_wrap);
    case tblooper::short_cubic_clamp:
    case tblooper::short_cubic_wrap:
        return pass(static_cast<interp_cubic *>(nullptr),
                    p.shortk == tblooper::short_cubic_wrap);
    default:
        return false;
    }
}

// The frame of the three moving engines: positions by the rule into the
// position outlet, the play kernel reading them there, then the outlet
// formatted in place.  Whether a boundary was met.
template <class Rule>
bool moving(const Plan &p, obrix_transport &t, Block &b, Rule &rule)
{
    const int n = b.n;
    t_sample *const *in = b.in;
    t_sample *const *out = b.out;
    t_sample *pos = out[b.nouts];
    double o = t.pos;
    if (n < tblooper::short_vector && n > 0 && p.shortk != tblooper::short_off) {
        bool bang = false;
        if (shortvector(p, t, b, rule, o, p.posout ? pos : nullptr, bang)) {
            putpos(p, t, o);
            if (p.posout) scalepos(p, n, pos);
            return bang;
        }
    }
    if (!p.posout && b.nouts > 0) {
        // Nothing reads the position outlet: the positions go into the
        // first audio vector, where the kernel reads them in place.
        const bool bang = tbdsp::positions(rule, o, in[0], out[0], n);
        putpos(p, t, o);
        playat(p, t, b, n, out, out);
        return bang;
    }
    const bool bang = tbdsp::positions(rule, o, in[0], pos, n);
    putpos(p, t, o);
    t_sample *posv[1] = {pos};
    playat(p, t, b, n, posv, out);
    scalepos(p, n, pos);
    return bang;
}

// One stretch of at most zoneblk samples of the crossfading engine.  A
// stretch at constant speed whose positions all lie between the zones
// (tested at its ends) is the plain loop: the closed-form positions and the
// main reader alone.
void zonechunk(const Plan &p, const obrix_transport &t, const Block &b,
               int n, const t_sample *spd, t_sample *const *out, double &o,
               bool &bang)
{
    const tbdsp::zone_geometry &g = p.geom;
    t_sample *pos = out[b.nouts];
    t_sample *posv[1] = {pos};
    if (tbdsp::ramp(g, o, spd, pos, n)) {
        playat(p, t, b, n, posv, out);
        return;
    }

    t_sample *zp = p.zonepos, *zg = p.zonegain;
    const bool inzone = tbdsp::zone_pass(g, o, spd, pos, zp, zg, n, bang);
    playat(p, t, b, n, posv, out);   // main reader

    if (inzone) {
        t_sample *zpv[1] = {zp};
        playat(p, t, b, n, zpv, p.zonesig);   // second reader, all channels
        tonbank::ScaleSamples(zp, zg, -1, tbdsp::fade_top, n);
        // the gains: a one-channel table read linearly, one output vector
        tbdsp::play2<1, 1, false>(p.fadetab, 0, tbdsp::fade_entries, n, 1, 1,
                                  zg, &zg);
        tbdsp::play2<1, 1, false>(p.fadetab, 0, tbdsp::fade_entries, n, 1, 1,
                                  zp, &zp);
        for (int c = 0; c < b.nouts; ++c)
            tbdsp::crossmix(out[c], p.zonesig[c], zg, zp, n);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Engines without crossfade.

void tblooper::engine_stopped(const LooperSig &p, obrix_transport &t, LoopBlock &b)
{
    const int n = b.n;
    t_sample *pos = b.out[b.nouts];
    t_sample *posv[1] = {pos};
    SetSamples(pos, n, t.pos);
    playat(p, t, b, n, posv, b.out);
    if (p.posout) SetSamples(pos, n, (double)PlanScale(p, (float)t.pos));
}

// For an empty or inverted range the moving engines run engine_stopped.
void tblooper::engine_once(const LooperSig &p, obrix_transport &t, LoopBlock &b)
{
    const int mn = p.rngmin, mx = p.rngmax;
    if ((int64_t)mx - mn <= 0) {
        engine_stopped(p, t, b);
        return;
    }
    tbdsp::once_rule rule{double(mn), double(mx)};
    if (moving(p, t, b, rule)) {
        // End of playback: the silent kernels and engine_stopped from the next
        // vector on.
        t.run = false;
        b.bang = true;
    }
}

void tblooper::engine_loop(const LooperSig &p, obrix_transport &t, LoopBlock &b)
{
    const int mn = p.rngmin, mx = p.rngmax;
    if ((int64_t)mx - mn <= 0) {
        engine_stopped(p, t, b);
        return;
    }
    tbdsp::loop_rule rule{double(mn), double(mx), double(mx - mn)};
    if (moving(p, t, b, rule)) b.bang = true;
}

void tblooper::engine_bidir(const LooperSig &p, obrix_transport &t, LoopBlock &b)
{
    const int mn = p.rngmin, mx = p.rngmax;
    if ((int64_t)mx - mn <= 0) {
        engine_stopped(p, t, b);
        return;
    }
    tbdsp::bidir_rule rule{double(mn), double(mx), double(mx - mn), t.dir};
    const bool bang = moving(p, t, b, rule);
    t.dir = rule.dir;
    if (bang) b.bang = true;
}

// ---------------------------------------------------------------------------
// Crossfading engine.
//
// [zonemin, zonemax) is the loop; a zone of zonelen frames lies at each end
// of it and the main reader jumps by the looped length at the middle of
// each zone.  Inside a zone a second reader plays the material on the other
// side of the seam; the two are weighted from the fade table.  The kernels
// read inside the zone range through the block's kernel range, so the
// range that messages see stays as it is.

void tblooper::engine_crossfade(const LooperSig &p, obrix_transport &t,
                            LoopBlock &b)
{
    if (p.zoneblk <= 0) {
        // No zone vectors (allocation failed): loop without a zone.
        engine_loop(p, t, b);
        return;
    }

    const int lo = p.zonemin, hi = p.zonemax;
    if (lo < 0 || hi > b.frames || (int64_t)hi - lo < 0) {
        // A zone range from an earlier, longer buffer: never read outside
        // the current one.
        engine_stopped(p, t, b);
        return;
    }

    LoopBlock z = b;   // the kernels read in the zone range
    z.zone = true;
    z.zmin = lo;
    z.zmax = hi;
    if (hi - lo <= 0) {
        engine_stopped(p, t, z);
        b.bang = z.bang;
        return;
    }
    const int n = b.n;
    t_sample *const *out = b.out;
    const t_sample *spd = b.in[0];
    double o = t.pos;
    bool bang = false;
    if (!p.posout && b.nouts > 0 && tbdsp::ramp(p.geom, o, spd, out[0], n)) {
        // between the zones, nothing reading the position outlet: the
        // plain loop, the kernel reading the positions in place from the
        // first audio vector
        putpos(p, t, o);
        playat(p, t, z, n, out, out);
        return;
    }
    if (n <= p.zoneblk) {
        zonechunk(p, t, z, n, spd, out, o, bang);
    } else {
        // More frames than the vectors hold: in stretches, with the same
        // samples as one pass.
        for (int off = 0; off < n; off += p.zoneblk) {
            const int m = std::min(p.zoneblk, n - off);
            for (int c = 0; c <= b.nouts; ++c) b.scratch[c] = out[c] + off;
            zonechunk(p, t, z, m, spd + off, b.scratch, o, bang);
        }
    }
    putpos(p, t, o);
    if (p.posout) scalepos(p, n, out[b.nouts]);
    if (bang) b.bang = true;
}

// ---------------------------------------------------------------------------
// Signal routine (audio thread).

// RunEngine's body, inlined into the signal routine (which the compiler
// would otherwise not do for a function called twice).
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void tblooper::Run(Engine e, int n, t_sample *const *in,
                          t_sample *const *out)
{
    LoopBlock b;
    static_cast<Block &>(b) = VoiceBlock(audio_plan.set.nouts);
    b.n = n;
    b.in = in;
    b.out = out;
    b.scratch = zoneout;
    b.bang = false;
    e(audio_plan, tr, b);
    if (b.bang) ToOutBang(tbdesc::looper_out::loop_bang(portch));
}

void tblooper::CbSignal() OBRIX_NONBLOCKING
{
    const int n = VectorSize();
    t_sample *const *in = InSig();
    t_sample *const *out = OutSig();
    if (!SigBegin()) {
        const int nouts = audio_plan.set.nouts;
        silence(n, nouts, out);
        if (audio_plan.posout) ZeroSamples(out[nouts], n);
    } else {
        Run(EngineOf(tr.run ? audio_plan.engine : int(eng_off)), n, in, out);
    }
    SigEnd();
}

tblooper::Engine tblooper::EngineOf(int e)
{
    switch (e) {
    case eng_once: return &engine_once;
    case eng_loop: return &engine_loop;
    case eng_bidir: return &engine_bidir;
    case eng_crossfade: return &engine_crossfade;
    default: return &engine_stopped;
    }
}

void tblooper::RunEngine(Engine e, int n, t_sample *const *in,
                         t_sample *const *out)
{
    Run(e, n, in, out);
}
