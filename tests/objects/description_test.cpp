// Registration from a description refuses handlers that do not fit their
// entries, so a description and the code behind it cannot drift apart in
// silence: the class set-up reports the difference.
#include "describe/objects.h"
#include "tonbank.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

bool nothing(obrix_base_single *) { return true; }
bool number(obrix_base_single *, float &) { return true; }
bool whole(obrix_base_single *, int &) { return true; }

}  // namespace

TEST(Description, RegistrationRefusesHandlersThatDoNotFit)
{
    // The checks come before anything is registered, so no class record is
    // needed to see them refuse.
    using Hook = tonbank::Hook;
    const Hook too_few[] = {{"loop", whole, whole}, {"extra", nothing}};
    const Hook wrong_name[] = {{"lop", whole, whole}};
    const Hook wrong_kind[] = {{"loop", nothing}};
    const Hook wrong_type[] = {{"loop", number, number}};
    const Hook no_setter[] = {{"loop", whole, nullptr}};
    EXPECT_THROW(tonbank::Register(nullptr, tbdesc::reader_own, too_few), std::logic_error);
    EXPECT_THROW(tonbank::Register(nullptr, tbdesc::reader_own, wrong_name), std::logic_error);
    EXPECT_THROW(tonbank::Register(nullptr, tbdesc::reader_own, wrong_kind), std::logic_error);
    EXPECT_THROW(tonbank::Register(nullptr, tbdesc::reader_own, wrong_type), std::logic_error);
    EXPECT_THROW(tonbank::Register(nullptr, tbdesc::reader_own, no_setter), std::logic_error);
}
