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
