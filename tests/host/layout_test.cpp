// The records and scalar types the module shares with the host, pinned at
// the host's published sizes and offsets for 64-bit Windows (where `long`
// is 32 bits).  Built for that target this test is the check that matters;
// on Linux, where the host's `long` fields are 64 bits wide, it pins the
// layout the module and hostsim agree on there.
#include "maxhost.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

struct Entry {
    const char *name;
    size_t actual;
    size_t win64;   // the host's 64-bit Windows layout
    size_t lp64;    // the same declarations where long is 64 bits
};

#define TB_OFFSET(rec, field, w, l) {#rec "." #field, offsetof(rec, field), w, l}
#define TB_SIZE(type, w, l) {"sizeof " #type, sizeof(type), w, l}

const Entry entries[] = {
    TB_SIZE(long, 4, 8),
    TB_SIZE(t_atom_long, 8, 8),
    TB_SIZE(t_ptr_int, 8, 8),
    TB_SIZE(t_ptr_uint, 8, 8),
    TB_SIZE(t_atom_float, 8, 8),
    TB_SIZE(t_max_err, 8, 8),
    TB_SIZE(t_getbytes_size, 8, 8),
    TB_SIZE(t_critical, 8, 8),
    TB_SIZE(t_symbol, 16, 16),
    TB_OFFSET(t_symbol, s_name, 0, 0),
    TB_OFFSET(t_symbol, s_thing, 8, 8),
    TB_SIZE(t_atom, 16, 16),
    TB_OFFSET(t_atom, a_type, 0, 0),
    TB_OFFSET(t_atom, a_w, 8, 8),
    TB_SIZE(union word, 8, 8),
};

TEST(HostLayout, RecordsAndTypesHaveTheHostsSizesAndOffsets)
{
    const bool win64 = sizeof(long) == 4;
    for (const Entry &e : entries)
        EXPECT_EQ(e.actual, win64 ? e.win64 : e.lp64) << e.name;
}

TEST(HostLayout, TypeCodesAndFlagsHaveTheHostsValues)
{
    const int codes[] = {A_NOTHING, A_LONG,  A_FLOAT,  A_SYM,    A_OBJ,
                         A_DEFLONG, A_DEFFLOAT, A_DEFSYM, A_GIMME, A_CANT,
                         A_SEMI,    A_COMMA, A_DOLLAR, A_DOLLSYM, A_GIMMEBACK};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(codes[k], k);
    EXPECT_EQ(Z_NO_INPLACE, 1);
    EXPECT_EQ(Z_PUT_LAST, 2);
    EXPECT_EQ(Z_PUT_FIRST, 4);
    EXPECT_EQ(Z_IGNORE_DISABLE, 8);
    EXPECT_EQ(ASSIST_MAX_STRING_LEN, 500);
}

}  // namespace
