// Buffer references: following a name through binding and unbinding,
// claims that the host's changes wait for, and the notifications the owner
// gets on the main thread.
#include "hosttest.h"
#include "internal.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace hosttest;

namespace {

// An object that owns buffer references and logs its notifications.
struct Owner {
    t_object ob;
};

t_class *owner_class = nullptr;
struct Note {
    t_object *owner;
    std::string name, msg;
    void *sender, *data;
    bool main;
};
std::vector<Note> notes;

void *owner_new(t_symbol *, short, t_atom *)
{
    return newobject(owner_class);
}

t_max_err owner_notify(Owner *x, t_symbol *s, t_symbol *msg, void *sender,
                       void *data)
{
    notes.push_back(Note{&x->ob, s ? s->s_name : "", msg ? msg->s_name : "",
                         sender, data, hostsim::on_main_thread()});
    return 0;
}

t_object *owner()
{
    register_once(owner_class, "owner", owner_new, nullptr, sizeof(Owner), [] {
        addmess(m(&owner_notify), "notify", A_CANT, 0);
    });
    return hostsim::new_object("owner", {});
}

std::vector<std::string> msgs()
{
    std::vector<std::string> v;
    for (const Note &n : notes) v.push_back(n.msg);
    return v;
}

class BufferRefs : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        notes.clear();
    }
};

