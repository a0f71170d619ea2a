// The glue between the descriptions and the framework (see glue.h).
#include "glue.h"

#include "help.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tbdesc {

void register_object(obrix_class *c, const Object &o,
                     obrix_base_single::methfun_0 help)
{
    typedef obrix_base_single B;
    for (int k = 0; k < o.seccount; ++k) {
        const Section &s = o.sections[k];
        for (int i = 0; i < s.count; ++i) {
            const Entry &e = s.entries[i];
            const Handler &h = e.handler;
            if (h.framework) continue;
            if (e.kind == k_attribute) {
                const symbol *sym = B::MakeSymbol(e.name);
                switch (e.type) {
                case t_float: B::AddAttrib(c, sym, h.gf, h.sf); break;
                case t_int: B::AddAttrib(c, sym, h.gi, h.si); break;
                case t_bool: B::AddAttrib(c, sym, h.gb, h.sb); break;
                default: B::AddAttrib(c, sym, h.gl, h.sl); break;
                }
            } else if (e.type == t_none) {
                B::AddMethod(c, e.inlet, e.name, h.help ? help : h.m0);
            } else if (e.type == t_float) {
                B::AddMethod(c, e.inlet, B::MakeSymbol(e.name), h.mf);
            } else {
                B::AddMethod(c, e.inlet, e.name, h.ml);
            }
        }
    }
}

namespace {

// A number as the user wrote it: integers in full, other numbers in the
// shortest form that reads back the same.
std::string number_text(const atom &a)
{
    char text[64];
    if (a.a_type == A_LONG) {
        std::snprintf(text, sizeof text, "%" PRId64, int64_t(a.a_w.w_long));
        return text;
    }
    const double d = a.a_w.w_float;
    // The range test precedes the cast because converting an out-of-range double to int64_t is
    // undefined; NaN fails it as well. 3.0 prints as "3", 2.5 goes on to the loop.
    if (d > -1e15 && d < 1e15 && d == double(int64_t(d))) {
        std::snprintf(text, sizeof text, "%.0f", d);
        return text;
    }
    // 17 significant digits identify any finite double, so the loop ends with a text that reads
    // back equal; 0.1 stops at the first pass.
    for (int prec = 1; prec <= 17; ++prec) {
        std::snprintf(text, sizeof text, "%.*g", prec, d);
        if (std::strtod(text, nullptr) == d) break;
    }
    return text;
}

// The channel count an atom gives, truncated toward zero and saturated to
// the 64-bit range (not a number gives -1, which is refused).
int64_t count_of(const atom &a)
{
    if (a.a_type == A_LONG) return int64_t(a.a_w.w_long);
    const double d = a.a_w.w_float;
    if (!(d == d)) return -1;
    // 9.2e18 lies just below 2^63 (about 9.223e18), which keeps the cast below in range.
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return int64_t(d);
}

}  // namespace

int read_arguments(obrix_base_single &x, obrix_single::buffer &buf,
                   const Shape &o, int argc, const atom *argv, bool mc)
{
    typedef obrix_single S;
    const atom *count = nullptr;
    int i = 0;
    if (i < argc && S::CanbeInt(argv[i])) count = &argv[i++];
    if (i < argc && S::IsSymbol(argv[i])) {
        // The buffer may not exist yet while the patch loads: it is looked
        // up at the first refresh.
        buf.Set(S::GetSymbol(argv[i]), true);
        if (i == 0 && argc == 2 && S::CanbeInt(argv[1])) {
            count = &argv[1];
            obrix_single::post("%s: old style command line detected - please change to "
                 "'%s [channels] [buffer]'",
                 x.thisName(), x.thisName());
        }
    }
    if (!count) return o.default_channels;

    const int64_t n = count_of(*count);
    const int lim = mc ? mc_max_channels : max_channels(o);
    if (n >= 0 && n <= lim) return int(n);
    const bool nan = count->a_type == A_FLOAT &&
                     !(count->a_w.w_float == count->a_w.w_float);
    obrix_single::error("%s - channel count %s is %s: use 0 to %i channels", x.thisName(),
          number_text(*count).c_str(),
          nan ? "not a number" : n < 0 ? "negative" : "too large", lim);
    return -1;
}

void declare_ports(obrix_dsp_single &x, const Shape &o, int channels, bool mc)
{
    char text[256];
    // the multichannel form: the ports of one channel, the channel port
    // multichannel (an inlet of it taking every channel of its cords)
    if (mc) channels = 1;
    for (int k = 0; k < o.incount + o.outcount; ++k) {
        const bool in = k < o.incount;
        const Xlet &p = in ? o.inlets[k] : o.outlets[k - o.incount];
        if (mc && p.mcassist) {
            if (in) x.MultichannelInlets();
            if (in) x.AddInSignal(p.mcassist); else x.AddOutMcSignal(p.mcassist);
            continue;
        }
        // channel numbers of this port's copies
        const int from = p.repeat == r_rest ? 2 : 1;
        const int to = from - 1 + copies(p, channels);
        for (int ch = from; ch <= to; ++ch) {
            std::snprintf(text, sizeof text, p.assist, ch);
            switch (p.port) {
            case p_signal:
                if (in) x.AddInSignal(text); else x.AddOutSignal(text);
                break;
            case p_float:
                if (in) x.AddInFloat(text); else x.AddOutFloat(text);
                break;
            case p_bang: x.AddOutBang(text); break;
            }
        }
    }
}

void post_help(const obrix_base_single &x, const Object &o)
{
    // Passed as an argument, not as the format, so a percent sign in a help line is posted as it
    // stands.
    for (const std::string &line : help_text(o, x.thisName()))
        obrix_single::post("%s", line.c_str());
}

}  // namespace tbdesc
