// tblooper~: the speed-driven position engines, the fade tables, the zone
// computation and the crossfading engine.
//
// Each engine turns the speed signal (input vector 0) into one position per
// sample, keeps it inside the range by its loop mode, has the play kernel
// read the buffer there into the audio outputs 0 .. N-1, writes the scaled
// positions to output N and bangs outlet N+3 at most once per vector when a
// boundary was met.  The speed sample of index i is read before position i
// is written, so the speed input may share memory with the position output.
//
// Non-finite positions: a NaN or infinite speed makes the position
// non-finite; the boundary rules catch it (a NaN counts as past the top) and
// every remainder that comes out non-finite restarts the position at the
// range start, so the engines carry on from a defined position.
#include "tblooper.h"

#include <algorithm>
#include <cmath>

float tblooper::fade_lin[513];
float tblooper::fade_qsine[513];
float tblooper::fade_hsine[513];

void tblooper::FillFadeTables()
{
    for (int i = 0; i <= 512; ++i) {
        const float x = 0.001953125f * (float)i;
        fade_lin[i] = x;
        fade_qsine[i] = (float)std::sin((double)x * 1.5707963267948966);
        fade_hsine[i] = (float)(
            0.5 * (1 + std::sin(3.141592653589793 * (double)x -
                                1.5707963267948966)));
    }
}

// ---------------------------------------------------------------------------
// Engines without crossfade.

void tblooper::s_pos_off(int n, t_sample *const *in, t_sample *const *out)
{
    (void)in;
    t_sample *pos = out[nouts];
    t_sample *posv[1] = {pos};
    SetSamples(pos, n, playpos);
    playfun(n, posv, out);
    SetSamples(pos, n, (double)scale((float)playpos));
}

void tblooper::s_pos_once(int n, t_sample *const *in, t_sample *const *out)
{
    const int mn = rngmin, mx = rngmax;
    bool bang = false;
    if ((int64_t)mx - mn <= 0) {
        s_pos_off(n, in, out);
    } else {
        const t_sample *spd = in[0];
        t_sample *pos = out[nouts];
        const double dmin = mn, dmax = mx;
        double o = playpos;
        for (int i = 0; i < n; ++i) {
            const double s = spd[i];
            if (!(dmax > o)) {
                o = dmax;
                bang = true;
            } else if (o < dmin) {
                o = dmin;
                bang = true;
            }
            pos[i] = o;
            o = o + s;
        }
        setpos(o);
        t_sample *posv[1] = {pos};
        playfun(n, posv, out);
        arrscale(n, pos, pos);
    }
    if (bang) {
        // End of playback: the silent kernels and s_pos_off from the
        // update that the signal routine applies right after this vector.
        playing = false;
        Update(upd_play | upd_transport, false);
        ToOutBang(nouts + 3);
    }
}

void tblooper::s_pos_loop(int n, t_sample *const *in, t_sample *const *out)
{
    const int mn = rngmin, mx = rngmax;
    bool bang = false;
    if ((int64_t)mx - mn <= 0) {
        s_pos_off(n, in, out);
    } else {
        const t_sample *spd = in[0];
        t_sample *pos = out[nouts];
        const double dmin = mn, dmax = mx, dlen = (double)(mx - mn);
        double o = playpos;
        for (int i = 0; i < n; ++i) {
            const double s = spd[i];
            if (!(dmax > o)) {
                o = std::fmod(o - dmin, dlen) + dmin;
                if (o != o) o = dmin;   // from NaN or +infinity
                bang = true;
            } else if (o < dmin) {
                o = std::fmod(o - dmin, dlen) + dmax;
                if (o != o) o = dmin;   // from -infinity
                bang = true;
            }
            pos[i] = o;
            o = o + s;
        }
        setpos(o);
        t_sample *posv[1] = {pos};
        playfun(n, posv, out);
        arrscale(n, pos, pos);
    }
    if (bang) ToOutBang(nouts + 3);
}

