// obrix_base_single's registration, ports and output: each a thin front
// over the layer below that does the work without knowing the object
// classes (the registry obmeth.h, the port record obxlet.h, held output
// obdefer.h, the queue and host outlets obqueue.h).
#include "obbase.h"
#include "oblib.h"
#include "obqueue.h"

#include <cstdarg>

// ---- registration ---------------------------------------------------------

obrix_base_single::ItemCont *obrix_base_single::ClMeths(obrix_class *c)
{
    return &c->methods;
}

obrix_base_single::ItemCont *obrix_base_single::ClAttrs(obrix_class *c)
{
    return &c->attributes;
}

// The argument codes form an int list that must end in arg_end, otherwise va_arg reads past the
// arguments passed. A float handler passes arg_float, arg_end and registers argc 1; a handler
// without arguments passes arg_end alone and registers argc 0.
void obrix_base_single::AddMethod(ItemCont *ma, int inlet, const symbol *tag,
                                  methfun fun, int tp, ...)
{
    // the codes up to the terminating 0; all are counted so that the
    // registry can report the limit, only the first ones are kept
    enum { kept = 5 };
    // Not cleared: only the first min(argc, kept) entries are ever written.
    int codes[kept];
    int argc = 0;
    // A leading arg_end already ends the list, so nothing further may be fetched.
    if (tp != arg_end) {
        codes[argc++] = tp;
        va_list ap;
        va_start(ap, tp);
        for (int c; (c = va_arg(ap, int)) != arg_end;) {
            // argc runs on past the array: seven codes fill codes[0] to codes[4] and leave argc at
            // 7, so argc alone does not bound reads of codes.
            if (argc < kept) codes[argc] = c;
            ++argc;
        }
        va_end(ap);
    }
    obrix_registry::AddMethod(ma, inlet, tag, fun, argc, codes);
}

// methfun_0 is the same type as the untyped methfun, so this form needs no cast.
void obrix_base_single::AddMethod(obrix_class *c, int inlet, methfun_0 m)
{
    AddMethod(ClMeths(c), inlet, sym_bang, m, arg_end);
}

void obrix_base_single::AddMethod(obrix_class *c, int inlet, methfun_f m)
{
    // The cast drops the handler's signature, and the arg_float passed along is what describes it
    // from here on; the two must agree.
    AddMethod(ClMeths(c), inlet, sym_float, obrix_fncast<methfun>(m),
              arg_float, arg_end);
}

void obrix_base_single::AddAttrib(ItemCont *aa, ItemCont *ma,
                                  const symbol *attr, int tp, methfun gfun,
                                  methfun sfun)
{
    obrix_registry::AddAttrib(aa, ma, attr, tp, gfun, sfun);
}

// Both containers have the same type, so swapping them would compile: attributes go first, methods
// second.
void obrix_base_single::AddAttrib(obrix_class *c, const symbol *attr, int tp,
                                  methfun gfun, methfun sfun)
{
    AddAttrib(ClAttrs(c), ClMeths(c), attr, tp, gfun, sfun);
}

// ---- inlets and outlets ---------------------------------------------------

void obrix_base_single::AddInlet(int tp, int mult, const char *desc)
{
    // A refused declaration is only posted; the caller gets no result and the constructor carries
    // on.
    if (!xlets.DeclareInlets(tp, mult, desc))
        post("%s - too many inlets", thisName());
}

void obrix_base_single::AddOutlet(int tp, int mult, const char *desc)
{
    if (!xlets.DeclareOutlets(tp, mult, desc))
        post("%s - too many outlets", thisName());
}

// Works from the declarations collected in xlets, so every AddInlet has to come before it.
bool obrix_base_single::InitInlets()
{
    return xlets.MakeInlets(thisHdr(), thisName());
}

bool obrix_base_single::InitOutlets()
{
    // OutletAt passes the same flag, and the two must agree on whether there is an attribute
    // outlet. GetOutAttr numbers that outlet after the declared ones: with two declared, 0 and 1,
    // it is 2.
    return xlets.MakeOutlets(thisHdr(), obrix_obj_single::HasAttributes());
}

void *obrix_base_single::OutletAt(int n) const
{
    return xlets.Outlet(n, obrix_obj_single::HasAttributes());
}

