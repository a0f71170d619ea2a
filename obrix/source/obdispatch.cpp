// Message dispatch: lookup of the registered method for a message, its
// reinterpretations, the last resort and the exception reports (main
// thread; the host entry points, obentry.cpp, hold the object's lock for
// the whole dispatch).
#include "obbase.h"

#include <array>
#include <exception>
#include <utility>

namespace {

typedef obrix_base_single::methfun methfun;

// Converted typed arguments: one slot per argument, of the type its code
// names.
struct Slot {
    float f;
    int i;
    const symbol *s;
};

template <int C> struct ArgOf;
template <> struct ArgOf<obrix_base_single::arg_float> {
    typedef float type;
    static type &ref(Slot &s) { return s.f; }
};
template <> struct ArgOf<obrix_base_single::arg_int> {
    typedef int type;
    static type &ref(Slot &s) { return s.i; }
};
template <> struct ArgOf<obrix_base_single::arg_symbol> {
    typedef const symbol *type;
    static type &ref(Slot &s) { return s.s; }
};

// Calls a stored handler through the exact type of its code sequence.
template <int... C> struct Invoke {
    typedef bool (*fn_t)(obrix_base_single *, typename ArgOf<C>::type &...);

    template <size_t... I>
    static bool call(fn_t f, obrix_base_single *o, Slot *sl,
                     std::index_sequence<I...>) {
        (void)sl;
        return f(o, ArgOf<C>::ref(sl[I])...);
    }
    static bool run(methfun f, obrix_base_single *o, Slot *sl) {
        return call(obrix_fncast<fn_t>(f), o, sl,
                    std::make_index_sequence<sizeof...(C)>());
    }
};

typedef bool (*invoker)(methfun, obrix_base_single *, Slot *);

// Typed codes as base-3 digits, the first argument lowest.
constexpr int CodeOfDigit(int d) {
    return d == 0 ? obrix_base_single::arg_float
                  : d == 1 ? obrix_base_single::arg_int
                           : obrix_base_single::arg_symbol;
}
inline int DigitOfCode(int c) {
    return c == obrix_base_single::arg_float ? 0
           : c == obrix_base_single::arg_int ? 1 : 2;
}

template <int Rem, int Idx, int... C> struct Build {
    static constexpr invoker get() {
        return Build<Rem - 1, Idx / 3, C..., CodeOfDigit(Idx % 3)>::get();
    }
};
template <int Idx, int... C> struct Build<0, Idx, C...> {
    static constexpr invoker get() { return &Invoke<C...>::run; }
};

template <int N, size_t... I>
constexpr std::array<invoker, sizeof...(I)> MakeTable(
    std::index_sequence<I...>) {
    return {{Build<N, static_cast<int>(I)>::get()...}};
}

constexpr size_t Pow3(int n) { return n ? 3 * Pow3(n - 1) : 1; }

const std::array<invoker, Pow3(0)> tab0 = MakeTable<0>(std::make_index_sequence<Pow3(0)>());
const std::array<invoker, Pow3(1)> tab1 = MakeTable<1>(std::make_index_sequence<Pow3(1)>());
const std::array<invoker, Pow3(2)> tab2 = MakeTable<2>(std::make_index_sequence<Pow3(2)>());
const std::array<invoker, Pow3(3)> tab3 = MakeTable<3>(std::make_index_sequence<Pow3(3)>());
const std::array<invoker, Pow3(4)> tab4 = MakeTable<4>(std::make_index_sequence<Pow3(4)>());
const std::array<invoker, Pow3(5)> tab5 = MakeTable<5>(std::make_index_sequence<Pow3(5)>());
const invoker *const tables[] = {tab0.data(), tab1.data(), tab2.data(),
                                 tab3.data(), tab4.data(), tab5.data()};

// Calls a typed method with its converted arguments (argc at most 5, every
// code 1, 2 or 4).
bool CallTyped(const obrix_base_single::MethItem *m, obrix_base_single *o,
               Slot *sl)
{
    int ix = 0;
    for (int i = m->argc - 1; i >= 0; --i) ix = ix * 3 + DigitOfCode(m->args[i]);
    return tables[m->argc][ix](m->fun, o, sl);
}

bool CallList(const obrix_base_single::MethItem *m, obrix_base_single *o,
              int argc, const atom *argv)
{
    if (m->mutargs)
        return obrix_fncast<obrix_base_single::methfun_V>(m->fun)(
            o, argc, const_cast<atom *>(argv));
    return obrix_fncast<obrix_base_single::methfun_CV>(m->fun)(o, argc,
                                                                   argv);
}

bool CallAnything(const obrix_base_single::MethItem *m, obrix_base_single *o,
                  const symbol *tag, int argc, const atom *argv)
{
    return obrix_fncast<obrix_base_single::methfun_A>(m->fun)(o, tag, argc,
                                                                  argv);
}

inline bool IsOnly(const obrix_base_single::MethItem *m, int code)
{
    return m->argc == 1 && m->args[0] == code;
}

}  // namespace

// ---------------------------------------------------------------------------
// dispatch

