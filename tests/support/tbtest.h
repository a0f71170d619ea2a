// Test support: start every test from a known host state with the library
// loaded, and small helpers to build atoms and read what the host recorded.
#ifndef TONBANK_TESTS_SUPPORT_TBTEST_H
#define TONBANK_TESTS_SUPPORT_TBTEST_H

#include "hostsim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tbtest {

// Loads the tonbank library into the substitute host once per process (its
// registry lives as long as the process, as in the real host).
void load_library();

// Atoms.
t_atom i(t_atom_long v);
t_atom f(double v);
t_atom s(const char *name);
// Parses words as a message box does: ints, floats, symbols.
std::vector<t_atom> atoms(const std::string &words);
// Sends several message-box messages separated by ';' to inlet 0 of x.
void send_messages(t_object *x, const std::string &msgs);

// Console lines since the last reset, as the runner shows them: an error
// marked "error: ".
std::vector<std::string> console_texts();
// Outlet messages of x since the last reset, as "N selector atom ..." with
// floats printed with %g.
std::vector<std::string> outlet_texts(t_object *x);

// Fixture: library loaded, host reset (objects, buffers, console and outlet
// records cleared) before each test.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace tbtest

#endif
