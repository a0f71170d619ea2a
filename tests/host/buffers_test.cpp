// buffer~ records, bindings and "dirty".
#include "hosttest.h"

#include <thread>

using namespace hosttest;

namespace {

using Buffers = HostTest;

TEST_F(Buffers, CreatedBufferIsBoundValidAndZero)
{
    t_buffer *b = hostsim::buffer_create("buf", 4, 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gensym("buf")->s_thing, &b->b_obj);
    EXPECT_STREQ(object_classname(b)->s_name, "buffer~");
    EXPECT_EQ(b->b_obj.o_magic, OB_MAGIC);
    EXPECT_EQ(b->b_valid, 1);
    EXPECT_EQ(b->b_frames, 4);
    EXPECT_EQ(b->b_nchans, 2);
    // The samples are interleaved, so 4 frames of 2 channels make the 8 floats checked here.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(b->b_samples[k], 0.0f);
    EXPECT_EQ(hostsim::buffer_find("buf"), b);
    EXPECT_EQ(hostsim::buffer_dirty_count("buf"), 0);
    hostsim::buffer_set_valid("buf", false);
    EXPECT_EQ(b->b_valid, 0);
}

TEST_F(Buffers, ReplacingGivesNewZeroedMemory)
{
    t_buffer *b = hostsim::buffer_create("buf", 4, 1);
    // A nonzero sample and a dirty mark are left behind first, so that the zero sample and zero
    // count checked after the second create show that neither carries over.
    b->b_samples[0] = 1.0f;
    object_method_typed(b, gensym("dirty"), 0, nullptr, nullptr);
    t_buffer *c = hostsim::buffer_create("buf", 8, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(gensym("buf")->s_thing, &c->b_obj);
    EXPECT_EQ(c->b_frames, 8);
    EXPECT_EQ(c->b_samples[0], 0.0f);
    EXPECT_EQ(hostsim::buffer_dirty_count("buf"), 0);
}

// Sample c of frame f sits at f * channels + c, so a changed channel count moves samples as well
// as cutting or padding them. From 1 to 6 in 3x2, one channel keeps indexes 0, 2 and 4, giving 1,
// 3, 5; three channels put a 0 after each pair.
TEST_F(Buffers, ResizeKeepsContentWhereItFitsInNewMemory)
{
    struct Case {
        int frames, channels;
        std::vector<float> expect;   // interleaved
    } cases[] = {
        {3, 2, {1, 2, 3, 4, 5, 6}},               // same size
        {2, 2, {1, 2, 3, 4}},                     // fewer frames
        {4, 2, {1, 2, 3, 4, 5, 6, 0, 0}},         // more frames
        {3, 1, {1, 3, 5}},                        // fewer channels
        {2, 3, {1, 2, 0, 3, 4, 0}},               // more channels
    };
    for (const Case &c : cases) {
        // Each case starts again from 3x2 holding 1 to 6, whatever size the case before it left.
        t_buffer *b = hostsim::buffer_create("buf", 3, 2);
        for (int k = 0; k < 6; ++k) b->b_samples[k] = float(k + 1);
        // Kept only to compare addresses. A resize keeps the record but moves the samples, even at
        // the same size, so a sample pointer must be fetched again afterwards.
        const float *old = b->b_samples;
        t_buffer *r = hostsim::buffer_resize("buf", c.frames, c.channels);
        ASSERT_EQ(r, b);
        EXPECT_NE(r->b_samples, old);
        EXPECT_EQ(r->b_frames, c.frames);
        EXPECT_EQ(r->b_nchans, c.channels);
        // The length comes from the expected list, which therefore needs frames * channels
        // entries; a shorter one would leave the tail unchecked.
        std::vector<float> got(r->b_samples, r->b_samples + c.expect.size());
        EXPECT_EQ(got, c.expect) << c.frames << "x" << c.channels;
    }
}

TEST_F(Buffers, ResizeOfAMissingBufferOrBadSizeFails)
{
    EXPECT_EQ(hostsim::buffer_resize("none", 4, 1), nullptr);
    hostsim::buffer_create("buf", 4, 1);
    EXPECT_EQ(hostsim::buffer_resize("buf", -1, 1), nullptr);
    EXPECT_EQ(hostsim::buffer_resize("buf", 4, 0), nullptr);
    // A refused resize leaves the buffer bound at its old size.
    EXPECT_EQ(hostsim::buffer_find("buf")->b_frames, 4);
    EXPECT_EQ(hostsim::buffer_create("bad", 4, 0), nullptr);
}

TEST_F(Buffers, DirtyIsCountedFromAnyThreadAndByTypedMessage)
{
    t_buffer *b = hostsim::buffer_create("buf", 4, 1);
    t_atom rv;
    EXPECT_EQ(object_method_typed(b, gensym("dirty"), 0, nullptr, &rv), 0);
    std::thread other([b] { object_method_typed(b, gensym("dirty"), 0, nullptr, nullptr); });
    // Joining first makes sure the other thread's mark is in before the count is read.
    other.join();
    typedmess(&b->b_obj, gensym("dirty"), 0, nullptr);
    EXPECT_EQ(hostsim::buffer_dirty_count("buf"), 3);
    hostsim::buffer_resize("buf", 8, 1);
    // Resizing neither clears the count nor adds to it, whereas creating the buffer anew starts it
    // at 0.
    EXPECT_EQ(hostsim::buffer_dirty_count("buf"), 3);
}

TEST_F(Buffers, PlainBindingReplacesBufferAndUnbindLeavesNothing)
{
    hostsim::buffer_create("buf", 4, 1);
    t_object *p = hostsim::bind_plain("buf", "coll");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gensym("buf")->s_thing, p);
    EXPECT_STREQ(object_classname(p)->s_name, "coll");
    // The name is still bound here, but the lookup answers only for buffers.
    EXPECT_EQ(hostsim::buffer_find("buf"), nullptr);
    EXPECT_NE(object_method_typed(p, gensym("dirty"), 0, nullptr, nullptr), 0);
    hostsim::unbind("buf");
    EXPECT_EQ(gensym("buf")->s_thing, nullptr);
    // This second round unbinds a buffer directly, with no plain object taking its place first.
    hostsim::buffer_create("buf", 2, 1);
    hostsim::unbind("buf");
    EXPECT_EQ(gensym("buf")->s_thing, nullptr);
}

TEST_F(Buffers, ResetRemovesBuffersAndBindings)
{
    hostsim::buffer_create("buf", 4, 1);
    hostsim::bind_plain("other", "coll");
    hostsim::reset();
    EXPECT_EQ(gensym("buf")->s_thing, nullptr);
    EXPECT_EQ(gensym("other")->s_thing, nullptr);
}

}  // namespace
