// Every entry from the host into the framework: the message entries of an
// object (cb_*), the proxy entries of its extra inlets, "dsp64", the perform
// routine, and the creation and free routines of the host class, together
// with their binding to the host class.
//
// Each message entry goes through Enter: it checks the record and its
// object, holds the object's lock (its critical region, obobj.cpp) around
// the handler and releases it when the handler returns or throws, which
// commits what the handler changed for the signal routine.  The perform
// routine takes no lock (dspmeth64).
#include "obdsp.h"
#include "obentry.h"
#include "oblib.h"
#include "obqueue.h"

#include <cstring>
#include <exception>

namespace {

// The one passage of every message entry [main-thread]: no record or no
// object yet (or no more) -> nothing; otherwise the handler runs on the
// object with its lock held.
template <class Handler>
inline void Enter(obrix_hdr *h, Handler &&handler)
{
    if (!h || !h->instance) return;
    obrix_obj_single::Locker lock(h);
    handler(obrix_base_single::thisObject(h));
}

// The inlet of the current message, 0 for the leftmost.
inline int CurrentInlet(obrix_hdr *h)
{
    return int(proxy_getinlet(&h->header.z_ob));
}

// An int as the host passes it, narrowed to the low 32 bits.
inline int NarrowInt(t_atom_long v)
{
    atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return obrix_single::GetInt(a);
}

// A number from the host as an atom: an int narrowed to its low 32 bits, a
// double narrowed to float.
inline atom IntAtom(t_atom_long v)
{
    atom a;
    obrix_single::SetInt(a, NarrowInt(v));
    return a;
}

inline atom FloatAtom(double f)
{
    atom a;
    obrix_single::SetFloat(a, static_cast<float>(f));
    return a;
}

// One number through inlet n, or through the inlet the host reports for
// the current message.
const int kCurrentInlet = -1;

inline void Number(obrix_hdr *h, int n, const symbol *selector, atom a)
{
    Enter(h, [h, n, selector, &a](obrix_base_single *o) {
        o->CbMethodHandler(n == kCurrentInlet ? CurrentInlet(h) : n, selector,
                           1, &a);
    });
}

// The host calls every entry with its own record type.
inline obrix_hdr *Hdr(t_object *x)
{
    return reinterpret_cast<obrix_hdr *>(x);
}

}  // namespace

// ---- messages [main-thread] -----------------------------------------------

void obrix_base_single::cb_bang(obrix_hdr *h)
{
    Enter(h, [h](obrix_base_single *o) {
        o->CbMethodHandler(CurrentInlet(h), sym_bang, 0, nullptr);
    });
}

void obrix_base_single::cb_int(obrix_hdr *h, t_atom_long v)
{
    Number(h, kCurrentInlet, sym_int, IntAtom(v));
}

void obrix_base_single::cb_float(obrix_hdr *h, double f)
{
    Number(h, kCurrentInlet, sym_float, FloatAtom(f));
}

void obrix_base_single::cb_anything(obrix_hdr *h, const symbol *s,
                                    short argc, atom *argv)
{
    Enter(h, [h, s, argc, argv](obrix_base_single *o) {
        o->CbMethodHandler(CurrentInlet(h), s, argc, argv);
    });
}

// The extra inlets 1 to 9 (cb_px_inN, cb_px_ftN) carry their number in the
// entry itself.
template <int N>
void obrix_base_single::cb_px_in(obrix_hdr *h, t_atom_long v)
{
    cb_px_int(h, N, v);
}

template <int N>
void obrix_base_single::cb_px_ft(obrix_hdr *h, double v)
{
    cb_px_float(h, N, v);
}

#define OBRIX_PX_ENTRIES(N)                                                  \
    template void obrix_base_single::cb_px_in<N>(obrix_hdr *, t_atom_long); \
    template void obrix_base_single::cb_px_ft<N>(obrix_hdr *, double);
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

void obrix_base_single::cb_px_int(obrix_hdr *h, int inlet, t_atom_long v)
{
    Number(h, inlet, sym_int, IntAtom(v));
}

void obrix_base_single::cb_px_float(obrix_hdr *h, int inlet, double v)
{
    Number(h, inlet, sym_float, FloatAtom(v));
}

t_max_err obrix_base_single::cb_notify(obrix_hdr *h, const symbol *s,
                                       const symbol *msg, void *sender,
                                       void *data)
{
    // a notice changes no setting: leaving it commits nothing
    if (!h || !h->instance) return 0;
    obrix_obj_single::Locker lock(h);
    lock.Quiet();
    return thisObject(h)->CbNotify(s, msg, sender, data);
}

