// Speed-driven positions: one skeleton for the three moving loop engines
// (once, looping, back and forth), each given by its boundary rule, over
// plain arguments (a position, a speed vector, a range).  [any-thread]; keeps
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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The sweep below with AVX2 where the processor has it (loop_avx2.cpp).
// Not on Windows: GCC there cannot keep 32-byte stack slots aligned.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define TBLOOP_AVX2 1
namespace tbdsp {
namespace detail {
extern const bool loop_avx2;
int sweep_avx2(double lo, double hi, double sign, double &o,
               const double *spd, double *pos, int n, double m);
bool constant_avx2(const double *spd, int n);
void progression_avx2(double *pos, int n, double o0, double d);
}  // namespace detail
}  // namespace tbdsp
#endif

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
    // a speed that changes mostly differs between the ends of the vector:
    // told at once, without reading the rest
    uint64_t e0, e1;
    std::memcpy(&e0, spd, sizeof e0);
    std::memcpy(&e1, spd + (n - 1), sizeof e1);
    if (e0 != e1) return false;
#ifdef TBLOOP_AVX2
    if (detail::loop_avx2) return detail::constant_avx2(spd, n);
#endif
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

// The range ends every rule tests against.
struct rule_range {
    double lo, hi;
    rule_range(double l, double h) : lo(l), hi(h) {}
    bool inside(double o) const { return hi > o && !(o < lo); }
};

// A rule that keeps the direction: the speed as it comes.
struct forward_rule : rule_range {
    using rule_range::rule_range;
    double speed(double s) const { return s; }
    double step(double o, double s) const { return o + s; }
};

// Once: clamp to the end met.
struct once_rule : forward_rule {
    using forward_rule::forward_rule;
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
};

// Looping: wrap by the floating remainder (half-open range).
struct loop_rule : forward_rule {
    double len;
    loop_rule(double l, double h, double n) : forward_rule(l, h), len(n) {}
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
};

// Back and forth: reflect at the end met and turn the direction (single
// precision, +1 or -1), which scales the speed.
struct bidir_rule : rule_range {
    double len;
    float dir;
    bidir_rule(double l, double h, double n, float d)
        : rule_range(l, h), len(n), dir(d) {}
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
#ifdef TBLOOP_AVX2
    if (detail::loop_avx2)
        detail::progression_avx2(pos, n, o0, d);
    else
#endif
        for (int j = 0; j < n; ++j) pos[j] = o0 + double(j) * d;
    o = o0 + double(n) * d;
    return true;
}

