/*
 * Asks gensym twice for one name and expects the same pointer.
 */
#include "hostsim.h"
#include <gtest/gtest.h>
TEST(Smoke, SymbolsAreInterned) { EXPECT_EQ(gensym("a"), gensym("a")); }
