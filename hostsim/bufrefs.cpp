/*
 * bufrefs.cpp - the records of buffer names that buffer references follow,
 * the references themselves and their notifications.  MaxAudio's
 * buffer_ref_ and buffer_ functions (audio_bufref.cpp) claim and read the
 * name records; what needs a lock or memory is here.
 *
 * Notifications reach the owner of a reference through its "notify" method
 * (A_CANT: owner, name, message, sender, data), on the main thread, once per
 * owner however many of its references follow the name:
 *   "globalsymbol_binding"    an object was bound to the name (a buffer~ or
 *                             any other kind; data: that object);
 *   "globalsymbol_unbinding"  the object bound to the name is about to be
 *                             freed (data: that object, still alive);
 *   "buffer_modified"         the bound buffer~ changed content or shape
 *                             (replaced in place, loaded, resized, its valid
 *                             flag switched; data: null), delivered at once;
 *                             or it was marked changed (buffer_setdirty, the
 *                             "dirty" message; data: null), delivered by the
 *                             next run_clocks, once for all marks since.
 * The sender is the name's t_buffer_obj.
 */
#include "kernel.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

namespace {

struct NoteSyms {
    t_symbol *notify, *binding, *unbinding, *modified;
};

const NoteSyms &note_syms()
{
    static const NoteSyms s{gensym("notify"), gensym("globalsymbol_binding"),
                            gensym("globalsymbol_unbinding"),
                            gensym("buffer_modified")};
    return s;
}

/* The message and the sender's name as sent (NoticeNames). */
void notice_as_sent(t_symbol *&msg, t_symbol *&s)
{
    if (H().notice_names.load(std::memory_order_relaxed) == 0) return;
    static t_symbol *const sender = gensym("#hostsim-sender");
    static t_symbol *const bound = gensym("hostsim_bound"),
                           *const unbinding = gensym("hostsim_unbinding"),
                           *const changed = gensym("hostsim_changed");
    const NoteSyms &ns = note_syms();
    s = sender;
    msg = msg == ns.binding ? bound : msg == ns.unbinding ? unbinding : changed;
}

/* With refm held. */
_buffer_obj *bufobj_locked(t_symbol *s)
{
    Host &h = H();
    _buffer_obj *&o = h.bufobjs[s];
    if (!o) {
        o = new _buffer_obj;
        o->name = s;
    }
    return o;
}

void detach_locked(_buffer_ref *r)
{
    _buffer_obj *old = r->obj.load(std::memory_order_relaxed);
    if (!old) return;
    old->refs.erase(r->at);
    old->solo = old->refs.size() == 1 ? old->refs.front() : nullptr;
}

void attach_locked(_buffer_ref *r, _buffer_obj *o)
{
    r->at = o->refs.insert(o->refs.end(), r);
    o->solo = o->refs.size() == 1 ? r : nullptr;
}

/* One owner to notify: its host data and method when the reference found
 * them, else only the owner; and the reference it is told through. */
struct Target {
    t_object *x;
    ObjectInfo *info;
    t_notifymethod fn;
    _buffer_ref *ref;
};

/* The reference whose owner this thread is notifying now: its owner
 * passes the notice on to it (buffer_ref_notify), which then needs no
 * look-up.  Cleared when that reference is freed meanwhile. */
#if defined(__ELF__)
__attribute__((tls_model("initial-exec")))
#endif
thread_local const _buffer_ref *t_delivering = nullptr;

}  // namespace

_buffer_obj *bufobj(t_symbol *s)
{
    std::lock_guard<std::mutex> g(H().refm);
    return bufobj_locked(s);
}

