// The crossfade zone of a loop: its placement from the range, the buffer
// length and the fade mode, and the per-sample pass of the crossfading
// engine that moves the main reader across the loop at the middle of each
// zone and places the second reader.  Free functions over plain values;
// [any-thread].
#ifndef TONBANK_OBJECTS_DSP_ZONE_H
#define TONBANK_OBJECTS_DSP_ZONE_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "loop.h"

namespace tbdsp {

// A zone range [zonemin, zonemax) holding a zone of zonelen frames at each
// end.  The looped material runs from zonemin + zonelen/2 to
// zonemax - zonelen/2; a zonelen of 0 or less means no crossfade.
struct zone {
    int64_t zonemin, zonemax;
    float zonelen;
};

// The placement rules by code; the xfade mode table (describe/objects.h)
// gives each of its values the code of its rule.
enum fade_mode { keep_loop = 0, keep_loop_length = 1, keep_fade = 2,
                 inside_loop = 3 };

// Places a zone of the requested length (frames) for the range
// [rmin, rmax) of a buffer of `frames` frames by the code of a placement
// rule:
//   keep loop (0): the seams on the range ends, the zones half outside it,
//     both shortened where the buffer has no room (a loop over the whole
//     buffer gets a length of 0 or less, no crossfade);
//   keep loop length (1): the zone at most the loop length and the room
//     left, the extended range shifted into the buffer;
//   keep fade (2): the zone at most half the buffer, the range widened to
//     twice the zone and cut to the buffer;
//   inside loop (3): the zones inside the range, at most half of it each.
// Halves of integers truncate toward zero; rounding is v + 0.5 in single
// precision, truncated.  z keeps the previous zone range for any other
// code.  False (z unchanged) for a buffer without frames.
inline bool place_zone(int64_t rmin, int64_t rmax, float request, int mode,
                       int64_t frames, zone &z)
{
    if (frames <= 0) return false;
    const int64_t F = frames, mn = rmin, mx = rmax;
    const auto round_half = [](float v) { return int64_t(v / 2 + 0.5f); };
    float len = request;
    int64_t zmin = z.zonemin, zmax = z.zonemax;

    switch (mode) {
    case inside_loop: {
        const int64_t half = (mx - mn) / 2;
        if (len > float(half)) len = float(half);
        zmin = mn;
        zmax = mx;
        break;
    }
    case keep_fade: {
        const int64_t half = F / 2;
        if (len > float(half)) len = float(half);
        const int64_t h = round_half(len);
        zmin = mn - h;
        zmax = mx + h;
        const int64_t w =
            int64_t(std::ceil((2 * len - float(zmax - zmin)) / 2));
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
    case keep_loop_length: {
        const int64_t L = mx - mn;
        if (len > float(L)) len = float(L);
        if (len > float(F - L)) len = float(F - L);
        const int64_t h = round_half(len);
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
    case keep_loop: {
        const int64_t L = mx - mn;
        if (len > float(L)) len = float(L);
        const int64_t h = round_half(len);
        zmin = mn - h;
        zmax = mx + h;
        const int64_t w = std::max(zmax - F, -zmin);
        if (w > 0) {
            zmin += w;
            zmax -= w;
            len = len - float(2 * w);
        }
        break;
    }
    default:
        break;
    }
    z.zonemin = zmin;
    z.zonemax = zmax;
    z.zonelen = len;
    return true;
}

// The values the crossfading pass derives from a zone range [lo, hi) and a
// zone length z > 0, in the precision each is defined in.
struct zone_geometry {
    double lo, hi, len;   // the loop range and its length
    float z, k;           // zone length; fade index per frame, 512 / z
    double a, b;          // inner edges of the start and the end zone
    double J;             // jump at a seam: the looped length
    double A, B;          // the seams, in the middle of each zone

    zone_geometry() = default;
    zone_geometry(int64_t zlo, int64_t zhi, float zl)
        : lo(double(zlo)),
          hi(double(zhi)),
          len(double(zhi - zlo)),
          z(zl),
          k(512.f / zl),
          a(double(float(zlo) + zl)),
          b(double(float(zhi) - zl)),
          J(double(zl) + (b - a)),
          A(a - double(zl / 2)),
          B(double(zl / 2) + b)
    {
    }

    // a position the pass leaves alone: between the zones (and inside the
    // loop range, which single-precision edges might not be)
    bool inside(double o) const
    {
        return b > o && !(o < a) && hi > o && !(o < lo);
    }
    double speed(double s) const { return s; }
};

// The per-sample pass of the crossfading engine over n samples from the
// position o (advanced past them): wraps o into the loop range, jumps it
// by J across a seam, writes the main reader's position to pos, and for a
// sample in a zone the second reader's position to zp and the main
// reader's fade index (0 .. 512) to zg.  Samples between the zones get
// index 512 and position 0 there, written only once a zone sample has
// been seen in the pass (earlier ones are filled in then).  Returns
// whether any sample lay in a zone; sets bang at a wrap or a jump.  Speed
// sample i is read before pos[i] is written.  This is the plain
// definition; zone_pass() gives the same results.
inline bool zone_chain(const zone_geometry &g, double &oref, const double *spd,
                       double *pos, double *zp, double *zg, int n, bool &bang)
{
    const double lo = g.lo, hi = g.hi, len = g.len, a = g.a, b = g.b;
    const double J = g.J, A = g.A, B = g.B;
    const float z = g.z, k = g.k;
    bool inzone = false;
    double o = oref;
    const auto backfill = [zg, zp](int upto) {
        for (int j = 0; j < upto; ++j) {
            zg[j] = 512;
            zp[j] = 0;
        }
    };

    for (int i = 0; i < n; ++i) {
        if (o < lo) {
            o = std::fmod(o - lo, len) + hi;
            if (o != o) o = lo;   // from -infinity
            bang = true;
        } else if (!(hi > o)) {
            o = std::fmod(o - lo, len) + lo;
            if (o != o) o = lo;   // from NaN or +infinity
            bang = true;
        }

        if (o < a) {   // start zone
            if (!inzone) backfill(i);
            float gz;
            if (o < A) {   // behind the seam: jump to the end
                o = o + J;
                bang = true;
                gz = z - float(o - b);
                zp[i] = a - double(gz);
            } else {
                gz = float(o - a) + z;
                zp[i] = double(gz) + b;
            }
            zg[i] = gz * k;
            inzone = true;
        } else if (!(b > o)) {   // end zone
            if (!inzone) backfill(i);
            float gz;
            if (!(B > o)) {   // at or past the seam: jump to the start
                o = o - J;
                bang = true;
                gz = float(o - a) + z;
                zp[i] = double(gz) + b;
            } else {
                gz = z - float(o - b);
                zp[i] = a - double(gz);
            }
            zg[i] = gz * k;
            inzone = true;
        } else if (inzone) {
            zg[i] = 512;
            zp[i] = 0;
        }

        const double s = spd[i];
        pos[i] = o;
        o = o + s;
    }
    oref = o;
    return inzone;
}

// Positions on one side of a seam, where the pass neither wraps nor jumps:
// the start zone after its seam (A <= o < a) or the end zone before its
// seam (a <= o, b <= o < B), inside the loop range.
struct zone_side {
    const zone_geometry &g;
    bool end;
    bool inside(double o) const
    {
        if (!(g.hi > o) || o < g.lo) return false;
        return end ? !(o < g.a) && !(g.b > o) && g.B > o
                   : o < g.a && !(o < g.A);
    }
    double speed(double s) const { return s; }
};

// zone_chain() with the vectors whose positions all lie on one side of a
// seam (tested at the ends of a constant-speed vector in closed form)
// computed without the per-sample tests.
inline bool zone_pass(const zone_geometry &g, double &o, const double *spd,
                      double *pos, double *zp, double *zg, int n, bool &bang)
{
    const zone_side start{g, false}, end{g, true};
    double d;
    const bool s = ramps(start, o, spd, n, d);
    if (!s && !ramps(end, o, spd, n, d))
        return zone_chain(g, o, spd, pos, zp, zg, n, bang);
    const double o0 = o, a = g.a, b = g.b;
    const float z = g.z, k = g.k;
    if (s) {
        for (int j = 0; j < n; ++j) {
            const double x = o0 + double(j) * d;
            const float gz = float(x - a) + z;
            zp[j] = double(gz) + b;
            zg[j] = gz * k;
            pos[j] = x;
        }
    } else {
        for (int j = 0; j < n; ++j) {
            const double x = o0 + double(j) * d;
            const float gz = z - float(x - b);
            zp[j] = a - double(gz);
            zg[j] = gz * k;
            pos[j] = x;
        }
    }
    o = o0 + double(n) * d;
    return true;
}

// The crossfade of one channel in a zone: out[i] = out[i] * gm[i] +
// second[i] * gs[i], the two products rounded before the sum, in one pass
// (the main reader's signal weighted by its gain plus the second reader's
// by its own).  out may be none of the other three.
inline void crossmix(double *out, const double *second, const double *gm,
                     const double *gs, int n)
{
    for (int i = 0; i < n; ++i) {
        const double a = out[i] * gm[i];
        const double b = second[i] * gs[i];
        out[i] = a + b;
    }
}

}  // namespace tbdsp

#endif