void tblooper::s_pos_bidir(int n, t_sample *const *in, t_sample *const *out)
{
    const int mn = rngmin, mx = rngmax;
    bool bang = false;
    if ((int64_t)mx - mn <= 0) {
        s_pos_off(n, in, out);
    } else {
        const t_sample *spd = in[0];
        t_sample *pos = out[nouts];
        const int len = mx - mn;
        const double dmin = mn, dmax = mx, dlen = len;
        double o = playpos;
        float d = playdir;
        for (int i = 0; i < n; ++i) {
            const double s = spd[i];
            if (!(dmax > o)) {
                o = dmax - std::fmod(o - dmax, dlen);
                if (o != o) o = dmin;   // from NaN or +infinity
                d = -d;
                bang = true;
            } else if (o < dmin) {
                o = std::fmod(dmin - o, dlen) + dmin;
                if (o != o) o = dmin;   // from -infinity
                d = -d;
                bang = true;
            }
            pos[i] = o;
            o = (double)d * s + o;
        }
        setpos(o);
        playdir = d;
        t_sample *posv[1] = {pos};
        playfun(n, posv, out);
        arrscale(n, pos, pos);
    }
    if (bang) ToOutBang(nouts + 3);
}

// ---------------------------------------------------------------------------
// Zone computation.

namespace {

// v + 0.5 in single precision, truncated toward zero.
inline int round_half(float v)
{
    return (int)(v + 0.5f);
}

}  // namespace

bool tblooper::do_xzone()
{
    if (s2u == 0) return false;
    const int F = smpbuf.Frames();
    if (F <= 0) return false;

    // The extended ends are formed in 64 bits: with a buffer near the
    // largest frame count they may pass it before they are cut back.
    const int64_t mn = rngmin, mx = rngmax;
    float z = zonereq;
    int64_t zmin = zonemin, zmax = zonemax;

    switch (xfade) {
    case 3: {   // inside loop
        const int64_t half = (mx - mn) / 2;
        if (z > (float)half) z = (float)half;
        zmin = mn;
        zmax = mx;
        break;
    }
    case 2: {   // keep fade
        const int half = F / 2;
        if (z > (float)half) z = (float)half;
        const int h = round_half(z / 2);
        zmin = mn - h;
        zmax = mx + h;
        const int w = (int)std::ceil((2 * z - (float)(zmax - zmin)) / 2);
        if (w > 0) {
            zmin -= w;
            zmax += w;
        }
        if (zmin < 0) {
            zmax -= zmin;
            zmin = 0;
        }
        if (zmax > F) zmax = F;
        break;
    }
    case 1: {   // keep loop length
        const int64_t L = mx - mn;
        if (z > (float)L) z = (float)L;
        if (z > (float)(F - L)) z = (float)(F - L);
        const int h = round_half(z / 2);
        zmin = mn - h;
        zmax = mx + h;
        if (zmin < 0) {
            zmax -= zmin;
            zmin = 0;
        } else if (zmax > F) {
            zmin -= zmax - F;
            zmax = F;
        }
        // Rounding h up can make the extended range one frame longer than
        // the room left in the buffer: keep it inside the buffer.
        if (zmax > F) zmax = F;
        if (zmin < 0) zmin = 0;
        break;
    }
    case 0: {   // keep loop
        const int64_t L = mx - mn;
        if (z > (float)L) z = (float)L;
        const int h = round_half(z / 2);
        zmin = mn - h;
        zmax = mx + h;
        const int64_t w = std::max(zmax - F, -zmin);
        if (w > 0) {
            zmin += w;
            zmax -= w;
            z = z - (float)(2 * w);
        }
        break;
    }
    default:
        break;
    }

    zonemin = (int32_t)zmin;
    zonemax = (int32_t)zmax;
    zonelen = z;
    return true;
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
    if (zoneblk <= 0) {
        // No zone vectors (allocation failed): loop without a zone.
        s_pos_loop(n, in, out);
        return;
    }

    const int lo = zonemin, hi = zonemax;
    bool bang = false;

    if (lo < 0 || hi > smpbuf.Frames() || (int64_t)hi - lo < 0) {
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
        double o = playpos;
        if (n <= zoneblk) {
            zonechunk(n, spd, out, o, bang);
        } else {
            // More frames than the vectors hold: in stretches, with the
            // same samples as one pass.
            for (int off = 0; off < n; off += zoneblk) {
                const int m = std::min(zoneblk, n - off);
                for (int c = 0; c <= nouts; ++c) zoneout[c] = out[c] + off;
                zonechunk(m, spd + off, zoneout, o, bang);
            }
        }
        setpos(o);
        arrscale(n, out[nouts], out[nouts]);
    }
    ClearKernelRange();
    if (bang) ToOutBang(nouts + 3);
}

