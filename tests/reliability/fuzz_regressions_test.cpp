// Faults the message fuzzer (tests/fuzz) found, each kept as a test of the
// behaviour that is right.
#include "rel_support.h"

#include <climits>

namespace {

class FuzzRegressions : public tbtest::HostTest {};

// "getmethods" with the largest inlet number: the inlet check computed
// inlet + 1 and overflowed.  There are no methods at such an inlet.
TEST_F(FuzzRegressions, GetMethodsForTheLargestInletNumberListsNone)
{
    for (rel::Kind k : {rel::reader, rel::looper, rel::capture}) {
        hostsim::reset();
        t_object *x = hostsim::new_object(rel::classname(k), {});
        ASSERT_NE(x, nullptr);
        hostsim::clear_outlets();
        for (t_atom_long inlet : {t_atom_long(INT_MAX), t_atom_long(INT_MIN),
                                  t_atom_long(INT_MAX) + 1}) {
            hostsim::send(x, 0, gensym("getmethods"), {tbtest::i(inlet)});
            ASSERT_FALSE(hostsim::outlets().empty());
            EXPECT_EQ(hostsim::outlets().back().selector, "methods");
            EXPECT_TRUE(hostsim::outlets().back().atoms.empty());
        }
    }
}

}  // namespace

namespace {

// A recorder can store any finite input, up to the float limit, and the
// players then interpolate what it stored.  Samples near the limit overflow
// the single-precision interpolation (the fuzzer found a looper playing
// 3.4e38 giving NaN); below +-1e37 every mode plays finite samples.
TEST_F(FuzzRegressions, PlayersGiveFiniteOutputForSamplesUpTo1e37)
{
    const char *const setups[] = {
        "tbreader~|units 0; interp 1; start",
        "tbreader~|units 0; interp 2; loop 1; start",
        "tblooper~|units 0; interp 1; loop 1; start",
        "tblooper~|units 0; interp 2; loop 2; start",
        "tblooper~|units 0; loop 1; xzone 9; xfade 3; xshape 2; start"};
    for (const char *setup : setups) {
        SCOPED_TRACE(setup);
        hostsim::reset();
        t_buffer *b = hostsim::buffer_create("big", 64, 2);
        for (int i = 0; i < 128; ++i)
            b->b_samples[i] = (i / 2) % 3 == 0 ? 1e37f : -1e37f;
        const std::string s(setup);
        const std::string cls = s.substr(0, s.find('|'));
        t_object *x = hostsim::new_object(cls, tbtest::atoms("2 big"));
        ASSERT_NE(x, nullptr);
        std::string msgs = s.substr(s.find('|') + 1);
        size_t p = 0;
        while (p < msgs.size()) {
            size_t e = msgs.find(';', p);
            if (e == std::string::npos) e = msgs.size();
            hostsim::send_box(x, 0, tbtest::atoms(msgs.substr(p, e - p)));
            p = e + 1;
        }
        hostsim::dsp_start();
        double *in = hostsim::signal_input(x, 0);
        for (int v = 0; v < 8; ++v) {
            for (int i = 0; i < 64; ++i)
                in[i] = cls == "tbreader~" ? 0.37 * i + v : -30.0 + 7.7 * v;
            hostsim::run_vector();
            ASSERT_TRUE(rel::outputs_finite(x)) << "vector " << v;
        }
    }
}

}  // namespace
