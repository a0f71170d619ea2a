// The host records the module reads and writes directly have one layout on
// every target: 64-bit Linux and 64-bit Windows, where `long` is 32 bits.
// A host that loads the module must match these offsets (README, "What a
// real host installation would have to match"), so a field whose width
// differs between the targets is a fault even when each build works alone.
#include "obrix.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

struct Field {
    const char *name;
    size_t actual;
    size_t expected;
};

#define TB_OFFSET(rec, field, at) {#rec "." #field, offsetof(rec, field), at}
#define TB_SIZE(rec, bytes) {"sizeof " #rec, sizeof(rec), bytes}

TEST(HostLayout, RecordsHaveTheSameOffsetsOnEveryTarget)
{
    const Field fields[] = {
        TB_SIZE(t_atom_long, 8),
        TB_OFFSET(t_symbol, s_name, 0),
        TB_OFFSET(t_symbol, s_thing, 8),
        TB_SIZE(t_symbol, 16),
        TB_OFFSET(t_atom, a_type, 0),
        TB_OFFSET(t_atom, a_w, 8),
        TB_SIZE(t_atom, 16),
        TB_SIZE(union word, 8),
        TB_SIZE(t_object, 16),
        TB_OFFSET(t_pxobject, z_in, 16),
        TB_OFFSET(t_pxobject, z_disabled, 20),
        TB_SIZE(t_pxobject, 32),
        TB_OFFSET(t_buffer, b_valid, 16),
        TB_OFFSET(t_buffer, b_samples, 24),
        TB_OFFSET(t_buffer, b_frames, 32),
        TB_OFFSET(t_buffer, b_nchans, 36),
        TB_SIZE(t_buffer, 40),
        TB_OFFSET(obrix_hdr, proxyinlet, 32),
        TB_OFFSET(obrix_hdr, instance, 40),
        TB_SIZE(obrix_hdr, 48),
    };
    for (const Field &f : fields)
        EXPECT_EQ(f.actual, f.expected) << f.name;
}

}  // namespace
