// Interpolators: one per playback family (none, linear, 4-point), each
// saying how many frames it reads before and after the frame of a position
// (its taps) and how the taps and the fraction make a sample.  The
// evaluation is written once over a lane type, so the scalar kernels and
// the SSE2 and AVX2 blocks compute the same operations in the same order
// and precision, lane by lane, and give the same samples bit for bit.
//
// An interpolator I provides:
//   I::before, I::after  taps read before and after frame k (taps = before
//                        + 1 + after); the kernel reads frames k - before ..
//                        k + after
//   I::code              the family number the players select it by (see
//                        play.h: pick, select)
//   I::position          the type a position is rounded to before it is
//                        split into frame and fraction (float, or double for
//                        no interpolation, which truncates the position as
//                        given)
//   I::wraps             whether looped reading wraps the taps around the
//                        range (false: the taps are always clamped)
//   I::lower             the family used for ranges shorter than the taps
//   I::eval<L>(q, f)     the sample from the taps q[0 .. taps - 1] and the
//                        fraction f, in lanes of type L
//
// A lane type L provides L::F, the single-precision lanes the taps and the
// fraction come in (float, or SSE2/AVX2 vectors of floats), L::W, the lanes
// the wide steps run in, and L::up (F to W) and L::down (W to F, rounding).
// Two paths exist: with several channels played everything is single
// precision (W = F, up and down do nothing); with one channel played the
// wide steps run in double precision (W holds doubles).  Here are the
// scalar lane types; playvec.h and play_avx2.cpp add the vector ones.
//
// Pure functions; [any-thread].
#ifndef TONBANK_OBJECTS_DSP_INTERP_H
#define TONBANK_OBJECTS_DSP_INTERP_H

namespace tbdsp {

// One channel of one position, single precision throughout.
struct lanes_float {
    typedef float F;
    typedef float W;
    static float up(float x) { return x; }
    static float down(float x) { return x; }
};

// One channel of one position, wide steps in double precision.
struct lanes_double {
    typedef float F;
    typedef double W;
    static double up(float x) { return x; }
    static float down(double x) { return float(x); }
};

// What the players know of a family: the taps, the selection code, the
// position type, wrapping and the lower family (see above).
template <int Before, int After, int Code, class Position, bool Wraps,
          class Lower>
struct family {
    enum {
        before = Before,
        after = After,
        taps = Before + 1 + After,
        code = Code
    };
    typedef Position position;
    static const bool wraps = Wraps;
    typedef Lower lower;
};

struct interp_none;

// The frame itself.  One tap reads any range, so the lower family is never
// used.
struct interp_none : family<0, 0, 1, double, false, interp_none> {
    template <class L>
    static typename L::W eval(const typename L::F *q, const typename L::F &)
    {
        return L::up(q[0]);
    }
};

// a + f * (b - a).
struct interp_linear : family<0, 1, 2, float, true, interp_none> {
    template <class L>
    static typename L::W eval(const typename L::F *q, const typename L::F &f)
    {
        const typename L::W a = L::up(q[0]);
        return a + L::up(f) * (L::up(q[1]) - a);
    }
};

// The 4-point (Catmull-Rom) cubic through b at f = 0 and c at f = 1 with
// the slopes (c - a) / 2 and (d - b) / 2 there:
//   t = (c - b) * (3f - 1) + ((a - d) * f + (b - a))
//   y = b + f * ((c - b) - t * (f - 1) / 2)
// (a - d) * f is a wide step, rounded to single precision; so is the final
// b + ....  c - b and b - a are formed in single precision, which is what
// the same differences formed wide and rounded give (a double holds more
// than twice the bits of a float, so the double rounding is exact).
struct interp_cubic : family<1, 2, 4, float, true, interp_linear> {
    template <class L>
    static typename L::W eval(const typename L::F *q, const typename L::F &f)
    {
        typedef typename L::F F;
        const F one(1.0f);
        const F amdf = L::down((L::up(q[0]) - L::up(q[3])) * L::up(f));
        const F cmb = q[2] - q[1];
        const F t = cmb * (F(3.0f) * f - one) + (amdf + (q[1] - q[0]));
        return L::up(q[1]) + L::up(f * (cmb - t * (f - one) * F(0.5f)));
    }
};

// The families the players select from, by code.
template <class... I>
struct family_list {};
typedef family_list<interp_none, interp_linear, interp_cubic> families;

}  // namespace tbdsp

#endif
