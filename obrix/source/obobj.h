/*
 * obobj.h - obrix_obj_single: an object's identity, its locks, its
 * creation and destruction, and the names of the library and class
 * registry (oblib.h, oblib.cpp).
 *
 * Audio thread and message thread.  Every host entry into an object (any
 * message, "dsp64", "assist", "loadbang", "dblclick") holds the object's
 * critical region and, with it, the object's signal guard; the perform
 * routine holds the signal guard while it runs the object's signal handler.
 * So an object's message handlers and updates never run concurrently with
 * its own signal routine, and the values they share (settings, range,
 * update mask, kernel pointers, zone vectors) are never torn.  The guard is
 * a spin lock without system calls, re-entrant for the thread that holds
 * it: the audio thread waits at most for one message handler of that object
 * to finish and never allocates or prints while it waits (obguard.h).
 */
#ifndef OBRIX_SOURCE_OBOBJ_H
#define OBRIX_SOURCE_OBOBJ_H

#include "obatom.h"
#include "obguard.h"

class obrix_obj_single : public obrix_single {
public:
    obrix_obj_single();
    virtual ~obrix_obj_single();

    virtual bool Init() { return true; }
    virtual bool Finalize() { return true; }
    virtual void Exit() {}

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

    // ---- locks (obguard.cpp) ----
    // The object's critical region plus its signal guard (main thread).
    void Lock();
    void Unlock();
    static void SysLock();
    static void SysUnlock();
    // Scope guard: an object (or, for null, the host's global region).
    class Locker {
    public:
        Locker(obrix_hdr *h);
        Locker(obrix_obj_single *o);
        ~Locker();

    private:
        obrix_obj_single *obj;
        bool global;
        Locker(const Locker &) = delete;
        Locker &operator=(const Locker &) = delete;
    };
    // The signal guard alone: taken by the perform routine (audio thread)
    // around the signal handler, and by Lock() on the main thread.
    void GuardEnter() { guard.Enter(); }
    void GuardExit() { guard.Exit(); }

    // ---- library and class registry (oblib.cpp; main thread, at load) ----
    static void lib_init(const char *name, void (*setupfun)());
    // Every class belongs to the library being set up (lib_init).
    static void obj_add(bool dsp, bool noi, bool attr, const char *idname,
                        const char *names, void (*setupfun)(obrix_class *),
                        obrix_obj_single *(*newfun)(int, atom *),
                        void (*freefun)(obrix_hdr *), int argtp1, ...);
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

    // ---- creation and destruction (main thread, global region) ----
    static void *obj_new(const symbol *s, short argc, atom *argv);
    static void obj_free(obrix_hdr *hdr);

    static bool GetParamSym(atom &dst, const symbol *s, object *canvas);

    static void __setup__(obrix_class *c);

    // ---- static state ----
    static obrix_library *curlib;   // registry (oblib.cpp)
    static void *libnames;   // the registry (std::map, created on first use)
    static obrix_hdr *m_holder;     // creation state (obobj.cpp)
    static obrix_class *m_holdclass;
    static const symbol *m_holdname;
    static int m_holdaargc;
    static atom *m_holdaargv;
    static bool initing;
    static const symbol *sym__shP;

protected:
    obrix_hdr *hdr;
    obrix_class *classrec;
    t_critical lock;
    object *canvas;
    const symbol *namesym;

private:
    obrix_guard guard;
};

#endif