// The chain at a speed that may change every sample, four samples at a
// time without the sequential dependence, for the stretch from the start
// in which every position lies in [lo, hi) (so that no boundary is met).
// The step is o + sign * s, sign being +1 or -1 (exact).
//
// A candidate is computed first: each speed rounded to the grid of the
// start's binade, (v + M) - M with M = 1.5 * 2^e, and these summed in
// blocks of four from the start.  Then it is proved, block by block and
// before the block is written: each candidate position p(i+1) equals
// p(i) + v(i), the double sum the chain computes from p(i), and lies in
// [lo, hi).  By induction from p(0) = o the candidate is then the chain
// itself, whatever the candidate's own rounding was, so the proof alone
// carries the bit-identity; the binade argument only makes it likely to
// pass (inside one binade every double is a multiple of the grid step, so
// the chain adds the rounded speeds exactly, except at a rounding tie or a
// binade's end, where the proof fails and the chain takes over).  Equal
// doubles that are not NaN have equal bits except for the two zeros; a
// negative zero needs a zero start, which is left to the chain.
//
// Writes pos[0 .. k-1] for the k samples proved, k a multiple of four, and
// advances o past them.  Speeds are read block by block before the block is
// written, so spd may be pos.
inline int sweep(double lo, double hi, double sign, double &o,
                 const double *spd, double *pos, int n)
{
    if (o == 0 || !(o >= lo && hi > o)) return 0;
    uint64_t ob;
    std::memcpy(&ob, &o, sizeof ob);
    // 2^e for a normal o (0 for a subnormal one)
    const double m = 1.5 * bits_double(ob & 0x7ff0000000000000ull);
#ifdef TBLOOP_AVX2
    if (detail::loop_avx2)
        return detail::sweep_avx2(lo, hi, sign, o, spd, pos, n, m);
#endif
    int i = 0;
#if defined(__SSE2__)
    const __m128d M = _mm_set1_pd(m), sg = _mm_set1_pd(sign);
    const __m128d L = _mm_set1_pd(lo), H = _mm_set1_pd(hi);
    const __m128d zero = _mm_setzero_pd();
    __m128d base = _mm_set1_pd(o);
    for (; i + 4 <= n; i += 4) {
        const __m128d v01 = _mm_mul_pd(_mm_loadu_pd(spd + i), sg);
        const __m128d v23 = _mm_mul_pd(_mm_loadu_pd(spd + i + 2), sg);
        const __m128d q01 = _mm_sub_pd(_mm_add_pd(v01, M), M);
        const __m128d q23 = _mm_sub_pd(_mm_add_pd(v23, M), M);
        // (q0, q0 + q1) and (q0 + q1 + q2, q0 + q1 + q2 + q3)
        const __m128d c01 = _mm_add_pd(q01, _mm_unpacklo_pd(zero, q01));
        const __m128d c23 = _mm_add_pd(
            _mm_add_pd(q23, _mm_unpacklo_pd(zero, q23)),
            _mm_unpackhi_pd(c01, c01));
        const __m128d p12 = _mm_add_pd(base, c01);
        const __m128d p34 = _mm_add_pd(base, c23);
        const __m128d p01 = _mm_unpacklo_pd(base, p12);
        const __m128d p23 = _mm_shuffle_pd(p12, p34, 1);
        const __m128d ok = _mm_and_pd(
            _mm_and_pd(_mm_cmpeq_pd(_mm_add_pd(p01, v01), p12),
                       _mm_cmpeq_pd(_mm_add_pd(p23, v23), p34)),
            _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(p12, L), _mm_cmplt_pd(p12, H)),
                       _mm_and_pd(_mm_cmpge_pd(p34, L),
                                  _mm_cmplt_pd(p34, H))));
        if (_mm_movemask_pd(ok) != 3) break;
        _mm_storeu_pd(pos + i, p01);
        _mm_storeu_pd(pos + i + 2, p23);
        base = _mm_unpackhi_pd(p34, p34);
    }
    o = _mm_cvtsd_f64(base);
#else
    double base = o;
    for (; i + 4 <= n; i += 4) {
        const double v0 = sign * spd[i], v1 = sign * spd[i + 1],
                     v2 = sign * spd[i + 2], v3 = sign * spd[i + 3];
        const double q0 = (v0 + m) - m, q1 = (v1 + m) - m,
                     q2 = (v2 + m) - m, q3 = (v3 + m) - m;
        const double t1 = q0 + q1, t2 = t1 + q2, t3 = t2 + q3;
        const double p0 = base, p1 = base + q0, p2 = base + t1,
                     p3 = base + t2, p4 = base + t3;
        const auto in = [lo, hi](double p) { return p >= lo && hi > p; };
        if (!((p0 + v0 == p1) & (p1 + v1 == p2) & (p2 + v2 == p3) &
              (p3 + v3 == p4) & in(p1) & in(p2) & in(p3) & in(p4)))
            break;
        pos[i] = p0;
        pos[i + 1] = p1;
        pos[i + 2] = p2;
        pos[i + 3] = p3;
        base = p4;
    }
    o = base;
#endif
    return i;
}

// The plain definition, sample by sample: apply the boundary rule, write
// the position, step.  Returns whether any boundary was met.
template <class Rule>
inline bool chain(Rule &r, double &o, const double *spd, double *pos, int n)
{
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

// The positions of one vector: pos[i] for i = 0 .. n-1 from the start
// position o, which is advanced past the vector.  Returns whether any
// boundary was met.  Speed sample i is read before position i is written.
// The closed form at a constant speed, the proved sweep at a varying one,
// the chain from where either stops.
template <class Rule>
inline bool positions(Rule &r, double &o, const double *spd, double *pos,
                      int n)
{
    // a few samples: the chain at once, without the tests of the others
    if (n < 8) return chain(r, o, spd, pos, n);
    if (ramp(r, o, spd, pos, n)) return false;
    const int k = sweep(r.lo, r.hi, r.speed(1.0), o, spd, pos, n);
    return chain(r, o, spd + k, pos + k, n - k);
}

}  // namespace tbdsp

#endif
