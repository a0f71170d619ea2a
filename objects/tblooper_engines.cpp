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
// Non-finite positions: a NaN or infinite speed makes the position
// non-finite; the boundary rules catch it (a NaN counts as past the top) and
// every remainder that comes out non-finite restarts the position at the
// range start, so the engines carry on from a defined position.
#include "tblooper.h"

#include "describe/objects.h"

#include "dsp/fade.h"
#include "dsp/loop.h"
#include "dsp/zone.h"

#include <algorithm>
#include <cmath>

// The position outlet: positions in frames to the scale mode, in place.
// A factor of exactly 1 needs no multiply (x * 1 is x).
void tblooper::scalepos(int n, t_sample *pos) const
{
    const LooperSig &L = lsig;
    if (L.sclfact == 1.0f) {
        const double add = double(-float(L.scloffs) * L.sclfact);
        for (int i = 0; i < n; ++i) pos[i] = pos[i] + add;
    } else
        SigArrScale(n, pos, pos);
}

// ---------------------------------------------------------------------------
// Engines without crossfade.

void tblooper::s_pos_off(int n, t_sample *const *in, t_sample *const *out)
{
    const LooperSig &L = lsig;
    (void)in;
    t_sample *pos = out[nouts];
    t_sample *posv[1] = {pos};
    SetSamples(pos, n, tr.pos);
    playfun(n, posv, out);
    if (L.posout) SetSamples(pos, n, (double)SigScale((float)tr.pos));
}

// The frame of the three moving engines: positions by the rule into the
// position outlet, the play kernel reading them there, then the outlet
// formatted in place.  False (and s_pos_off run) for an empty or inverted
// range; otherwise whether a boundary was met.
template <class Rule>
bool tblooper::moving(Rule &rule, int n, t_sample *const *in,
                      t_sample *const *out)
{
    const LooperSig &L = lsig;
    t_sample *pos = out[nouts];
    double o = tr.pos;
    if (!L.posout && nouts > 0) {
        // Nothing reads the position outlet: the positions go into the
        // first audio vector, where the kernel reads them in place.
        const bool bang = tbdsp::positions(rule, o, in[0], out[0], n);
        setpos(o);
        playfun(n, out, out);
        return bang;
    }
    const bool bang = tbdsp::positions(rule, o, in[0], pos, n);
    setpos(o);
    t_sample *posv[1] = {pos};
    playfun(n, posv, out);
    scalepos(n, pos);
    return bang;
}

void tblooper::s_pos_once(int n, t_sample *const *in, t_sample *const *out)
{
    const LooperSig &L = lsig;
    const int mn = L.rngmin, mx = L.rngmax;
    if ((int64_t)mx - mn <= 0) {
        s_pos_off(n, in, out);
        return;
    }
    tbdsp::once_rule rule{double(mn), double(mx)};
    if (moving(rule, n, in, out)) {
        // End of playback: the silent kernels and s_pos_off from the next
        // vector on.
        tr.run = false;
        ToOutBang(tbdesc::looper_out::loop_bang(portch));
    }
}

void tblooper::s_pos_loop(int n, t_sample *const *in, t_sample *const *out)
{
    const LooperSig &L = lsig;
    const int mn = L.rngmin, mx = L.rngmax;
    if ((int64_t)mx - mn <= 0) {
        s_pos_off(n, in, out);
        return;
    }
    tbdsp::loop_rule rule{double(mn), double(mx), double(mx - mn)};
    if (moving(rule, n, in, out)) ToOutBang(tbdesc::looper_out::loop_bang(portch));
}

void tblooper::s_pos_bidir(int n, t_sample *const *in, t_sample *const *out)
{
    const LooperSig &L = lsig;
    const int mn = L.rngmin, mx = L.rngmax;
    if ((int64_t)mx - mn <= 0) {
        s_pos_off(n, in, out);
        return;
    }
    tbdsp::bidir_rule rule{double(mn), double(mx), double(mx - mn), tr.dir};
    const bool bang = moving(rule, n, in, out);
    tr.dir = rule.dir;
    if (bang) ToOutBang(tbdesc::looper_out::loop_bang(portch));
}

// ---------------------------------------------------------------------------
// Crossfading engine.
//
// [zonemin, zonemax) is the loop; a zone of zonelen frames lies at each end
// of it and the main reader jumps by the looped length at the middle of
// each zone.  Inside a zone a second reader plays the material on the other
// side of the seam; the two are weighted from the fade table.  The kernels
// read inside the zone range through the kernel range of tbvoice, so the
// range that messages see stays as it is.

