// The glue between the descriptions (describe.h, objects.h) and the
// framework: the handlers bound to described entries, checked against them
// when the class set-up is compiled; registration of a described section;
// the inlets and outlets of a description; the creation arguments every
// object reads; the help text posted.
//
// A class set-up writes its handlers as a constexpr table next to the
// section they serve and checks it at compile time:
//
//     static constexpr tbdesc::Hook hooks[] = {{"start", obrix_c_m_start}, ...};
//     static_assert(tbdesc::fits(tbdesc::voice, hooks), "...");
//     tbdesc::register_section(c, tbdesc::voice, hooks);
//
// so a handler whose name, kind (method or attribute), argument or value
// type or setter differs from its entry does not build.
//
// Main thread (class set-up and object construction).
#ifndef TONBANK_OBJECTS_DESCRIBE_GLUE_H
#define TONBANK_OBJECTS_DESCRIBE_GLUE_H

#include "obrix.h"

#include "describe.h"

#include <cstddef>

namespace tbdesc {

// One handler bound to a described message or attribute; the argument or
// value type follows from the handler's signature.
struct Hook {
    typedef obrix_base_single B;
    const char *name;
    bool attr;
    int type;   // Type
    bool settable = false;   // attributes: a setter was given
    B::methfun_0 m0 = nullptr;
    B::methfun_f mf = nullptr;
    B::methfun_CV ml = nullptr;
    B::methfun_f gf = nullptr, sf = nullptr;
    B::methfun_i gi = nullptr, si = nullptr;
    B::methfun_b gb = nullptr, sb = nullptr;
    B::methfun_L gl = nullptr, sl = nullptr;

    constexpr Hook(const char *n, B::methfun_0 f)
        : name(n), attr(false), type(t_none), m0(f) {}
    constexpr Hook(const char *n, B::methfun_f f)
        : name(n), attr(false), type(t_float), mf(f) {}
    constexpr Hook(const char *n, B::methfun_CV f)
        : name(n), attr(false), type(t_list), ml(f) {}
    // Attributes with a setter, and read-only ones (setter nullptr).  The
    // setter is told by the overload, not by comparing pointers, so that
    // fits() stays a constant expression however the handlers are linked.
    constexpr Hook(const char *n, B::methfun_f g, B::methfun_f s)
        : name(n), attr(true), type(t_float), settable(true), gf(g), sf(s) {}
    constexpr Hook(const char *n, B::methfun_i g, B::methfun_i s)
        : name(n), attr(true), type(t_int), settable(true), gi(g), si(s) {}
    constexpr Hook(const char *n, B::methfun_b g, B::methfun_b s)
        : name(n), attr(true), type(t_bool), settable(true), gb(g), sb(s) {}
    constexpr Hook(const char *n, B::methfun_L g, B::methfun_L s)
        : name(n), attr(true), type(t_atoms), settable(true), gl(g), sl(s) {}
    constexpr Hook(const char *n, B::methfun_f g, std::nullptr_t)
        : name(n), attr(true), type(t_float), gf(g) {}
    constexpr Hook(const char *n, B::methfun_i g, std::nullptr_t)
        : name(n), attr(true), type(t_int), gi(g) {}
    constexpr Hook(const char *n, B::methfun_b g, std::nullptr_t)
        : name(n), attr(true), type(t_bool), gb(g) {}
    constexpr Hook(const char *n, B::methfun_L g, std::nullptr_t)
        : name(n), attr(true), type(t_atoms), gl(g) {}
};

// Whether a handler fits its entry: same name, kind and type, and a setter
// exactly when the attribute is settable.
constexpr bool fits(const Entry &e, const Hook &h)
{
    const bool attr = e.kind == k_attribute;
    return same(e.name, h.name) && attr == h.attr && int(e.type) == h.type &&
           (!attr || e.settable == h.settable);
}

// Whether the handlers fit the section's entries one by one, in its order.
constexpr bool fits(const Section &s, const Hook *h, int n)
{
    if (n != s.count) return false;
    for (int i = 0; i < n; ++i)
        if (!fits(s.entries[i], h[i])) return false;
    return true;
}
template <int N>
constexpr bool fits(const Section &s, const Hook (&h)[N])
{
    return fits(s, h, N);
}

// Registers the entries of a section, in its order, with the handlers
// given for them (checked by fits at compile time).
void register_section(obrix_class *c, const Section &s, const Hook *h, int n);
template <int N>
void register_section(obrix_class *c, const Section &s, const Hook (&h)[N])
{
    register_section(c, s, h, N);
}

// Declares the described inlets and outlets of an object for a channel
// count (from its constructor); mc: those of the multichannel form, one
// multichannel outlet (or one inlet taking every channel) in place of the
// channel copies.
void declare_ports(obrix_dsp_single &x, const Object &o, int channels, bool mc);

// Reads the creation arguments [channels] [buffer], or the old order
// [buffer] [channels] (with a notice), as every object does: records the
// buffer name in buf and yields the channel count (o.default_channels
// without one).  A count outside 0 .. max_channels(o) is reported as the
// user wrote it; the result is then -1 and the creation must fail.  The
// multichannel form (mc) takes 0 to mc_max_channels.
int read_arguments(obrix_base_single &x, obrix_single::buffer &buf,
                   const Object &o, int argc, const atom *argv, bool mc);

// Posts the described help text for the object x (help.h).
void post_help(const obrix_base_single &x, const Object &o);

}  // namespace tbdesc

#endif