namespace {

/* The system's barrier on every thread of the process, made ready for use
 * (Linux 4.14 on); false where there is none. */
bool fences_ready()
{
    const char *e = std::getenv("TONBANK_CLAIMS");
    if (e && std::strcmp(e, "shared") == 0) return false;
#if defined(__linux__) && defined(__NR_membarrier)
    const long cmds = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0);
    if (cmds < 0 || !(cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED,
                   0) == 0;
#else
    return false;
#endif
}

/* Decided while the library loads, before any thread can claim. */
const bool by_slot = fences_ready();

/* Every thread of the process past a full barrier, this one included,
 * when claims are counted by slot (the shared count needs none: its
 * locked instructions and the host's sequentially consistent stores order
 * themselves). */
void claim_fence()
{
#if defined(__linux__) && defined(__NR_membarrier)
    if (by_slot) syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0);
#endif
}

/* The claims held now, counted after the barrier. */
long held_claims(const _buffer_obj *o)
{
    long n = o->claims.load(std::memory_order_seq_cst);
    if (by_slot)
        for (const auto &s : o->slot_claims) n += s.load(std::memory_order_acquire);
    return n;
}

}  // namespace

void wait_claims(_buffer_obj *o)
{
    if (!o || in_audio_thread()) return;
    claim_fence();
    if (held_claims(o) <= 0) return;
    const auto since = std::chrono::steady_clock::now();
    bool told = false;
    while (held_claims(o) > 0) {
        std::this_thread::yield();
        if (!told && std::chrono::steady_clock::now() - since >
                         std::chrono::seconds(2)) {
            told = true;
            console_line(true, std::string("buffer~ ") + o->name->s_name +
                                   ": a claim (buffer_locksamples) has not been "
                                   "released for 2 seconds; still waiting");
        }
    }
}

void bufobj_sync(t_buffer *b)
{
    auto *info = static_cast<ObjectInfo *>(b->b_obj.o_inlet);
    _buffer_obj *o = info ? info->bufobj.load(std::memory_order_relaxed) : nullptr;
    if (!o || o->buf.load(std::memory_order_relaxed) != b) return;
    o->samples.store(b->b_samples, std::memory_order_relaxed);
    o->frames.store(b->b_frames, std::memory_order_relaxed);
    o->channels.store(b->b_nchans, std::memory_order_relaxed);
    o->samplerate.store(double(b->b_sr), std::memory_order_relaxed);
}

void bufobj_bind(t_symbol *s, t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    _buffer_obj *o = bufobj(s);
    info->bufobj.store(o, std::memory_order_relaxed);
    if (info->is_buffer) {
        t_buffer *b = reinterpret_cast<t_buffer *>(x);
        o->frames.store(b->b_frames, std::memory_order_relaxed);
        o->channels.store(b->b_nchans, std::memory_order_relaxed);
        o->samplerate.store(double(b->b_sr), std::memory_order_relaxed);
        o->samples.store(b->b_samples, std::memory_order_relaxed);
        o->valid.store(__atomic_load_n(&b->b_valid, __ATOMIC_SEQ_CST),
                       std::memory_order_relaxed);
        o->dirty.store(0);
        o->buf.store(b, std::memory_order_seq_cst);
    }
    notify_refs(o, note_syms().binding, x);
}

void bufobj_unbind(t_object *x)
{
    ObjectInfo *info = record_info(x);
    if (!info) return;
    _buffer_obj *o = info->bufobj.exchange(nullptr, std::memory_order_relaxed);
    if (!o) return;
    const bool published =
        o->buf.load(std::memory_order_relaxed) == reinterpret_cast<t_buffer *>(x);
    if (published) o->buf.store(nullptr, std::memory_order_seq_cst);
    notify_refs(o, note_syms().unbinding, x);
    if (published) {
        wait_claims(o);
        o->frames.store(0, std::memory_order_relaxed);
        o->channels.store(0, std::memory_order_relaxed);
        o->samplerate.store(0.0, std::memory_order_relaxed);
        o->samples.store(nullptr, std::memory_order_relaxed);
        o->valid.store(0, std::memory_order_relaxed);
    }
}

