/*
 * obrix.h - the obrix object framework: the class tree between the host's
 * plain function interface and the sampler classes.
 *
 *   obrix_root_single   allocation operators, console reports
 *   obrix_single        atoms and atom lists, symbol constants, buffer
 *                       handle, sample-vector operations, message bundles
 *   obrix_obj_single    identity, class registry, creation and destruction,
 *                       locks
 *   obrix_base_single   method and attribute registry, dispatch, attribute
 *                       access, inlets and outlets, deferred output
 *   obrix_dsp_single    signal processing hookup
 *
 * Threads: "main" is the host's main (message) thread, "audio" the thread
 * that runs perform routines, "any" either.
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
 * to finish and never allocates or prints while it waits.
 */
#ifndef OBRIX_SOURCE_OBRIX_H
#define OBRIX_SOURCE_OBRIX_H

#include "maxhost.h"

#include <atomic>
#include <new>
#include <cstddef>
#include <cstdint>
#include <thread>

#if defined(__MINGW32__)
// mingw-w64 formats with its C99 printf (__USE_MINGW_ANSI_STDIO), which the
// "printf" archetype there (the system's) does not describe.
#define OBRIX_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
#define OBRIX_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define OBRIX_PRINTF(f, a)
#endif

// Handlers are stored as one untyped function pointer type and always
// called through their exact type; this converts between the two by way of
// the generic function pointer type (no warning about the cast itself).
template <typename To, typename From>
inline To obrix_fncast(From f)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(f));
}

// The host records carry plain C names; the framework speaks of them as
// these.
typedef struct symbol symbol;
typedef struct atom atom;
typedef struct object object;
typedef struct maxclass maxclass;

class obrix_obj_single;
class obrix_base_single;
struct obrix_class;
struct obrix_library;

// The host record of one object.
struct obrix_hdr {
    t_pxobject header;            // the host's part (signal header)
    int32_t proxyinlet;           // inlet number stored by proxy inlets
    obrix_obj_single *instance;   // the framework object, null until made
};

// ---------------------------------------------------------------------------
// obrix_root_single: console reports and allocation (any thread).

class obrix_root_single {
public:
    // printf-style into a 1024-byte stack buffer, cut to 1023 characters,
    // handed to object_post as the argument of "%s".
    static void post(const char *format, ...) OBRIX_PRINTF(1, 2);
    // "error: " + printf-style (the formatted part cut to 1016 characters),
    // handed to object_error as the argument of "%s".
    static void error(const char *format, ...) OBRIX_PRINTF(1, 2);

    // Blocks carry a 64-bit size header (requested size + 8); totals below
    // 32000 bytes come from the host heap, the rest from malloc.
    static void *operator new(size_t size);
    static void operator delete(void *p);
    static void *operator new[](size_t size);
    static void operator delete[](void *p);
    static bool MemCheck(void *p);

    // size bytes aligned to alignbits/8 bytes (callers pass 128).
    static void *NewAligned(size_t size, int alignbits = 128);
    static void FreeAligned(void *p);

    // Heap helpers shared by both kinds of block: total < 32000 -> host heap.
    static void *HeapAlloc(size_t total);
    static void HeapFree(void *raw, size_t total);

    virtual ~obrix_root_single() {}
};

// ---------------------------------------------------------------------------
// obrix_single: atoms, lists, symbols, buffers, sample vectors.