namespace {

// Gain index 512 and second-reader position 0 (the main reader alone) for
// samples 0 .. i-1: the samples between the zones that precede the first
// zone sample of a stretch.  A stretch with no zone sample needs neither.
inline void backfill(tonbank::t_sample *zg, tonbank::t_sample *zp, int i)
{
    for (int j = 0; j < i; ++j) {
        zg[j] = 512;
        zp[j] = 0;
    }
}

}  // namespace

void tblooper::zonechunk(int n, const t_sample *spd, t_sample *const *out,
                         double &oref, bool &bang)
{
    const int lo = zonemin, hi = zonemax, len = hi - lo;
    const float z = zonelen;
    const float k = 512.f / z;
    const double dlo = lo, dhi = hi, dlen = len;
    const double a = (double)((float)lo + z);
    const double b = (double)((float)hi - z);
    const double J = (double)z + (b - a);
    const float z2 = z / 2;
    const double A = a - (double)z2;
    const double B = (double)z2 + b;

    t_sample *pos = out[nouts];
    t_sample *zp = zonepos, *zg = zonegain;
    bool inzone = false;
    double o = oref;

    for (int i = 0; i < n; ++i) {
        if (o < dlo) {
            o = std::fmod(o - dlo, dlen) + dhi;
            if (o != o) o = dlo;   // from -infinity
            bang = true;
        } else if (!(dhi > o)) {
            o = std::fmod(o - dlo, dlen) + dlo;
            if (o != o) o = dlo;   // from NaN or +infinity
            bang = true;
        }

        if (o < a) {   // start zone
            if (!inzone) backfill(zg, zp, i);
            float g;
            if (o < A) {
                o = o + J;
                bang = true;
                g = z - (float)(o - b);
                zp[i] = a - (double)g;
            } else {
                g = (float)(o - a) + z;
                zp[i] = (double)g + b;
            }
            zg[i] = g * k;
            inzone = true;
        } else if (!(b > o)) {   // end zone
            if (!inzone) backfill(zg, zp, i);
            float g;
            if (!(B > o)) {
                o = o - J;
                bang = true;
                g = (float)(o - a) + z;
                zp[i] = (double)g + b;
            } else {
                g = z - (float)(o - b);
                zp[i] = a - (double)g;
            }
            zg[i] = g * k;
            inzone = true;
        } else if (inzone) {
            // between the zones; before the first zone sample of the
            // stretch these are written only if one follows (backfill)
            zg[i] = 512;
            zp[i] = 0;
        }

        const double s = spd[i];
        pos[i] = o;
        o = o + s;
    }
    oref = o;

    t_sample *posv[1] = {pos};
    playfun(n, posv, out);   // main reader

    if (inzone) {
        t_sample *zpv[1] = {zp};
        playfun(n, zpv, zonesig);   // second reader, all channels
        ScaleSamples(zp, zg, -1, 512, n);
        const Element *tab = reinterpret_cast<const Element *>(fadetab);
        t_sample *zgv[1] = {zg};
        fadeptr(tab, 0, 513, n, 1, 1, zgv, zgv, false);
        fadeptr(tab, 0, 513, n, 1, 1, zpv, zpv, false);
        for (int c = 0; c < nouts; ++c) {
            MulSamples(out[c], out[c], zg, n);
            MulSamples(zonesig[c], zonesig[c], zp, n);
            AddSamples(out[c], out[c], zonesig[c], n);
        }
    }
}
