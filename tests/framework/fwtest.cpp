/*
 * Connects the test classes to the registry: load_test_lib passes test_lib_main to lib_init, and
 * the registered classes then report through the shared list of calls().
 */
#include "fwtest.h"

#include <cstdio>

namespace fwtest {

namespace {
void test_lib_main()
{
    add_dispatch_classes();
    add_attribute_classes();
}
}  // namespace

void load_test_lib()
{
    static bool loaded = false;
    if (!loaded) {
        // Set before lib_init, so a nested call returns at once.
        loaded = true;
        obrix_obj_single::lib_init("fw_test_lib", test_lib_main);
    }
}

std::vector<std::string> &calls()
{
    static std::vector<std::string> c;
    return c;
}

std::string describe(int argc, const atom *argv)
{
    std::string d;
    for (int k = 0; k < argc; ++k) {
        // Longer symbol names are cut to fit, as snprintf stops at the buffer's size.
        char buf[64];
        const atom &a = argv[k];
        if (a.a_type == A_LONG)
            std::snprintf(buf, sizeof buf, "i%lld", (long long)a.a_w.w_long);
        else if (a.a_type == A_FLOAT)
            std::snprintf(buf, sizeof buf, "f%g", a.a_w.w_float);
        else if (a.a_type == A_SYM)
            std::snprintf(buf, sizeof buf, "s%s", a.a_w.w_sym->s_name);
        else
            std::snprintf(buf, sizeof buf, "?");
        if (!d.empty()) d += ' ';
        d += buf;
    }
    return d;
}

}  // namespace fwtest