class obrix_single : public obrix_root_single {
public:
    // ---- atoms (any thread) ----
    static bool IsFloat(const atom &a) { return a.a_type == A_FLOAT; }
    static bool IsInt(const atom &a) { return a.a_type == A_LONG; }
    static bool IsSymbol(const atom &a) { return a.a_type == A_SYM; }
    static bool IsString(const atom &a) { return IsSymbol(a); }
    static bool CanbeFloat(const atom &a) { return IsFloat(a) || IsInt(a); }
    static bool CanbeInt(const atom &a) { return IsFloat(a) || IsInt(a); }
    static bool CanbeBool(const atom &a) { return IsFloat(a) || IsInt(a); }
    static float GetFloat(const atom &a);
    static int GetInt(const atom &a);
    static const symbol *GetSymbol(const atom &a);
    static const char *GetString(const atom &a);
    static const char *GetString(const symbol *s);
    static float GetAFloat(const atom &a, float def = 0);
    static int GetAInt(const atom &a, int def = 0);
    static bool GetABool(const atom &a);
    static const symbol *GetASymbol(const atom &a, const symbol *def = nullptr);
    static void SetFloat(atom &a, float f);
    static void SetInt(atom &a, int i);
    static void SetBool(atom &a, bool b);
    static void SetSymbol(atom &a, const symbol *s);
    // Overlap-safe copy of count atoms.
    static void CopyAtoms(int count, atom *dst, const atom *src);
    static const symbol *MakeSymbol(const char *text);
    // Float to int truncated toward zero, saturating; NaN gives 0.
    static int FloatToInt(double f);

    // ---- owned atom lists ----
    class AtomList : public obrix_root_single {
    public:
        AtomList() : count(0), atoms(nullptr) {}
        virtual ~AtomList();
        int Count() const { return count; }
        atom *Atoms() { return atoms; }
        const atom *Atoms() const { return atoms; }
        atom &operator[](int i) { return atoms[i]; }
        const atom &operator[](int i) const { return atoms[i]; }
        AtomList &Set(int argc, const atom *argv, int offs = 0,
                      bool resize = false);
        AtomList &operator()(int argc, const atom *argv) {
            return Set(argc, argv, 0, true);
        }
        virtual void Alloc(int sz, int keepix = -1, int keeplen = -1,
                           int keepto = 0);
        virtual void Free();

    protected:
        int count;
        atom *atoms;

    private:
        AtomList(const AtomList &) = delete;
        AtomList &operator=(const AtomList &) = delete;
    };

    class AtomListStaticBase : public AtomList {
    protected:
        AtomListStaticBase(int pc, atom *dt) : precnt(pc), predata(dt) {}
        ~AtomListStaticBase() override;
        void Alloc(int sz, int keepix = -1, int keeplen = -1,
                   int keepto = 0) override;
        void Free() override;
        int precnt;      // inline capacity
        atom *predata;   // inline storage
    };

    template <int PRE>
    class AtomListStatic : public AtomListStaticBase {
    public:
        AtomListStatic() : AtomListStaticBase(PRE, pre) {}
        AtomListStatic(int argc, const atom *argv)
            : AtomListStaticBase(PRE, pre) {
            try {
                operator()(argc, argv);
            } catch (...) {
                Free();
                throw;
            }
        }

    protected:
        atom pre[PRE];
    };

    // ---- symbol constants, made once by Setup() ----
    static const symbol *sym__, *sym_int, *sym_float, *sym_symbol, *sym_bang,
        *sym_list, *sym_anything, *sym_signal, *sym_buffer, *sym_size,
        *sym_dirty, *sym_attributes, *sym_methods;
    static void Setup();

    // ---- signal state ----
    // True while a perform routine runs an object's signal handler; one
    // flag for the whole process.
    static std::atomic<bool> indsp;
    static bool InDSP() { return indsp.load(std::memory_order_relaxed); }
    static bool IsThreadRegistered() { return false; }

    // ---- host sample buffers ----
    class buffer {
    public:
        class Element {
        public:
            Element() {}
            Element(float v) : val(v) {}
            operator float() const { return val; }
            operator float &() { return val; }

        private:
            float val;
        };

        explicit buffer(const symbol *s = nullptr, bool justname = false);
        ~buffer() {}

        // Binds and checks (main or audio thread): 1 changed, 0 unchanged,
        // -1 no name / nothing bound, -2 bound object is no buffer~.
        int Set(const symbol *s = nullptr, bool justname = false);
        // Refreshes the cache from the bound object; true when it changed.
        bool Update();
        bool Valid() const;
        bool Ok() const { return sym != nullptr && data != nullptr; }
        Element *Data() { return data; }
        const Element *Data() const { return data; }
        int Channels() const { return chns; }
        int Frames() const { return frames; }
        const symbol *Symbol() const { return sym; }
        const char *Name() const { return sym ? sym->s_name : ""; }
        int32_t Lock() { return 0; }
        void Unlock(int32_t) {}
        void Dirty(bool refresh = false);
        void ClearDirty() {}
        void SetRefrIntv(float) {}

