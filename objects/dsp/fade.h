// Crossfade shapes: one gain curve per shape, each tabulated once into 513
// entries rising from 0 to 1 that the one-channel linear play kernel reads.
// The looper selects a table by the shape's code, which the xshape mode
// table gives (describe/objects.h), so a new shape is its curve here, its
// place in the list below and its value in that table.
//
// A shape S provides:
//   S::code      the number the looper selects it by
//   S::gain(x)   the gain at x = i / 512 (x in single precision)
// The main reader takes entry m and the second reader entry 512 - m, so a
// shape's gains (or, for an equal-power shape, their squares) sum to 1.
//
// Pure functions over plain arrays; [any-thread].
#ifndef TONBANK_OBJECTS_DSP_FADE_H
#define TONBANK_OBJECTS_DSP_FADE_H

#include <cmath>

namespace tbdsp {

enum { fade_entries = 513, fade_top = 512 };

// x: equal gain.
struct fade_linear {
    enum { code = 0 };
    static float gain(float x) { return x; }
};

// sin(x pi/2) in double precision, rounded: equal power.
struct fade_quarter_sine {
    enum { code = 1 };
    static float gain(float x)
    {
        return float(std::sin(double(x) * 1.5707963267948966));
    }
};

// (1 + sin(pi x - pi/2)) / 2 in double precision, rounded: equal gain.
struct fade_half_sine {
    enum { code = 2 };
    static float gain(float x)
    {
        return float(0.5 * (1 + std::sin(3.141592653589793 * double(x) -
                                         1.5707963267948966)));
    }
};

// The shapes the looper selects from; their codes number them 0, 1, ...
template <class... S>
struct shape_list {
    enum { count = sizeof...(S) };
    // Whether shape k of the list has code k.
    static constexpr bool numbered()
    {
        int k = 0;
        bool ok = true;
        ((ok = ok && int(S::code) == k++), ...);
        return ok;
    }
};
typedef shape_list<fade_linear, fade_quarter_sine, fade_half_sine> fade_shapes;
static_assert(fade_shapes::numbered(), "shape k has code k");

// The table of one shape: entry i is S::gain(i / 512).
template <class S>
void fill_fade(float *table)
{
    for (int i = 0; i < fade_entries; ++i)
        table[i] = S::gain(0.001953125f * float(i));
}

// The tables of every shape, by code.
struct fade_tables {
    float table[fade_shapes::count][fade_entries];

    fade_tables() { fill(fade_shapes()); }
    // The table of a shape's code; an unknown code gives the linear one.
    const float *of(int code) const
    {
        return code >= 0 && code < fade_shapes::count
                   ? table[code]
                   : table[fade_linear::code];
    }

private:
    template <class... S>
    void fill(shape_list<S...>)
    {
        (fill_fade<S>(table[S::code]), ...);
    }
};

}  // namespace tbdsp

#endif