// ---- this object as a sender ----------------------------------------------

namespace {

// The pointer must be exactly the obrix_base_single pointer that Target stored, since a cast from
// void cannot adjust the address of another base or derived type.
const obrix_base_single *Self(const void *self)
{
    return static_cast<const obrix_base_single *>(self);
}

// The sender entries use the ToSys functions, not ToOut: whether to hold or queue was decided
// earlier, and asking again could put the message back.
void SendBang(const void *self, int n) { Self(self)->ToSysBang(n); }

void SendFloat(const void *self, int n, float f)
{
    Self(self)->ToSysFloat(n, f);
}

void SendAnything(const void *self, int n, const t_symbol *s, int argc,
                  const t_atom *argv)
{
    Self(self)->ToSysAnything(n, s, argc, argv);
}

// A call asked for by ToQueueCall, made with the object locked.
void SendCall(const void *self, int what)
{
    // Target is const and so stores a const pointer, while CbQueued may change the object.
    obrix_base_single *o = const_cast<obrix_base_single *>(Self(self));
    obrix_obj_single::Locker lock(o);
    o->CbQueued(what);
}

// The entries are matched by position. The table has static lifetime, so a target kept in a queue
// can go on pointing to it.
const obrix_sender kSender = {SendBang, SendFloat, SendAnything, SendCall};

}  // namespace

// Holds plain pointers and does not keep the object alive.
obrix_target obrix_base_single::Target() const
{
    return obrix_target{&kSender, this};
}

// ---- output ---------------------------------------------------------------

void obrix_base_single::StartQueue() { obrix_output::StartQueue(); }

// The argument is ignored: the flush is not limited to one object.
void obrix_base_single::QFlush(obrix_base_single *) { obrix_output::Flush(); }

void obrix_base_single::ToQueueBang(int n) const
{
    ToQueueAnything(n, sym_bang, 0, nullptr);
}

void obrix_base_single::ToQueueFloat(int n, float f) const
{
    atom a;
    SetFloat(a, f);
    ToQueueAnything(n, sym_float, 1, &a);
}

void obrix_base_single::ToQueueAnything(int n, const symbol *s, int argc,
                                        const atom *argv) const
{
    obrix_output::ToQueue(Target(), n, s, argc, argv);
}

void obrix_base_single::ToQueueCall(int what) const
{
    // A negative code would turn into a real outlet number: -1 would give 0, a bang from the first
    // outlet.
    if (what < 0) return;
    // Calls share the queue with output, which keeps their order, and are told apart by negative
    // outlet numbers: 0 becomes -1, 3 becomes -4. The same formula, -1 - n, gives the code back.
    ToQueueAnything(-1 - what, sym_bang, 0, nullptr);
}

// On an audio thread: queued.  Inside an object's lock (a message handler):
// held and sent when the lock is left (obdefer.h).  Otherwise at once.
void obrix_base_single::ToOutBang(int n) const
{
    // InDSP is tested first, so the audio thread queues whatever Holding would say.
    if (InDSP())
        ToQueueBang(n);
    else if (obrix_defer::Holding())
        obrix_defer::OutBang(Target(), n);
    else
        ToSysBang(n);
}

void obrix_base_single::ToOutFloat(int n, float f) const
{
    if (InDSP())
        ToQueueFloat(n, f);
    else if (obrix_defer::Holding())
        obrix_defer::OutFloat(Target(), n, f);
    else
        ToSysFloat(n, f);
}

void obrix_base_single::ToOutAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    if (InDSP())
        ToQueueAnything(n, s, argc, argv);
    else if (obrix_defer::Holding())
        obrix_defer::Out(Target(), n, s, argc, argv);
    else
        ToSysAnything(n, s, argc, argv);
}

// The outlet is looked up at sending time; held and queued messages carry just its number until
// then.
void obrix_base_single::ToSysBang(int n) const
{
    obrix_output::SysBang(OutletAt(n));
}

void obrix_base_single::ToSysFloat(int n, float f) const
{
    obrix_output::SysFloat(OutletAt(n), f);
}

void obrix_base_single::ToSysAnything(int n, const symbol *s, int argc,
                                      const atom *argv) const
{
    obrix_output::SysAnything(OutletAt(n), s, argc, argv);
}
