/*
 * obclass.h - class definition helpers for the object classes: the
 * creation, free and set-up functions of a class, the handlers made from
 * its members for registration, and the codes of those handlers' types at
 * compile time.
 */
#ifndef OBRIX_SOURCE_OBCLASS_H
#define OBRIX_SOURCE_OBCLASS_H

#include "obbase.h"

#include <cstddef>
#include <type_traits>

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

// The handlers a class registers, made from its members: obrix_method<M>
// for a member function M, obrix_getter<M> and obrix_setter<M> for an
// attribute's accessor M (a member function or a member variable).  Each is
// a plain function of the registration type that casts the base pointer to
// the member's class, calls the member (or reads or writes the variable)
// and yields true:
//   method  void C::m()                  -> methfun_0
//           void C::m(float)             -> methfun_f
//           void C::m(int, const atom *) -> methfun_CV
//   getter  void C::g(T &) const, or a variable of type T
//   setter  void C::s(T), void C::s(const AtomList &), or a variable
// An attribute's value is a float, a bool, an int (any other integer or
// enumeration, converted) or an atom list.  The member must be accessible
// where its pointer is named.
template <class T, class = void>
struct obrix_attr_value {};
template <>
struct obrix_attr_value<bool> {
    typedef bool type;
};
template <>
struct obrix_attr_value<float> {
    typedef float type;
};
template <class T>
struct obrix_attr_value<
    T, std::enable_if_t<(std::is_integral<T>::value || std::is_enum<T>::value) &&
                        !std::is_same<T, bool>::value>> {
    typedef int type;
};

namespace obrix_bind {

typedef obrix_base_single B;
typedef obrix_single::AtomList L;
template <class T>
using value_t = typename obrix_attr_value<std::remove_cv_t<T>>::type;
template <class T>
using if_variable = std::enable_if_t<!std::is_function<T>::value, int>;

template <auto M, class C>
bool call(B *b)
{
    (static_cast<C *>(b)->*M)();
    return true;
}
template <auto M, class C>
bool call_f(B *b, float &a)
{
    (static_cast<C *>(b)->*M)(a);
    return true;
}
template <auto M, class C>
bool call_list(B *b, int argc, const atom *argv)
{
    (static_cast<C *>(b)->*M)(argc, argv);
    return true;
}
template <auto M, class C, class T>
bool get(B *b, T &v)
{
    (static_cast<const C *>(b)->*M)(v);
    return true;
}
template <auto M, class C>
bool get_list(B *b, L *&l)
{
    (static_cast<const C *>(b)->*M)(*l);
    return true;
}
template <auto M, class C, class T>
bool get_var(B *b, value_t<T> &v)
{
    v = value_t<T>(static_cast<const C *>(b)->*M);
    return true;
}
template <auto M, class C, class A>
bool set(B *b, value_t<A> &v)
{
    (static_cast<C *>(b)->*M)(A(v));
    return true;
}
template <auto M, class C>
bool set_list(B *b, L *&l)
{
    (static_cast<C *>(b)->*M)(*l);
    return true;
}
template <auto M, class C, class T>
bool set_var(B *b, value_t<T> &v)
{
    static_cast<C *>(b)->*M = T(v);
    return true;
}

// Chosen by the member's type; the return types are written out, so that
// decltype of a call names a handler's type without making the handler.
template <auto M, class C>
constexpr B::methfun_0 method(void (C::*)()) { return &call<M, C>; }
template <auto M, class C>
constexpr B::methfun_f method(void (C::*)(float)) { return &call_f<M, C>; }
template <auto M, class C>
constexpr B::methfun_CV method(void (C::*)(int, const atom *))
{
    return &call_list<M, C>;
}
template <auto M, class C, class T>
constexpr bool (*getter(void (C::*)(T &) const))(B *, value_t<T> &)
{
    return &get<M, C, T>;
}
template <auto M, class C>
constexpr B::methfun_L getter(void (C::*)(L &) const) { return &get_list<M, C>; }
template <auto M, class C, class T, if_variable<T> = 0>
constexpr bool (*getter(T C::*))(B *, value_t<T> &)
{
    return &get_var<M, C, T>;
}
template <auto M, class C, class A>
constexpr bool (*setter(void (C::*)(A)))(B *, value_t<A> &)
{
    return &set<M, C, A>;
}
template <auto M, class C>
constexpr B::methfun_L setter(void (C::*)(const L &)) { return &set_list<M, C>; }
template <auto M, class C, class T, if_variable<T> = 0>
constexpr bool (*setter(T C::*))(B *, value_t<T> &)
{
    return &set_var<M, C, T>;
}

}  // namespace obrix_bind

template <auto M>
constexpr auto obrix_method = obrix_bind::method<M>(M);
template <auto M>
constexpr auto obrix_getter = obrix_bind::getter<M>(M);
template <auto M>
constexpr auto obrix_setter = obrix_bind::setter<M>(M);

// The code a registration function's type stands for, in a constant
// expression: the argument code of a method (arg_end for none), the value
// code of an attribute accessor.  A description of a class's messages and
// attributes can so be checked against the functions given for them where
// the two are put together, and a mismatch does not build:
//   static_assert(obrix_code_of(obrix_setter<&CL::m_pos>) ==
//                 obrix_single::arg_float, "pos takes a float");
// A function of no registration type has no code: the call does not build
// (obmeth.h: obrix_code).
template <class F>
constexpr int obrix_code_of(F)
{
    static_assert(obrix_code<F>::value >= 0, "a registration type");
    return obrix_code<F>::value;
}

template <class F>
constexpr int obrix_attr_code_one(F f, std::nullptr_t)
{
    return obrix_code_of(f);
}
template <class F>
constexpr int obrix_attr_code_one(std::nullptr_t, F f)
{
    return obrix_code_of(f);
}
template <class F>
constexpr int obrix_attr_code_one(F f, F)
{
    return obrix_code_of(f);
}

// The value code of an attribute given by its getter and setter, either of
// which may be nullptr: both of one accessor type, or the pair does not
// build.
template <class G, class S>
constexpr int obrix_attr_code(G g, S s)
{
    static_assert(std::is_same<G, S>::value ||
                      std::is_same<G, std::nullptr_t>::value ||
                      std::is_same<S, std::nullptr_t>::value,
                  "an attribute's getter and setter take one value type");
    static_assert(!std::is_same<G, std::nullptr_t>::value ||
                      !std::is_same<S, std::nullptr_t>::value,
                  "an attribute has a getter or a setter");
    return obrix_attr_code_one(g, s);
}

#endif
