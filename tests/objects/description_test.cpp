// Handlers are checked against their described entries when the class
// set-ups are compiled (describe/glue.h), so a description and the code
// behind it cannot drift apart: a handler that does not fit fails the
// build.  Here the check itself, at compile time and at run time.
#include "describe/glue.h"
#include "describe/objects.h"

#include <gtest/gtest.h>

namespace {

bool nothing(obrix_base_single *) { return true; }
bool number(obrix_base_single *, float &) { return true; }
bool whole(obrix_base_single *, int &) { return true; }

}  // namespace

TEST(Description, HandlersThatDoNotFitTheirEntriesAreRefused)
{
    using tbdesc::Hook;
    static constexpr Hook fitting[] = {{"loop", whole, whole}};
    static constexpr Hook too_few[] = {{"loop", whole, whole}, {"extra", nothing}};
    static constexpr Hook wrong_name[] = {{"lop", whole, whole}};
    static constexpr Hook wrong_kind[] = {{"loop", nothing}};
    static constexpr Hook wrong_type[] = {{"loop", number, number}};
    static constexpr Hook no_setter[] = {{"loop", whole, nullptr}};
    static_assert(tbdesc::fits(tbdesc::reader_own, fitting), "fits");
    static_assert(!tbdesc::fits(tbdesc::reader_own, too_few), "count");
    static_assert(!tbdesc::fits(tbdesc::reader_own, wrong_name), "name");
    static_assert(!tbdesc::fits(tbdesc::reader_own, wrong_kind), "kind");
    static_assert(!tbdesc::fits(tbdesc::reader_own, wrong_type), "type");
    static_assert(!tbdesc::fits(tbdesc::reader_own, no_setter), "setter");
    EXPECT_TRUE(tbdesc::fits(tbdesc::reader_own, fitting));
    EXPECT_FALSE(tbdesc::fits(tbdesc::reader_own, wrong_type));
}