bool obrix_base_single::CbMethodHandler(int inlet, const symbol *s, int argc,
                                        const atom *argv)
{
    bool ret = false;
    try {
        ret = FindMeth(inlet, s, argc, argv);
        if (!ret) {
            if (argc == 1) {
                if (s == sym_list) {
                    // a one-element list as its element
                    if (IsFloat(argv[0]))
                        ret = FindMeth(inlet, sym_float, 1, argv);
                    else if (IsInt(argv[0]))
                        ret = FindMeth(inlet, sym_int, 1, argv);
                    else if (IsSymbol(argv[0]))
                        ret = FindMeth(inlet, sym_symbol, 1, argv);
                } else if (s == sym_float) {
                    // a float as an int, then as a list (an atom that is
                    // no number is not read as one)
                    if (CanbeInt(argv[0])) {
                        atom at;
                        SetInt(at, GetAInt(argv[0]));
                        ret = FindMeth(inlet, sym_int, 1, &at);
                    }
                    if (!ret) ret = FindMeth(inlet, sym_list, 1, argv);
                } else if (s == sym_int) {
                    // an int as a float, then as a list
                    if (CanbeFloat(argv[0])) {
                        atom at;
                        SetFloat(at, GetAFloat(argv[0]));
                        ret = FindMeth(inlet, sym_float, 1, &at);
                    }
                    if (!ret) ret = FindMeth(inlet, sym_list, 1, argv);
                } else if (s == sym_symbol) {
                    ret = FindMeth(inlet, sym_list, 1, argv);
                }
            } else if (argc == 0) {
                if (s == sym_bang)
                    ret = FindMeth(inlet, sym_list, 0, nullptr);
                else {
                    // a bare selector as a list of that one symbol
                    atom at;
                    SetSymbol(at, s);
                    ret = FindMeth(inlet, sym_list, 1, &at);
                }
            }
        }
        if (!ret) {
            ret = FindMethAny(inlet, s, argc, argv);
            if (!ret) ret = CbMethodResort(inlet, s, argc, argv);
        }
    } catch (const std::exception &x) {
        error("%s - %s: %s", thisName(), s ? s->s_name : "", x.what());
        ret = false;
    } catch (const char *txt) {
        error("%s - %s: %s", thisName(), s ? s->s_name : "", txt ? txt : "");
        ret = false;
    } catch (...) {
        error("%s - %s : Unknown exception while processing method",
              thisName(), s ? s->s_name : "");
        ret = false;
    }
    return ret;
}

bool obrix_base_single::CbMethodResort(int inlet, const symbol *s, int argc,
                                       const atom *argv)
{
    return m_method_(inlet, s, argc, argv);
}

bool obrix_base_single::m_method_(int inlet, const symbol *s, int argc,
                                  const atom *)
{
    post("%s: message unhandled - inlet:%i args:%i symbol:%s", thisName(),
         inlet, argc, s ? s->s_name : "");
    return false;
}

bool obrix_base_single::FindMeth(int inlet, const symbol *s, int argc,
                                 const atom *argv)
{
    const ItemCont *ma = ClMeths(thisClassId());
    Item *lst = ma->FindList(s, inlet);
    if (lst && TryMethTag(lst, s, argc, argv)) return true;
    lst = ma->FindList(s, -1);
    return lst && TryMethTag(lst, s, argc, argv);
}

bool obrix_base_single::FindMethAny(int inlet, const symbol *s, int argc,
                                    const atom *argv)
{
    const ItemCont *ma = ClMeths(thisClassId());
    Item *lst = ma->FindList(sym_anything, inlet);
    if (lst && TryMethAny(lst, s, argc, argv)) return true;
    lst = ma->FindList(sym_anything, -1);
    return lst && TryMethAny(lst, s, argc, argv);
}

bool obrix_base_single::TryMethTag(Item *lst, const symbol *tag, int argc,
                                   const atom *argv)
{
    for (Item *it = lst; it; it = it->nxt) {
        if (it->IsAttr()) {
            // an attribute accessor takes the message, whatever it holds
            AttrItem *a = it->attr;
            return a->IsGet() ? DumpAttrib(tag, a)
                              : SetAttrib(tag, a, argc, argv);
        }
        const MethItem *m = static_cast<const MethItem *>(it);

        // variable argument lists; declining falls through to the typed
        // matching below
        if (IsOnly(m, arg_list)) {
            if (CallList(m, this, argc, argv)) return true;
        } else if (IsOnly(m, arg_anything)) {
            if (CallAnything(m, this, tag, argc, argv)) return true;
        }

        if (m->argc != argc || argc > 5) continue;

        Slot sl[5];
        bool ok = true;
        for (int i = 0; ok && i < argc; ++i) {
            const atom &a = argv[i];
            switch (m->args[i]) {
            case arg_float:
                if (IsFloat(a))
                    sl[i].f = GetFloat(a);
                else if (IsInt(a))
                    sl[i].f = static_cast<float>(GetInt(a));
                else
                    ok = false;
                break;
            case arg_int:
                if (IsFloat(a))
                    sl[i].i = FloatToInt(GetFloat(a));
                else if (IsInt(a))
                    sl[i].i = GetInt(a);
                else
                    ok = false;
                break;
            case arg_symbol:
                if (IsSymbol(a))
                    sl[i].s = GetSymbol(a);
                else
                    ok = false;
                break;
            default:
                error("Argument type illegal");
                ok = false;
            }
        }
        if (!ok) continue;
        return CallTyped(m, this, sl);
    }
    return false;
}

bool obrix_base_single::TryMethAny(Item *lst, const symbol *s, int argc,
                                   const atom *argv)
{
    for (Item *it = lst; it; it = it->nxt) {
        if (it->IsAttr()) continue;
        const MethItem *m = static_cast<const MethItem *>(it);
        if (IsOnly(m, arg_anything) && CallAnything(m, this, s, argc, argv))
            return true;
    }
    return false;
}