void tblooper::s_pos_loopzn(int n, t_sample *const *in, t_sample *const *out)
{
    const LooperSig &L = lsig;
    if (L.zoneblk <= 0) {
        // No zone vectors (allocation failed): loop without a zone.
        s_pos_loop(n, in, out);
        return;
    }

    const int lo = L.zonemin, hi = L.zonemax;
    bool bang = false;

    if (lo < 0 || hi > view.frames || (int64_t)hi - lo < 0) {
        // A zone range from an earlier, longer buffer: never read outside
        // the current one.
        s_pos_off(n, in, out);
        return;
    }

    SetKernelRange(lo, hi);
    if (hi - lo <= 0) {
        s_pos_off(n, in, out);
    } else {
        const t_sample *spd = in[0];
        double o = tr.pos;
        const tbdsp::zone_geometry g(L.zonemin, L.zonemax, L.zonelen);
        if (!L.posout && nouts > 0 && tbdsp::ramp(g, o, spd, out[0], n)) {
            // between the zones, nothing reading the position outlet: the
            // plain loop, the kernel reading the positions in place from
            // the first audio vector
            setpos(o);
            playfun(n, out, out);
            ClearKernelRange();
            return;
        }
        if (n <= L.zoneblk) {
            zonechunk(n, spd, out, o, bang);
        } else {
            // More frames than the vectors hold: in stretches, with the
            // same samples as one pass.
            for (int off = 0; off < n; off += L.zoneblk) {
                const int m = std::min(L.zoneblk, n - off);
                for (int c = 0; c <= nouts; ++c) zoneout[c] = out[c] + off;
                zonechunk(m, spd + off, zoneout, o, bang);
            }
        }
        setpos(o);
        if (L.posout) scalepos(n, out[nouts]);
    }
    ClearKernelRange();
    if (bang) ToOutBang(tbdesc::looper_out::loop_bang(portch));
}

// One stretch of at most zoneblk samples.  A stretch at constant speed
// whose positions all lie between the zones (tested at its ends) is the
// plain loop: the closed-form positions and the main reader alone.
void tblooper::zonechunk(int n, const t_sample *spd, t_sample *const *out,
                         double &o, bool &bang)
{
    const LooperSig &L = lsig;
    const tbdsp::zone_geometry g(L.zonemin, L.zonemax, L.zonelen);
    t_sample *pos = out[nouts];
    t_sample *posv[1] = {pos};
    if (tbdsp::ramp(g, o, spd, pos, n)) {
        playfun(n, posv, out);
        return;
    }

    t_sample *zp = L.zonepos, *zg = L.zonegain;
    const bool inzone = tbdsp::zone_pass(g, o, spd, pos, zp, zg, n, bang);
    playfun(n, posv, out);   // main reader

    if (inzone) {
        t_sample *zpv[1] = {zp};
        playfun(n, zpv, L.zonesig);   // second reader, all channels
        ScaleSamples(zp, zg, -1, tbdsp::fade_top, n);
        // the gains: a one-channel table read linearly, one output vector
        tbdsp::play2<1, 1, false>(L.fadetab, 0, tbdsp::fade_entries, n, 1, 1,
                                  zg, &zg);
        tbdsp::play2<1, 1, false>(L.fadetab, 0, tbdsp::fade_entries, n, 1, 1,
                                  zp, &zp);
        for (int c = 0; c < nouts; ++c)
            tbdsp::crossmix(out[c], L.zonesig[c], zg, zp, n);
    }
}

// ---------------------------------------------------------------------------
// Signal routine (audio thread).

void tblooper::CbSignal()
{
    const int n = VectorSize();
    t_sample *const *in = InSig();
    t_sample *const *out = OutSig();
    if (!SigBegin()) {
        zerofun(n, in, out);
        if (lsig.posout) ZeroSamples(out[nouts], n);
    } else {
        posfun(n, in, out);
    }
    SigEnd();
}

void tblooper::posfun(int n, t_sample *const *in, t_sample *const *out)
{
    switch (tr.run ? lsig.engine : eng_off) {
    case eng_once: s_pos_once(n, in, out); break;
    case eng_loop: s_pos_loop(n, in, out); break;
    case eng_bidir: s_pos_bidir(n, in, out); break;
    case eng_loopzn: s_pos_loopzn(n, in, out); break;
    default: s_pos_off(n, in, out); break;
    }
}
