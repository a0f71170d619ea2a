// Helpers for the substitute-host tests: a fixture that resets the host
// around each test, atoms, and registration of tiny host classes.
#ifndef TONBANK_TESTS_HOST_HOSTTEST_H
#define TONBANK_TESTS_HOST_HOSTTEST_H

#include "hostsim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hosttest {

inline t_atom i(t_atom_long v)
{
    t_atom a;
    a.a_type = A_LONG;
    a.a_w.w_long = v;
    return a;
}

inline t_atom f(double v)
{
    t_atom a;
    a.a_type = A_FLOAT;
    a.a_w.w_float = v;
    return a;
}

inline t_atom s(const char *name)
{
    t_atom a;
    a.a_type = A_SYM;
    a.a_w.w_sym = gensym(name);
    return a;
}

// Any function as a host method pointer.
template <class F> method m(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<hostfn>(fn));
}

// Registers a class once per process: setup, then `body` (addmess ...),
// then the alias that makes `name` creatable.
template <class Body>
t_class *register_once(t_class *&cls, const char *name, t_newmethod nw,
                       t_freemethod fr, long size, Body body)
{
    if (!cls) {
        setup(&cls, nw, fr, size, nullptr, A_GIMME, 0);
        body();
        alias(name);
    }
    return cls;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override { hostsim::reset(); }
    void TearDown() override
    {
        hostsim::set_console_sink(nullptr);
        hostsim::set_outlet_sink(nullptr);
        hostsim::reset();
    }
};

}  // namespace hosttest

#endif
