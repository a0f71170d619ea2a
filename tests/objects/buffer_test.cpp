// The buffer handle against host buffers, and the sample-vector operations.
#include "obrix.h"
#include "tbtest.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A handle as the objects hold one: with an owner, so that it reaches the
// buffer~ through a buffer reference.
struct handle : obrix_single::buffer {
    // The owner is set in the body before the first Set(), since a lookup reaches the buffer~ only
    // through the owner's reference. Passing the name to the base constructor would look it up too
    // early and leave the handle without data. A null name leaves the handle unbound.
    explicit handle(const symbol *s = nullptr, bool justname = false)
    {
        SetOwner(reinterpret_cast<object *>(&owner));
        if (s) Set(s, justname);
    }
    t_object owner{};
};

class BufferHandle : public tbtest::HostTest {};

const symbol *sym(const char *s)
{
    return gensym(s);
}

}  // namespace

TEST_F(BufferHandle, BindsAndCachesABufferByName)
{
    t_buffer *b = hostsim::buffer_create("snd", 100, 2);
    handle h;
    // Set() returns 1 when the binding changed, 0 when nothing did, -1 when the name has no buffer
    // and -2 when data the handle had is lost.
    EXPECT_EQ(h.Set(sym("snd")), 1);
    EXPECT_TRUE(h.Ok());
    EXPECT_TRUE(h.Valid());
    EXPECT_EQ(h.Frames(), 100);
    EXPECT_EQ(h.Channels(), 2);
    // Equal addresses show that the handle points at the host's own samples, not at a copy.
    EXPECT_EQ(static_cast<const void *>(h.Data()), b->b_samples);
    EXPECT_STREQ(h.Name(), "snd");
    // the same name and an unchanged buffer: nothing changed
    EXPECT_EQ(h.Set(sym("snd")), 0);
    // A null name looks the recorded name up again; here the buffer is unchanged, so the result is
    // 0.
    EXPECT_EQ(h.Set(nullptr), 0);
    EXPECT_EQ(h.Frames(), 100);
}

TEST_F(BufferHandle, NameWithoutBufferIsRecordedAndFoundLater)
{
    handle h;
    // The failed lookup still records the name, which is what lets Set(nullptr) find the buffer
    // once it exists.
    EXPECT_EQ(h.Set(sym("later")), -1);
    EXPECT_EQ(h.Symbol(), sym("later"));
    EXPECT_FALSE(h.Ok());
    EXPECT_FALSE(h.Valid());
    EXPECT_EQ(h.Frames(), 0);
    hostsim::buffer_create("later", 10, 1);
    EXPECT_EQ(h.Set(nullptr), 1);
    EXPECT_TRUE(h.Ok());
    EXPECT_EQ(h.Frames(), 10);

    // justname records the name without looking it up
    handle j;
    // The result is 1 because the name is new to this handle, although its buffer, which exists by
    // now, is not picked up until the next Set(nullptr).
    EXPECT_EQ(j.Set(sym("later"), true), 1);
    EXPECT_FALSE(j.Ok());
    EXPECT_EQ(j.Set(nullptr), 1);
    EXPECT_TRUE(j.Ok());
}

TEST_F(BufferHandle, UnboundHandleIsSafe)
{
    handle h;
    EXPECT_STREQ(h.Name(), "");
    EXPECT_FALSE(h.Valid());
    EXPECT_FALSE(h.Ok());
    // With no name recorded there is nothing to look up, so this gives 0 and not the -1 of a name
    // without a buffer.
    EXPECT_EQ(h.Set(nullptr), 0);
    h.Dirty();   // nothing bound: nothing to tell

    // without an owner there is no reference, and so never a buffer~
    hostsim::buffer_create("snd", 10, 1);
    obrix_single::buffer bare(sym("snd"));
    EXPECT_FALSE(bare.Ok());
    EXPECT_FALSE(bare.Valid());
    bare.Dirty();
    EXPECT_EQ(hostsim::buffer_dirty_count("snd"), 0);
}

TEST_F(BufferHandle, ObjectOfAnotherClassIsRejected)
{
    hostsim::buffer_create("snd", 10, 1);
    handle h(sym("snd"));
    ASSERT_TRUE(h.Ok());
    hostsim::bind_plain("snd", "coll");
    // Cleared after the rebinding, so that the exact comparison below sees only what Set() posts.
    hostsim::clear_console();
    // the handle had data: -2, and the buffer it pointed to is gone
    EXPECT_EQ(h.Set(sym("snd")), -2);
    EXPECT_EQ(tbtest::console_texts(),
              std::vector<std::string>{"buffer: object 'snd' not valid (type coll)"});
    EXPECT_FALSE(h.Valid());
    EXPECT_FALSE(h.Ok());

    // a new name bound to another class: the change result
    hostsim::bind_plain("other", "table");
    // The call before has already dropped the data, so this is not -2 again: the name changed from
    // snd to other, which gives 1.
    EXPECT_EQ(h.Set(sym("other")), 1);
    EXPECT_FALSE(h.Valid());
}

TEST_F(BufferHandle, EmptyNameClearsTheCacheAndKeepsTheName)
{
    hostsim::buffer_create("snd", 10, 1);
    handle h(sym("snd"));
    // The result reports the dropped data; the name passed here is not stored, and Symbol() still
    // gives snd.
    EXPECT_EQ(h.Set(sym(""), true), 1);
    EXPECT_EQ(h.Symbol(), sym("snd"));
    EXPECT_FALSE(h.Ok());
    // Without justname the kept name is looked up at once, and the handle goes from no data back
    // to 10 frames, a change again.
    EXPECT_EQ(h.Set(sym(""), false), 1);
    EXPECT_TRUE(h.Ok());
    EXPECT_EQ(h.Frames(), 10);
}

