/*
 * internal.h - what the two substitute-host libraries share between
 * themselves.  MaxAPI owns classes, records, inlets and outlets; MaxAudio
 * builds and runs the signal chain over them and reaches MaxAPI's records
 * through the few functions declared here (exported from MaxAPI for MaxAudio
 * only; nothing else uses them).
 */
#ifndef TONBANK_HOSTSIM_INTERNAL_H
#define TONBANK_HOSTSIM_INTERNAL_H

#include "hostsim.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace hostsim {
namespace internal {
struct ClassInfo;
}
}  // namespace hostsim

/* This host's class record: the class's own message list entry (m_sym is
 * the class name) followed by the entry every object's o_messlist points
 * to, so that the name is m_sym of element -1 as in the real host. */
struct maxclass {
    t_messlist entries[2];
    hostsim::internal::ClassInfo *info;
};

namespace hostsim {
namespace internal {

inline t_symbol *class_sym(const t_class *c) { return c->entries[0].m_sym; }
inline void set_class_sym(t_class *c, t_symbol *s) { c->entries[0].m_sym = s; }

/* Host method pointers are stored as `method` and called through the type
 * their message requires; the detour through `hostfn` keeps the compiler from
 * warning about a cast between function types. */
template <class F> inline F method_as(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<hostfn>(m));
}
template <class F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<hostfn>(f));
}

/* One registered message of a class. */
struct MethodEntry {
    method fn = nullptr;
    std::vector<short> args;   /* argument type list as registered */
};

struct ClassInfo {
    t_class *cls = nullptr;
    t_newmethod newfn = nullptr;
    t_freemethod freefn = nullptr;
    long size = 0;
    bool dsp = false;          /* z_add_signalmethod was called */
    bool host_own = false;     /* buffer~, plain classes: not creatable */
    bool took_pending = false; /* named by aliases made before its setup */
    std::map<t_symbol *, MethodEntry> methods;

    const MethodEntry *find(t_symbol *s) const
    {
        auto it = methods.find(s);
        return it == methods.end() ? nullptr : &it->second;
    }
};

struct ObjectInfo;

}  // namespace internal
}  // namespace hostsim

/* ---- buffer references ------------------------------------------------ *
 *
 * A t_buffer_obj is this host's record of one buffer name, made the first
 * time a reference or a buffer~ uses the name and never freed (as the
 * symbol is not), so that a reference, the audio thread included, may always
 * read it: it publishes the buffer~ record bound to the name (null when none
 * or when another kind of object is bound) and counts the claims on it.
 * The host changes or frees a buffer~ only after taking it out of here (or
 * turning b_valid off) and waiting for the claims to end; a claim counts
 * itself first and then reads what is published.  frames, channels and
 * sample rate are copies of the record's fields, written only while no
 * claim can be held, so that they can be read without one.
 *
 * Claims are counted in claims, or, where the system can make every thread
 * of the process pass a memory barrier at the host's request
 * (claims_by_slot), in the slot of the claiming thread (the first
 * claim_slots threads to claim each get one): written by that thread
 * alone, with plain stores, so that neither taking nor releasing a claim
 * waits for the thread's earlier stores.  The host, before it reads the
 * counts, makes every thread pass a barrier (claim_fence): a claim counted
 * before it is then seen, and a claim counted after it reads what the host
 * changed before. */
enum { claim_slots = 64 };
/* What a claim reads (the record, its samples, valid flag and shape)
 * shares one cache line, apart from the counts that claims write and from
 * what notices change.  samples and valid are copies of the published
 * record's b_samples and b_valid (the host writes both together), so that
 * a claim reads nothing else. */
struct alignas(64) _buffer_obj {
    t_symbol *name = nullptr;
    std::atomic<t_buffer *> buf{nullptr};
    std::atomic<t_atom_long> frames{0}, channels{0};
    std::atomic<double> samplerate{0.0};
    std::atomic<float *> samples{nullptr};
    std::atomic<long> valid{0};
    alignas(64) std::atomic<long> claims{0};
    std::atomic<long> slot_claims[claim_slots] = {};
    /* a "buffer_modified" notification is queued (buffer_setdirty), and
     * the marks ("dirty", buffer_setdirty) the buffer~ record published
     * here got since it was bound, loaded or replaced */
    std::atomic<bool> modified{false};
    std::atomic<long> dirty{0};
    std::atomic<_buffer_obj *> next_modified{nullptr};
    /* the references following the name, in the order they took it
     * (Host::refm); a list, so that one leaves it in constant time however
     * many follow the name; solo is the one reference when there is one
     * alone, else null */
    std::list<struct _buffer_ref *> refs;
    struct _buffer_ref *solo = nullptr;
};