long store_valid(t_buffer *b, long v)
{
    auto *info = static_cast<ObjectInfo *>(b->b_obj.o_inlet);
    _buffer_obj *o = info ? info->bufobj.load(std::memory_order_relaxed) : nullptr;
    const long was = __atomic_exchange_n(&b->b_valid, v, __ATOMIC_SEQ_CST);
    if (o && o->buf.load(std::memory_order_relaxed) == b)
        o->valid.store(v, std::memory_order_seq_cst);
    return was;
}

/* The owners of the name's references, each once, in the order their
 * first reference took the name; then each is called.  No look-up by name
 * or in the tables of live objects while no record has been released since
 * the owners were collected (the usual case: then every owner is alive). */
void notify_refs(_buffer_obj *o, t_symbol *msg, void *data)
{
    if (!o) return;
    Host &h = H();
    Target few[8];
    std::vector<Target> many;
    Target *t = few;
    size_t n = 0;
    const uint64_t released = h.records_released.load(std::memory_order_acquire);
    {
        std::lock_guard<std::mutex> g(h.refm);
        if (_buffer_ref *r = o->solo) {
            /* one reference: one owner, nothing to tell apart */
            t[n++] = Target{r->owner, r->info, r->notify, r};
        } else {
            const size_t k = o->refs.size();
            if (k == 0) return;
            if (k > 8) {
                many.resize(k);
                t = many.data();
            }
            const uint64_t stamp = ++h.note_serial;
            for (_buffer_ref *r : o->refs) {
                if (r->info) {
                    if (r->info->note_stamp == stamp) continue;
                    r->info->note_stamp = stamp;
                } else {
                    bool seen = false;
                    for (size_t i = 0; i < n && !seen; ++i)
                        seen = t[i].x == r->owner;
                    if (seen) continue;
                }
                t[n++] = Target{r->owner, r->info, r->notify, r};
            }
        }
    }
    const NoteSyms &ns = note_syms();
    t_symbol *s = o->name;
    notice_as_sent(msg, s);
    for (size_t i = 0; i < n; ++i) {
        const Target &c = t[i];
        if (c.info && c.fn &&
            h.records_released.load(std::memory_order_acquire) == released) {
            const _buffer_ref *outer = t_delivering;
            t_delivering = c.ref;
            c.fn(c.x, s, msg, o, data);
            t_delivering = outer;
            continue;
        }
        /* an earlier notification may have freed it */
        ObjectInfo *oi = record_info(c.x);
        if (!oi || !oi->ci) continue;
        const MethodEntry *e = oi->ci->find(ns.notify);
        if (!e || !e->fn) continue;
        method_as<t_notifymethod>(e->fn)(c.x, s, msg, o, data);
    }
}

void deliver_modified()
{
    Host &h = H();
    if (!h.modified_head.load(std::memory_order_acquire)) return;
    _buffer_obj *list = h.modified_head.exchange(nullptr, std::memory_order_acq_rel);
    /* the stack holds the newest first: turned round in place, to deliver
     * in the order marked */
    _buffer_obj *order = nullptr;
    for (_buffer_obj *o = list; o;) {
        _buffer_obj *next = o->next_modified.load(std::memory_order_relaxed);
        o->next_modified.store(order, std::memory_order_relaxed);
        order = o;
        o = next;
    }
    for (_buffer_obj *o = order; o;) {
        /* read before the mark is cleared: marked again from then on, it is
         * queued anew through next_modified */
        _buffer_obj *next = o->next_modified.load(std::memory_order_relaxed);
        o->modified.store(false, std::memory_order_release);
        notify_refs(o, note_syms().modified, nullptr);
        o = next;
    }
}

void forget_owner(ObjectInfo *info)
{
    std::lock_guard<std::mutex> g(H().refm);
    for (_buffer_ref *r : info->owned_refs) {
        r->info = nullptr;
        r->notify = nullptr;
    }
    info->owned_refs.clear();
}

