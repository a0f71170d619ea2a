// Buffer references: following a name through binding and unbinding,
// claims that the host's changes wait for, and the notifications the owner
// gets on the main thread.
#include "hosttest.h"
#include "internal.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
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
// when set, the notification of killer frees victim first
t_object *killer = nullptr, *victim = nullptr;

void *owner_new(t_symbol *, short, t_atom *)
{
    return newobject(owner_class);
}

t_max_err owner_notify(Owner *x, t_symbol *s, t_symbol *msg, void *sender,
                       void *data)
{
    notes.push_back(Note{&x->ob, s ? s->s_name : "", msg ? msg->s_name : "",
                         sender, data, hostsim::on_main_thread()});
    if (killer == &x->ob && victim) {
        hostsim::free_object(victim);
        victim = nullptr;
    }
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
// An owner freed by another's notification (its reference left behind, as
// this owner class frees nothing) is not called, then or later; the others
// still are, once per tick however many marks.
TEST_F(BufferRefs, AnOwnerFreedByAnEarlierNotificationIsNotCalled)
{
    t_object *x = owner(), *y = owner(), *z = owner();
    t_buffer_ref *rx = buffer_ref_new(x, gensym("bk"));
    t_buffer_ref *ry = buffer_ref_new(y, gensym("bk"));
    t_buffer_ref *rz = buffer_ref_new(z, gensym("bk"));
    hostsim::buffer_create("bk", 4, 1);
    notes.clear();
    killer = x;
    victim = y;
    t_buffer_obj *o = buffer_ref_getobject(rx);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(buffer_setdirty(o), 0);
    hostsim::run_clocks();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].owner, x);
    EXPECT_EQ(notes[1].owner, z);
    killer = nullptr;
    notes.clear();
    EXPECT_EQ(buffer_setdirty(o), 0);
    hostsim::run_clocks();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].owner, x);
    EXPECT_EQ(notes[1].owner, z);
    for (t_buffer_ref *r : {rx, ry, rz}) EXPECT_EQ(object_free(r), 0);
    hostsim::free_object(x);
    hostsim::free_object(z);
}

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
        std::atomic<bool> claimed{false}, released{false}, steady{true};
        std::thread holder([&] {
            float *p = buffer_locksamples(o);
            if (!p) {
                steady = false;
                claimed = true;
                return;
            }
            claimed = true;
            for (int k = 0; k < 10; ++k) {
                // the samples stay there and keep their size while claimed
                for (int f = 0; f < 16; ++f) p[f] = float(k);
                if (buffer_getframecount(o) != 16) steady = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            released = true;
            buffer_unlocksamples(o);
        });
        while (!claimed) std::this_thread::yield();
        c.run();
        EXPECT_TRUE(released.load());   // only then did the change go on
        holder.join();
        EXPECT_TRUE(steady.load());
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
        hostsim::internal::vector_thread_ends();
    });
    std::thread fast([&] {
        while (!stop) {
            hostsim::internal::vector_begins();
            hostsim::internal::vector_ends();
        }
        hostsim::internal::vector_thread_ends();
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

namespace {

// A signal object that plays and records through a buffer reference as
// the host's documents show it: the object from the reference at the top
// of the perform routine, a claim (null: silence), the counts, every
// sample read and written, the claim released.
struct RefSig {
    t_pxobject z;
    t_buffer_ref *ref;
    std::atomic<long> notes;
};

t_class *refsig_class = nullptr;

void *refsig_new(t_symbol *, short argc, t_atom *argv)
{
    RefSig *x = static_cast<RefSig *>(newobject(refsig_class));
    z_dsp_setup(&x->z, 0);
    outlet_new(x, "signal");
    new (&x->notes) std::atomic<long>(0);
    x->ref = buffer_ref_new(&x->z.z_ob, argc > 0 ? argv[0].a_w.w_sym : gensym(""));
    return x;
}

void refsig_free(RefSig *x)
{
    z_dsp_free(&x->z);
    object_free(x->ref);
}

void refsig_perform(t_object *, t_object *, double **, long, double **outs,
                    long, long frames, long, void *user)
{
    RefSig *x = static_cast<RefSig *>(user);
    t_buffer_obj *o = buffer_ref_getobject(x->ref);
    float *p = buffer_locksamples(o);
    if (!p) {
        for (long i = 0; i < frames; ++i) outs[0][i] = 0;
        return;
    }
    const t_atom_long n = buffer_getframecount(o) * buffer_getchannelcount(o);
    double sum = 0;
    for (t_atom_long k = 0; k < n; ++k) {
        sum += p[k];
        p[k] = 0.5f;
    }
    buffer_unlocksamples(o);
    for (long i = 0; i < frames; ++i) outs[0][i] = sum;
}

void refsig_dsp64(RefSig *x, t_object *chain, short *, double, long, long)
{
    dsp_add64(chain, &x->z.z_ob, refsig_perform, 0, x);
}

t_max_err refsig_notify(RefSig *x, t_symbol *s, t_symbol *msg, void *sender,
                        void *data)
{
    x->notes.fetch_add(1);
    return buffer_ref_notify(x->ref, s, msg, sender, data);
}

t_object *refsig(const char *name)
{
    register_once(refsig_class, "refsig~", refsig_new,
                  reinterpret_cast<t_freemethod>(&refsig_free), sizeof(RefSig), [] {
                      addmess(m(&refsig_dsp64), "dsp64", A_CANT, 0);
                      addmess(m(&refsig_notify), "notify", A_CANT, 0);
                      z_add_signalmethod();
                  });
    return hostsim::new_object("refsig~", {s(name)});
}

using BufferRefStress = HostTest;

// The host's side alone under a storm: buffers re-created, resized, loaded,
// invalidated, unbound and replaced by other kinds of object on the main
// thread while the chain runs on its own audio thread and another thread
// moves the references between names and marks the buffers changed.  The
// sanitizers see no use of freed memory and no race; no claim is left.
TEST_F(BufferRefStress, ReferencesNeverReachFreedBuffersWhateverTheHostChanges)
{
    const char *const names[] = {"rs0", "rs1"};
    for (const char *n : names) hostsim::buffer_create(n, 64, 2);
    std::vector<RefSig *> objs;
    for (int k = 0; k < 8; ++k)
        objs.push_back(reinterpret_cast<RefSig *>(refsig(names[k % 2])));
    hostsim::dsp_start();
    std::atomic<bool> unreleased{false};
    hostsim::set_console_sink([&unreleased](const hostsim::ConsoleLine &l) {
        if (l.text.find("has not been released") != std::string::npos) unreleased = true;
    });
    ASSERT_TRUE(hostsim::audio_start());
    std::atomic<bool> stop{false};
    std::thread other([&] {
        uint32_t r = 99;
        while (!stop.load(std::memory_order_relaxed)) {
            r = r * 1664525u + 1013904223u;
            RefSig *x = objs[(r >> 8) % objs.size()];
            switch ((r >> 16) % 3) {
            case 0: buffer_ref_set(x->ref, gensym(names[(r >> 20) & 1])); break;
            case 1: buffer_setdirty(buffer_ref_getobject(x->ref)); break;
            default: buffer_ref_exists(x->ref); break;
            }
        }
    });
    // TONBANK_STORM_SCALE multiplies the number of changes
    const char *scale = std::getenv("TONBANK_STORM_SCALE");
    const long changes = 50000 * (scale && std::atol(scale) > 0 ? std::atol(scale) : 1);
    uint32_t r = 7;
    for (long k = 0; k < changes; ++k) {
        r = r * 1664525u + 1013904223u;
        const std::string name = names[(r >> 4) & 1];
        const int frames = int((r >> 8) % 300), chans = 1 + int((r >> 20) % 4);
        switch ((r >> 24) % 7) {
        case 0: hostsim::buffer_create(name, frames, chans); break;
        case 1: hostsim::buffer_resize(name, frames, chans); break;
        case 2: hostsim::buffer_load(name, frames, chans, nullptr); break;
        case 3: hostsim::unbind(name); break;
        case 4:
            hostsim::bind_plain(name, "table");
            hostsim::unbind(name);
            break;
        case 5: hostsim::bind_plain(name, "coll"); break;
        default: hostsim::buffer_set_valid(name, (r & 1) != 0); break;
        }
        if (k % 16 == 15) hostsim::run_clocks();
    }
    stop = true;
    other.join();
    EXPECT_GT(hostsim::audio_stop(), 0);
    hostsim::run_clocks();
    hostsim::set_console_sink(nullptr);
    EXPECT_FALSE(unreleased.load());
    long notes = 0;
    for (RefSig *x : objs) notes += x->notes.load();
    EXPECT_GT(notes, 0);

    // every reference finds a steady buffer again
    for (const char *n : names) hostsim::buffer_create(n, 10, 1);
    for (RefSig *x : objs) buffer_ref_set(x->ref, gensym(names[0]));
    hostsim::run_vector();
    for (RefSig *x : objs)
        EXPECT_EQ(hostsim::signal_output(&x->z.z_ob, 0)[0], x == objs[0] ? 0.0 : 5.0);
}

}  // namespace