    private:
        // The buffer~ bound to the name, or null.
        t_buffer *Bound() const;
        const symbol *sym;
        Element *data;
        int chns;
        int frames;
    };

    // ---- sample-vector operations (any thread) ----
    typedef double t_sample;
    static void ZeroSamples(t_sample *dst, int n);
    static void SetSamples(t_sample *dst, int n, t_sample v);
    static void MulSamples(t_sample *dst, const t_sample *src, t_sample mul,
                           int n);
    static void MulSamples(t_sample *dst, const t_sample *src,
                           const t_sample *mul, int n);
    static void AddSamples(t_sample *dst, const t_sample *src,
                           const t_sample *add, int n);
    static void ScaleSamples(t_sample *dst, const t_sample *src, t_sample mul,
                             t_sample add, int n);

    // ---- deferred output (defined in obqueue.h) ----
    class MsgBundle;
};

// ---------------------------------------------------------------------------
// Class and library records.

struct obrix_library {
    const symbol *name;
    maxclass *hostclass;
    bool isdsp;
};

// ---------------------------------------------------------------------------
// obrix_obj_single: identity, registry, lifecycle, locks.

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

    // ---- locks ----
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
    void GuardEnter();
    void GuardExit();

    // ---- library and class registry (main thread, at load) ----
    static void lib_init(const char *name, void (*setupfun)());
    static void obj_add(bool lib, bool dsp, bool noi, bool attr,
                        const char *idname, const char *names,
                        void (*setupfun)(obrix_class *),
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
    static obrix_library *curlib;
    static void *libnames;   // the registry (std::map, created on first use)
    static obrix_hdr *m_holder;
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
    // signal guard: owner thread and nesting depth
    std::atomic<std::thread::id> guardowner;
    int guarddepth;
};

// ---------------------------------------------------------------------------
// obrix_base_single: messages, attributes, inlets, outlets, output.

class TableAnyMap;   // obtable.h

class obrix_base_single : public obrix_obj_single {
public:
    obrix_base_single();
    ~obrix_base_single() override;

    bool Init() override;
    void Exit() override;

    // ---- virtual callbacks (slot order fixed) ----
    virtual bool CbLoadbang() { m_loadbang(); return true; }
    virtual void m_loadbang() {}
    virtual void CbClick() {}
    virtual bool CbMethodHandler(int inlet, const symbol *s, int argc,
                                 const atom *argv);
    virtual bool CbMethodResort(int inlet, const symbol *s, int argc,
                                const atom *argv);
    virtual bool m_method_(int inlet, const symbol *s, int argc,
                           const atom *argv);
    virtual bool CbIdle() { return false; }

    static obrix_base_single *thisObject(obrix_hdr *h) {
        return reinterpret_cast<obrix_base_single *>(h->instance);
    }

    // ---- argument and io type codes ----
    enum {
        arg_end = 0, arg_float = 1, arg_int = 2, arg_bool = 3,
        arg_symbol = 4, arg_list = 6, arg_anything = 7, arg_atomlist = 8
    };
    enum {
        io_float = 1, io_int = 2, io_symbol = 3, io_list = 4,
        io_anything = 5, io_signal = 8
    };

    // ---- handler types ----
    typedef bool (*methfun)(obrix_base_single *);        // untyped storage
    typedef bool (*methfun_0)(obrix_base_single *);
    typedef bool (*methfun_f)(obrix_base_single *, float &);
    typedef bool (*methfun_i)(obrix_base_single *, int &);
    typedef bool (*methfun_b)(obrix_base_single *, bool &);
    typedef bool (*methfun_V)(obrix_base_single *, int, atom *);
    typedef bool (*methfun_CV)(obrix_base_single *, int, const atom *);
    typedef bool (*methfun_A)(obrix_base_single *, const symbol *, int,
                              const atom *);
    typedef bool (*methfun_L)(obrix_base_single *, AtomList *&);