/* A reference: the owner to notify and the name's record it follows.  The
 * owner's host data and "notify" method are found once, when the reference
 * is made (null when the owner is no record with that method: then they
 * are looked up at every notification). */
struct _buffer_ref {
    std::atomic<_buffer_obj *> obj{nullptr};
    t_object *owner = nullptr;
    hostsim::internal::ObjectInfo *info = nullptr;
    t_notifymethod notify = nullptr;
    /* its place in obj's list of references, while obj is set */
    std::list<_buffer_ref *>::iterator at;
};

namespace hostsim {
namespace internal {

/* A control connection target. */
struct Conn {
    t_object *target;
    int inlet;
};

/* Every host-made inlet and outlet starts with an object header so that
 * freeobject accepts it. */
struct Outlet {
    t_object hdr;
    t_object *owner;
    std::string type;          /* "" for an untyped outlet */
    bool signal;               /* "signal" or "multichannelsignal" */
    bool mc;                   /* "multichannelsignal": 1 to 1024 channels */
    std::vector<Conn> conns;
};

enum InletKind { INLET_INT, INLET_FLOAT, INLET_PROXY };

struct Inlet {
    t_object hdr;
    t_object *owner;
    InletKind kind;
    int num;
    int32_t *stuffloc;         /* proxies: where the inlet number goes */
};

/* Host-side data of one record.  The record's o_inlet points to it: the
 * header's host-owned fields are this host's to use. */
struct ObjectInfo {
    ClassInfo *ci = nullptr;
    size_t size = 0;
    uint64_t serial = 0;       /* creation order */
    bool box = false;          /* created through hostsim::new_object */
    std::vector<Outlet *> outlets;   /* in creation order */
    /* outlets of any record connected to this one, with their count of
     * connections here: destroying a record visits only these */
    std::unordered_map<Outlet *, int> incoming;
    std::vector<t_symbol *> names;   /* names bound to this record */
    std::vector<Inlet *> inlets;
    /* Where the inlets stand, as the host places them: the leftmost is
     * the record's own; each inlet made (intin, floatin, proxy_new) goes
     * right of it, so the first made ends up farthest right; z_dsp_setup
     * puts its signal inlets 1.. there, in order, when it is called.
     * places[k] is inlet k + 1. */
    struct Place {
        Inlet *in;   /* a typed inlet or proxy; null for a signal inlet */
        int sig;     /* signal inlet number (1..), 0 for `in` */
    };
    std::vector<Place> places;
    /* What the object sees of inlet k (0 = leftmost): its number (inN, ftN,
     * the proxy's number, the signal inlet's), -1 for no such inlet. */
    int inlet_number(int k) const
    {
        if (k == 0) return 0;
        if (k < 0 || size_t(k) > places.size()) return -1;
        const Place &p = places[size_t(k) - 1];
        return p.in ? p.in->num : p.sig;
    }
    int32_t *proxyfield = nullptr;   /* the record's inlet-number field */
    /* signal side */
    bool dsp_setup = false;    /* z_dsp_setup called */
    bool dsp_freed = false;    /* z_dsp_free called since */
    int nsig_in = 0;
    /* buffer~ */
    bool is_buffer = false;
    /* the name's record while bound (buffer~ or not) */
    std::atomic<_buffer_obj *> bufobj{nullptr};
    /* the last notification of buffer references that reached this record
     * (Host::refm): one per owner however many of its references follow */
    uint64_t note_stamp = 0;
    /* the buffer references this record owns that point back to it
     * (Host::refm); cut loose when the record is released */
    std::vector<_buffer_ref *> owned_refs;

