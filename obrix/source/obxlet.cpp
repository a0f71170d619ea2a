// Inlets, outlets, assistance texts and the binding of the host messages.
//
// Declarations are collected in two static arrays while an object is
// constructed (one object at a time, under the host's global region) and
// turned into host inlets and outlets by InitInlets/InitOutlets.
#include "obrix.h"

#include <climits>
#include <cstring>

obrix_base_single::xlet obrix_base_single::inlist[256];
obrix_base_single::xlet obrix_base_single::outlist[256];

namespace {

char *CopyText(const char *c)
{
    if (!c) return nullptr;
    size_t n = strlen(c);
    char *d = new char[n + 1];
    memcpy(d, c, n + 1);
    return d;
}

const int kMaxXlets = 255;

}  // namespace

// Outlet n, or null when there is none (also for an index outside the
// object's outlets, so a bad index sends nothing).
void *obrix_base_single::OutletAt(int n) const
{
    const int slots = outcnt + (obrix_obj_single::HasAttributes() ? 1 : 0);
    if (!outlets || n < 0 || n >= slots) return nullptr;
    return outlets[n];
}

obrix_base_single::xlet::~xlet()
{
    delete[] desc;
}

void obrix_base_single::xlet::Desc(const char *c)
{
    char *d = CopyText(c);
    delete[] desc;
    desc = d;
}

// ---- declarations ---------------------------------------------------------

void obrix_base_single::AddInlet(int tp, int mult, const char *desc)
{
    if (mult < 0) mult = 0;
    if (incnt + mult > kMaxXlets) {
        post("%s - too many inlets", thisName());
        return;
    }
    for (int i = 0; i < mult; ++i) {
        inlist[incnt].tp = tp;
        inlist[incnt].Desc(desc);
        ++incnt;
    }
}

void obrix_base_single::AddOutlet(int tp, int mult, const char *desc)
{
    if (mult < 0) mult = 0;
    if (outcnt + mult > kMaxXlets) {
        post("%s - too many outlets", thisName());
        return;
    }
    for (int i = 0; i < mult; ++i) {
        outlist[outcnt].tp = tp;
        outlist[outcnt].Desc(desc);
        ++outcnt;
    }
}

// ---- creation -------------------------------------------------------------

bool obrix_base_single::InitInlets()
{
    bool ok = true;

    if (incnt) {
        indesc = new char *[incnt];
        for (int i = 0; i < incnt; ++i) {
            indesc[i] = inlist[i].desc;
            inlist[i].desc = nullptr;
        }
    }
    if (incnt >= 2) {
        inlets = new object *[incnt - 1];
        for (int i = 0; i < incnt - 1; ++i) inlets[i] = nullptr;
    }

    insigs = 0;
    while (insigs < incnt && inlist[insigs].tp == io_signal) ++insigs;

    obrix_hdr *h = thisHdr();
    for (int i = incnt - 1; i >= insigs; --i) {
        const int tp = inlist[i].tp;
        if (i == 0) {
            if (tp != io_anything) {
                error("%s: Leftmost inlet must be of type signal or anything",
                      thisName());
                ok = false;
            }
            continue;
        }
        switch (tp) {
        case io_float:
            if (i <= 9) {
                inlets[i - 1] = nullptr;
                floatin(h, (short)i);
                break;
            }
            inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case io_int:
            if (i <= 9) {
                inlets[i - 1] = nullptr;
                intin(h, (short)i);
                break;
            }
            inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case io_symbol:
        case io_list:
        case io_anything:
            inlets[i - 1] = (object *)proxy_new(h, i, &h->proxyinlet);
            break;
        case io_signal:
            inlets[i - 1] = nullptr;
            error("%s: All signal inlets must be left-aligned", thisName());
            ok = false;
            break;
        default:
            inlets[i - 1] = nullptr;
            error("%s: Wrong type for inlet #%i: %i", thisName(), i, tp);
            ok = false;
            break;
        }
    }
    for (int i = 1; i < insigs; ++i) inlets[i - 1] = nullptr;
    return ok;
}

bool obrix_base_single::InitOutlets()
{
    bool ok = true;
    obrix_hdr *h = thisHdr();
    const bool attr = obrix_obj_single::HasAttributes();

    // Created first, so it ends up rightmost.
    void *attrout = attr ? outlet_new(h, nullptr) : nullptr;

    if (outcnt) {
        outdesc = new char *[outcnt];
        for (int i = 0; i < outcnt; ++i) {
            outdesc[i] = outlist[i].desc;
            outlist[i].desc = nullptr;
        }
    }
    const int slots = outcnt + (attr ? 1 : 0);
    if (slots) {
        outlets = new void *[slots];
        for (int i = 0; i < slots; ++i) outlets[i] = nullptr;
    }

    outsigs = 0;
    for (int i = outcnt - 1; i >= 0; --i) {
        const char *type;
        switch (outlist[i].tp) {
        case io_float: type = "float"; break;
        case io_int: type = "int"; break;
        case io_symbol: type = "symbol"; break;
        case io_list: type = "list"; break;
        case io_anything: type = nullptr; break;
        case io_signal: type = "signal"; ++outsigs; break;
        default: ok = false; continue;
        }
        outlets[i] = outlet_new(h, type);
    }
    if (attr) outlets[outcnt] = attrout;
    return ok;
}