    // ---- registry items ----
    class AttrItem;
    class Item {
    public:
        Item(AttrItem *a = nullptr) : attr(a), nxt(nullptr) {}
        virtual ~Item();
        bool IsAttr() const { return attr != nullptr; }
        AttrItem *attr;
        Item *nxt;
    };
    class MethItem : public Item {
    public:
        MethItem(AttrItem *a = nullptr);
        ~MethItem() override;
        void SetArgs(methfun f, int argc, int *args);
        int index;
        int argc;
        int *args;
        methfun fun;
        // The handler of a list method is a methfun_V (non-const atoms),
        // not a methfun_CV: it is called through that exact type.
        bool mutargs;
    };
    class AttrItem : public Item {
    public:
        AttrItem(const symbol *tag, int argtp, methfun fun, int flags);
        enum { attr_unknown = 0, attr_get = 1, attr_set = 2 };
        bool IsGet() const { return (flags & 3) == attr_get; }
        bool IsSet() const { return (flags & 3) == attr_set; }
        int index;
        int flags;
        int argtp;
        methfun fun;
        const symbol *tag;
    };
    class ItemSet;        // obmeth.h: TablePtrMap<const symbol*, Item*, 8>
    class ItemCont {
    public:
        ItemCont();
        ~ItemCont();
        int Min() const { return -1; }
        int Max() const { return size - 2; }
        // (any int: no overflow for the largest inlet number)
        bool Contained(int i) const { return i < size - 1; }
        int Members() const { return members; }
        ItemSet &GetInlet(int i = -1) { return *cont[i + 1]; }
        const ItemSet &GetInlet(int i = -1) const { return *cont[i + 1]; }
        void Add(Item *item, const symbol *tag, int inlet = 0);
        Item *FindList(const symbol *tag, int inlet = 0) const;

    protected:
        void Resize(int nsz);
        int members;
        int memsize;
        int size;
        ItemSet **cont;
    };
    class AttrData;       // obmeth.h
    class AttrDataCont;   // obmeth.h: TablePtrMap<const symbol*, AttrData*, 8>

    static ItemCont *ClMeths(obrix_class *c);
    static ItemCont *ClAttrs(obrix_class *c);

    // ---- registration (main thread, class set-up) ----
    static void AddMethod(ItemCont *ma, int inlet, const symbol *tag,
                          methfun fun, int tp, ...);
    static void AddMethod(obrix_class *c, int inlet, methfun_0 m);
    static void AddMethod(obrix_class *c, int inlet, methfun_f m);
    static void AddMethod(obrix_class *c, int inlet, const symbol *tag,
                          methfun_0 m);
    static void AddMethod(obrix_class *c, int inlet, const symbol *tag,
                          methfun_f m);
    static void AddMethod(obrix_class *c, int inlet, const symbol *tag,
                          methfun_V m);
    static void AddMethod(obrix_class *c, int inlet, const symbol *tag,
                          methfun_CV m);
    static void AddMethod(obrix_class *c, int inlet, const char *tag,
                          methfun_0 m);
    static void AddMethod(obrix_class *c, int inlet, const char *tag,
                          methfun_CV m);

    static void AddAttrib(ItemCont *aa, ItemCont *ma, const symbol *attr,
                          int tp, methfun gfun, methfun sfun);
    static void AddAttrib(obrix_class *c, const symbol *attr, int tp,
                          methfun gfun, methfun sfun);
    static void AddAttrib(obrix_class *c, const symbol *attr, methfun_f g,
                          methfun_f s);
    static void AddAttrib(obrix_class *c, const symbol *attr, methfun_i g,
                          methfun_i s);
    static void AddAttrib(obrix_class *c, const symbol *attr, methfun_b g,
                          methfun_b s);
    static void AddAttrib(obrix_class *c, const symbol *attr, methfun_L g,
                          methfun_L s);

