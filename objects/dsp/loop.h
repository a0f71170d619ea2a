// Speed-driven positions: one skeleton for the three moving loop engines
// (once, looping, back and forth), each given by its boundary rule, over
// plain arguments (a position, a speed vector, a range).  Any thread; keeps
// no state.
//
// The plain definition is the sequential chain: for each sample, apply the
// boundary rule to the position o, write it, then o = o + s (or d * s + o
// going back and forth).  A vector at one constant speed whose positions
// meet no boundary is computed in closed form instead, o0 + j * d, which
// gives the very same doubles under the conditions of closed_form().
#ifndef TONBANK_OBJECTS_DSP_LOOP_H
#define TONBANK_OBJECTS_DSP_LOOP_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tbdsp {

inline double bits_double(uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Whether the chain o(j+1) = o(j) + s from o0 gives exactly o0 + j * d for
// j = 0 .. n, with d = (o0 + s) - o0 (the speed as that addition rounds it),
// which it then stores in d.
//
// Why it holds: inside one binade [2^(e-1), 2^e) the doubles are the
// multiples of one step u.  If o0, o0 + s and o0 + n * d lie in that binade
// (one step away from its ends) and the sum o0 + s is not a rounding tie,
// every exact sum o(j) + s is the exact sum o0 + s moved by j * d, a
// multiple of u, and still inside the binade; rounding to the multiples of
// u commutes with such a move except at a tie, where ties-to-even may pick
// the other neighbour.  So each rounded sum is o0 + (j + 1) * d, and every
// j * d and o0 + j * d is itself a double (a multiple of u below 2^e), so
// the closed form is computed without rounding.
inline bool closed_form(double o0, double s, int n, double &d)
{
    if (!(std::fabs(s) <= DBL_MAX)) return false;   // infinite or NaN
    uint64_t bits;
    std::memcpy(&bits, &o0, sizeof bits);
    const int be = int((bits >> 52) & 0x7ff);   // biased exponent
    // zero, subnormal, infinite or NaN, too small for the step below to be
    // a normal double, or in the top binade (whose upper end overflows)
    if (be <= 53 || be >= 0x7fe) return false;
    // |o0| in [lowb, 2 lowb); the step of that binade is u
    const double lowb = bits_double(uint64_t(be) << 52);
    const double u = bits_double(uint64_t(be - 52) << 52);
    const double inlo = lowb + u, inhi = 2 * lowb - u;
    const double o1 = o0 + s;
    if (!(std::fabs(o1) >= inlo && std::fabs(o1) <= inhi) ||
        (o1 < 0) != (o0 < 0))
        return false;
    // rounding error of o0 + s, exactly (two-sum); a tie is half a step
    const double bv = o1 - o0;
    const double err = (o0 - (o1 - bv)) + (s - bv);
    if (std::fabs(err) == u / 2) return false;
    d = bv;   // exact: both in the binade
    const double nd = double(n) * d;
    if (!(std::fabs(nd) < lowb)) return false;
    const double on = o0 + nd;
    return std::fabs(on) >= inlo && std::fabs(on) <= inhi && (on < 0) == (o0 < 0);
}

// Whether all n speeds (n >= 1) are spd[0], bit for bit, and it is not a
// NaN.  Bitwise equality is stricter than == only for the two zeros, which
// then take the sequential chain: still exact, just not the short way.
inline bool constant(const double *spd, int n)
{
    uint64_t b0;
    std::memcpy(&b0, spd, sizeof b0);
    uint64_t diff = 0;
    for (int i = 1; i < n; ++i) {
        uint64_t bi;
        std::memcpy(&bi, spd + i, sizeof bi);
        diff |= bi ^ b0;
    }
    return diff == 0 && spd[0] == spd[0];
}

// Boundary rules.  apply() maps a position that has met a boundary and
// reports whether it did; inside() tells whether a position meets none;
// step() advances by one speed sample.  Comparisons in double with the range
// ends widened; the top test is the negation of hi > o, so a NaN counts as
// past the top.  A remainder that comes out non-finite (from an infinite or
// NaN position) restarts at the range start.

// Once: clamp to the end met.
struct once_rule {
    double lo, hi;
    bool inside(double o) const { return hi > o && !(o < lo); }
    bool apply(double &o) const
    {
        if (!(hi > o)) {
            o = hi;
            return true;
        }
        if (o < lo) {
            o = lo;
            return true;
        }
        return false;
    }
    double speed(double s) const { return s; }
    double step(double o, double s) const { return o + s; }
};

// Looping: wrap by the floating remainder (half-open range).
struct loop_rule {
    double lo, hi, len;
    bool inside(double o) const { return hi > o && !(o < lo); }
    bool apply(double &o) const
    {
        if (!(hi > o)) {
            o = std::fmod(o - lo, len) + lo;
            if (o != o) o = lo;   // from NaN or +infinity
            return true;
        }
        if (o < lo) {
            o = std::fmod(o - lo, len) + hi;
            if (o != o) o = lo;   // from -infinity
            return true;
        }
        return false;
    }
    double speed(double s) const { return s; }
    double step(double o, double s) const { return o + s; }
};

// Back and forth: reflect at the end met and turn the direction (single
// precision, +1 or -1), which scales the speed.
struct bidir_rule {
    double lo, hi, len;
    float dir;
    bool inside(double o) const { return hi > o && !(o < lo); }
    bool apply(double &o)
    {
        if (!(hi > o)) {
            o = hi - std::fmod(o - hi, len);
            if (o != o) o = lo;   // from NaN or +infinity
            dir = -dir;
            return true;
        }
        if (o < lo) {
            o = std::fmod(lo - o, len) + lo;
            if (o != o) o = lo;   // from -infinity
            dir = -dir;
            return true;
        }
        return false;
    }
    double speed(double s) const { return double(dir) * s; }
    double step(double o, double s) const { return double(dir) * s + o; }
};

// Whether the closed form applies to a vector from o: constant speed,
// every position o + j * d inside the range for j = 0 .. n-1 (the
// positions are monotone, so testing the ends suffices) and closed_form()
// true for the speed as the rule applies it; d is then the step.
template <class Rule>
inline bool ramps(const Rule &r, double o, const double *spd, int n, double &d)
{
    return n > 0 && r.inside(o) && constant(spd, n) &&
           closed_form(o, r.speed(spd[0]), n, d) &&
           r.inside(o + double(n - 1) * d);
}

// The closed form of a vector when it applies: writes pos[0 .. n-1] and
// returns true with o set to the position after the vector; otherwise
// leaves everything alone.  spd is read before pos is written, so the two
// may be the same vector.
template <class Rule>
inline bool ramp(const Rule &r, double &o, const double *spd, double *pos,
                 int n)
{
    double d;
    if (!ramps(r, o, spd, n, d)) return false;
    const double o0 = o;
    for (int j = 0; j < n; ++j) pos[j] = o0 + double(j) * d;
    o = o0 + double(n) * d;
    return true;
}

// ramp() writing each position twice in the same pass: as it is into pos
// and scaled, x * mul + add (the product rounded first; x + add when mul is
// exactly 1, which is the same), into scaled.
template <class Rule>
inline bool ramp_scaled(const Rule &r, double &o, const double *spd,
                        double *pos, double *scaled, int n, double mul,
                        double add)
{
    double d;
    if (!ramps(r, o, spd, n, d)) return false;
    const double o0 = o;
    if (mul == 1.0) {
        for (int j = 0; j < n; ++j) {
            const double x = o0 + double(j) * d;
            pos[j] = x;
            scaled[j] = x + add;
        }
    } else {
        for (int j = 0; j < n; ++j) {
            const double x = o0 + double(j) * d;
            pos[j] = x;
            scaled[j] = x * mul + add;
        }
    }
    o = o0 + double(n) * d;
    return true;
}

// The positions of one vector: pos[i] for i = 0 .. n-1 from the start
// position o, which is advanced past the vector.  Returns whether any
// boundary was met.  Speed sample i is read before position i is written.
template <class Rule>
inline bool positions(Rule &r, double &o, const double *spd, double *pos,
                      int n)
{
    if (ramp(r, o, spd, pos, n)) return false;
    bool bang = false;
    double x = o;
    for (int i = 0; i < n; ++i) {
        const double s = spd[i];
        if (r.apply(x)) bang = true;
        pos[i] = x;
        x = r.step(x, s);
    }
    o = x;
    return bang;
}

}  // namespace tbdsp

#endif