TEST_F(BufferRefs, ReferenceFollowsItsNameThroughBindingAndUnbinding)
{
    t_object *x = owner();
    t_buffer_ref *r = buffer_ref_new(x, gensym("br"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(buffer_ref_getobject(r), nullptr);
    EXPECT_EQ(buffer_ref_exists(r), 0);

    t_buffer *b = hostsim::buffer_create("br", 10, 3);
    t_buffer_obj *o = buffer_ref_getobject(r);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(buffer_ref_exists(r), 1);
    EXPECT_EQ(buffer_getframecount(o), 10);
    EXPECT_EQ(buffer_getchannelcount(o), 3);
    EXPECT_EQ(buffer_getsamplerate(o), 44100.0);
    EXPECT_EQ(buffer_locksamples(o), b->b_samples);
    buffer_unlocksamples(o);

    // what each change leaves: frames, channels, or no buffer at all
    struct Step {
        const char *what;
        void (*change)();
        bool bound;
        long frames, chans;
    } steps[] = {
        {"resize", [] { hostsim::buffer_resize("br", 20, 2); }, true, 20, 2},
        {"replace", [] { hostsim::buffer_create("br", 5, 1); }, true, 5, 1},
        {"load",
         [] {
             const float v[4] = {1, 2, 3, 4};
             hostsim::buffer_load("br", 2, 2, v);
         },
         true, 2, 2},
        {"unbind", [] { hostsim::unbind("br"); }, false, 0, 0},
        {"create again", [] { hostsim::buffer_create("br", 7, 4); }, true, 7, 4},
        {"another kind", [] { hostsim::bind_plain("br", "table"); }, false, 0, 0},
        {"buffer again", [] { hostsim::buffer_create("br", 3, 1); }, true, 3, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        t_buffer_obj *now = buffer_ref_getobject(r);
        EXPECT_EQ(now != nullptr, s.bound);
        EXPECT_EQ(buffer_ref_exists(r), s.bound ? 1 : 0);
        if (!now) {
            // the name's record stays readable and claims nothing
            EXPECT_EQ(buffer_locksamples(o), nullptr);
            EXPECT_EQ(buffer_getframecount(o), 0);
            continue;
        }
        t_buffer *cur = hostsim::buffer_find("br");
        EXPECT_EQ(buffer_getframecount(now), s.frames);
        EXPECT_EQ(buffer_getchannelcount(now), s.chans);
        float *p = buffer_locksamples(now);
        EXPECT_EQ(p, cur->b_samples);
        if (p) buffer_unlocksamples(now);
    }

    // invalid: no claim; another name; no name
    hostsim::buffer_set_valid("br", false);
    EXPECT_EQ(buffer_locksamples(buffer_ref_getobject(r)), nullptr);
    hostsim::buffer_set_valid("br", true);
    hostsim::buffer_create("other", 9, 1);
    buffer_ref_set(r, gensym("other"));
    EXPECT_EQ(buffer_getframecount(buffer_ref_getobject(r)), 9);
    buffer_ref_set(r, gensym(""));
    EXPECT_EQ(buffer_ref_getobject(r), nullptr);
    EXPECT_EQ(object_free(r), 0);
    EXPECT_EQ(buffer_ref_getobject(nullptr), nullptr);
    EXPECT_EQ(buffer_locksamples(nullptr), nullptr);
}

TEST_F(BufferRefs, OwnerIsNotifiedOnTheMainThreadOfEveryChange)
{
    t_object *x = owner(), *y = owner();
    t_buffer_ref *r1 = buffer_ref_new(x, gensym("bn"));
    t_buffer_ref *r2 = buffer_ref_new(x, gensym("bn"));   // same owner twice
    t_buffer_ref *r3 = buffer_ref_new(y, gensym("bn"));
    t_buffer_ref *elsewhere = buffer_ref_new(y, gensym("bn2"));

    t_buffer *b = hostsim::buffer_create("bn", 4, 1);
    hostsim::buffer_resize("bn", 8, 1);
    hostsim::buffer_create("bn", 8, 2);   // in place
    hostsim::buffer_load("bn", 1, 1, nullptr);
    hostsim::buffer_set_valid("bn", false);
    hostsim::buffer_set_valid("bn", false);   // no change: nothing
    hostsim::buffer_set_valid("bn", true);
    hostsim::unbind("bn");
    t_object *plain = hostsim::bind_plain("bn", "table");
    hostsim::unbind("bn");
    const std::vector<std::string> each = {
        "globalsymbol_binding",   "buffer_modified",       "buffer_modified",
        "buffer_modified",        "buffer_modified",       "buffer_modified",
        "globalsymbol_unbinding", "globalsymbol_binding",  "globalsymbol_unbinding"};
    std::vector<std::string> expect;
    for (const std::string &s : each) {
        expect.push_back(s);
        expect.push_back(s);
    }
    EXPECT_EQ(msgs(), expect);
    for (size_t k = 0; k < notes.size(); ++k) {
        const Note &n = notes[k];
        EXPECT_EQ(n.owner, k % 2 ? y : x) << k;   // once per owner, in order
        EXPECT_EQ(n.name, "bn");
        EXPECT_TRUE(n.main);
        EXPECT_EQ(n.sender, notes[0].sender);
        EXPECT_EQ(buffer_ref_notify(k % 2 ? r3 : r1, gensym(n.name.c_str()),
                                    gensym(n.msg.c_str()), n.sender, n.data),
                  0);
    }
    // the object bound or unbound comes along
    EXPECT_EQ(notes[0].data, &b->b_obj);
    EXPECT_EQ(notes[12].data, &b->b_obj);
    EXPECT_EQ(notes[14].data, plain);
    EXPECT_EQ(notes[16].data, plain);
    EXPECT_EQ(notes[2].data, nullptr);

    // marks from any thread: counted at once, notified by the next
    // run_clocks, once for all of them
    notes.clear();
    hostsim::buffer_create("bn", 4, 1);
    notes.clear();
    t_buffer_obj *o = buffer_ref_getobject(r1);
    std::thread t([o] {
        for (int k = 0; k < 5; ++k) buffer_setdirty(o);
    });
    t.join();
    object_method_typed(hostsim::buffer_find("bn"), gensym("dirty"), 0, nullptr,
                        nullptr);
    EXPECT_EQ(hostsim::buffer_dirty_count("bn"), 6);
    EXPECT_TRUE(notes.empty());
    hostsim::run_clocks();
    EXPECT_EQ(msgs(), (std::vector<std::string>{"buffer_modified", "buffer_modified"}));
    notes.clear();
    hostsim::run_clocks();
    EXPECT_TRUE(notes.empty());

    // freed references are no longer notified, nor taken by notify
    EXPECT_EQ(object_free(r1), 0);
    EXPECT_EQ(object_free(r3), 0);
    EXPECT_EQ(buffer_ref_notify(r3, gensym("bn"), gensym("buffer_modified"),
                                nullptr, nullptr),
              -1);
    hostsim::buffer_resize("bn", 2, 1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].owner, x);   // r2 still follows
    EXPECT_EQ(object_free(r2), 0);
    EXPECT_EQ(object_free(elsewhere), 0);
    notes.clear();
    hostsim::unbind("bn");
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(buffer_setdirty(o), -1);   // nothing bound
}

// A claim held on another thread: the host's changes of the buffer wait
// for its release, and the claim sees the samples it got until then.
TEST_F(BufferRefs, ChangesAndUnbindingWaitForClaims)
{
    struct Change {
        const char *what;
        void (*run)();
    } changes[] = {
        {"resize", [] { hostsim::buffer_resize("bw", 32, 1); }},
        {"replace", [] { hostsim::buffer_create("bw", 16, 2); }},
        {"load", [] { hostsim::buffer_load("bw", 4, 1, nullptr); }},
        {"unbind", [] { hostsim::unbind("bw"); }},
        {"another kind", [] { hostsim::bind_plain("bw", "table"); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        hostsim::buffer_create("bw", 16, 1);
        t_object *x = owner();
        t_buffer_ref *r = buffer_ref_new(x, gensym("bw"));
        t_buffer_obj *o = buffer_ref_getobject(r);
        float *p = buffer_locksamples(o);
        ASSERT_NE(p, nullptr);
        std::atomic<bool> done{false};
        std::thread host([&] {
            c.run();
            done = true;
        });
        for (int k = 0; k < 10 && !done; ++k) {
            // the samples stay there and keep their size while claimed
            for (int f = 0; f < 16; ++f) p[f] = float(k);
            EXPECT_EQ(buffer_getframecount(o), 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(done);
        buffer_unlocksamples(o);
        host.join();
        EXPECT_TRUE(done);
        object_free(r);
        hostsim::free_object(x);
        hostsim::unbind("bw");
    }
}

// One thread's vectors never stand in for another's: a record about to be
// freed waits for a vector that was already running on another thread,
// however many vectors a third thread runs meanwhile.
TEST_F(BufferRefs, FreeingARecordWaitsForVectorsInFlightOnEveryThread)
{
    hostsim::buffer_create("bv", 16, 1);
    std::atomic<bool> in{false}, release{false}, stop{false}, done{false};
    std::thread slow([&] {
        hostsim::internal::vector_begins();
        in = true;
        while (!release) std::this_thread::yield();
        hostsim::internal::vector_ends();
    });
    std::thread fast([&] {
        while (!stop) {
            hostsim::internal::vector_begins();
            hostsim::internal::vector_ends();
        }
    });
    while (!in) std::this_thread::yield();
    std::thread host([&] {
        hostsim::unbind("bv");
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done);
    release = true;
    host.join();
    EXPECT_TRUE(done);
    stop = true;
    slow.join();
    fast.join();
}

}  // namespace
