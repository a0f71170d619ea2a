// Framework tests: a test library of classes registered through the real
// registry, created and driven through the substitute host.
#ifndef TONBANK_TESTS_FRAMEWORK_FWTEST_H
#define TONBANK_TESTS_FRAMEWORK_FWTEST_H

#include "hostsim.h"
#include "obmeth.h"
#include "obrix.h"
#include "tbtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fwtest {

// Registers the test classes once per process (library "fw_test_lib").
void load_test_lib();

// What the test classes' handlers were called with, in order.
std::vector<std::string> &calls();

// "f2.5 i3 sfoo" for the atoms.
std::string describe(int argc, const atom *argv);

// Test classes register from these (defined with the classes).
void add_dispatch_classes();
void add_attribute_classes();

// Host reset and a fresh call log before each test.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        load_test_lib();
        hostsim::reset();
        calls().clear();
    }
    void TearDown() override { hostsim::reset(); }

    t_object *make(const std::string &cls, const std::string &args = "") {
        t_object *x = hostsim::new_object(cls, tbtest::atoms(args));
        EXPECT_NE(x, nullptr) << cls << " " << args;
        return x;
    }
    static void send(t_object *x, int inlet, const char *sel,
                     const std::string &args = "") {
        hostsim::send(x, inlet, gensym(sel), tbtest::atoms(args));
    }
};

}  // namespace fwtest

#endif