// ---- output ---------------------------------------------------------------

void obrix_base_single::ToOutBang(int n) const
{
    if (InDSP())
        ToQueueBang(n);
    else
        ToSysBang(n);
}

void obrix_base_single::ToOutFloat(int n, float f) const
{
    if (InDSP())
        ToQueueFloat(n, f);
    else
        ToSysFloat(n, f);
}

void obrix_base_single::ToOutAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    if (InDSP())
        ToQueueAnything(n, s, argc, argv);
    else
        ToSysAnything(n, s, argc, argv);
}

void obrix_base_single::ToSysBang(int n) const
{
    void *o = OutletAt(n);
    if (!o) return;
    short prev = lockout_set(1);
    outlet_bang(o);
    lockout_set(prev);
}

void obrix_base_single::ToSysFloat(int n, float f) const
{
    void *o = OutletAt(n);
    if (!o) return;
    short prev = lockout_set(1);
    outlet_float(o, f);
    lockout_set(prev);
}

void obrix_base_single::ToSysAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    void *o = OutletAt(n);
    if (!o) return;
    // The host takes a 16-bit count: longer lists are cut, never wrapped.
    if (argc < 0) argc = 0;
    if (argc > SHRT_MAX) argc = SHRT_MAX;
    short prev = lockout_set(1);
    outlet_anything(o, const_cast<t_symbol *>(s), (short)argc,
                    const_cast<t_atom *>(argv));
    lockout_set(prev);
}

// ---- host entries ---------------------------------------------------------

#define OBRIX_PX_ENTRIES(N)                                                  \
    void obrix_base_single::cb_px_in##N(obrix_hdr *h, t_atom_long v)         \
    {                                                                        \
        atom a;                                                              \
        SetInt(a, (int)v);                                                   \
        if (!thisObject(h)) return;                                          \
        Locker lock(h);                                                      \
        thisObject(h)->CbMethodHandler(N, sym_int, 1, &a);                   \
    }                                                                        \
    void obrix_base_single::cb_px_ft##N(obrix_hdr *h, double v)              \
    {                                                                        \
        atom a;                                                              \
        SetFloat(a, (float)v);                                               \
        if (!thisObject(h)) return;                                          \
        Locker lock(h);                                                      \
        thisObject(h)->CbMethodHandler(N, sym_float, 1, &a);                 \
    }

OBRIX_PX_ENTRIES(1)
OBRIX_PX_ENTRIES(2)
OBRIX_PX_ENTRIES(3)
OBRIX_PX_ENTRIES(4)
OBRIX_PX_ENTRIES(5)
OBRIX_PX_ENTRIES(6)
OBRIX_PX_ENTRIES(7)
OBRIX_PX_ENTRIES(8)
OBRIX_PX_ENTRIES(9)

#undef OBRIX_PX_ENTRIES

void obrix_base_single::cb_loadbang(obrix_hdr *h)
{
    if (!thisObject(h)) return;
    Locker lock(h);
    thisObject(h)->CbLoadbang();
}

void obrix_base_single::cb_click(obrix_hdr *h, void *, short)
{
    if (!thisObject(h)) return;
    Locker lock(h);
    thisObject(h)->CbClick();
}

void obrix_base_single::cb_assist(obrix_hdr *h, void *, long msg, long arg,
                                  char *s)
{
    if (!s || !thisObject(h)) return;
    Locker lock(h);
    const obrix_base_single *o = thisObject(h);
    const char *text = nullptr;
    if (msg == ASSIST_INLET) {
        if (arg >= 0 && arg < o->incnt && o->indesc) text = o->indesc[arg];
    } else if (msg == ASSIST_OUTLET) {
        if (arg >= 0 && arg < o->outcnt && o->outdesc)
            text = o->outdesc[arg];
        else if (arg == o->outcnt && o->obrix_obj_single::HasAttributes())
            text = "Attributes";
    }
    if (!text) return;
    // The host's buffer holds HOST_ASSIST_MAX characters: a longer text is cut.
    size_t n = strlen(text);
    if (n > HOST_ASSIST_MAX - 1) n = HOST_ASSIST_MAX - 1;
    memcpy(s, text, n);
    s[n] = 0;
}