    // ---- dispatch (main thread, object locked) ----
    bool FindMeth(int inlet, const symbol *s, int argc, const atom *argv);
    bool FindMethAny(int inlet, const symbol *s, int argc, const atom *argv);
    bool TryMethTag(Item *lst, const symbol *tag, int argc, const atom *argv);
    bool TryMethAny(Item *lst, const symbol *s, int argc, const atom *argv);

    static void cb_bang(obrix_hdr *h);
    static void cb_int(obrix_hdr *h, t_atom_long v);
    static void cb_float(obrix_hdr *h, double f);
    static void cb_anything(obrix_hdr *h, const symbol *s, short argc,
                            atom *argv);
    static void cb_px_in1(obrix_hdr *, t_atom_long);
    static void cb_px_in2(obrix_hdr *, t_atom_long);
    static void cb_px_in3(obrix_hdr *, t_atom_long);
    static void cb_px_in4(obrix_hdr *, t_atom_long);
    static void cb_px_in5(obrix_hdr *, t_atom_long);
    static void cb_px_in6(obrix_hdr *, t_atom_long);
    static void cb_px_in7(obrix_hdr *, t_atom_long);
    static void cb_px_in8(obrix_hdr *, t_atom_long);
    static void cb_px_in9(obrix_hdr *, t_atom_long);
    static void cb_px_ft1(obrix_hdr *, double);
    static void cb_px_ft2(obrix_hdr *, double);
    static void cb_px_ft3(obrix_hdr *, double);
    static void cb_px_ft4(obrix_hdr *, double);
    static void cb_px_ft5(obrix_hdr *, double);
    static void cb_px_ft6(obrix_hdr *, double);
    static void cb_px_ft7(obrix_hdr *, double);
    static void cb_px_ft8(obrix_hdr *, double);
    static void cb_px_ft9(obrix_hdr *, double);
    static void cb_loadbang(obrix_hdr *h);
    static void cb_assist(obrix_hdr *h, void *b, long msg, long arg,
                          char *s);
    static void cb_click(obrix_hdr *h, void *v, short m);

    // ---- attributes (main thread, object locked) ----
    static int CheckAttrib(int argc, const atom *argv);
    bool InitAttrib(int argc, const atom *argv);
    AttrItem *FindAttrib(const symbol *tag, bool get, bool report = true) const;
    bool SetAttrib(const symbol *tag, AttrItem *a, int argc, const atom *argv);
    bool SetAttrib(const symbol *tag, AttrItem *a, const AtomList &l);
    bool GetAttrib(const symbol *tag, AttrItem *a, AtomList &l) const;
    bool DumpAttrib(const symbol *tag, AttrItem *a) const;
    void ListAttrib(AtomList &a) const;
    bool ListAttrib() const;
    void ListMethods(AtomList &a, int inlet = 0) const;
    static bool cb_ListAttrib(obrix_base_single *c);
    static bool cb_ListMethods(obrix_base_single *c, int argc,
                               const atom *argv);

    // ---- inlets and outlets ----
    class xlet {
    public:
        xlet() : tp(0), desc(nullptr) {}
        ~xlet();
        void Desc(const char *c);
        int tp;
        char *desc;
    };
    static xlet inlist[256], outlist[256];

    // declarations (constructors, main thread)
    void AddInlet(int tp, int mult = 1, const char *desc = nullptr);
    void AddOutlet(int tp, int mult = 1, const char *desc = nullptr);
    void AddInFloat(const char *desc = nullptr, int mult = 1) {
        AddInlet(io_float, mult, desc);
    }
    void AddOutFloat(const char *desc = nullptr, int mult = 1) {
        AddOutlet(io_float, mult, desc);
    }
    void AddOutBang(const char *desc = nullptr, int mult = 1) {
        AddOutlet(io_symbol, mult, desc);
    }
    bool InitInlets();
    bool InitOutlets();

