/*
 * buffers.cpp - buffer~ records, their sample memory and the bindings of
 * names.  Main thread, except "dirty" (any thread).
 */
#include "kernel.h"

using namespace hostsim::internal;
using namespace hostsim::kernel;

namespace hostsim {
namespace kernel {

const BufferSyms &buffer_syms()
{
    static const BufferSyms syms{gensym("dirty"), gensym("buffer~")};
    return syms;
}

/* buffer~ understands "dirty": the host counts it (it would redraw) and
 * notifies the references to the name.  Any thread. */
void buffer_dirty(t_object *x, t_symbol *, short, t_atom *)
{
    if (auto *info = static_cast<ObjectInfo *>(x->o_inlet))
        if (_buffer_obj *o = info->bufobj.load(std::memory_order_relaxed)) {
            o->dirty.fetch_add(1, std::memory_order_relaxed);
            buffer_modified_later(o);
        }
}

bool sample_count(int frames, int channels, size_t &n)
{
    if (frames < 0 || channels < 1) return false;
    uint64_t c = uint64_t(frames) * uint64_t(channels);
    if (c > (uint64_t(1) << 40)) return false;
    n = size_t(c);
    return true;
}

/* Zeroed sample memory; at least one sample so the pointer is never null. */
float *new_samples(size_t n)
{
    return new (std::nothrow) float[n ? n : 1]();
}

/* After b_valid went off or the name was unbound: waits until nobody can
 * still use the samples, that is until the claims on the name's record
 * (buffer_locksamples) have ended and b_inuse, which readers of the record
 * itself count, is back to 0.  For the samples that is all the host waits
 * for: a claim counts itself before it reads the published record and its
 * valid flag, and a reader of the record counts b_inuse up before it checks
 * b_valid.  A record about to be freed also waits for every vector in
 * flight to end (`whole_vectors`), since a perform routine may hold its
 * address before it counts.  Not on the audio thread, which would wait for
 * itself. */
void wait_unused(t_buffer *b, bool whole_vectors)
{
    if (in_audio_thread()) return;
    auto *info = static_cast<ObjectInfo *>(b->b_obj.o_inlet);
    _buffer_obj *o = info ? info->bufobj.load(std::memory_order_relaxed) : nullptr;
    if (o && o->buf.load(std::memory_order_relaxed) == b) wait_claims(o);
    while (__atomic_load_n(&b->b_inuse, __ATOMIC_SEQ_CST) > 0)
        std::this_thread::yield();
    if (whole_vectors) wait_vectors();
}

void destroy_binding(t_symbol *s)
{
    Host &h = H();
    auto it = h.bindings.find(s);
    if (it != h.bindings.end()) {
        t_object *x = it->second;
        h.bindings.erase(it);
        __atomic_store_n(&s->s_thing, nullptr, __ATOMIC_SEQ_CST);
        bufobj_unbind(x);
        ObjectInfo *info = record_info(x);
        if (info && info->is_buffer) {
            t_buffer *b = reinterpret_cast<t_buffer *>(x);
            store_valid(b, 0);
            wait_unused(b, true);
        }
        destroy_record(x);
    }
    __atomic_store_n(&s->s_thing, nullptr, __ATOMIC_SEQ_CST);
}

/* New samples for b, as the host's resize, replace and load do: b_valid off,
 * then, once no perform routine uses the old samples, the new ones in, the
 * old ones freed, and b_valid as `valid` says. */
void swap_samples(t_buffer *b, float *mem, int frames, int channels,
                  bool valid)
{
    store_valid(b, 0);
    wait_unused(b, false);
    float *old = b->b_samples;
    b->b_samples = mem;
    b->b_frames = frames;
    b->b_nchans = channels;
    b->b_size = long(size_t(frames) * size_t(channels));
    delete[] old;
    bufobj_sync(b);
    if (valid) store_valid(b, 1);
    notify_modified(b);
}

void notify_modified(t_buffer *b)
{
    auto *info = static_cast<ObjectInfo *>(b->b_obj.o_inlet);
    if (!info) return;
    _buffer_obj *o = info->bufobj.load(std::memory_order_relaxed);
    if (H().notices_later.load(std::memory_order_relaxed))
        buffer_modified_later(o);
    else
        notify_refs(o, gensym("buffer_modified"), nullptr);
}

/* The marks counted for b start again from none. */
void clear_dirty(t_buffer *b)
{
    if (_buffer_obj *o = record_info(b)->bufobj.load(std::memory_order_relaxed))
        o->dirty.store(0);
}

t_buffer *find_buffer(const std::string &name)
{
    t_symbol *s = sym(name.c_str());
    ObjectInfo *info = record_info(s->s_thing);
    return info && info->is_buffer ? reinterpret_cast<t_buffer *>(s->s_thing)
                                   : nullptr;
}

ClassInfo *buffer_class()
{
    Host &h = H();
    if (!h.buffer_class) {
        h.buffer_class = make_host_class("buffer~", long(sizeof(t_buffer)));
        add_method(h.buffer_class, "dirty",
                   as_method(&buffer_dirty), {A_GIMME});
    }
    return h.buffer_class;
}

}  // namespace kernel
}  // namespace hostsim

