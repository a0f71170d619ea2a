// The records and scalar types the module shares with the host, pinned at
// the host's published sizes and offsets for 64-bit Windows (where `long`
// is 32 bits).  Built for that target this test is the check that matters;
// on Linux, where the host's `long` fields are 64 bits wide, it pins the
// layout the module and hostsim agree on there.
#include "hostsim.h"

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
    TB_SIZE(t_messlist, 24, 24),
    TB_OFFSET(t_messlist, m_sym, 0, 0),
    TB_OFFSET(t_messlist, m_fun, 8, 8),
    TB_OFFSET(t_messlist, m_type, 16, 16),
    TB_SIZE(t_object, 32, 32),
    TB_OFFSET(t_object, o_messlist, 0, 0),
    TB_OFFSET(t_object, o_magic, 8, 8),
    TB_OFFSET(t_object, o_inlet, 16, 16),
    TB_OFFSET(t_object, o_outlet, 24, 24),
    TB_SIZE(t_pxobject, 56, 64),
    TB_OFFSET(t_pxobject, z_ob, 0, 0),
    TB_OFFSET(t_pxobject, z_in, 32, 32),
    TB_OFFSET(t_pxobject, z_proxy, 40, 40),
    TB_OFFSET(t_pxobject, z_disabled, 48, 48),
    TB_OFFSET(t_pxobject, z_count, 52, 56),
    TB_OFFSET(t_pxobject, z_misc, 54, 58),
    TB_SIZE(t_buffer, 400, 424),
    TB_OFFSET(t_buffer, b_obj, 0, 0),
    TB_OFFSET(t_buffer, b_valid, 32, 32),
    TB_OFFSET(t_buffer, b_samples, 40, 40),
    TB_OFFSET(t_buffer, b_frames, 48, 48),
    TB_OFFSET(t_buffer, b_nchans, 52, 56),
    TB_OFFSET(t_buffer, b_size, 56, 64),
    TB_OFFSET(t_buffer, b_sr, 60, 72),
    TB_OFFSET(t_buffer, b_name, 80, 96),
    TB_OFFSET(t_buffer, b_inuse, 312, 328),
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
    EXPECT_EQ(Z_MC_INLETS, 32);
    EXPECT_EQ(MC_MAX_CHANS, 1024);
    EXPECT_EQ(ASSIST_MAX_STRING_LEN, 500);
    EXPECT_EQ(OB_MAGIC, 1758379419);
}

// The class name is where the host keeps it: m_sym of the message list
// entry just before the one o_messlist points to.
TEST(HostLayout, ObjectsCarryTheMagicAndTheirClassNameBeforeTheirMessageList)
{
    hostsim::reset();
    t_buffer *b = hostsim::buffer_create("layout", 4, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->b_obj.o_magic, OB_MAGIC);
    EXPECT_STREQ(b->b_obj.o_messlist[-1].m_sym->s_name, "buffer~");
    EXPECT_EQ(object_classname(b), gensym("buffer~"));
    EXPECT_EQ(b->b_size, 8);
    EXPECT_EQ(b->b_name, gensym("layout"));
    EXPECT_EQ(b->b_sr, 44100.0f);
    EXPECT_EQ(b->b_inuse, 0);
    t_object *p = hostsim::bind_plain("layout2", "coll");
    EXPECT_EQ(p->o_messlist[-1].m_sym, gensym("coll"));
    hostsim::reset();
}

}  // namespace