void free_refs()
{
    Host &h = H();
    std::lock_guard<std::mutex> g(h.refm);
    for (_buffer_ref *r : h.refs) {
        if (r->info) r->info->owned_refs.clear();
        delete r;
    }
    h.refs.clear();
    t_delivering = nullptr;
    for (auto &b : h.bufobjs) {
        b.second->refs.clear();
        b.second->solo = nullptr;
    }
}

bool free_ref(void *x)
{
    Host &h = H();
    _buffer_ref *r = static_cast<_buffer_ref *>(x);
    {
        std::lock_guard<std::mutex> g(h.refm);
        if (!h.refs.erase(r)) return false;
        detach_locked(r);
        if (r->info) {
            auto &v = r->info->owned_refs;
            v.erase(std::remove(v.begin(), v.end(), r), v.end());
        }
        r->obj.store(nullptr, std::memory_order_release);
    }
    if (t_delivering == r) t_delivering = nullptr;
    /* a vector running now may have read the reference */
    wait_vectors();
    delete r;
    return true;
}

}  // namespace kernel
}  // namespace hostsim

namespace hostsim {
namespace internal {

bool claims_by_slot() { return by_slot; }

_buffer_ref *bufref_new(t_object *owner, t_symbol *name)
{
    Host &h = H();
    note_syms();
    _buffer_ref *r = new (std::nothrow) _buffer_ref;
    if (!r) return nullptr;
    r->owner = owner;
    if (ObjectInfo *oi = record_info(owner))
        if (oi->ci)
            if (const MethodEntry *e = oi->ci->find(note_syms().notify))
                if (e->fn) {
                    r->info = oi;
                    r->notify = method_as<t_notifymethod>(e->fn);
                }
    std::lock_guard<std::mutex> g(h.refm);
    h.refs.insert(r);
    if (r->info) r->info->owned_refs.push_back(r);
    if (name && name->s_name && *name->s_name) {
        _buffer_obj *o = bufobj_locked(name);
        attach_locked(r, o);
        r->obj.store(o, std::memory_order_release);
    }
    return r;
}

void bufref_set(_buffer_ref *r, t_symbol *name)
{
    Host &h = H();
    /* The real host rebinds a reference on its main thread only: a
     * reference set elsewhere is reported (and set all the same). */
    if (!on_main_thread())
        host_error("buffer_ref_set: not on the main thread");
    std::lock_guard<std::mutex> g(h.refm);
    if (!h.refs.count(r)) return;
    const bool named = name && name->s_name && *name->s_name;
    _buffer_obj *o = named ? bufobj_locked(name) : nullptr;
    if (o == r->obj.load(std::memory_order_relaxed)) return;
    detach_locked(r);
    if (o) attach_locked(r, o);
    r->obj.store(o, std::memory_order_release);
}

bool bufref_live(const _buffer_ref *r)
{
    if (r && r == t_delivering) return true;
    Host &h = H();
    std::lock_guard<std::mutex> g(h.refm);
    return h.refs.count(const_cast<_buffer_ref *>(r)) != 0;
}

void buffer_modified_later(_buffer_obj *o)
{
    if (!o || o->modified.exchange(true, std::memory_order_acq_rel)) return;
    Host &h = H();
    _buffer_obj *head = h.modified_head.load(std::memory_order_relaxed);
    do {
        o->next_modified.store(head, std::memory_order_relaxed);
    } while (!h.modified_head.compare_exchange_weak(
        head, o, std::memory_order_release, std::memory_order_relaxed));
}

}  // namespace internal
}  // namespace hostsim

extern "C" {

/* Frees a buffer reference, or any host object freeobject takes; 0 when
 * freed. */
t_max_err object_free(void *x)
{
    if (!x) return -1;
    if (free_ref(x)) return 0;
    if (is_live(x, K_INLET) || is_live(x, K_CLOCK) || record_info(x)) {
        freeobject(static_cast<t_object *>(x));
        return 0;
    }
    return -1;
}

}  // extern "C"