void obrix_base_single::cb_loadbang(obrix_hdr *h)
{
    Enter(h, [](obrix_base_single *o) { o->CbLoadbang(); });
}

void obrix_base_single::cb_click(obrix_hdr *h, void *, short)
{
    Enter(h, [](obrix_base_single *o) { o->CbClick(); });
}

void obrix_base_single::cb_assist(obrix_hdr *h, void *, long msg, long arg,
                                  char *s)
{
    if (!s) return;
    Enter(h, [msg, arg, s](const obrix_base_single *o) {
        const char *text = o->xlets.AssistText(
            msg, arg, o->obrix_obj_single::HasAttributes());
        if (!text) return;
        // The host's buffer holds ASSIST_MAX_STRING_LEN characters: a
        // longer text is cut.
        size_t n = strlen(text);
        if (n > ASSIST_MAX_STRING_LEN - 1) n = ASSIST_MAX_STRING_LEN - 1;
        memcpy(s, text, n);
        s[n] = 0;
    });
}

// ---- signal processing ----------------------------------------------------

// "dsp64" [main-thread].
void obrix_dsp_single::cb_dsp64(obrix_hdr *h, object *dsp64, short *count,
                                double samplerate, long maxvectorsize,
                                long flags)
{
    Enter(h, [=](obrix_base_single *o) {
        if (!IsDSP(o->thisClassId())) return;
        obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(o);
        if (d) d->SetupDsp64(dsp64, count, samplerate, maxvectorsize, flags);
    });
}

long obrix_dsp_single::cb_mcoutputs(obrix_hdr *h, long outlet)
{
    long n = 1;
    Enter(h, [&](obrix_base_single *o) {
        if (!IsDSP(o->thisClassId())) return;
        if (obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(o))
            n = d->CbMultichannelOutputs(int(outlet));
    });
    return n;
}

long obrix_dsp_single::cb_inputchanged(obrix_hdr *h, long inlet, long count)
{
    bool changed = false;
    Enter(h, [&](obrix_base_single *o) {
        if (!IsDSP(o->thisClassId())) return;
        if (obrix_dsp_single *d = dynamic_cast<obrix_dsp_single *>(o))
            changed = d->CbInputChanged(int(inlet), int(count));
    });
    return changed ? 1 : 0;
}

// What "dsp64" does for this object [main-thread].
void obrix_dsp_single::SetupDsp64(object *dsp64, short *count, double sr,
                                  long maxvectorsize, long)
{
    samplerate = (float)sr;
    blocksize = (int)maxvectorsize;
    dspcount = count;
    dspchain = dsp64;
    const bool add = CbDsp();
    dspcount = nullptr;
    dspchain = nullptr;
    if (add) {
        dsp_add64(dsp64, reinterpret_cast<t_object *>(thisHdr()),
                  obrix_entry::Perform, 0, this);
        // room in the deferred queue for what its vectors may send, made
        // now, so that not even the first vector allocates
        obrix_output::ExpectInChain(inchain ? 0 : 1,
                                    sr > 0 ? 1000.0 * double(maxvectorsize) / sr : 0);
        inchain = true;
    }
}

// The perform routine [audio-thread]: stores the vectors, tests the
// disabled flag and runs the handler.  No lock, no allocation, no system
// call: the handler takes what the message side published (obplan.h).
void obrix_dsp_single::dspmeth64(obrix_hdr *h, object *, double **ins, long,
                                 double **outs, long, long sampleframes, long,
                                 void *param) OBRIX_NONBLOCKING
{
    obrix_dsp_single *o = static_cast<obrix_dsp_single *>(param);
    if (!o || !h) return;
    o->vecsize = (int)sampleframes;
    o->insigvecs = ins;
    o->outsigvecs = outs;
    if (__atomic_load_n(&h->header.z_disabled, __ATOMIC_RELAXED) == 0) {
        SignalScope on_this_thread;
        o->CbSignal();
    }
}

// ---- the host-typed routines ----------------------------------------------

namespace obrix_entry {

void *ObjNew(t_symbol *s, short argc, t_atom *argv)
{
    return obrix_obj_single::obj_new(s, argc, argv);
}

void ObjFree(t_object *x)
{
    obrix_obj_single::obj_free(Hdr(x));
}

void Perform(t_object *x, t_object *dsp64, double **ins, long numins,
             double **outs, long numouts, long sampleframes, long flags,
             void *param) OBRIX_NONBLOCKING
{
    obrix_dsp_single::dspmeth64(Hdr(x), dsp64, ins, numins, outs, numouts,
                                sampleframes, flags, param);
}

}  // namespace obrix_entry