extern "C" {

/* Any thread for "dirty" to a buffer~ (no lock, no allocation); otherwise
 * the main thread.  Sets rv to nothing: no method of this host answers. */
t_max_err object_method_typed(void *x, t_symbol *s, long ac, t_atom *av,
                              t_atom *rv)
{
    if (rv) {
        rv->a_type = A_NOTHING;
        rv->a_w.w_long = 0;
    }
    if (!x || !s) return -1;
    t_object *ob = static_cast<t_object *>(x);
    const BufferSyms &bs = buffer_syms();
    if (s == bs.dirty && ob->o_magic == OB_MAGIC && ob->o_messlist &&
        ob->o_messlist[-1].m_sym == bs.buffer) {
        auto *oi = static_cast<ObjectInfo *>(ob->o_inlet);
        if (oi && oi->is_buffer) {
            buffer_dirty(ob, s, 0, nullptr);
            return 0;
        }
    }
    ObjectInfo *info = record_info(x);
    if (!info || !info->ci) return -1;
    const MethodEntry *e = info->ci->find(s);
    if (!e) return -1;
    if (ac < 0 || !atoms_fit(s->s_name, size_t(ac))) return -1;
    return call_entry(*e, ob, s, short(ac), av) ? 0 : -1;
}

}  // extern "C"

namespace hostsim {

t_buffer *buffer_create(const std::string &name, int frames, int channels)
{
    internal::control_call();
    size_t n;
    if (!sample_count(frames, channels, n)) return nullptr;
    float *mem = new_samples(n);
    if (!mem) return nullptr;
    buffer_syms();
    t_symbol *s = gensym(name.c_str());
    if (t_buffer *old = find_buffer(name)) {
        /* replaced in place: the record stays, the samples are new */
        swap_samples(old, mem, frames, channels, true);
        clear_dirty(old);
        return old;
    }
    destroy_binding(s);
    t_object *x = new_record(buffer_class());
    if (!x) {
        delete[] mem;
        return nullptr;
    }
    ObjectInfo *info = record_info(x);
    info->is_buffer = true;
    t_buffer *b = reinterpret_cast<t_buffer *>(x);
    b->b_samples = mem;
    b->b_frames = frames;
    b->b_nchans = channels;
    b->b_size = long(n);
    b->b_sr = float(H().samplerate.load());
    b->b_name = s;
    __atomic_store_n(&b->b_valid, 1, __ATOMIC_SEQ_CST);
    bind_name(s, x);
    return b;
}

t_buffer *buffer_load(const std::string &name, int frames, int channels,
                      const float *samples)
{
    internal::control_call();
    size_t n;
    if (!sample_count(frames, channels, n)) return nullptr;
    t_buffer *b = find_buffer(name);
    if (!b) b = buffer_create(name, 0, channels);
    if (!b) return nullptr;
    float *mem = new_samples(n);
    if (!mem) return nullptr;
    if (samples && n) std::memcpy(mem, samples, n * sizeof(float));
    swap_samples(b, mem, frames, channels, true);
    clear_dirty(b);
    return b;
}

t_buffer *buffer_resize(const std::string &name, int frames, int channels)
{
    internal::control_call();
    t_buffer *b = find_buffer(name);
    size_t n;
    if (!b || !sample_count(frames, channels, n)) return nullptr;
    float *mem = new_samples(n);
    if (!mem) return nullptr;
    /* a resize leaves the valid flag as it was; the old content is copied
     * once no perform routine uses it, since a recorder may be writing it */
    const bool valid = store_valid(b, 0) != 0;
    wait_unused(b, false);
    const int keepf = std::min(frames, int(b->b_frames));
    const int keepc = std::min(channels, int(b->b_nchans));
    const size_t oldc = size_t(b->b_nchans);
    for (int f = 0; f < keepf; ++f)
        for (int c = 0; c < keepc; ++c)
            mem[size_t(f) * size_t(channels) + size_t(c)] =
                b->b_samples[size_t(f) * oldc + size_t(c)];
    swap_samples(b, mem, frames, channels, valid);
    return b;
}

t_buffer *buffer_find(const std::string &name) { return find_buffer(name); }

void buffer_set_valid(const std::string &name, bool valid)
{
    internal::control_call();
    t_buffer *b = find_buffer(name);
    if (!b) return;
    const long v = valid ? 1L : 0L;
    if (store_valid(b, v) != v) notify_modified(b);
}

long buffer_dirty_count(const std::string &name)
{
    t_buffer *b = find_buffer(name);
    _buffer_obj *o = b ? record_info(b)->bufobj.load() : nullptr;
    return o && o->buf.load() == b ? o->dirty.load() : 0;
}

/* The plain record is as large as a buffer~ record and zeroed, so code that
 * reads buffer fields of a wrongly classed object reads zeros, not beyond
 * the record. */
t_object *bind_plain(const std::string &name, const std::string &classname)
{
    internal::control_call();
    Host &h = H();
    ClassInfo *&ci = h.plain_classes[classname];
    if (!ci) ci = make_host_class(classname.c_str(), long(sizeof(t_buffer)));
    t_symbol *s = gensym(name.c_str());
    destroy_binding(s);
    t_object *x = new_record(ci);
    if (!x) return nullptr;
    bind_name(s, x);
    return x;
}

void unbind(const std::string &name)
{
    internal::control_call();
    destroy_binding(gensym(name.c_str()));
}

void set_notice_names(NoticeNames how)
{
    H().notice_names.store(how == NoticeNames::other ? 1 : 0);
}

void set_change_notices_later(bool later)
{
    H().notices_later.store(later);
}

}  // namespace hostsim