TEST_F(BufferHandle, UpdateFollowsTheHostBuffer)
{
    hostsim::buffer_create("snd", 10, 1);
    handle h(sym("snd"));
    // Set() has just cached the buffer's state, so there is no difference to report.
    EXPECT_FALSE(h.Update());
    t_buffer *b = hostsim::buffer_resize("snd", 20, 2);
    // The resize leaves the handle's cached pointer and sizes stale; Update() takes over the new
    // ones and returns true just this once.
    EXPECT_TRUE(h.Update());
    EXPECT_EQ(static_cast<const void *>(h.Data()), b->b_samples);
    EXPECT_EQ(h.Frames(), 20);
    EXPECT_EQ(h.Channels(), 2);
    EXPECT_FALSE(h.Update());

    hostsim::buffer_set_valid("snd", false);
    // Valid() follows the host's flag at once, with no Update() in between.
    EXPECT_FALSE(h.Valid());
    hostsim::buffer_set_valid("snd", true);
    EXPECT_TRUE(h.Valid());

    // destroyed: the cache is cleared, nothing points at freed memory
    hostsim::unbind("snd");
    // Valid() notices the loss before Update() has run; Update() then reports the change and
    // empties the cache.
    EXPECT_FALSE(h.Valid());
    EXPECT_TRUE(h.Update());
    EXPECT_FALSE(h.Ok());
    EXPECT_EQ(h.Frames(), 0);
    EXPECT_EQ(h.Set(nullptr), -1);
}

TEST_F(BufferHandle, DirtyTellsTheBoundBuffer)
{
    hostsim::buffer_create("snd", 10, 1);
    handle h(sym("snd"));
    h.Dirty();
    h.Dirty(true);
    // Both calls count, with and without the argument.
    EXPECT_EQ(hostsim::buffer_dirty_count("snd"), 2);
    hostsim::bind_plain("snd", "coll");
    hostsim::clear_console();
    h.Dirty();   // not a buffer~: not told
    EXPECT_TRUE(tbtest::console_texts().empty());
}

// ---- sample-vector operations --------------------------------------------

namespace {

typedef double t_sample;

// One operation paired with its per-sample definition, so that a single loop can check them all.
struct VecCase {
    const char *name;
    // runs the operation on dst (and src, aux) with n samples
    std::function<void(t_sample *, const t_sample *, const t_sample *, int)> op;
    // the plain definition for one sample
    std::function<t_sample(t_sample dst, t_sample src, t_sample aux)> ref;
};

}  // namespace

TEST(SampleVectors, MatchThePlainDefinitionInPlaceAndNot)
{
    const double mul = 0.3, add = -1.7;
    const std::vector<VecCase> cases = {
        {"Zero", [](t_sample *d, const t_sample *, const t_sample *, int n) {
             obrix_single::ZeroSamples(d, n);
         },
         [](t_sample, t_sample, t_sample) { return 0.0; }},
        {"Set", [](t_sample *d, const t_sample *, const t_sample *, int n) {
             obrix_single::SetSamples(d, n, 2.5);
         },
         [](t_sample, t_sample, t_sample) { return 2.5; }},
        {"MulScalar", [&](t_sample *d, const t_sample *s, const t_sample *, int n) {
             obrix_single::MulSamples(d, s, mul, n);
         },
         [&](t_sample, t_sample s, t_sample) { return s * mul; }},
        {"MulVector", [](t_sample *d, const t_sample *s, const t_sample *a, int n) {
             obrix_single::MulSamples(d, s, a, n);
         },
         [](t_sample, t_sample s, t_sample a) { return s * a; }},
        {"Scale", [&](t_sample *d, const t_sample *s, const t_sample *, int n) {
             obrix_single::ScaleSamples(d, s, mul, add, n);
         },
         [&](t_sample, t_sample s, t_sample) {
             // The volatile store keeps the compiler from fusing product and sum into one
             // multiply-add, which rounds once and could differ in the last bit from the exact
             // comparison below.
             volatile double p = s * mul;   // product rounded first
             return p + add;
         }},
    };
    for (const VecCase &c : cases) {
        // Lengths of zero, below, at and just above 8, and longer ones with and without a
        // remainder, such as 67 = 8 * 8 + 3.
        for (int n : {0, 1, 7, 8, 9, 13, 16, 64, 67}) {
            for (bool inplace : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n) +
                             (inplace ? " in place" : ""));
                const int len = n + 4;   // room to see writes past n
                std::vector<t_sample> src(len), aux(len), dst(len, -99.0);
                for (int i = 0; i < len; ++i) {
                    src[size_t(i)] = 0.1 + i * 1.37;
                    aux[size_t(i)] = 1.0 / (i + 3);
                }
                if (inplace) dst = src;
                // In place the operation overwrites its own input, so the expected values must
                // come from this copy.
                const std::vector<t_sample> before = dst;
                const t_sample *s = inplace ? dst.data() : src.data();
                c.op(dst.data(), s, aux.data(), n);
                for (int i = 0; i < len; ++i) {
                    const t_sample in = inplace ? before[size_t(i)] : src[size_t(i)];
                    // For n = 7, samples 0 to 6 must match the definition and 7 to 10 must keep
                    // their old values.
                    const t_sample want =
                        i < n ? c.ref(before[size_t(i)], in, aux[size_t(i)])
                              : before[size_t(i)];
                    ASSERT_EQ(dst[size_t(i)], want) << i;
                }
            }
        }
    }
}