namespace {

void host_loadbang(t_object *x)
{
    obrix_base_single::cb_loadbang(Hdr(x));
}
t_max_err host_notify(t_object *x, t_symbol *s, t_symbol *msg, void *sender,
                      void *data)
{
    return obrix_base_single::cb_notify(Hdr(x), s, msg, sender, data);
}
void host_assist(t_object *x, void *b, long kind, long index, char *text)
{
    obrix_base_single::cb_assist(Hdr(x), b, kind, index, text);
}
void host_click(t_object *x, void *v, short m)
{
    obrix_base_single::cb_click(Hdr(x), v, m);
}
void host_bang(t_object *x)
{
    obrix_base_single::cb_bang(Hdr(x));
}
void host_int(t_object *x, t_atom_long v)
{
    obrix_base_single::cb_int(Hdr(x), v);
}
void host_float(t_object *x, double v)
{
    obrix_base_single::cb_float(Hdr(x), v);
}
void host_anything(t_object *x, t_symbol *s, short argc, t_atom *argv)
{
    obrix_base_single::cb_anything(Hdr(x), s, argc, argv);
}
void host_dsp64(t_object *x, t_object *dsp64, short *count, double sr,
                long maxvs, long flags)
{
    obrix_dsp_single::cb_dsp64(Hdr(x), dsp64, count, sr, maxvs, flags);
}
long host_mcoutputs(t_object *x, long outlet)
{
    return obrix_dsp_single::cb_mcoutputs(Hdr(x), outlet);
}
long host_inputchanged(t_object *x, long inlet, long count)
{
    return obrix_dsp_single::cb_inputchanged(Hdr(x), inlet, count);
}
template <int N>
void host_px_in(t_object *x, t_atom_long v)
{
    obrix_base_single::cb_px_in<N>(Hdr(x), v);
}
template <int N>
void host_px_ft(t_object *x, double v)
{
    obrix_base_single::cb_px_ft<N>(Hdr(x), v);
}

// Host registrations take any function as `method`; the host calls it with
// the signature its message requires.
template <class F>
method to_method(F f)
{
    return obrix_fncast<method>(f);
}

// Binds the int and float entries of the extra inlets 1 to N.
template <int N>
void AddInletEntries()
{
    AddInletEntries<N - 1>();
    addinx(to_method(host_px_in<N>), (short)N);
    addftx(to_method(host_px_ft<N>), (short)N);
}
template <>
void AddInletEntries<0>()
{
}

}  // namespace

// ---- the library entry and the binding of its host class [main-thread], at
// load ---------------------------------------------------------------------

void obrix_obj_single::lib_init(const char *name, void (*setupfun)())
{
    obrix_library *lib = obrix_registry::NewLibrary(name);

    obrix_single::Setup();

    try {
        setupfun();
    } catch (const std::exception &e) {
        error("%s - %s", name, e.what());
        return;
    } catch (char *s) {
        error("%s - %s", name, s);
        return;
    } catch (...) {
        error("%s - Unknown exception at library setup", name);
        return;
    }

    setup(reinterpret_cast<t_class **>(&lib->hostclass), obrix_entry::ObjNew,
          obrix_entry::ObjFree, (long)sizeof(obrix_hdr), nullptr, A_GIMME, 0);
    obrix_base_single::AddMessageMethods(lib->hostclass, lib->isdsp, false);
    curlib = nullptr;
}

void obrix_base_single::AddMessageMethods(maxclass *c, bool dsp, bool)
{
    addmess(to_method(host_loadbang), "loadbang", A_CANT, 0);
    addmess(to_method(host_assist), "assist", A_CANT, 0);
    addmess(to_method(host_notify), "notify", A_CANT, 0);
    addmess(to_method(host_click), "dblclick", A_CANT, 0);

    SetProxies(c, dsp);

    StartQueue();

    if (dsp) {
        addmess(to_method(host_dsp64), "dsp64", A_CANT, 0);
        addmess(to_method(host_mcoutputs), "multichanneloutputs", A_CANT, 0);
        addmess(to_method(host_inputchanged), "inputchanged", A_CANT, 0);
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
    AddInletEntries<9>();
}