    int outlet_index(const Outlet *o) const
    {
        for (size_t i = 0; i < outlets.size(); ++i)
            if (outlets[i] == o) return int(outlets.size() - 1 - i);
        return -1;
    }
    /* Outlet by index, 0 = leftmost (the last created). */
    Outlet *outlet_at(int n) const
    {
        if (n < 0 || size_t(n) >= outlets.size()) return nullptr;
        return outlets[outlets.size() - 1 - size_t(n)];
    }
};

/* The live record x, or null when x is no record of this host. */
MAXAPI_EXPORT ObjectInfo *record_info(const void *x);

/* Called by MaxAPI at the moments the signal side must know of. */
struct AudioHooks {
    void (*reset)();                     /* host reset: stop, forget */
    void (*disconnect)(t_object *x);     /* x is about to be destroyed */
    void (*gone)(t_object *x);           /* x's free routine has run */
    /* object_method on the chain handed to "dsp64": the channels of
     * signal inlet (input) or outlet index of x; false when chain is no
     * chain being built or x no object of it */
    bool (*chain_channels)(t_object *chain, bool input, t_object *x,
                           long index, long *count);
    /* runs fn(arg) on the audio thread between two vectors and waits for
     * it (the scheduler in the audio interrupt) */
    void (*on_audio)(void (*fn)(void *), void *arg);
};
MAXAPI_EXPORT void set_audio_hooks(const AudioHooks *hooks);

/* The class of the latest setup (where registrations go), or null. */
MAXAPI_EXPORT ClassInfo *current_class();

/* Marks a control-interface call (see hostsim.cpp: it closes the current
 * class registration and records the main thread). */
MAXAPI_EXPORT void control_call();

/* The calling thread counts as the audio thread (while it runs vectors) or
 * no longer; on_main_thread() is false for it meanwhile. */
MAXAPI_EXPORT void mark_audio_thread(bool on);
MAXAPI_EXPORT bool in_audio_thread();

/* A vector begins or ends (any thread running one): buffers changed by
 * the host wait for the vectors in flight. */
MAXAPI_EXPORT void vector_begins();
MAXAPI_EXPORT void vector_ends();
/* A thread that ran vectors runs no more: its counter is free again. */
MAXAPI_EXPORT void vector_thread_ends();
/* The sample rate of the signal chain, for new buffers. */
MAXAPI_EXPORT void set_samplerate(double sr);

/* What a batch of vectors (run_vectors) reads after each vector without a
 * call into MaxAPI: whether a clock is armed, an outlet record or a console
 * line is waiting for the main thread, and scheduler time, which only the
 * thread running the vectors moves. */
struct HostState {
    /* scheduler time at which the earliest armed clock is due (infinite
     * when none is): a vector ending at or after it leaves work */
    const std::atomic<double> *next_due;
    /* notifications queued for the main thread */
    const std::atomic<_buffer_obj *> *notes;
    const std::atomic<bool> *outlet_records;
    const std::atomic<bool> *console_lines;
    std::atomic<double> *time_ms;
};
MAXAPI_EXPORT HostState host_state();

/* Whether claims are counted in the threads' slots (see _buffer_obj):
 * decided once, when MaxAPI is loaded; TONBANK_CLAIMS=shared counts every
 * claim in the shared count instead.  Any thread. */
MAXAPI_EXPORT bool claims_by_slot();

/* Buffer references (MaxAPI's side of MaxAudio's buffer_ref_ functions,
 * which do the claims and the reads themselves).  Any thread but the audio
 * thread, except buffer_modified_later (any thread: no lock, no
 * allocation). */
MAXAPI_EXPORT _buffer_ref *bufref_new(t_object *owner, t_symbol *name);
MAXAPI_EXPORT void bufref_set(_buffer_ref *r, t_symbol *name);
MAXAPI_EXPORT bool bufref_live(const _buffer_ref *r);
/* Queues a "buffer_modified" notification of o for the main thread (one
 * per name however often it is asked for before it is delivered). */
MAXAPI_EXPORT void buffer_modified_later(_buffer_obj *o);

/* Posts a host diagnostic as an error console line. */
MAXAPI_EXPORT void host_error(const std::string &text);

}  // namespace internal
}  // namespace hostsim

#endif
