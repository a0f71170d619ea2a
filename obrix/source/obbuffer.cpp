// The handle on host sample buffers (see obbuffer.h).
#include "obbuffer.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// The class name of host buffers, interned on the main thread when the
// first handle is made, so that lookups on the audio thread only compare
// pointers.
std::atomic<const symbol *> sym_buftilde{nullptr};
// The message list entry every buffer~ object points to (its class's), once
// a buffer~ has been seen: then a bound object is recognised by one pointer
// compare.
std::atomic<const messlist *> buftilde_entry{nullptr};

// The class name as the host gives it (any thread: it only reads the
// object's header).
const symbol *ClassSym(const object *o)
{
    return o ? object_classname(const_cast<object *>(o)) : nullptr;
}

bool IsBufferClass(const object *o)
{
    if (!o) return false;
    const messlist *known = buftilde_entry.load(std::memory_order_relaxed);
    if (known && o->o_messlist == known) return true;
    const symbol *cs = ClassSym(o);
    if (!cs) return false;
    const symbol *bt = sym_buftilde.load(std::memory_order_relaxed);
    const bool yes = bt ? cs == bt
                        : cs->s_name && std::strcmp(cs->s_name, "buffer~") == 0;
    if (yes) buftilde_entry.store(o->o_messlist, std::memory_order_relaxed);
    return yes;
}

// What the name is bound to now: the host changes it on its main thread,
// and handlers may run on another one.
object *BoundObject(const symbol *s)
{
    return __atomic_load_n(&s->s_thing, __ATOMIC_ACQUIRE);
}

// The host creates and frees objects on its main thread, the one that
// loads the module.  Another thread that finds an object bound to a name
// may see it freed at any moment, so it never reads the object itself.
const std::thread::id main_thread = std::this_thread::get_id();

bool OnMainThread() { return std::this_thread::get_id() == main_thread; }

const char *ClassName(const object *o)
{
    const symbol *cs = ClassSym(o);
    return cs && cs->s_name ? cs->s_name : "";
}

}  // namespace

obrix_single::buffer::buffer(const symbol *s, bool justname)
    : sym(nullptr), data(nullptr), chans(0), frames(0)
{
    if (!sym_buftilde.load(std::memory_order_relaxed))
        sym_buftilde.store(gensym("buffer~"), std::memory_order_relaxed);
    if (s) Set(s, justname);
}

obrix_single::buffer::~buffer()
{
    if (ref) object_free(ref);
}

void obrix_single::buffer::Refer()
{
    if (!owner || !sym) return;
    if (!ref)
        ref = buffer_ref_new(reinterpret_cast<t_object *>(owner),
                             const_cast<symbol *>(sym));
    else
        buffer_ref_set(ref, const_cast<symbol *>(sym));
}

t_max_err obrix_single::buffer::Notify(const symbol *s, const symbol *msg,
                                       void *sender, void *data)
{
    if (!ref) return 0;
    return buffer_ref_notify(ref, const_cast<symbol *>(s),
                             const_cast<symbol *>(msg), sender, data);
}

bool obrix_single::buffer::Read(Element *&d, int &nc, int &nf) const
{
    Claim c;
    if (!ClaimSamples(ref, c)) return false;
    d = reinterpret_cast<Element *>(c.data);
    nc = c.chans;
    nf = c.frames;
    Release(c);
    return true;
}

bool obrix_single::buffer::Unchanged() const
{
    Element *d = nullptr;
    int nc = 0, nf = 0;
    if (!ref || !Read(d, nc, nf)) return data == nullptr;
    return d == data && nc == chans && nf == frames;
}

int obrix_single::buffer::Set(const symbol *s, bool justname)
{
    const bool had = data != nullptr;
    int result = 0;
    if (s && s != sym) {
        result = 1;
        Forget();
    }
    // An empty name clears the cache but keeps the name bound before.
    if (s && s->s_name && *s->s_name && s != sym) {
        sym = s;
        Refer();
    }
    if (!sym) return had ? -1 : result;
    if (justname) return result;

    object *o = BoundObject(sym);
    if (!o) {
        // Nothing bound: whatever the cache pointed to is gone.
        Forget();
        return -1;
    }
    // Off the main thread the reference alone tells whether a buffer~ is
    // bound; the class of another kind of object is not read there.
    const bool main = OnMainThread() || !ref;
    if (main ? !IsBufferClass(o) : !buffer_ref_getobject(ref)) {
        post("buffer: object '%s' not valid (type %s)", sym->s_name,
             main ? ClassName(o) : "unknown");
        // The name now belongs to another object, so the buffer the cache
        // pointed to no longer exists.
        Forget();
        return had ? -2 : result;
    }
    Element *bd = nullptr;
    int nc = 0, nf = 0;
    if (!Read(bd, nc, nf)) return result;   // not valid now
    if (bd != data || nc != chans || nf != frames) {
        data = bd;
        chans = nc;
        frames = nf;
        result = 1;
    }
    return result;
}

void obrix_single::buffer::Forget()
{
    data = nullptr;
    frames = 0;
    chans = 0;
}

bool obrix_single::buffer::Update()
{
    Element *bd = nullptr;
    int nc = 0, nf = 0;
    if (!Read(bd, nc, nf)) {
        Forget();
        return true;
    }
    if (bd == data && nc == chans && nf == frames) return false;
    data = bd;
    chans = nc;
    frames = nf;
    return true;
}

bool obrix_single::buffer::Valid() const
{
    Claim c;
    if (!ClaimSamples(ref, c)) return false;
    Release(c);
    return true;
}

bool obrix_single::buffer::ClaimSamples(t_buffer_ref *r, Claim &c)
{
    c.held = nullptr;
    c.data = nullptr;
    c.frames = c.chans = 0;
    return r && ClaimObject(buffer_ref_getobject(r), c);
}

void obrix_single::buffer::Dirty(bool)
{
    DirtyRef(ref);
}

void obrix_single::buffer::DirtyRef(t_buffer_ref *r)
{
    // inside a claim, so the buffer~ stays while it is told; only a buffer~
    // is referred to, so nothing else is told
    t_buffer_obj *o = r ? buffer_ref_getobject(r) : nullptr;
    if (o && buffer_locksamples(o)) {
        buffer_setdirty(o);
        buffer_unlocksamples(o);
    }
}
