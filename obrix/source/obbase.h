/*
 * obbase.h - obrix_base_single, the framework's part of every object.  Its
 * members are defined by concern, each file above the ones it calls:
 *   registration, inlets and outlets,     obbase.cpp (over obmeth.h,
 *   output at once, held or deferred        obxlet.h, obdefer.h, obqueue.h)
 *   attribute access                      obattr.cpp
 *   dispatch of a message                 obdispatch.cpp
 *   construction, Init, Exit, teardown    oblife.cpp
 *   host entry points (cb_*)              obentry.cpp
 */
#ifndef OBRIX_SOURCE_OBBASE_H
#define OBRIX_SOURCE_OBBASE_H

#include "obobj.h"
#include "obdefer.h"
#include "obmeth.h"
#include "obxlet.h"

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
    // A call asked for by ToQueueCall, run from the queue's clock
    // [main-thread], object locked.
    virtual void CbQueued(int what) { (void)what; }
    // A notification from the host ("notify": a buffer~ referred to was
    // modified, or its name bound or unbound) [main-thread], object locked.
    // It changes no setting (what it needs done it queues, ToQueueCall),
    // so leaving it commits nothing: a notice costs the signal routine no
    // plan and the message side no copy of the record.
    virtual t_max_err CbNotify(const symbol *s, const symbol *msg,
                               void *sender, void *data) {
        (void)s; (void)msg; (void)sender; (void)data;
        return 0;
    }

    static obrix_base_single *thisObject(obrix_hdr *h) {
        return reinterpret_cast<obrix_base_single *>(h->instance);
    }

    // ---- argument and io type codes: obrix_single's (obatom.h) ----

    // ---- handler types (obmeth.h) ----
    typedef obrix_methfun methfun;   // untyped storage
    typedef obrix_methfun methfun_0;
    typedef obrix_methfun_f methfun_f;
    typedef obrix_methfun_i methfun_i;
    typedef obrix_methfun_b methfun_b;
    typedef obrix_methfun_V methfun_V;
    typedef obrix_methfun_CV methfun_CV;
    typedef obrix_methfun_A methfun_A;
    typedef obrix_methfun_L methfun_L;

    // ---- registry items (obmeth.h) ----
    typedef obrix_item Item;
    typedef obrix_methitem MethItem;
    typedef obrix_attritem AttrItem;
    typedef obrix_itemset ItemSet;     // TablePtrMap<const symbol*, Item*, 8>
    typedef obrix_itemcont ItemCont;

    static ItemCont *ClMeths(obrix_class *c);
    static ItemCont *ClAttrs(obrix_class *c);

    // ---- registration (obbase.cpp over obmeth.h) [main-thread], class
    // set-up ----
    static void AddMethod(ItemCont *ma, int inlet, const symbol *tag,
                          methfun fun, int tp, ...);
    static void AddMethod(obrix_class *c, int inlet, methfun_0 m);
    static void AddMethod(obrix_class *c, int inlet, methfun_f m);
    // A method taking what its handler's type gives (obmeth.h:
    // obrix_code): nothing, a float, or a list (of non-const atoms for a
    // methfun_V).
    template <class F, int Code = obrix_code<F>::value,
              std::enable_if_t<(Code == arg_end || Code == arg_float ||
                                Code == arg_list), int> = 0>
    static void AddMethod(obrix_class *c, int inlet, const symbol *tag, F m) {
        const int codes[1] = {Code};
        obrix_registry::AddMethod(ClMeths(c), inlet, tag,
                                  obrix_fncast<methfun>(m),
                                  Code == arg_end ? 0 : 1, codes,
                                  std::is_same<F, methfun_V>::value);
    }
    template <class F>
    static void AddMethod(obrix_class *c, int inlet, const char *tag, F m) {
        AddMethod(c, inlet, MakeSymbol(tag), m);
    }

    static void AddAttrib(ItemCont *aa, ItemCont *ma, const symbol *attr,
                          int tp, methfun gfun, methfun sfun);
    static void AddAttrib(obrix_class *c, const symbol *attr, int tp,
                          methfun gfun, methfun sfun);
    // An attribute of the value type its accessors' type gives (obmeth.h:
    // obrix_code); either accessor may be null.
    template <class F, int Code = obrix_code<F>::value,
              std::enable_if_t<(Code > 0), int> = 0>
    static void AddAttrib(obrix_class *c, const symbol *attr, F g,
                          std::common_type_t<F> s) {
        AddAttrib(c, attr, Code, obrix_fncast<methfun>(g),
                  obrix_fncast<methfun>(s));
    }

    // ---- attributes (obattr.cpp) [main-thread], object locked ----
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

    // ---- inlets and outlets (obbase.cpp over obxlet.h) ----
    // declarations (constructors) [main-thread]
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

    int CntInSig() const { return xlets.insigs; }
    int CntOutSig() const { return xlets.outsigs; }
    // outlet ix, or null when the object has no such outlet
    void *OutletAt(int ix) const;
    int GetOutAttr() const { return HasAttributes() ? xlets.outcnt : 0; }

    // ---- output (obbase.cpp over obdefer.h and obqueue.h) ----
    // queued while a signal handler runs, else at once [any-thread]
    void ToOutBang(int n) const;
    void ToOutFloat(int n, float f) const;
    void ToOutAnything(int n, const symbol *s, int argc,
                       const atom *argv) const;
    // at once, under the host's output lock-out [main-thread]
    void ToSysBang(int n) const;
    void ToSysFloat(int n, float f) const;
    void ToSysAnything(int n, const symbol *s, int argc,
                       const atom *argv) const;
    // into the deferred queue [any-thread]
    void ToQueueBang(int n) const;
    void ToQueueFloat(int n, float f) const;
    void ToQueueAnything(int n, const symbol *s, int argc,
                         const atom *argv) const;
    // Asks for CbQueued(what) on the main thread, in the queue's order
    // with the output queued before and after it (what >= 0) [any-thread].
    void ToQueueCall(int what) const;
    static void StartQueue();
    static void QFlush(obrix_base_single *th = nullptr);

    // ---- host entries (obentry.cpp) [main-thread] ----
    static void cb_bang(obrix_hdr *h);
    static void cb_int(obrix_hdr *h, t_atom_long v);
    static void cb_float(obrix_hdr *h, double f);
    static void cb_anything(obrix_hdr *h, const symbol *s, short argc,
                            atom *argv);
    // The extra inlets 1 to 9: one int and one float entry each, made from
    // the entries of a number at a given inlet.
    static void cb_px_int(obrix_hdr *h, int inlet, t_atom_long v);
    static void cb_px_float(obrix_hdr *h, int inlet, double v);
    // (defined for N = 1 to 9 with the other entries)
    template <int N>
    static void cb_px_in(obrix_hdr *h, t_atom_long v);
    template <int N>
    static void cb_px_ft(obrix_hdr *h, double v);
    typedef void (*px_in_fn)(obrix_hdr *, t_atom_long);
    typedef void (*px_ft_fn)(obrix_hdr *, double);
    static constexpr px_in_fn cb_px_in1 = &cb_px_in<1>;
    static constexpr px_in_fn cb_px_in2 = &cb_px_in<2>;
    static constexpr px_in_fn cb_px_in3 = &cb_px_in<3>;
    static constexpr px_in_fn cb_px_in4 = &cb_px_in<4>;
    static constexpr px_in_fn cb_px_in5 = &cb_px_in<5>;
    static constexpr px_in_fn cb_px_in6 = &cb_px_in<6>;
    static constexpr px_in_fn cb_px_in7 = &cb_px_in<7>;
    static constexpr px_in_fn cb_px_in8 = &cb_px_in<8>;
    static constexpr px_in_fn cb_px_in9 = &cb_px_in<9>;
    static constexpr px_ft_fn cb_px_ft1 = &cb_px_ft<1>;
    static constexpr px_ft_fn cb_px_ft2 = &cb_px_ft<2>;
    static constexpr px_ft_fn cb_px_ft3 = &cb_px_ft<3>;
    static constexpr px_ft_fn cb_px_ft4 = &cb_px_ft<4>;
    static constexpr px_ft_fn cb_px_ft5 = &cb_px_ft<5>;
    static constexpr px_ft_fn cb_px_ft6 = &cb_px_ft<6>;
    static constexpr px_ft_fn cb_px_ft7 = &cb_px_ft<7>;
    static constexpr px_ft_fn cb_px_ft8 = &cb_px_ft<8>;
    static constexpr px_ft_fn cb_px_ft9 = &cb_px_ft<9>;
    static void cb_loadbang(obrix_hdr *h);
    static t_max_err cb_notify(obrix_hdr *h, const symbol *s,
                               const symbol *msg, void *sender, void *data);
    static void cb_assist(obrix_hdr *h, void *b, long msg, long arg,
                          char *s);
    static void cb_click(obrix_hdr *h, void *v, short m);
    // binding of the entries to the host class (at load)
    static void AddMessageMethods(maxclass *c, bool dsp, bool dspin);
    static void SetProxies(maxclass *c, bool dsp);

    // the set-up chain step (oblife.cpp)
    static void Setup(obrix_class *c);
    static void __setup__(obrix_class *c);

protected:
    obrix_xlets xlets;        // inlets, outlets, assistance texts
    ItemCont *attrtbl;        // object's own attributes (null w/o attributes)

private:
    // ---- dispatch (obdispatch.cpp) [main-thread], object locked ----
    bool FindMeth(int inlet, const symbol *s, int argc, const atom *argv);
    bool FindMethAny(int inlet, const symbol *s, int argc, const atom *argv);
    bool TryMethTag(Item *lst, const symbol *tag, int argc, const atom *argv);
    bool TryMethAny(Item *lst, const symbol *s, int argc, const atom *argv);

    // This object as the sender of held and queued output (obdefer.h).
    obrix_target Target() const;

    // Releases the attribute tables, the outlets, the proxy inlets and the
    // description texts (the destructor and Exit both end here).
    void Teardown();
};

#endif