    int CntOut() const { return outcnt; }
    int CntInSig() const { return insigs; }
    int CntOutSig() const { return outsigs; }
    void *GetOut(int ix) const { return outlets[ix]; }
    // outlet ix, or null when the object has no such outlet
    void *OutletAt(int ix) const;
    int GetOutAttr() const { return HasAttributes() ? outcnt : 0; }

    // output: queued while a signal handler runs, else at once (any thread)
    void ToOutBang(int n) const;
    void ToOutFloat(int n, float f) const;
    void ToOutAnything(int n, const symbol *s, int argc,
                       const atom *argv) const;
    // at once, under the host's output lock-out (main thread)
    void ToSysBang(int n) const;
    void ToSysFloat(int n, float f) const;
    void ToSysAnything(int n, const symbol *s, int argc,
                       const atom *argv) const;
    // into the deferred queue (any thread)
    void ToQueueBang(int n) const;
    void ToQueueFloat(int n, float f) const;
    void ToQueueAnything(int n, const symbol *s, int argc,
                         const atom *argv) const;
    static void StartQueue();
    static void QFlush(obrix_base_single *th = nullptr);
    static bool qustarted;

    // host class binding (main thread, at load)
    static void AddMessageMethods(maxclass *c, bool dsp, bool dspin);
    static void SetProxies(maxclass *c, bool dsp);

    static void Setup(obrix_class *c);
    static void __setup__(obrix_class *c);

protected:
    unsigned char incnt, outcnt, insigs, outsigs;
    char **indesc;      // incnt descriptions (owned), or null
    char **outdesc;     // outcnt descriptions (owned), or null
    object **inlets;    // incnt-1 proxies, null where no proxy
    void **outlets;     // outcnt (+1 attribute outlet) host outlets
    ItemCont *attrtbl;        // object's own attributes (null w/o attributes)
    AttrDataCont *attrdata;   // creation-time attribute values
};

// ---------------------------------------------------------------------------
// obrix_dsp_single: signal processing.

class obrix_dsp_single : public obrix_base_single {
public:
    obrix_dsp_single();
    ~obrix_dsp_single() override;

    void Exit() override;

    float Samplerate() const { return samplerate; }
    int Blocksize() const { return blocksize; }
    double *const *InSig() const { return insigvecs; }
    double *const *OutSig() const { return outsigvecs; }
    // True while the perform routine runs this object's signal handler
    // (unlike InDSP, which is one flag for every object and thread).  Code
    // that may run there posts nothing: posting allocates and locks.  Read
    // under the object's signal guard.
    bool InSignal() const { return sigrunning; }

    void AddInSignal(const char *desc = nullptr) {
        AddInlet(io_signal, 1, desc);
    }
    void AddOutSignal(const char *desc = nullptr) {
        AddOutlet(io_signal, 1, desc);
    }

    // virtual callbacks (slot order fixed)
    virtual bool CbDsp();
    virtual void CbSignal();
    virtual void m_dsp(int, double *const *, double *const *) {}
    virtual void m_signal(int n, double *const *in, double *const *out);

    // host entries
    static void cb_dsp64(obrix_hdr *h, object *dsp64, short *count,
                         double samplerate, long maxvectorsize, long flags);
    void SetupDsp64(object *dsp64, short *count, double samplerate,
                    long maxvectorsize, long flags);
    static void dspmeth64(obrix_hdr *h, object *dsp64, double **ins,
                          long numins, double **outs, long numouts,
                          long sampleframes, long flags, void *param);

    static void Setup(obrix_class *) {}
    static void __setup__(obrix_class *c);

protected:
    float samplerate;
    int blocksize;
    double *const *insigvecs;
    double *const *outsigvecs;

private:
    bool sigrunning;
};

// The per-class record.
struct obrix_class : public obrix_root_single {
    obrix_class(maxclass *&cl, obrix_obj_single *(*newf)(int, atom *),
                void (*freef)(obrix_hdr *));
    maxclass *&hostclass;
    obrix_obj_single *(*createfn)(int, atom *);
    void (*freefn)(obrix_hdr *);
    int argcount;
    int *argtypes;
    obrix_library *library;
    uint8_t flags;   // bit 0 isdsp, bit 1 nodspin, bit 2 hasattr
    obrix_base_single::ItemCont methods;
    obrix_base_single::ItemCont attributes;
    enum { flag_dsp = 1, flag_nodspin = 2, flag_attr = 4 };
};

