// Buffers changing under playing and recording objects: the host replaces,
// resizes, invalidates and destroys the buffer between signal vectors.  The
// objects fall silent in the vector the buffer goes, play or record again
// when it returns, and never touch memory outside the buffer that is there
// now (the address sanitizer build sees every stray access: the host frees
// old sample memory at once).
#include "rel_support.h"

#include <functional>

namespace {

using rel::Kind;

class BufferFaults : public tbtest::HostTest,
                     public ::testing::WithParamInterface<Kind> {};

// One way of taking the buffer away, and the matching way of giving it
// back.
struct Fault {
    const char *name;
    std::function<void()> take;
    std::function<void()> give;
};

const std::vector<Fault> &faults()
{
    static const std::vector<Fault> f = {
        {"destroyed", [] { hostsim::unbind("rb"); },
         [] { rel::make_buffer("rb", 64, 2); }},
        {"invalidated", [] { hostsim::buffer_set_valid("rb", false); },
         [] { hostsim::buffer_set_valid("rb", true); }},
        {"replaced by another object",
         [] { hostsim::bind_plain("rb", "table"); },
         [] { rel::make_buffer("rb", 64, 2); }},
        {"resized to no frames", [] { rel::resize_buffer("rb", 0, 2); },
         [] { rel::make_buffer("rb", 64, 2); }},
    };
    return f;
}

// Something of the buffer was recorded: a sample of channel 0 holds the
// recorder's input.
bool recorded(const char *name)
{
    t_buffer *b = hostsim::buffer_find(name);
    if (!b || !b->b_samples) return false;
    for (int f = 0; f < b->b_frames; ++f)
        if (b->b_samples[size_t(f) * size_t(b->b_nchans)] == 0.25f) return true;
    return false;
}

TEST_P(BufferFaults, OutputFallsSilentWhenTheBufferGoesAndResumesWhenItReturns)
{
    const Kind k = GetParam();
    for (const Fault &f : faults()) {
        SCOPED_TRACE(f.name);
        hostsim::reset();
        rel::make_buffer("rb", 64, 2);
        rel::Obj o;
        ASSERT_TRUE(o.create(k, 2, "rb"));
        o.go();
        hostsim::dsp_start();
        o.feed_normal();
        rel::vector();
        if (k == rel::capture) {
            EXPECT_TRUE(recorded("rb"));
        } else {
            EXPECT_TRUE(rel::heard(o.x, 0));
            EXPECT_TRUE(rel::heard(o.x, 1));
        }

        f.take();
        rel::vector();
        EXPECT_TRUE(rel::outputs_finite(o.x));
        EXPECT_TRUE(rel::audio_silent(o.x, o.audio_outs()));

        f.give();
        // A buffer that came back empty-ranged (no frames while it was
        // gone) plays again once the range is reset.
        if (k != rel::reader && std::string(f.name) == "resized to no frames")
            o.send("reset");
        if (k == rel::capture) {
            for (int i = 0; i < 2; ++i) rel::vector();
            EXPECT_TRUE(recorded("rb"));
        } else {
            rel::vector();
            EXPECT_TRUE(rel::heard(o.x, 0));
            EXPECT_TRUE(rel::heard(o.x, 1));
        }
        EXPECT_TRUE(rel::outputs_finite(o.x));
    }
}

// The model of what the host holds under the name, kept beside it.
struct HostBuffer {
    bool bound = false;   // a buffer~ is bound to the name
    bool valid = false;
    int frames = 0, chans = 0;
    bool usable() const { return bound && valid && frames > 0 && chans > 0; }
};

int pick_frames(rel::Rng &r)
{
    static const int small[] = {0, 1, 3, 4, 64, 2, 5, 17};
    const int c = r.below(200);
    if (c == 0) return 40000 + r.below(30000);   // large, now and then
    return small[c % 8];
}

// 100,000 random changes of the buffer, one vector after each, while two
// objects of one kind (two and three channels) play or record it, looping
// (the looper with a crossfade zone part of the time), with messages that
// change their modes and range now and then.
TEST_P(BufferFaults, HundredThousandRandomChangesUnderRunningObjects)
{
    const Kind k = GetParam();
    rel::Rng rng(7 + int(k) + 3 * rel::seed());
    HostBuffer hb;
    rel::make_buffer("rb", 64, 2);
    hb = {true, true, 64, 2};
    // two objects on the buffer: two channels, and three (more outlets or
    // inputs than most buffers here have channels)
    rel::Obj o, o3;
    ASSERT_TRUE(o.create(k, 2, "rb"));
    ASSERT_TRUE(o3.create(k, 3, "rb"));
    o.go();
    o3.go();
    hostsim::dsp_start();
    o.feed_normal();
    o3.feed_normal();

    const long kChanges = 100000;
    long silent_fail = 0, finite_fail = 0, heard_fail = 0, pos_fail = 0,
         sentinel_fail = 0;
    for (long n = 0; n < kChanges; ++n) {
        const int what = rng.below(100);
        if (what < 30) {
            hb.frames = pick_frames(rng);
            hb.chans = 1 + rng.below(8);
            rel::make_buffer("rb", hb.frames, hb.chans);
            hb.bound = hb.valid = true;
        } else if (what < 60) {
            const int fr = pick_frames(rng), ch = 1 + rng.below(8);
            if (rel::resize_buffer("rb", fr, ch)) {
                hb.frames = fr;
                hb.chans = ch;
            }
        } else if (what < 75) {
            const bool v = rng.below(2) != 0;
            hostsim::buffer_set_valid("rb", v);
            if (hb.bound) hb.valid = v;
        } else if (what < 88) {
            hostsim::unbind("rb");
            hb.bound = hb.valid = false;
        } else if (what < 90) {
            hostsim::bind_plain("rb", "table");
            hb.bound = hb.valid = false;
        } else if (what < 93) {
            (n % 2 ? o : o3).send("reset");
        } else if (what < 95) {
            (n % 2 ? o : o3).send("set rb");
        } else if (what < 96) {
            (n % 2 ? o : o3).send("refresh");
        } else if (k == rel::looper) {
            static const char *const msgs[] = {
                "xzone 2", "xzone 0", "loop 2", "loop 1", "xfade 3",
                "xfade 0", "interp 2", "interp 1", "min 1", "max 3", "all",
                "loop 0", "start"};
            (n % 2 ? o : o3).send(msgs[rng.below(13)]);
        } else if (k == rel::capture) {
            static const char *const msgs[] = {
                "append 0", "append 1", "sigmode 1", "sigmode 0",
                "mixmode 1", "mixmode 2", "mixmode 0", "min 1", "max 3",
                "all", "loop 0", "loop 1", "start"};
            (n % 2 ? o : o3).send(msgs[rng.below(13)]);
        } else {
            static const char *const msgs[] = {"interp 0", "interp 1",
                                               "interp 2", "loop 1", "loop 0"};
            (n % 2 ? o : o3).send(msgs[rng.below(5)]);
        }

        rel::vector();

        if (!rel::sentinel_intact("rb")) {
            ++sentinel_fail;
            rel::fill_levels(hostsim::buffer_find("rb"));
        }
        for (const rel::Obj *ob : {&o, &o3}) {
            // Finite, and never the sample of a buffer without frames.
            if (!rel::outputs_finite(ob->x)) ++finite_fail;
            if (!hb.usable() && !rel::audio_silent(ob->x, ob->audio_outs()))
                ++silent_fail;
            // The reader always plays: any usable buffer is heard on its
            // first outlet (every frame of channel 0 is non-zero).
            if (k == rel::reader && hb.usable() && !rel::heard(ob->x, 0))
                ++heard_fail;
            // Positions in frames stay inside the buffer that is there.
            if (ob->pos_outlet() >= 0) {
                const double *p = ob->out(ob->pos_outlet());
                const double hi = hb.usable() ? hb.frames : 1 << 30;
                for (int i = 0; i < 64; ++i)
                    if (!(p[i] >= 0 && p[i] <= hi)) {
                        ++pos_fail;
                        break;
                    }
            }
        }
    }
    EXPECT_EQ(finite_fail, 0);
    EXPECT_EQ(silent_fail, 0);
    EXPECT_EQ(heard_fail, 0);
    EXPECT_EQ(pos_fail, 0);
    EXPECT_EQ(sentinel_fail, 0);
}

INSTANTIATE_TEST_SUITE_P(AllObjects, BufferFaults,
                         ::testing::Values(rel::reader, rel::looper,
                                           rel::capture),
                         [](const ::testing::TestParamInfo<Kind> &i) {
                             return rel::kindname(i.param);
                         });

}  // namespace
