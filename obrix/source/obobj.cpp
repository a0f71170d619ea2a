// Object identity, locks, and the registry's names for the object classes.
//
// The creation state (creating_hdr ...) is plain static data: creation
// runs on the main thread with the host's global region held, one object at
// a time (obcreate.cpp), and the constructor below reads it.
#include "obobj.h"
#include "obdefer.h"
#include "oblib.h"

#include <climits>
#include <cstdarg>

obrix_hdr *obrix_obj_single::creating_hdr = nullptr;
obrix_class *obrix_obj_single::creating_class = nullptr;
const symbol *obrix_obj_single::creating_name = nullptr;
int obrix_obj_single::creating_attr_argc = 0;
atom *obrix_obj_single::creating_attr_argv = nullptr;
bool obrix_obj_single::initing = false;

// ---- identity -------------------------------------------------------------

obrix_obj_single::obrix_obj_single()
    : hdr(creating_hdr), classrec(creating_class), lock(nullptr),
      canvas(nullptr),
      namesym(creating_name)
{
    if (sym_current_patcher) canvas = sym_current_patcher->s_thing;
    if (hdr) hdr->proxyinlet = 0;
}

obrix_obj_single::~obrix_obj_single()
{
    if (hdr) hdr->instance = nullptr;
}

// ---- threads --------------------------------------------------------------

bool obrix_obj_single::OnMain() { return systhread_ismainthread() != 0; }

bool obrix_obj_single::DeferToMain(const symbol *s, int argc, const atom *argv)
{
    if (OnMain() && (inmain || mainwait.load(std::memory_order_acquire) == 0))
        return false;
    if (!hdr || !s) return false;
    if (argc < 0 || !argv) argc = 0;
    if (argc > SHRT_MAX) argc = SHRT_MAX;
    mainwait.fetch_add(1, std::memory_order_acq_rel);
    defer_low(hdr, obrix_fncast<method>(&RunDeferred), const_cast<symbol *>(s),
              short(argc), const_cast<atom *>(argv));
    return true;
}

// The host calls it on the main thread; the message goes through the
// object's entry as any other (its lock, its commit).  The host drops what
// is deferred for an object that is freed.
void obrix_obj_single::RunDeferred(obrix_hdr *h, symbol *s, short argc, atom *argv)
{
    obrix_obj_single *o = h ? h->instance : nullptr;
    if (!o) return;
    o->inmain = true;
    typedmess(reinterpret_cast<object *>(h), s, argc, argv);
    o->inmain = false;
    o->mainwait.fetch_sub(1, std::memory_order_acq_rel);
}

void obrix_obj_single::VisitOnMain()
{
    if (!hdr || visitwait.exchange(true, std::memory_order_acq_rel)) return;
    defer_low(hdr, obrix_fncast<method>(&RunVisit), nullptr, 0, nullptr);
}

void obrix_obj_single::RunVisit(obrix_hdr *h, symbol *, short, atom *)
{
    obrix_obj_single *o = h ? h->instance : nullptr;
    if (!o) return;
    o->visitwait.store(false, std::memory_order_release);
    Locker l(o);   // leaving commits
}

bool obrix_obj_single::HasAttributes() const
{
    return classrec && classrec->HasAttributes();
}

bool obrix_obj_single::IsDSP() const
{
    return classrec && classrec->IsDSP();
}

bool obrix_obj_single::NeedDSP() const
{
    return classrec &&
           (classrec->IsDSP() || (classrec->library && classrec->library->isdsp));
}

bool obrix_obj_single::GetParamSym(atom &dst, const symbol *s, object *)
{
    SetSymbol(dst, s);
    return true;
}

// ---- library and class registry ------------------------------------------

obrix_library *&obrix_obj_single::curlib = obrix_registry::curlib;
const symbol *obrix_obj_single::sym_current_patcher = nullptr;

void obrix_obj_single::obj_add(bool dsp, bool no_signal_in, bool attr,
                               const char *idname, const char *names,
                               void (*setupfun)(obrix_class *),
                               obrix_obj_single *(*newfun)(int, atom *),
                               void (*freefun)(obrix_hdr *),
                               int first_argtype, ...)
{
    va_list ap;
    va_start(ap, first_argtype);
    obrix_registry::AddClass(dsp, no_signal_in, attr, idname, names, setupfun,
                             newfun, freefun, first_argtype, ap);
    va_end(ap);
}

obrix_class *obrix_obj_single::FindName(const symbol *s, obrix_class *o)
{
    return obrix_registry::FindName(s, o);
}

const char *obrix_obj_single::extract(const char *name, int ix)
{
    return obrix_registry::Extract(name, ix);
}

void obrix_obj_single::DefineHelp(obrix_class *, const char *, const char *,
                                  bool)
{
    // This host keeps no help references.
}

maxclass *obrix_obj_single::getClass(obrix_class *c) { return c->hostclass; }

bool obrix_obj_single::IsDSP(obrix_class *c) { return c->IsDSP(); }

bool obrix_obj_single::IsLib(obrix_class *c) { return c->IsLib(); }

bool obrix_obj_single::HasAttributes(obrix_class *c)
{
    return c->HasAttributes();
}

bool obrix_obj_single::HasDSPIn(obrix_class *c) { return c->HasDSPIn(); }

void obrix_obj_single::__setup__(obrix_class *)
{
    sym_current_patcher = MakeSymbol("#P");
    obrix_single::Setup();
}

// ---- the object's locks --------------------------------------------------

void obrix_obj_single::Lock()
{
    critical_enter(lock);
    obrix_defer::Enter(reinterpret_cast<t_object *>(hdr));
}

// What the handlers changed goes to the signal routine while the region is
// still held; what they sent leaves once the thread holds no object's lock
// any more.
void obrix_obj_single::Unlock(bool commit)
{
    try {
        if (commit) CbCommit();
    } catch (...) {
        // no memory for the plan: the signal routine keeps the last one,
        // and the next entry commits again
    }
    const bool outermost = obrix_defer::Leave();
    critical_exit(lock);
    if (outermost) obrix_defer::Send();
}

void obrix_obj_single::SysLock()
{
    critical_enter(nullptr);
}

void obrix_obj_single::SysUnlock()
{
    critical_exit(nullptr);
}

obrix_obj_single::Locker::Locker(obrix_hdr *h)
    : obj(h ? h->instance : nullptr), global(obj == nullptr)
{
    if (global)
        SysLock();
    else
        obj->Lock();
}

obrix_obj_single::Locker::Locker(obrix_obj_single *o)
    : obj(o), global(o == nullptr)
{
    if (global)
        SysLock();
    else
        obj->Lock();
}

obrix_obj_single::Locker::~Locker()
{
    if (global)
        SysUnlock();
    else
        obj->Unlock(commit);
}
