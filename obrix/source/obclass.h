/*
 * obclass.h - class definition helpers for the object classes: the
 * creation, free and set-up functions of a class, the forwarding functions
 * its registrations name, and the codes of those functions' types at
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

// The code a registration function's type stands for, in a constant
// expression: the argument code of a method (arg_end for none), the value
// code of an attribute accessor.  A description of a class's messages and
// attributes can so be checked against the functions given for them where
// the two are put together, and a mismatch does not build:
//   static_assert(obrix_code_of(CL::obrix_s_m_pos) == obrix_single::arg_float,
//                 "pos takes a float");
// A function of no registration type has no code: the call does not build.
constexpr int obrix_code_of(obrix_base_single::methfun_0)
{
    return obrix_single::arg_end;
}
constexpr int obrix_code_of(obrix_base_single::methfun_f)
{
    return obrix_single::arg_float;
}
constexpr int obrix_code_of(obrix_base_single::methfun_i)
{
    return obrix_single::arg_int;
}
constexpr int obrix_code_of(obrix_base_single::methfun_b)
{
    return obrix_single::arg_bool;
}
constexpr int obrix_code_of(obrix_methfun_S) { return obrix_single::arg_symbol; }
constexpr int obrix_code_of(obrix_base_single::methfun_CV)
{
    return obrix_single::arg_list;
}
constexpr int obrix_code_of(obrix_base_single::methfun_V)
{
    return obrix_single::arg_list;
}
constexpr int obrix_code_of(obrix_base_single::methfun_A)
{
    return obrix_single::arg_anything;
}
constexpr int obrix_code_of(obrix_base_single::methfun_L)
{
    return obrix_single::arg_atomlist;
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