// ---- host class binding ---------------------------------------------------
//
// The host calls these with its own record types; each forwards to the
// framework's entry point.

namespace {

void host_loadbang(t_object *x)
{
    obrix_base_single::cb_loadbang(reinterpret_cast<obrix_hdr *>(x));
}
void host_assist(t_object *x, void *b, long kind, long index, char *text)
{
    obrix_base_single::cb_assist(reinterpret_cast<obrix_hdr *>(x), b, kind,
                                 index, text);
}
void host_click(t_object *x, void *v, short m)
{
    obrix_base_single::cb_click(reinterpret_cast<obrix_hdr *>(x), v, m);
}
void host_bang(t_object *x)
{
    obrix_base_single::cb_bang(reinterpret_cast<obrix_hdr *>(x));
}
void host_int(t_object *x, t_atom_long v)
{
    obrix_base_single::cb_int(reinterpret_cast<obrix_hdr *>(x), v);
}
void host_float(t_object *x, double v)
{
    obrix_base_single::cb_float(reinterpret_cast<obrix_hdr *>(x), v);
}
void host_anything(t_object *x, t_symbol *s, short argc, t_atom *argv)
{
    obrix_base_single::cb_anything(reinterpret_cast<obrix_hdr *>(x), s, argc,
                                   argv);
}
void host_dsp64(t_object *x, t_object *dsp64, short *count, double sr,
                long maxvs, long flags)
{
    obrix_dsp_single::cb_dsp64(reinterpret_cast<obrix_hdr *>(x), dsp64, count,
                               sr, maxvs, flags);
}

template <int N>
void host_px_in(t_object *x, t_atom_long v);
template <int N>
void host_px_ft(t_object *x, double v);

#define OBRIX_HOST_PX(N)                                                     \
    template <>                                                              \
    void host_px_in<N>(t_object * x, t_atom_long v)                          \
    {                                                                        \
        obrix_base_single::cb_px_in##N(reinterpret_cast<obrix_hdr *>(x), v); \
    }                                                                        \
    template <>                                                              \
    void host_px_ft<N>(t_object * x, double v)                               \
    {                                                                        \
        obrix_base_single::cb_px_ft##N(reinterpret_cast<obrix_hdr *>(x), v); \
    }
OBRIX_HOST_PX(1)
OBRIX_HOST_PX(2)
OBRIX_HOST_PX(3)
OBRIX_HOST_PX(4)
OBRIX_HOST_PX(5)
OBRIX_HOST_PX(6)
OBRIX_HOST_PX(7)
OBRIX_HOST_PX(8)
OBRIX_HOST_PX(9)
#undef OBRIX_HOST_PX

typedef void (*t_intin_fn)(t_object *, t_atom_long);
typedef void (*t_floatin_fn)(t_object *, double);
const t_intin_fn kIntIn[9] = {host_px_in<1>, host_px_in<2>, host_px_in<3>,
                              host_px_in<4>, host_px_in<5>, host_px_in<6>,
                              host_px_in<7>, host_px_in<8>, host_px_in<9>};
const t_floatin_fn kFloatIn[9] = {host_px_ft<1>, host_px_ft<2>, host_px_ft<3>,
                                  host_px_ft<4>, host_px_ft<5>, host_px_ft<6>,
                                  host_px_ft<7>, host_px_ft<8>, host_px_ft<9>};

// Host registrations take any function as `method`; the host calls it with
// the signature its message requires.
template <class F>
method to_method(F f)
{
    return obrix_fncast<method>(f);
}

}  // namespace

void obrix_base_single::AddMessageMethods(maxclass *c, bool dsp, bool)
{
    addmess(to_method(host_loadbang), "loadbang", A_CANT, 0);
    addmess(to_method(host_assist), "assist", A_CANT, 0);
    addmess(to_method(host_click), "dblclick", A_CANT, 0);

    SetProxies(c, dsp);

    if (!qustarted) StartQueue();

    if (dsp) {
        addmess(to_method(host_dsp64), "dsp64", A_CANT, 0);
        z_add_signalmethod();
    }
}

void obrix_base_single::SetProxies(maxclass *, bool)
{
    addbang(to_method(host_bang));
    addint(to_method(host_int));
    addfloat(to_method(host_float));
    addmess(to_method(host_anything), "list", A_GIMME, 0);
    addmess(to_method(host_anything), "anything", A_GIMME, 0);
    for (int n = 1; n <= 9; ++n) {
        addinx(to_method(kIntIn[n - 1]), (short)n);
        addftx(to_method(kFloatIn[n - 1]), (short)n);
    }
}
