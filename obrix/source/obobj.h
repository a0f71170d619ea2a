/*
 * obobj.h - obrix_obj_single: an object's identity, its locks, and the
 * names under which the object classes reach the library and class
 * registry (oblib.h).  Creation and destruction (obj_new, obj_free) are
 * defined with the host entries that run them (obcreate.cpp), the library
 * entry (lib_init) with the binding of the host class (obentry.cpp).
 *
 * Every host entry into an object (any message, "dsp64", "assist",
 * "loadbang", "dblclick") holds the object's critical region, which keeps
 * message threads apart.  The perform routine takes no lock: an object
 * hands its signal routine what it needs through obrix_handoff (obplan.h),
 * committed when a host entry leaves the object (CbCommit), so message
 * handlers never wait for the signal routine nor it for them.
 */
#ifndef OBRIX_SOURCE_OBOBJ_H
#define OBRIX_SOURCE_OBOBJ_H

#include "obatom.h"

#include <atomic>

struct obrix_class;
struct obrix_library;

class obrix_obj_single : public obrix_single {
public:
    obrix_obj_single();
    virtual ~obrix_obj_single();

    virtual bool Init() { return true; }
    virtual bool Finalize() { return true; }
    virtual void Exit() {}
    // Called as every host entry leaves the object, with its critical
    // region still held: hands what the handlers changed to the signal
    // routine [main-thread].
    virtual void CbCommit() {}

    // ---- identity ----
    obrix_hdr *thisHdr() const { return hdr; }
    obrix_class *thisClassId() const { return classrec; }
    object *thisCanvas() const { return canvas; }
    const symbol *thisNameSym() const { return namesym; }
    const char *thisName() const { return namesym ? namesym->s_name : ""; }
    bool HasAttributes() const;
    bool IsDSP() const;
    bool NeedDSP() const;
    static bool Initing() { return initing; }

    // ---- locks (obobj.cpp) ----
    // The object's critical region [main-thread]; Unlock commits first
    // unless told that the entry changed nothing.
    void Lock();
    void Unlock(bool commit = true);
    static void SysLock();
    static void SysUnlock();
    // Scope guard: an object (or, for null, the host's global region).
    class Locker {
    public:
        Locker(obrix_hdr *h);
        Locker(obrix_obj_single *o);
        ~Locker();
        // The entry changed nothing the signal routine reads: leaving
        // commits nothing.
        void Quiet() { commit = false; }

    private:
        obrix_obj_single *obj;
        bool global;
        bool commit = true;
        Locker(const Locker &) = delete;
        Locker &operator=(const Locker &) = delete;
    };
    // ---- threads (obobj.cpp) ----
    // True on the host's main thread [any-thread].
    static bool OnMain();
    // For what only the main thread may do (rebind a buffer reference,
    // free): on another thread, sends the message s argc argv to this
    // object again on the main thread (the host's defer_low), after what
    // it deferred there before, and yields true; on the main thread, with
    // nothing of this object waiting there, yields false and the caller
    // does it at once.  [any-thread], inside a handler.
    bool DeferToMain(const symbol *s, int argc, const atom *argv);
    // Enters and leaves the object on the main thread soon, so that its
    // commit runs there (defer_low; one visit waits at a time)
    // [any-thread].
    void VisitOnMain();

    // ---- library and class registry (oblib.h) [main-thread], at load ----
    static void lib_init(const char *name, void (*setupfun)());
    // Every class belongs to the library being set up (lib_init).
    static void obj_add(bool dsp, bool no_signal_in, bool attr,
                        const char *idname, const char *names,
                        void (*setupfun)(obrix_class *),
                        obrix_obj_single *(*newfun)(int, atom *),
                        void (*freefun)(obrix_hdr *), int first_argtype, ...);
    static obrix_class *FindName(const symbol *s, obrix_class *o = nullptr);
    // Word idx of the names list (static 1024-character buffer), the help
    // reference for idx -1, or null.
    static const char *extract(const char *name, int ix = 0);
    static void DefineHelp(obrix_class *c, const char *ref,
                           const char *dir = nullptr, bool addtilde = false);

    static maxclass *getClass(obrix_class *c);
    static bool IsDSP(obrix_class *c);
    static bool IsLib(obrix_class *c);
    static bool HasAttributes(obrix_class *c);
    static bool HasDSPIn(obrix_class *c);

    // ---- creation and destruction (obcreate.cpp) [main-thread], global
    // region held ----
    static void *obj_new(const symbol *s, short argc, atom *argv);
    static void obj_free(obrix_hdr *hdr);

    static bool GetParamSym(atom &dst, const symbol *s, object *canvas);

    static void __setup__(obrix_class *c);

    // ---- static state ----
    static obrix_library *&curlib;  // the library being set up (oblib.h)
    // creation state (obcreate.cpp): the record, class and name of the
    // object being constructed, and its "@name values..." arguments
    static obrix_hdr *creating_hdr;
    static obrix_class *creating_class;
    static const symbol *creating_name;
    static int creating_attr_argc;
    static atom *creating_attr_argv;
    static bool initing;
    static const symbol *sym_current_patcher;   // "#P", bound while loading

protected:
    obrix_hdr *hdr;
    obrix_class *classrec;
    t_critical lock;
    object *canvas;
    const symbol *namesym;

private:
    static void RunDeferred(obrix_hdr *h, symbol *s, short argc, atom *argv);
    static void RunVisit(obrix_hdr *h, symbol *s, short argc, atom *argv);
    std::atomic<bool> visitwait{false};   // a visit is deferred
    std::atomic<int> mainwait{0};   // messages deferred to the main thread
    bool inmain = false;            // one of them runs now [main-thread]
};

#endif