// ---------------------------------------------------------------------------
// Class definition helpers for the object classes.
//
// OBRIX_CLASS(NAME, BASE) inside a class body gives it __init__, __free__
// and __setup__ (base chain first, then NAME::setup).

#define OBRIX_CLASS(NAME, BASE)                                              \
public:                                                                      \
    typedef BASE obrix_base_t;                                               \
    static obrix_obj_single *__init__(int argc, atom *argv) {                \
        void *mem = obrix_root_single::operator new(sizeof(NAME));          \
        try {                                                                \
            return ::new (mem) NAME(argc, argv);                            \
        } catch (...) {                                                      \
            obrix_root_single::operator delete(mem);                        \
            throw;                                                           \
        }                                                                    \
    }                                                                        \
    static void __free__(obrix_hdr *h) {                                     \
        if (h && h->instance) delete h->instance;                            \
    }                                                                        \
    static void __setup__(obrix_class *c) {                                  \
        BASE::__setup__(c);                                                  \
        NAME::setup(c);                                                      \
    }

// Forwarding functions for registrations, used inside a class body (so they
// may reach protected members).  Each casts the base pointer to the class,
// calls the member and yields true.
#define OBRIX_CB_0(CL, M)                                                    \
    static bool obrix_c_##M(obrix_base_single *c) {                          \
        static_cast<CL *>(c)->M();                                           \
        return true;                                                         \
    }
#define OBRIX_CB_F(CL, M)                                                    \
    static bool obrix_c_##M(obrix_base_single *c, float &a) {                \
        static_cast<CL *>(c)->M(a);                                          \
        return true;                                                         \
    }
#define OBRIX_CB_LIST(CL, M)                                                 \
    static bool obrix_c_##M(obrix_base_single *c, int argc,                  \
                            const atom *argv) {                              \
        static_cast<CL *>(c)->M(argc, argv);                                 \
        return true;                                                         \
    }
// getter method taking an out reference: M(T &)
#define OBRIX_GET(CL, M, T)                                                  \
    static bool obrix_g_##M(obrix_base_single *c, T &v) {                    \
        static_cast<CL *>(c)->M(v);                                          \
        return true;                                                         \
    }
// getter of a member variable, converted to T
#define OBRIX_GETVAR(CL, VAR, T)                                             \
    static bool obrix_g_##VAR(obrix_base_single *c, T &v) {                  \
        v = (T)(static_cast<CL *>(c)->VAR);                                  \
        return true;                                                         \
    }
// setter method taking the value converted to ARGT: M(ARGT)
#define OBRIX_SET(CL, M, T, ARGT)                                            \
    static bool obrix_s_##M(obrix_base_single *c, T &v) {                    \
        static_cast<CL *>(c)->M((ARGT)v);                                    \
        return true;                                                         \
    }
// setter of a member variable
#define OBRIX_SETVAR(CL, VAR, T)                                             \
    static bool obrix_s_##VAR(obrix_base_single *c, T &v) {                  \
        static_cast<CL *>(c)->VAR = v;                                       \
        return true;                                                         \
    }
// list attribute accessors: MG(AtomList &) const and MS(const AtomList &)
#define OBRIX_GET_LIST(CL, M)                                                \
    static bool obrix_g_##M(obrix_base_single *c,                            \
                            obrix_single::AtomList *&l) {                    \
        static_cast<CL *>(c)->M(*l);                                         \
        return true;                                                         \
    }
#define OBRIX_SET_LIST(CL, M)                                                \
    static bool obrix_s_##M(obrix_base_single *c,                            \
                            obrix_single::AtomList *&l) {                    \
        static_cast<CL *>(c)->M(*l);                                         \
        return true;                                                         \
    }

#endif
