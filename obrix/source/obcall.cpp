// Calling a registered method through the exact type of its handler, with
// the arguments of a message converted to its codes [main-thread], object
// locked (the dispatch of obdispatch.cpp decides which items are offered).
#include "obcall.h"

#include <array>
#include <utility>

namespace {

// Matches a message against one registered item and calls its handler. Offer first hands the raw
// atoms to a list or anything handler, which declines by returning false; otherwise it converts
// each atom into a Slot, and CallTyped turns the item's codes into an index into tables of callers
// instantiated at compile time. The chosen caller casts the stored pointer back to its real
// function type. No state is kept between calls: the slots live on the stack of Offer.
typedef obrix_methfun methfun;
typedef obrix_single C;   // the arg_* codes
typedef obrix_methfun_V methfun_V;
typedef obrix_methfun_CV methfun_CV;
typedef obrix_methfun_A methfun_A;

// Converted typed arguments: one slot per argument, of the type its code
// names.
struct Slot {
    // Only the member that matches the argument's code is filled; the others stay uninitialised,
    // so the conversion in Offer and ArgOf::ref must pick the same member for a code.
    float f;
    int i;
    const symbol *s;
};

template <int C> struct ArgOf;
template <> struct ArgOf<C::arg_float> {
    typedef float type;
    static type &ref(Slot &s) { return s.f; }
};
template <> struct ArgOf<C::arg_int> {
    typedef int type;
    static type &ref(Slot &s) { return s.i; }
};
template <> struct ArgOf<C::arg_symbol> {
    typedef const symbol *type;
    static type &ref(Slot &s) { return s.s; }
};

// Calls a stored handler through the exact type of its code sequence.
template <int... C> struct Invoke {
    // Typed handlers take their arguments by reference, so one that writes to an argument changes
    // the slot and not the message's atom.
    typedef bool (*fn_t)(obrix_base_single *, typename ArgOf<C>::type &...);

    template <size_t... I>
    static bool call(fn_t f, obrix_base_single *o, Slot *sl,
                     std::index_sequence<I...>) {
        (void)sl;
        return f(o, ArgOf<C>::ref(sl[I])...);
    }
    static bool run(methfun f, obrix_base_single *o, Slot *sl) {
        // The cast is unchecked: the codes in the item must describe the function really stored
        // there, or the call is undefined.
        return call(obrix_fncast<fn_t>(f), o, sl,
                    std::make_index_sequence<sizeof...(C)>());
    }
};

typedef bool (*invoker)(methfun, obrix_base_single *, Slot *);

// Typed codes as base-3 digits, the first argument lowest.
constexpr int CodeOfDigit(int d) {
    return d == 0 ? C::arg_float
                  : d == 1 ? C::arg_int
                           : C::arg_symbol;
}
// Must stay the inverse of CodeOfDigit. Any other code also gives 2, so codes have to be checked
// before they get here.
inline int DigitOfCode(int c) {
    return c == C::arg_float ? 0
           : c == C::arg_int ? 1 : 2;
}

// Peels off the lowest digit and appends its code. For two arguments, index 6 gives 6 % 3 = 0
// (float), then 6 / 3 = 2 (symbol), ending in Invoke<float code, symbol code>.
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
bool CallTyped(const obrix_methitem *m, obrix_base_single *o,
               Slot *sl)
{
    // Runs from the last argument down so that the first ends up as the lowest digit: (float,
    // symbol) gives 2, then 2 * 3 + 0 = 6.
    int ix = 0;
    for (int i = m->argc - 1; i >= 0; --i) ix = ix * 3 + DigitOfCode(m->args[i]);
    return tables[m->argc][ix](m->fun, o, sl);
}

bool CallList(const obrix_methitem *m, obrix_base_single *o,
              int argc, const atom *argv)
{
    // The flag selects the function type to cast back to. The atoms are not copied, so a handler
    // taking them mutable writes into the caller's array.
    if (m->mutable_args)
        return obrix_fncast<methfun_V>(m->fun)(
            o, argc, const_cast<atom *>(argv));
    return obrix_fncast<methfun_CV>(m->fun)(o, argc,
                                                                   argv);
}

bool CallAnything(const obrix_methitem *m, obrix_base_single *o,
                  const symbol *tag, int argc, const atom *argv)
{
    return obrix_fncast<methfun_A>(m->fun)(o, tag, argc,
                                                                  argv);
}

inline bool IsOnly(const obrix_methitem *m, int code)
{
    return m->argc == 1 && m->args[0] == code;
}

}  // namespace

namespace obrix_registry {

bool Offer(const obrix_methitem *m, obrix_base_single *o, const symbol *tag,
           int argc, const atom *argv, bool &ret)
{
    // variable argument lists; declining falls through to the typed
    // matching below
    if (IsOnly(m, C::arg_list)) {
        if (CallList(m, o, argc, argv)) return ret = true;
    } else if (IsOnly(m, C::arg_anything)) {
        if (CallAnything(m, o, tag, argc, argv)) return ret = true;
    }

    // The count must match exactly, and the limit of 5 bounds both the slot array and the choice
    // of table.
    if (m->argc != argc || argc > 5) return false;

    Slot sl[5];
    // Every argument is converted before the call, so a mismatch at a later one rejects the item
    // without its handler having run.
    for (int i = 0; i < argc; ++i) {
        const atom &a = argv[i];
        switch (m->args[i]) {
        case C::arg_float:
            if (C::IsFloat(a))
                sl[i].f = C::GetFloat(a);
            else if (C::IsInt(a))
                sl[i].f = static_cast<float>(C::GetInt(a));
            else
                return false;
            break;
        case C::arg_int:
            if (C::IsFloat(a))
                sl[i].i = C::FloatToInt(C::GetFloat(a));
            else if (C::IsInt(a))
                sl[i].i = C::GetInt(a);
            else
                return false;
            break;
        case C::arg_symbol:
            if (C::IsSymbol(a))
                sl[i].s = C::GetSymbol(a);
            else
                return false;
            break;
        default:
            C::error("Argument type illegal");
            return false;
        }
    }
    // A typed handler cannot decline: once called, the message counts as taken, and a false result
    // only reaches the caller through ret.
    ret = CallTyped(m, o, sl);
    return true;
}

bool OfferAnything(const obrix_methitem *m, obrix_base_single *o,
                   const symbol *s, int argc, const atom *argv)
{
    return IsOnly(m, C::arg_anything) && CallAnything(m, o, s, argc, argv);
}

}  // namespace obrix_registry
